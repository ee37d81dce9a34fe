// Corvanta: a picture database kept in one encrypted file beside the program.
#include "app/module1.h"
#include "app/process_privacy.h"
#include "app/qt_services.h"
#include "pictures/browser_start.h"

#include <QApplication>
#include <unistd.h>

int main(int argc, char** argv) {
    process_privacy::keepMemoryPrivate();
    prepareBrowserPane();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvanta"));
    QApplication::setQuitOnLastWindowClosed(false);

    QtDialogs dialogs;
    QtShell shell;
    SystemClock clock;
    TimerSeededRandom random;
    Module1 module(QApplication::applicationDirPath(), {dialogs, shell, clock, random}, [](int code) {
        if (code == -1)
            _exit(-1); // the processing host ends the process at once
        QApplication::exit(code);
    });
    QMetaObject::invokeMethod(&module, [&module] { module.Main(); }, Qt::QueuedConnection);
    return app.exec();
}
