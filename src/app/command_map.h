#pragma once
// The tool bar's commands: each button's index, place, tooltip and picture, and what it runs.
#include "program_pictures.h"

#include <vector>

struct ToolBarCommand {
    int index;   // Image1(index)
    int left;    // twips
    const char* tooltip;
    programPictures::Command picture;
    bool hidesBrowserPane; // the pane over the picture is hidden before the command runs
};

// Left to right: 1, 0, 3, 2, 4, 6, 7, 5, 10, 11, 9 (there is no index 8).
const std::vector<ToolBarCommand>& toolBarCommands();
const ToolBarCommand* toolBarCommand(int index);
