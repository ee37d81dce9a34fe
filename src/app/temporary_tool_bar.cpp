/*
 * Puts seven plain push buttons on the form, each running one of the form's picture or viewer
 * commands when clicked.
 */
#include "temporary_tool_bar.h"

#include "form1.h"
#include "look/twips.h"

#include "pictures/add_sequence.h"
#include "pictures/picture_commands.h"
#include "viewers/viewers_part.h"

#include <QPushButton>
#include <functional>

void addTemporaryToolBar(Form1& form) {
    struct Button {
        const char* name;
        const char* text;
        const char* tip;
        std::function<void()> run;
    };
    Form1* f = &form;
    const Button buttons[] = {
        {"TempAddButton", "Add", "Add Picture", [f] { f->addSequence().CmdPicturesXraysOpen_Click(); }},
        {"TempPasteButton", "Paste", "Paste Picture from Clipboard", [f] { f->addSequence().pastePicture(); }},
        {"TempRenameButton", "Rename", "Rename Picture", [f] { f->pictureCommands().CmdPicturesXraysRname_Click(); }},
        {"TempRemoveButton", "Delete", "Delete Picture", [f] { f->pictureCommands().CmdPicturesXraysCut_Click(); }},
        {"TempFullScreenButton", "Full", "Full Screen", [f] { f->viewers().CmdPicturesXraysZoom_Click(1); }},
        {"TempSlideShowButton", "Slides", "Slide Show", [f] { f->viewers().CmdPicturesXraysZoom_Click(2); }},
        {"TempThumbnailsButton", "Thumbs", "Thumbnails", [f] { f->viewers().CmdPicturesXraysThumb_Click(); }},
    };
    // The buttons are 840 twips wide and start every 870 twips from 120, leaving 30-twip gaps. The
    // third starts at 1860, and the last spans 5340 to 6180.
    int left = 120;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QLatin1String(b.text), &form);
        button->setObjectName(QLatin1String(b.name));
        button->setToolTip(QLatin1String(b.tip));
        button->setGeometry(twRect(left, 400, 840, 400));
        // With the form as context, each connection ends when the form is destroyed. Each lambda
        // holds only a pointer to the form.
        QObject::connect(button, &QPushButton::clicked, &form, b.run);
        left += 870;
    }
}
