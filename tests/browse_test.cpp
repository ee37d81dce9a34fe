// The picture list, finding by typing, navigation and the current picture display.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_list_part.h"

#include <QComboBox>
#include <gtest/gtest.h>

TEST(Browse, EmptyDatabaseShowsAddPrompt) {
    TestProgram program;
    program.start();
    EXPECT_EQ(program.form().pictureList().listText(), PictureListPart::emptyPrompt());
    EXPECT_EQ(program.form().pictureList().combo()->count(), 0);
}
