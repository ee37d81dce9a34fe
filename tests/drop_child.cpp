// Test helper: the program controller on FOLDER, started, and then FILES dropped on its main window.
// It kills itself with SIGKILL: with "record N" in the middle of storing the N-th new picture (its
// record written and part of its bytes, nothing committed); with "step N" when the progress window
// shows N files done. When neither comes it prints the summary and ends normally.
#include "support/fakes.h"

#include "app/form1.h"
#include "app/module1.h"
#include "db/connection.h"
#include "db/file_store.h"
#include "db/data_control.h"
#include "pictures/picture_drop.h"
#include "session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlcipher/sqlite3.h>

namespace {

struct KillInRecord {
    long record = 0;    // the new picture to die in
    long started = 0;   // new pictures begun so far
    long partsOfIt = 0; // parts of its bytes written so far
};

void watchWrites(void* data, int operation, const char*, const char* table, sqlite3_int64) {
    auto* kill = static_cast<KillInRecord*>(data);
    if (operation != SQLITE_INSERT) return;
    if (std::strcmp(table, "Pictures") == 0)
        ++kill->started;
    else if (std::strcmp(table, "PictureData") == 0 && kill->started == kill->record &&
             ++kill->partsOfIt == 2)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    const QString mode = args[2];
    const long at = args[3].toLong();
    QList<QUrl> urls;
    for (const QString& path : args.mid(4))
        urls << QUrl::fromLocalFile(path);

    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    Module1 module(args[1], {dialogs, shell, clock, random}, [](int code) { std::_Exit(code); });
    module.Main();
    if (!module.mainWindow() || !module.mainWindow()->isVisible()) return 4;
    module.mainWindow()->CheckCompress().setChecked(false);

    KillInRecord kill{at};
    if (mode == QLatin1String("record"))
        sqlite3_update_hook(
            static_cast<db::FileStore&>(*module.session()->Adodc3().store()).connection().handle(), watchWrites,
            &kill);
    else if (mode == QLatin1String("step"))
        dialogs.onProgressStep = [at](int done) {
            if (done == at) std::raise(SIGKILL);
        };
    else
        return 2;

    module.mainWindow()->pictureDrop().dropFiles(urls);
    std::printf("%s\n", qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
    return 0;
}
