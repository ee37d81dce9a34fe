#pragma once
// A row of plain buttons on the tool bar strip that reach the picture and viewer commands until the
// tool bar's images take them over.
class Form1;

void addTemporaryToolBar(Form1& form);
