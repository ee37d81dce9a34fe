// The encrypted database files, their schema and the record sets over them.
#include "support/test_program.h"

#include "db/connection.h"
#include "db/data_control.h"
#include "db/db_error.h"
#include "db/schema.h"

#include <gtest/gtest.h>

TEST(Schema, DefaultCategoriesInOrder) {
    TestProgram program;
    db::RecordSet rs(program.openPictureDb(), db::RecordSource::categories());
    ASSERT_EQ(rs.recordCount(), 23);
    QStringList sorted = db::schema::defaultCategories();
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    for (int p = 1; p <= rs.recordCount(); ++p)
        EXPECT_EQ(rs.nameAt(p), sorted[p - 1]);
}

TEST(Schema, WrongKeyIsTyped) {
    TestProgram program;
    try {
        db::Connection::open(program.path("Corvanta.mdb"), "not-the-key");
        FAIL() << "opened with a wrong key";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::WrongKeyOrNotDatabase);
    }
}
