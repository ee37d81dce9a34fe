// Start-up, password prompt and shutdown of the program.
#include "support/test_program.h"

#include "app/form1.h"
#include "app/form3.h"
#include "db/database_files.h"

#include <QCheckBox>
#include <QFile>
#include <gtest/gtest.h>

TEST(Startup, FirstStartWritesSettingsAndOpensNarrowUnsorted) {
    TestProgram program;
    ASSERT_FALSE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    program.start();
    EXPECT_TRUE(QFile::exists(db::files::settingsDatabasePath(program.folder())));
    Form1& form = program.form();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" Corvanta"));
    EXPECT_EQ(form.width(), Form1::clientWidthFor(6650));
    EXPECT_TRUE(form.CheckCompress().isChecked());
    EXPECT_FALSE(form.CheckSort().isChecked());
    EXPECT_TRUE(program.dialogs.messages.empty());
}

TEST(Startup, MissingPictureDatabaseEndsWithMessageAndCreatesNothing) {
    TestProgram program(false);
    program.start();
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{"Error Encountered. Program Ended."});
    EXPECT_EQ(program.exitCodes(), std::vector<int>{0});
    EXPECT_FALSE(QFile::exists(db::files::pictureDatabasePath(program.folder())));
    EXPECT_EQ(program.module().mainWindow(), nullptr);
}
