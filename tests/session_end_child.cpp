// Test helper: the program on FOLDER, run as the program binary runs it (Module1::exec, the
// program's own dialogs; a shell that starts nothing), set up by MODE once its main window shows and
// then waiting for the end of the session, which the test sends as a signal:
//   edit    a text typed into the Description box, not saved;
//   editor  the current picture handed to the editor, its copy written;
//   box     the question of Remove open, waiting for an answer;
//   browser the current picture shown in the browser pane (whose engine starts in this process).
// It prints "ready" and, for editor, the copy's path, once set up.
#include "support/fakes.h"

#include "app/form1.h"
#include "app/module1.h"
#include "app/qt_services.h"
#include "pictures/browser_pane.h"
#include "pictures/browser_start.h"
#include "pictures/external_viewers.h"
#include "pictures/picture_commands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

// Under AddressSanitizer: Qt WebEngine's own Chromium code frees some of its objects through a type
// of another size, which the sanitizer reports inside that library.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool setUp(Module1& module, const QString& mode) {
    Form1& form = *module.mainWindow();
    if (mode == QLatin1String("edit")) {
        QWidget* box = form.findChild<QWidget*>(QStringLiteral("TextField11"));
        if (auto* line = qobject_cast<QLineEdit*>(box))
            QTest::keyClicks(line, QStringLiteral("typed, not saved"));
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            QTest::keyClicks(plain, QStringLiteral("typed, not saved"));
        else
            return false;
        say(QStringLiteral("ready"));
    } else if (mode == QLatin1String("editor")) {
        form.externalViewers().CmdPicturesXraysEdit_Click();
        say(QStringLiteral("ready"));
        say(module.copiesFolder());
    } else if (mode == QLatin1String("browser")) {
        form.browserPane().ImageBowse_Click();
        if (!form.browserPane().isPaneVisible()) return false;
        QWebEngineView* view = form.browserPane().WebBrowser1();
        // Ready once the page has loaded: the engine and its own processes are all up then.
        QObject::connect(view, &QWebEngineView::loadFinished, [] { say(QStringLiteral("ready")); });
    } else if (mode == QLatin1String("box")) {
        // Said from inside the box's own event loop, once it waits.
        QTimer::singleShot(0, [] { say(QStringLiteral("ready")); });
        form.pictureCommands().CmdPicturesXraysCut_Click();
        say(QStringLiteral("the box was answered"));
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareBrowserPane();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    const QString mode = args[2];

    QtDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    Module1 module(args[1], {dialogs, shell, clock, random}, [](int code) { QApplication::exit(code); });
    QTimer waitForWindow;
    QObject::connect(&waitForWindow, &QTimer::timeout, [&] {
        if (!module.mainWindow() || !module.mainWindow()->isVisible()) return;
        waitForWindow.stop();
        if (!setUp(module, mode)) QApplication::exit(3);
    });
    waitForWindow.start(10);
    return module.exec();
}
