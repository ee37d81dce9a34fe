// The category list: loading, adding, deleting, filtering the picture list and entering into a record.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/categories_part.h"
#include "app/detail_fields_part.h"
#include "app/form1.h"
#include "app/picture_list_part.h"
#include "look/twips.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/record_set.h"
#include "db/schema.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Picture {
    const char* name;
    const char* category;
};

// A started program with these pictures, in this order.
struct Categories {
    TestProgram program;
    // Every picture gets the same 40×30 PNG, so only name and category tell them apart. Categories
    // go in through fromUtf8 so names such as "Café" keep their characters. The pictures are added
    // before start(), so the started program loads them. The default set files A and C under Cars
    // and B under Toys, which the filter tests rely on.
    explicit Categories(std::initializer_list<Picture> pictures = {{"A", "Cars"}, {"B", "Toys"}, {"C", "Cars"}}) {
        const QByteArray png = testpics::encode(testpics::pattern(40, 30), "png");
        for (const Picture& p : pictures)
            program.addPicture(QLatin1String(p.name), png, QStringLiteral("PNG"), QString::fromUtf8(p.category));
        program.start();
    }
    Form1& form() { return program.form(); }
    CategoriesPart& part() { return form().categories(); }
    QComboBox* combo() { return part().combo(); }
    // Sets the edit text directly rather than picking an item, so the text need not be one of the
    // entries; the add, delete and filter handlers act on this text.
    void choose(const QString& text) { combo()->setEditText(text); }
    QStringList items() { return comboItems(combo()); }
    // The picture list's combo, which the category filter narrows.
    QStringList listed() { return comboItems(form().pictureList().combo()); }
    // Category names as stored in the table.
    QStringList stored() {
        // A fresh record set on the picture database shows what is saved, apart from the program's
        // own data controls. Rows are read at positions 1 to recordCount.
        db::RecordSet rs(program.openPictureDb(), db::RecordSource::categories());
        QStringList out;
        for (int p = 1; p <= rs.recordCount(); ++p)
            out << rs.nameAt(p);
        return out;
    }
    // A real click toggles the checkable box and runs its handler through the click. The
    // hidden-window test instead calls the handler itself after setChecked.
    void clickFilter() { QTest::mouseClick(part().filterBox(), Qt::LeftButton); }
};

} // namespace

TEST(Categories, LoadShowsTheSortedTableAndThePrompt) {
    Categories c;
    EXPECT_EQ(c.combo()->currentText(), CategoriesPart::prompt());
    // The combo holds exactly the table's rows in the table's order, and their count is that of
    // the default categories.
    EXPECT_EQ(c.items(), c.stored());
    EXPECT_EQ(c.items().size(), db::schema::defaultCategories().size());
    EXPECT_EQ(c.items().front(), QStringLiteral("Cars"));
    EXPECT_EQ(c.items().back(), QStringLiteral("Toys"));
    // Positions are given in twips and converted by twRect.
    EXPECT_EQ(c.combo()->geometry(), twRect(7815, 1050, 2480, 345));
    EXPECT_EQ(c.part().addButton()->toolTip(), QStringLiteral("Add Category  [Enter Category First ]"));
    EXPECT_EQ(c.part().deleteButton()->toolTip(), QStringLiteral("Delete Category"));
    EXPECT_EQ(c.part().filterBox()->toolTip(), QStringLiteral("Filter By Category"));
    EXPECT_TRUE(c.part().filterBox()->isCheckable());
    EXPECT_EQ(c.part().addButton()->geometry(), twRect(10350, 1080, 300, 300));
    EXPECT_EQ(c.part().deleteButton()->geometry(), twRect(10660, 1080, 300, 300));
    EXPECT_EQ(c.part().filterBox()->geometry(), twRect(10960, 1080, 300, 300));
    EXPECT_EQ(c.part().addButton()->palette().color(QPalette::Button), QColor(122, 43, 43));
    EXPECT_EQ(c.part().filterBox()->palette().color(QPalette::Button), QColor(0, 0, 64));
}

