/*
 * Runs the command behind a tool-bar button, chosen by index. It returns early for an index with
 * no ToolBarCommand. Otherwise it opens a CommandScope on the command tracker, lets pending
 * non-input events run, and hides the browser pane when the command asks for it. It then
 * dispatches to the add sequence, the picture commands, the viewers or an outside callback. A
 * database error becomes a message box.
 */
#include "tool_bar_commands.h"

#include "command_map.h"

#include "pictures/add_sequence.h"
#include "pictures/picture_commands.h"
#include "session/command_tracker.h"
#include "session/services.h"
#include "viewers/viewers_part.h"

#include "db/db_error.h"

#include <QCoreApplication>
#include <QWidget>

ToolBarCommands::ToolBarCommands(QWidget& window, Services& services, AddSequence& add, PictureCommands& commands,
                                 ViewersPart& viewers, OutsideViewers outside)
    : QObject(&window), window_(window), services_(services), add_(add),
      commands_(commands), viewers_(viewers), outside_(std::move(outside)) {}

void ToolBarCommands::Image1_Click(int index) {
    const ToolBarCommand* command = toolBarCommand(index);
    // An index with no ToolBarCommand does nothing.
    if (!command)
        return;
    // Lives until the method returns, so the processed events, the pane hiding and the command all
    // run inside it.
    const CommandScope scope(services_.commands);
    // User input stays queued, so no other click is handled while this one gets ready.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        if (command->hidesBrowserPane && outside_.hideBrowserPane)
            outside_.hideBrowserPane();
        // Index 8, and any index not listed here, runs nothing beyond the pane hiding above.
        switch (index) {
        case 0:
            add_.pastePicture();
            break;
        case 1:
            add_.CmdPicturesXraysOpen_Click();
            break;
        case 2:
            commands_.CmdPicturesXraysCut_Click();
            break;
        case 3:
            commands_.CmdPicturesXraysRname_Click();
            break;
        case 4:
            viewers_.CmdPicturesXraysZoom_Click(1);
            break;
        case 5:
            // Outside callbacks may be empty; an empty one leaves its button doing nothing.
            if (outside_.viewInEditor)
                outside_.viewInEditor();
            break;
        case 6:
            viewers_.CmdPicturesXraysZoom_Click(2);
            break;
        case 7:
            viewers_.CmdPicturesXraysThumb_Click();
            break;
        case 9:
            if (outside_.help)
                outside_.help();
            break;
        case 10:
            if (outside_.viewInPaint)
                outside_.viewInPaint();
            break;
        case 11:
            if (outside_.viewInBrowser)
                outside_.viewInBrowser();
            break;
        default:
            break;
        }
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, e.description());
    }
}
