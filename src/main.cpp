// Corvanta: a picture database kept in one encrypted file in the program folder.
#include "app/command_line.h"
#include "app/module1.h"
#include "app/process_privacy.h"
#include "app/program_folder.h"
#include "app/qt_services.h"
#include "pictures/browser_start.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// The folder QCoreApplication::applicationDirPath() names, known before there is an application.
QString executableFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

void print(FILE* out, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), out);
}

// A refusal goes to the terminal always, first, and then into a box when a screen would show it:
// started from a menu there is no terminal to read.
void printRefusal(const QString& text) {
    print(stderr, QStringLiteral("corvanta: %1\n").arg(text));
}
void showRefusal(const QString& text) {
    QtDialogs().message(nullptr, text, {}, MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace

int main(int argc, char** argv) {
    process_privacy::keepMemoryPrivate();
    prepareBrowserPane();
    QApplication::setApplicationName(QStringLiteral("Corvanta"));
    QApplication::setDesktopFileName(QStringLiteral("corvanta"));

    // Help, version and a refused folder need no display, and a refused run creates nothing.
    const QStringList arguments = argumentsOf(argc, argv);
    const StartPlan plan = planStart(arguments, executableFolder(), program_folder::userDataFolder(),
                                     program_folder::configuredServer());
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    switch (plan.kind) {
    case StartPlan::Kind::Answer:
        print(stdout, plan.text);
        return 0;
    case StartPlan::Kind::Usage:
        printRefusal(plan.text);
        return plan.exitCode;
    case StartPlan::Kind::Refuse:
        printRefusal(plan.text);
        if (canShowWindows(platformNamed(arguments, environment), environment)) {
            const QApplication boxApp(argc, argv);
            showRefusal(plan.text);
        }
        return plan.exitCode;
    case StartPlan::Kind::Run:
        break;
    }
    // Without a display Qt would end the process at its start: the command line is judged here.
    if (!platformStarts(platformNamed(arguments, environment), environment)) {
        const QStringList unknown = parseCommandLine(arguments).passedOn;
        if (!unknown.isEmpty() && !unknown.first().endsWith(QLatin1String("platform"))) {
            printRefusal(usageErrorText(unknownArgumentText(unknown.first()), program_folder::userDataFolder()));
            return StartPlan::kUsage;
        }
        printRefusal(noDisplayText());
        return Module1::kStartRefused;
    }

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt has taken its own options out by now: whatever else is not ours is unknown.
    const QStringList unknown = parseCommandLine(QApplication::arguments().mid(1)).passedOn;
    if (!unknown.isEmpty()) {
        printRefusal(usageErrorText(unknownArgumentText(unknown.first()), program_folder::userDataFolder()));
        return StartPlan::kUsage;
    }

    QtDialogs dialogs;
    QtShell shell;
    SystemClock clock;
    TimerSeededRandom random;
    program_folder::warnIfNoDatabase(plan.choice);
    // This desk's own files of a collection on a server: the folder is made for them, private.
    if (plan.serverUrl && !(QDir().mkpath(plan.choice.folder) &&
                            QFile::setPermissions(plan.choice.folder,
                                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        printRefusal(QStringLiteral("The folder \"%1\" cannot be made.").arg(plan.choice.folder));
        return StartPlan::kUnusableFolder;
    }
    Module1 module(
        plan.choice.folder, {dialogs, shell, clock, random},
        [](int code) {
            if (code == -1) _exit(-1); // the processing host ends the process at once
            QApplication::exit(code);
        },
        {}, plan.serverUrl);
    return module.exec();
}
