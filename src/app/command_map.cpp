/*
 * Holds the tool bar's button table, built once on first use, and looks a button up by its Image1
 * index.
 */
#include "command_map.h"

using programPictures::Command;

const std::vector<ToolBarCommand>& toolBarCommands() {
    static const std::vector<ToolBarCommand> commands = {
        {1, 48, "Add Picture", Command::AddPicture, true},
        {0, 372, "Paste Picture from Clipboard", Command::PastePicture, true},
        {3, 696, "Rename Picture", Command::RenamePicture, true},
        {2, 1008, "Delete Picture", Command::DeletePicture, true},
        {4, 1320, "Full Screen", Command::FullScreen, true},
        {6, 1656, "Slide Show", Command::SlideShow, true},
        {7, 1968, "Thumbnails", Command::Thumbnails, true},
        {5, 2292, "View in Editor", Command::ViewInEditor, true},
        {10, 2616, "View in MSPaint", Command::ViewInPaint, true},
        {11, 2928, "View in Browser", Command::ViewInBrowser, false},
        {9, 3252, "Help", Command::Help, false},
    };
    return commands;
}

// This is a linear search on the index field, not on vector position: toolBarCommand(1) returns
// the first entry, and toolBarCommand(8) returns nullptr.
const ToolBarCommand* toolBarCommand(int index) {
    for (const ToolBarCommand& c : toolBarCommands())
        if (c.index == index)
            return &c;
    return nullptr;
}
