// Test helper: the program controller on FOLDER, started and then asked to compact its pictures
// while the compaction window shows. It kills itself with SIGKILL at point N of the compaction, or,
// with N = 0, once the compaction is done and the window waits to bring the main window back; with
// N = -1 it never does. It prints how many points it passed.
#include "support/fakes.h"

#include "app/form1.h"
#include "app/module1.h"
#include "maintenance/compaction_window.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    const long killAt = args[2].toLong();

    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    Module1 module(args[1], {dialogs, shell, clock, random}, [](int code) { std::_Exit(code); });
    long passed = 0;
    db::CompactionProbe probe;
    probe.atPoint = [&] {
        // The window must stand alone while the work runs.
        const bool alone =
            !module.mainWindow() && module.compactionWindow() && module.compactionWindow()->isVisible();
        if (!alone) std::_Exit(3);
        if (++passed == killAt) std::raise(SIGKILL);
        return true;
    };
    module.setCompactionProbe(probe);

    module.Main();
    if (!module.mainWindow() || !module.mainWindow()->isVisible()) return 4;
    module.CompactPictureDatabase();
    for (const QString& text : dialogs.messageTexts())
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!dialogs.messages.empty()) return 1;
    if (killAt == 0 && module.compactionWindow() && module.compactionWindow()->isVisible())
        std::raise(SIGKILL);
    std::printf("%ld\n", passed);
    return 0;
}