TEST(Categories, AddTakesItsSortedPlaceAndSaysSo) {
    Categories c;
    c.choose(QStringLiteral("Kids' Boats"));
    QTest::mouseClick(c.part().addButton(), Qt::LeftButton);
    // Exactly one message: an information box with an empty title.
    ASSERT_EQ(c.program.dialogs.messages.size(), 1u);
    EXPECT_EQ(c.program.dialogs.messages[0].text, QStringLiteral("Category Kids' Boats Added"));
    EXPECT_EQ(c.program.dialogs.messages[0].icon, MsgIcon::Information);
    EXPECT_TRUE(c.program.dialogs.messages[0].title.isEmpty());
    EXPECT_TRUE(c.stored().contains(QStringLiteral("Kids' Boats")));
    QStringList expected = c.stored();
    // Comparing with the table's order shows that the new name is placed among the rows rather
    // than appended at the end.
    EXPECT_EQ(c.items(), expected) << "the new name stands where the sorted table has it";
}

TEST(Categories, PromptOrEmptyAsksForACategoryFirst) {
    // Both the prompt and an empty text count as no category. Each text gets a fresh program.
    for (const QString& text : {CategoriesPart::prompt(), QString()}) {
        Categories c;
        const QStringList before = c.stored();
        c.choose(text);
        c.part().CmdADDCateg_Click();
        c.part().CmdDeleteCateg_Click();
        // Add and delete each refuse with their own message, in call order, and neither touches
        // the table.
        EXPECT_EQ(c.program.dialogs.messageTexts(),
                  (QStringList{"Enter a New Category First", "Enter or Select a Category First"}));
        EXPECT_EQ(c.stored(), before);
    }
}

TEST(Categories, DuplicateInAnyLetterCaseIsRefusedAndTheListReloaded) {
    // Every letter case of an existing name is refused, so the comparison ignores case.
    for (const char* name : {"Cars", "CARS", "cars", "cArS"}) {
        SCOPED_TRACE(name);
        Categories c;
        const QStringList before = c.stored();
        c.choose(QLatin1String(name));
        c.part().CmdADDCateg_Click();
        ASSERT_EQ(c.program.dialogs.messages.size(), 1u);
        EXPECT_EQ(c.program.dialogs.messages[0].text, QStringLiteral("Category Exists. Please Enter New Category."));
        EXPECT_EQ(c.program.dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(c.stored(), before) << "exactly one such row";
        EXPECT_EQ(c.items(), before);
        // After the refusal the combo is reloaded and falls back to the prompt.
        EXPECT_EQ(c.combo()->currentText(), CategoriesPart::prompt());
    }
}

// A category typed in another composition of its characters is the same category: it is not added
// again, and filtering by it lists the pictures filed under either.
TEST(Categories, AnotherCompositionIsTheSameCategory) {
    // A is filed under the precomposed "Café" and C under "cafe" followed by a combining acute
    // accent.
    Categories c({{"A", "Café"}, {"B", "Toys"}, {"C", "cafe\u0301"}});
    c.choose(QStringLiteral("Café"));
    c.part().CmdADDCateg_Click();
    // Only the row's presence is checked here, whatever the add said.
    ASSERT_TRUE(c.stored().contains(QStringLiteral("Café")));
    const QStringList before = c.stored();
    // Cleared so that the next check sees only the second add's message.
    c.program.dialogs.clear();
    // Upper case and decomposed at once: both case and composition are ignored when looking for an
    // existing row.
    c.choose(QStringLiteral("CAFE\u0301"));
    c.part().CmdADDCateg_Click();
    EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"Category Exists. Please Enter New Category."});
    EXPECT_EQ(c.stored(), before);

    c.choose(QStringLiteral("cafe\u0301"));
    c.clickFilter();
    // Filtering by the decomposed spelling lists pictures filed under either spelling.
    EXPECT_EQ(c.listed(), (QStringList{"A", "C"}));
}

