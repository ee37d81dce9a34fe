/*
 * Supplies the default progress window, which a test can replace by overriding progress().
 */
#include "session/dialogs.h"

#include "session/progress_window.h"

std::unique_ptr<Progress> Dialogs::progress(QWidget* parent, const QString& title, int total) {
    return std::make_unique<ProgressWindow>(parent, title, total);
}
