/*
 * Dispatches a click on one of the side panel's entries. It closes the panel and lets the window
 * repaint, then either shows the About box or calls the matching action from PanelActions. A
 * database or command failure thrown by an action is reported in a message box.
 */
#include "panel_entries.h"

#include "jpeg_quality_slider.h"
#include "side_panel_part.h"

#include "pictures/command_error.h"
#include "session/command_tracker.h"
#include "session/services.h"

#include "db/database_files.h"
#include "db/db_error.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QWidget>
#include <QDir>

// The object is parented to the window, so Qt deletes it along with the window; the window,
// services and panel are held by reference and must outlive it.
PanelEntries::PanelEntries(QWidget& window, Services& services, SidePanelPart& panel, PanelActions actions)
    : QObject(&window), window_(window), services_(services), panel_(panel), actions_(std::move(actions)) {}

QString PanelEntries::aboutText(const QString& programFolder) {
    return QStringLiteral("Corvanta %1\n\nYour pictures are kept, byte for byte, in %2, encrypted with the "
                          "collection's own key in %3: keep that file with the database. The password you "
                          "choose seals that key; without the password, no copy of the folder opens.")
        .arg(QStringLiteral(CORVANTA_VERSION), QDir::toNativeSeparators(db::files::pictureDatabasePath(programFolder)),
             QDir::toNativeSeparators(db::files::keyFilePath(programFolder)));
}

void PanelEntries::Label7_Click(int index) {
    // The whole dispatch, including the report of a failure, is registered with the command
    // tracker as one command.
    const CommandScope command(services_.commands);
    panel_.close();
    // The window repaints without the panel before a possibly long entry runs; user input is left
    // queued, so no second click starts another entry meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        // Index 1 passes the state of the panel's BMP box and index 5 the slider's quality. An
        // entry whose action is unset, or an index outside 0 to 5, does nothing.
        switch (index) {
        case 0:
            services_.dialogs.message(&window_, aboutText(services_.programFolder), QStringLiteral("About Corvanta"),
                                      MsgButtons::Ok, MsgIcon::Information);
            break;
        case 1:
            if (actions_.saveToFile)
                actions_.saveToFile(panel_.CheckBMP()->isChecked());
            break;
        case 2:
            if (actions_.changePassword)
                actions_.changePassword();
            break;
        case 3:
            if (actions_.compactDatabase)
                actions_.compactDatabase();
            break;
        case 4:
            if (actions_.copyToClipboard)
                actions_.copyToClipboard();
            break;
        case 5:
            if (actions_.saveToJpg)
                actions_.saveToJpg(panel_.slider().quality());
            break;
        default:
            break;
        }
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, QStringLiteral("Error#5: ") + e.description());
    } catch (const CommandError& e) {
        services_.dialogs.message(&window_, QStringLiteral("Error#5: ") + e.description());
    }
}