TEST(Categories, TooLongNameShowsTheDescriptionAndReloads) {
    Categories c;
    const QStringList before = c.stored();
    // 151 characters is more than the column takes.
    c.choose(QString(151, QLatin1Char('n')));
    c.part().CmdADDCateg_Click();
    ASSERT_EQ(c.program.dialogs.messages.size(), 1u);
    // The refusal uses the same "field is too small" text that other over-long saves show, as a
    // critical box; the table and combo stay as they were.
    EXPECT_TRUE(c.program.dialogs.messages[0].text.startsWith(QStringLiteral("The field is too small")));
    EXPECT_EQ(c.program.dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(c.stored(), before);
    EXPECT_EQ(c.items(), before);
}

TEST(Categories, DeleteAsksWithTheStoredNameAndNoKeepsIt) {
    Categories c;
    c.choose(QStringLiteral("Nothing Like It"));
    c.part().CmdDeleteCateg_Click();
    // A name with no row gets "Category Not Found" and no question.
    EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"Category Not Found"});

    c.program.dialogs.clear();
    c.program.dialogs.messageAnswers = {MsgResult::No};
    // Matches Toys regardless of case; the question quotes the stored spelling "Toys", not the
    // typed one.
    c.choose(QStringLiteral("tOYS"));
    c.part().CmdDeleteCateg_Click();
    ASSERT_EQ(c.program.dialogs.messages.size(), 1u);
    EXPECT_EQ(c.program.dialogs.messages[0].text, QStringLiteral("Delete Category Toys?"));
    EXPECT_EQ(c.program.dialogs.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(c.program.dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(c.stored().contains(QStringLiteral("Toys")));

    c.program.dialogs.clear();
    c.program.dialogs.messageAnswers = {MsgResult::Yes};
    // No choose here: the second delete relies on the combo still holding a text that finds Toys
    // after the No answer.
    c.part().CmdDeleteCateg_Click();
    EXPECT_FALSE(c.stored().contains(QStringLiteral("Toys")));
    EXPECT_EQ(c.items(), c.stored());
    EXPECT_EQ(c.combo()->currentText(), CategoriesPart::prompt());
    // Deleting a category leaves all three pictures in the program's picture control.
    EXPECT_EQ(c.program.session().Adodc3().recordset().recordCount(), 3) << "pictures keep their category";
}

TEST(Categories, ApostropheNamesAreAddedFilteredAndDeletedLikeAnyOther) {
    Categories c({{"A", "O'Brien's"}, {"B", "Toys"}});
    c.choose(QStringLiteral("O'Brien's"));
    c.part().CmdADDCateg_Click();
    // One message, so this name is added like any other.
    EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"Category O'Brien's Added"});

    c.clickFilter();
    EXPECT_EQ(c.listed(), QStringList{"A"});
    // The second click unchecks the box and brings back both pictures.
    c.clickFilter();
    EXPECT_EQ(c.listed(), (QStringList{"A", "B"}));

    c.program.dialogs.clear();
    c.choose(QStringLiteral("O'Brien's"));
    // No answer is queued this time, yet the row goes. When nothing is queued, the fake's answer
    // lets the delete proceed.
    c.part().CmdDeleteCateg_Click();
    EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"Delete Category O'Brien's?"});
    EXPECT_FALSE(c.stored().contains(QStringLiteral("O'Brien's")));
}

TEST(Categories, DeletingTheLastCategoryLeavesTheComboAsItWas) {
    Categories c;
    {
        // Scoped so this record set is closed before the program's control refreshes. The loop
        // calls moveNext only on Toys, so it ends only if deleteCurrent leaves the cursor on a
        // later row or at eof.
        db::RecordSet all(c.program.openPictureDb(), db::RecordSource::categories());
        for (all.moveFirst(); !all.eof();)
            if (all.value(QStringLiteral("Description")).toString() == QLatin1String("Toys"))
                all.moveNext();
            else
                all.deleteCurrent();
    }
    // The table was changed behind the program's back, so the categories control is refreshed
    // before the combo is loaded again.
    c.program.session().AdodcCategories().refresh();
    c.part().pLoadCategories();
    ASSERT_EQ(c.items(), QStringList{"Toys"});
    c.choose(QStringLiteral("Toys"));
    c.part().CmdDeleteCateg_Click();
    EXPECT_TRUE(c.stored().isEmpty());
    // Loading from an empty table leaves the combo's entries as they were.
    EXPECT_EQ(c.items(), QStringList{"Toys"}) << "an empty table reloads nothing";
}

