// Test entry point: a headless QApplication around GoogleTest.
#include "pictures/browser_start.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Copies for other programs go to the program folder, as on a system without a runtime folder,
    // unless a test makes a runtime folder of its own.
    qunsetenv("XDG_RUNTIME_DIR");
    prepareBrowserPane();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
