#pragma once
// What the browser pane needs before the QApplication is made; main() and the tests call it first.
#include <QCoreApplication>
#include <unistd.h>

inline void prepareBrowserPane() {
    // Qt WebEngine draws through OpenGL contexts shared with the windows'.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium's sandbox does not run as root (CI runs as root); a flag the user set is left alone.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
}