TEST(Categories, FilterListsOnlyThatCategoryAndUncheckingListsAll) {
    Categories c;
    c.choose(QStringLiteral("cars"));
    c.clickFilter();
    ProgramState& state = c.program.module().state();
    EXPECT_TRUE(c.part().filterBox()->isChecked());
    EXPECT_TRUE(state.FilterByCategory);
    // The filter keeps the text as typed, in lower case, while matching Cars regardless of case.
    EXPECT_EQ(state.FilterCategory, QStringLiteral("cars"));
    EXPECT_EQ(c.listed(), (QStringList{"A", "C"}));
    EXPECT_EQ(c.combo()->currentText(), QStringLiteral("cars"));

    c.clickFilter();
    EXPECT_FALSE(c.part().filterBox()->isChecked());
    EXPECT_FALSE(state.FilterByCategory);
    EXPECT_EQ(c.listed(), (QStringList{"A", "B", "C"}));
    // Turning the filter on and off shows no messages and makes no beeps.
    EXPECT_TRUE(c.program.dialogs.messages.empty());
    EXPECT_EQ(c.program.dialogs.beeps, 0);
}

TEST(Categories, FilterWithoutPicturesBeepsRestoresTheListThenSaysSo) {
    Categories c;
    // Index 1 selects B, the second picture, which is absolute position 2 in the 1-based record
    // set.
    c.form().pictureList().setListIndex(1);
    c.choose(QStringLiteral("Homes"));
    struct Seen {
        int beeps;
        QStringList listed;
        int position;
        bool checked;
    };
    std::vector<Seen> seen;
    // Records the state at the moment the message shows, to pin down the order of steps.
    c.program.dialogs.onMessage = [&](const FakeDialogs::Message&) {
        seen.push_back({c.program.dialogs.beeps, c.listed(), c.program.session().Adodc3().recordset().absolutePosition(),
                        c.part().filterBox()->isChecked()});
    };
    c.clickFilter();
    EXPECT_EQ(c.program.dialogs.messageTexts(), QStringList{"No Pictures Found in this Category"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].beeps, 1);
    // By the time the message shows there has been one beep, the full list is back, the record set
    // is again on B, and the box is unchecked.
    EXPECT_EQ(seen[0].listed, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(seen[0].position, 2);
    EXPECT_FALSE(seen[0].checked);
    // After the message, B is still selected and the filter flag stays off.
    EXPECT_EQ(c.form().pictureList().listIndex(), 1);
    EXPECT_FALSE(c.program.module().state().FilterByCategory);
}

TEST(Categories, FilterRefusesAnEmptyListAndThePrompt) {
    {
        // With no pictures at all, filtering beeps once and leaves the box unchecked.
        Categories c({});
        c.choose(QStringLiteral("Cars"));
        c.clickFilter();
        EXPECT_FALSE(c.part().filterBox()->isChecked());
        EXPECT_EQ(c.program.dialogs.beeps, 1);
        EXPECT_FALSE(c.program.module().state().FilterByCategory);
    }
    {
        Categories c;
        c.clickFilter(); // the combo shows the prompt
        EXPECT_FALSE(c.part().filterBox()->isChecked());
        // With the prompt the filter refuses silently: no beep, no message and the full list.
        EXPECT_EQ(c.program.dialogs.beeps, 0);
        EXPECT_TRUE(c.program.dialogs.messages.empty());
        EXPECT_EQ(c.listed().size(), 3);
    }
}

TEST(Categories, FilterHandlerDoesNothingWhileTheWindowIsHidden) {
    Categories c;
    c.choose(QStringLiteral("Cars"));
    c.form().hide();
    // setChecked does not emit clicked, so the handler is called directly; while the form is
    // hidden it changes neither state nor list.
    c.part().filterBox()->setChecked(true);
    c.part().CheckFilterByCategory_Click();
    EXPECT_FALSE(c.program.module().state().FilterByCategory);
    EXPECT_EQ(c.listed().size(), 3);
}

TEST(Categories, FilterSurvivesAReloadOfTheMainWindow) {
    Categories c;
    c.choose(QStringLiteral("Toys"));
    c.clickFilter();
    ASSERT_EQ(c.listed(), QStringList{"B"});
    // Turned off so that reloading the main window does not end the program.
    c.program.module().state().ExitOnUnload = false;
    c.program.module().ReloadMainWindow();
    EXPECT_TRUE(c.form().isVisible());
    EXPECT_EQ(c.listed(), QStringList{"B"});
    EXPECT_TRUE(c.part().filterBox()->isChecked());
    // The reloaded window brings back the filtered list, the checked box and the combo text
    // without any message.
    EXPECT_EQ(c.combo()->currentText(), QStringLiteral("Toys"));
    EXPECT_TRUE(c.program.dialogs.messages.empty());

    c.clickFilter(); // the reloaded box works as before
    EXPECT_EQ(c.listed().size(), 3);
}

TEST(Categories, EnteringTheComboTextIntoTheRecord) {
    Categories c;
    DetailFieldsPart& details = c.form().detailFields();
    auto* box = c.form().findChild<QLineEdit*>("TextField14");
    c.choose(QStringLiteral("Boats, not listed"));
    // A double-click on the category box enters the combo text even when it is not a category, and
    // adds nothing to the combo.
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box->text(), QStringLiteral("Boats, not listed"));
    EXPECT_FALSE(c.items().contains(QStringLiteral("Boats, not listed")));

    c.choose(QStringLiteral("Toys"));
    // A press on label field 11 enters the combo text as well.
    QTest::mousePress(details.textLabelField(11), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(box->text(), QStringLiteral("Toys"));
    c.choose(CategoriesPart::prompt());
    QTest::mousePress(details.textLabelField(11), Qt::LeftButton, {}, QPoint(3, 3));
    // With the prompt showing, the press leaves the box unchanged.
    EXPECT_EQ(box->text(), QStringLiteral("Toys")) << "the prompt enters nothing";

    c.form().pictureList().ComdADOMove_Click(2);
    c.form().pictureList().ComdADOMove_Click(1);
    // After the two moves the box still shows Toys.
    EXPECT_EQ(box->text(), QStringLiteral("Toys"));
    db::RecordSet rs(c.program.openPictureDb(), db::RecordSource::pictures(false));
    // A fresh record set's current row holds Toys, so the entry reached the table.
    EXPECT_EQ(rs.value(QStringLiteral("Category")).toString(), QStringLiteral("Toys"));
    EXPECT_TRUE(c.program.dialogs.messages.empty());
}

TEST(Categories, FilterFirstSavesTheRecordAndStopsWhenItIsRefused) {
    Categories c;
    auto* location = c.form().findChild<QLineEdit*>("TextField13");
    location->selectAll();
    QTest::keyClicks(location, QStringLiteral("Kept"));
    // 51 characters is one more than the category limit, so saving the record fails.
    c.form().detailFields().enterText(14, QString(51, QLatin1Char('x')));
    c.choose(QStringLiteral("Toys"));
    c.clickFilter();
    ASSERT_EQ(c.program.dialogs.messages.size(), 1u);
    // The filter saves the record first. The refused save stops it: the box stays unchecked, the
    // flag is off, the list is whole, and the Location edit is kept in the buffer.
    EXPECT_TRUE(c.program.dialogs.messages[0].text.startsWith(QStringLiteral("The field is too small")));
    EXPECT_FALSE(c.part().filterBox()->isChecked());
    EXPECT_FALSE(c.program.module().state().FilterByCategory);
    EXPECT_EQ(c.listed().size(), 3);
    EXPECT_EQ(c.program.session().Adodc3().recordset().value(QStringLiteral("Location")).toString(), QStringLiteral("Kept"));

    c.form().detailFields().enterText(14, QStringLiteral("Toys"));
    c.clickFilter();
    // Once the category fits, the filter saves A under Toys, so A is listed with B.
    EXPECT_EQ(c.listed(), (QStringList{"A", "B"})) << "A was saved with its new category";
}
