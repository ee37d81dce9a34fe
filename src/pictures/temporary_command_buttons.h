#pragma once
// A row of plain buttons on the tool bar strip that reach the add, paste, rename and remove commands
// until the tool bar's images take them over.
class Form1;
class AddSequence;
class PictureCommands;

void addTemporaryCommandButtons(Form1& form, AddSequence& add, PictureCommands& commands);
