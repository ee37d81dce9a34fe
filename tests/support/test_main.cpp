// Test entry point: a headless QApplication around GoogleTest.
#include "pictures/browser_start.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// What ctest takes for a skipped run.
constexpr int kSkipped = 77;

int main(int argc, char** argv) {
    // The second run of the window tests, over a collection on a server, needs the tests' server.
    if (qEnvironmentVariable("CORVANTA_TEST_STORE") == QLatin1String("server") &&
        qEnvironmentVariableIsEmpty("CORVANTA_TEST_SERVER")) {
        std::fprintf(stderr, "skipped: CORVANTA_TEST_SERVER is not set (scripts/test starts a throwaway "
                             "PostgreSQL cluster for the runs over a server)\n");
        return kSkipped;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareBrowserPane();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
