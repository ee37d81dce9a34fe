#include "categories_part.h"

#include "category_icons.h"
#include "detail_field_layout.h"
#include "detail_fields_part.h"
#include "form1.h"
#include "module1.h"
#include "picture_list_part.h"
#include "twips.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

QPushButton* pictureButton(QWidget* parent, const char* name, const QRect& geometry, const QColor& back,
                           const QString& tip, const QIcon& icon) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setToolTip(tip);
    b->setIcon(icon);
    b->setFlat(true);
    b->setAutoFillBackground(true);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, back);
    pal.setColor(QPalette::Window, back);
    b->setPalette(pal);
    return b;
}

} // namespace

CategoriesPart::CategoriesPart(Form1& form, PictureListPart& list, DetailFieldsPart& details)
    : QObject(&form), form_(form), list_(list), details_(details), combo_(new QComboBox(&form)) {
    combo_->setObjectName(QStringLiteral("ComboCategory"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setGeometry(twRect(7815, 1050, 2480, 345));
    QPalette pal = combo_->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        pal.setColor(role, QColor(106, 106, 128));
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, QColor(240, 240, 255));
    combo_->setPalette(pal);
    combo_->lineEdit()->setPalette(pal);
    combo_->setEditText(prompt());

    add_ = pictureButton(&form_, "CmdADDCateg", twRect(10350, 1080, 300, 300), QColor(122, 43, 43),
                         QStringLiteral("Add Category  [Enter Category First ]"), categoryIcon(CategoryIcon::Add));
    delete_ = pictureButton(&form_, "CmdDeleteCateg", twRect(10660, 1080, 300, 300), QColor(0, 0, 64),
                            QStringLiteral("Delete Category"), categoryIcon(CategoryIcon::Delete));
    filter_ = pictureButton(&form_, "CheckFilterByCategory", twRect(10960, 1080, 300, 300), QColor(0, 0, 64),
                            QStringLiteral("Filter By Category"), categoryIcon(CategoryIcon::Filter));
    filter_->setCheckable(true);

    connect(add_, &QPushButton::clicked, this, &CategoriesPart::CmdADDCateg_Click);
    connect(delete_, &QPushButton::clicked, this, &CategoriesPart::CmdDeleteCateg_Click);
    // Only a click runs the filter; setting the box from code (during a load) does not.
    connect(filter_, &QPushButton::clicked, this, &CategoriesPart::CheckFilterByCategory_Click);
    connect(&details_, &DetailFieldsPart::categoryEntryRequested, this, &CategoriesPart::enterSelectedCategory);
    connect(&list_, &PictureListPart::filterShown, this, &CategoriesPart::showFilter);
}

void CategoriesPart::showFilter(const QString& category, bool checkBox) {
    combo_->setEditText(category);
    if (checkBox)
        filter_->setChecked(true);
}

void CategoriesPart::pLoadCategories() {
    try {
        const db::RecordSet& rs = form_.AdodcCategories().recordset();
        if (rs.recordCount() == 0)
            return;
        QStringList names;
        names.reserve(rs.recordCount());
        for (int p = 1; p <= rs.recordCount(); ++p)
            names << rs.nameAt(p);
        combo_->clear();
        combo_->addItems(names);
        combo_->setCurrentIndex(-1);
        combo_->setEditText(prompt());
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, e.description());
    }
}

void CategoriesPart::insertSorted(const QString& name) {
    // The same order the categories are read in: the user's locale, without regard to case.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int at = 0;
    while (at < combo_->count() && collator.compare(combo_->itemText(at), name) <= 0)
        ++at;
    const QString typed = combo_->currentText();
    combo_->insertItem(at, name);
    combo_->setEditText(typed);
}

void CategoriesPart::reloadAfterError() {
    try {
        form_.AdodcCategories().refresh();
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, e.description());
        return;
    }
    pLoadCategories();
}

void CategoriesPart::CmdADDCateg_Click() {
    Dialogs& dialogs = form_.module().dialogs();
    const QString name = combo_->currentText();
    if (isNoCategory(name)) {
        dialogs.message(&form_, QStringLiteral("Enter a New Category First"));
        return;
    }
    try {
        db::RecordSet& rs = form_.AdodcCategories().recordset();
        rs.addNew();
        rs.setValue(QStringLiteral("Description"), name); // bound: apostrophes need no care
        rs.update();
        insertSorted(name);
        dialogs.message(&form_, QStringLiteral("Category ") + name + QStringLiteral(" Added"), {}, MsgButtons::Ok,
                        MsgIcon::Information);
    } catch (const db::DbError& e) {
        dialogs.message(&form_,
                        e.kind() == db::DbError::Kind::DuplicateValue
                            ? QStringLiteral("Category Exists. Please Enter New Category.")
                            : e.description(),
                        {}, MsgButtons::Ok, MsgIcon::Critical);
        reloadAfterError();
    }
}

void CategoriesPart::CmdDeleteCateg_Click() {
    Dialogs& dialogs = form_.module().dialogs();
    const QString name = combo_->currentText();
    if (isNoCategory(name)) {
        dialogs.message(&form_, QStringLiteral("Enter or Select a Category First"));
        return;
    }
    try {
        db::RecordSet& rs = form_.AdodcCategories().recordset();
        rs.moveFirst();
        rs.find(db::Criterion::nameEquals(name));
        if (rs.absolutePosition() <= 0) {
            dialogs.message(&form_, QStringLiteral("Category Not Found"));
            return;
        }
        const QString stored = rs.value(QStringLiteral("Description")).toString();
        if (dialogs.message(&form_, QStringLiteral("Delete Category ") + stored + QStringLiteral("?"), {},
                            MsgButtons::YesNo, MsgIcon::Critical) != MsgResult::Yes)
            return;
        rs.deleteCurrent();
        pLoadCategories();
    } catch (const db::DbError& e) {
        dialogs.message(&form_, e.description(), {}, MsgButtons::Ok, MsgIcon::Critical);
        reloadAfterError();
    }
}

void CategoriesPart::CheckFilterByCategory_Click() {
    if (!form_.isVisible())
        return;
    ProgramState& state = form_.module().state();
    Dialogs& dialogs = form_.module().dialogs();
    try {
        db::DataControl& adodc3 = form_.Adodc3();
        if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0) {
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
        if (!details_.saveCurrentRecord()) {
            filter_->setChecked(!filter_->isChecked());
            return;
        }
        const int remembered = list_.listIndex();
        if (filter_->isChecked()) {
            state.FilterByCategory = true;
            state.FilterCategory = category;
            list_.CmdPictures_Click();
            if (adodc3.recordset().recordCount() == 0) {
                state.FilterByCategory = false;
                filter_->setChecked(false);
                dialogs.beep();
                list_.CmdPictures_Click();
                if (remembered >= 0)
                    list_.setListIndex(remembered);
                dialogs.message(&form_, QStringLiteral("No Pictures Found in this Category"));
            }
        } else {
            state.FilterByCategory = false;
            list_.CmdPictures_Click();
        }
    } catch (const db::DbError& e) {
        dialogs.message(&form_, e.description());
    }
}

void CategoriesPart::enterSelectedCategory() {
    const QString category = combo_->currentText();
    if (isNoCategory(category))
        return;
    details_.enterText(details::kCategoryIndex, category);
}
