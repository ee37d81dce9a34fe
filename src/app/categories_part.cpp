/*
 * Keeps the category combo in step with the AdodcCategories record set and drives the category
 * filter of the picture list. The constructor builds the editable combo and three picture buttons
 * and wires their clicks to the handlers. Each handler runs inside a CommandScope and shows
 * database errors through services_.dialogs. Adding a category puts the new name into the combo in
 * collated order without reading the table again, while deleting and any failed write read the
 * table again and refill the combo. The filter handler saves pending edits through the navigator
 * before it writes FilterByCategory and FilterCategory into ProgramState and rebuilds the list.
 */
#include "categories_part.h"

#include "detail_field_layout.h"
#include "detail_fields_part.h"

#include "look/category_icons.h"
#include "look/look.h"
#include "look/twips.h"
#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

CategoriesPart::CategoriesPart(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                               DetailFieldsPart& details)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator),
      details_(details), combo_(new QComboBox(&window)) {
    combo_->setObjectName(QStringLiteral("ComboCategory"));
    combo_->setEditable(true);
    // With NoInsert, pressing Enter never adds the typed text as an item; a name enters the list
    // only through the add button and insertSorted.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setGeometry(twRect(7815, 1050, 2480, 345));
    look::colour(combo_, look::kPanelLight, look::kBoxText);
    look::colour(combo_->lineEdit(), look::kPanelLight, look::kBoxText);
    // The prompt stands in the edit field until a category is typed or chosen, and isNoCategory
    // treats it like empty text, so every button ignores it.
    combo_->setEditText(prompt());

    add_ = look::pictureButton(&window_, QStringLiteral("CmdADDCateg"), twRect(10350, 1080, 300, 300),
                               QColor(122, 43, 43), categoryIcon(CategoryIcon::Add),
                               QStringLiteral("Add Category  [Enter Category First ]"));
    delete_ = look::pictureButton(&window_, QStringLiteral("CmdDeleteCateg"), twRect(10660, 1080, 300, 300),
                                  look::kWindow, categoryIcon(CategoryIcon::Delete), QStringLiteral("Delete Category"));
    filter_ = look::pictureButton(&window_, QStringLiteral("CheckFilterByCategory"), twRect(10960, 1080, 300, 300),
                                  look::kWindow, categoryIcon(CategoryIcon::Filter),
                                  QStringLiteral("Filter By Category"));
    // The button keeps an on/off state, and the filter handler reads that state after the click
    // has already toggled it.
    filter_->setCheckable(true);

    connect(add_, &QPushButton::clicked, this, &CategoriesPart::CmdADDCateg_Click);
    connect(delete_, &QPushButton::clicked, this, &CategoriesPart::CmdDeleteCateg_Click);
    // Only a click runs the filter; setting the box from code (during a load) does not.
    connect(filter_, &QPushButton::clicked, this, &CategoriesPart::CheckFilterByCategory_Click);
    // When the detail fields ask for a category, the combo's current text is written into the
    // Category box.
    connect(&details_, &DetailFieldsPart::categoryEntryRequested, this, &CategoriesPart::enterSelectedCategory);
}

void CategoriesPart::showFilter(const QString& category, bool checkBox) {
    combo_->setEditText(category);
    if (checkBox)
        filter_->setChecked(true);
}

void CategoriesPart::pLoadCategories() {
    try {
        const db::RecordSet& rs = session_.AdodcCategories().recordset();
        if (rs.recordCount() == 0)
            return;
        QStringList names;
        names.reserve(rs.recordCount());
        // Positions run from 1 to recordCount inclusive, so nameAt is given 1-based positions.
        for (int p = 1; p <= rs.recordCount(); ++p)
            names << rs.nameAt(p);
        combo_->clear();
        combo_->addItems(names);
        // Index -1 leaves no item selected, so the edit field shows the prompt rather than the
        // first name.
        combo_->setCurrentIndex(-1);
        combo_->setEditText(prompt());
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, e.description());
    }
}

void CategoriesPart::reloadKeepingText() {
    // The typed text is read before the refresh because pLoadCategories replaces it with the
    // prompt.
    const QString typed = combo_->currentText();
    try {
        session_.AdodcCategories().refresh();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "cannot read the categories again:" << e.description();
        // A failed reread is only logged, with no dialog, and the combo keeps its old items and
        // text.
        return;
    }
    pLoadCategories();
    combo_->setEditText(typed);
}

void CategoriesPart::insertSorted(const QString& name) {
    // The same order the categories are read in: the user's locale, without regard to case.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int at = 0;
    // The scan stops at the first item that collates after name, and equal items are passed over.
    // For example, with items "apple" and "Cherry", "banana" goes in at 1.
    while (at < combo_->count() && collator.compare(combo_->itemText(at), name) <= 0)
        ++at;
    // The edit text is saved before the insertion and put back afterwards, so the insertion cannot
    // replace what the user typed.
    const QString typed = combo_->currentText();
    combo_->insertItem(at, name);
    combo_->setEditText(typed);
}

