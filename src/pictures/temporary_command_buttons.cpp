/*
 * Puts four push buttons on the form, each calling one add, paste, rename or remove command; the
 * form is their parent and the connection's context, so the lambdas, which hold add and commands
 * by reference, run only while the form exists.
 */
#include "temporary_command_buttons.h"

#include "add_sequence.h"
#include "picture_commands.h"

#include "app/form1.h"
#include "app/twips.h"

#include <QPushButton>
#include <functional>

void addTemporaryCommandButtons(Form1& form, AddSequence& add, PictureCommands& commands) {
    struct Button {
        const char* name;
        const char* text;
        std::function<void()> run;
    };
    const Button buttons[] = {
        {"TempAddButton", "Add", [&add] { add.CmdPicturesXraysOpen_Click(); }},
        {"TempPasteButton", "Paste", [&add] { add.pastePicture(); }},
        {"TempRenameButton", "Rename", [&commands] { commands.CmdPicturesXraysRname_Click(); }},
        {"TempRemoveButton", "Delete", [&commands] { commands.CmdPicturesXraysCut_Click(); }},
    };
    // Geometry is in twips through twRect: each button is 900 wide and the next starts 960 on, so
    // the four start at 120, 1080, 2040 and 3000 with 60 between them.
    int left = 120;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QLatin1String(b.text), &form);
        button->setObjectName(QLatin1String(b.name));
        button->setGeometry(twRect(left, 400, 900, 400));
        QObject::connect(button, &QPushButton::clicked, &form, b.run);
        left += 960;
    }
}