// Unlike reloadKeepingText, a failed refresh here is shown in a dialog, and a successful refresh
// leaves the prompt in place of the typed text.
void CategoriesPart::reloadAfterError() {
    try {
        session_.AdodcCategories().refresh();
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, e.description());
        return;
    }
    pLoadCategories();
}

void CategoriesPart::CmdADDCateg_Click() {
    const CommandScope command(services_.commands);
    Dialogs& dialogs = services_.dialogs;
    const QString name = combo_->currentText();
    // The prompt or an empty box is refused before the record set is touched.
    if (isNoCategory(name)) {
        dialogs.message(&window_, QStringLiteral("Enter a New Category First"));
        return;
    }
    try {
        db::RecordSet& rs = session_.AdodcCategories().recordset();
        // The row is written only at update, and a clash with an existing name surfaces there as a
        // DbError of kind DuplicateValue, which gets its own message.
        rs.addNew();
        rs.setValue(QStringLiteral("Description"), name); // bound: apostrophes need no care
        rs.update();
        insertSorted(name);
        dialogs.message(&window_, QStringLiteral("Category ") + name + QStringLiteral(" Added"), {}, MsgButtons::Ok,
                        MsgIcon::Information);
    } catch (const db::DbError& e) {
        dialogs.message(&window_,
                        e.kind() == db::DbError::Kind::DuplicateValue
                            ? QStringLiteral("Category Exists. Please Enter New Category.")
                            : e.description(),
                        {}, MsgButtons::Ok, MsgIcon::Critical);
        // After any failure the record set is refreshed and the combo refilled, so the items match
        // the stored table again.
        reloadAfterError();
    }
}

void CategoriesPart::CmdDeleteCateg_Click() {
    const CommandScope command(services_.commands);
    Dialogs& dialogs = services_.dialogs;
    const QString name = combo_->currentText();
    if (isNoCategory(name)) {
        dialogs.message(&window_, QStringLiteral("Enter or Select a Category First"));
        return;
    }
    try {
        db::RecordSet& rs = session_.AdodcCategories().recordset();
        // The search starts from the first row, and a position of zero or less after find is taken
        // to mean that no row matched.
        rs.moveFirst();
        rs.find(db::Criterion::nameEquals(name));
        if (rs.absolutePosition() <= 0) {
            dialogs.message(&window_, QStringLiteral("Category Not Found"));
            return;
        }
        // The confirmation names the category as stored, not as typed.
        const QString stored = rs.value(QStringLiteral("Description")).toString();
        if (dialogs.message(&window_, QStringLiteral("Delete Category ") + stored + QStringLiteral("?"), {},
                            MsgButtons::YesNo, MsgIcon::Critical) != MsgResult::Yes)
            return;
        rs.deleteCurrent();
        pLoadCategories();
    } catch (const db::DbError& e) {
        dialogs.message(&window_, e.description(), {}, MsgButtons::Ok, MsgIcon::Critical);
        reloadAfterError();
    }
}

void CategoriesPart::CheckFilterByCategory_Click() {
    if (!window_.isVisible())
        return;
    const CommandScope command(services_.commands);
    ProgramState& state = services_.state;
    Dialogs& dialogs = services_.dialogs;
    try {
        if (session_.pictureCount() == 0) {
            // The click has already checked the box, so each early return unchecks it again.
            filter_->setChecked(false);
            dialogs.beep();
            return;
        }
        const QString category = combo_->currentText();
        if (isNoCategory(category)) {
            filter_->setChecked(false);
            return;
        }
        // Rebuilding the list reopens the record set, which would drop edits the database refused.
        if (!navigator_.saveEdits()) {
            // Reverts the toggle that the click made, so the box stays as it was while the refused
            // edits remain on screen.
            filter_->setChecked(!filter_->isChecked());
            return;
        }
        // The list position is remembered so that it can be restored if the filtered list comes
        // out empty.
        const int remembered = navigator_.listIndex();
        if (filter_->isChecked()) {
            state.FilterByCategory = true;
            state.FilterCategory = category;
            navigator_.relist();
            // Filtering on a category with no pictures gives a count of 0, so the filter is
            // switched off, the full list is rebuilt, the remembered row is selected again and the
            // message is shown.
            if (session_.pictureCount() == 0) {
                state.FilterByCategory = false;
                filter_->setChecked(false);
                dialogs.beep();
                navigator_.relist();
                // -1 means that no row was selected before the filter.
                if (remembered >= 0)
                    navigator_.selectListIndex(remembered);
                dialogs.message(&window_, QStringLiteral("No Pictures Found in this Category"));
            }
        } else {
            state.FilterByCategory = false;
            navigator_.relist();
        }
    } catch (const db::DbError& e) {
        dialogs.message(&window_, e.description());
    }
}

void CategoriesPart::enterSelectedCategory() {
    const QString category = combo_->currentText();
    if (isNoCategory(category))
        return;
    // The text goes into the Category box as a user edit, so it becomes a pending change to the
    // record.
    details_.enterText(details::kCategoryIndex, category);
}
