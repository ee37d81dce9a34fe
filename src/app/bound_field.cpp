/*
 * Ties one text widget to one field of a data control's current record, in both directions. On
 * each currentChanged, fill reads the field and shows it through showText, which raises filling_
 * so that changes made by the program are not written back. Edits made by the user go through
 * store into the recordset, and an empty text stores null. Database errors on either side are
 * logged and swallowed.
 */
#include "bound_field.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "session/logging.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

BoundField::BoundField(db::DataControl& control, QString field, QLineEdit* box)
    : QObject(box), control_(control), field_(std::move(field)), widget_(box), line_(box) {
    connect(box, &QLineEdit::textEdited, this, &BoundField::store);
    connectControl();
}

BoundField::BoundField(db::DataControl& control, QString field, QPlainTextEdit* box)
    : QObject(box), control_(control), field_(std::move(field)), widget_(box), plain_(box) {
    // A multi-line box has no "edited by the user" signal: changes made while filling are ignored.
    connect(box, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            store();
    });
    connectControl();
}

BoundField::BoundField(db::DataControl& control, QString field, QComboBox* box)
    : QObject(box), control_(control), field_(std::move(field)), widget_(box), combo_(box) {
    connect(box->lineEdit(), &QLineEdit::textEdited, this, &BoundField::store);
    // Choosing from the list stores too, but not when showText itself changes the selection.
    connect(box, &QComboBox::textActivated, this, [this] {
        if (!filling_)
            store();
    });
    connectControl();
}

void BoundField::connectControl() { connect(&control_, &db::DataControl::currentChanged, this, &BoundField::fill); }

void BoundField::fill() {
    QString value;
    try {
        if (control_.isOpen()) {
            db::RecordSet& rs = control_.recordset();
            if (rs.hasCurrent())
                value = rs.value(field_).toString();
        }
    } catch (const db::DbError& e) {
        // A record that vanished underneath shows as empty, like no record at all.
        qCWarning(lcApp) << "cannot show" << field_ << ":" << e.description();
    }
    showText(value);
}

void BoundField::showText(const QString& text) {
    filling_ = true;
    if (line_) {
        line_->setText(text);
        line_->setCursorPosition(0);
    } else if (plain_) {
        plain_->setPlainText(text);
    } else {
        // An exact, case-sensitive match selects that entry; otherwise the index becomes -1 and
        // the text is shown as edit text, as for a stored value that is not in the list.
        const int listed = combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo_->setCurrentIndex(listed);
        if (listed < 0)
            combo_->setEditText(text);
    }
    filling_ = false;
}

void BoundField::setUserText(const QString& text) {
    showText(text);
    // Goes through showText first so the box's own change signals do not store a second time.
    store();
}

QString BoundField::text() const {
    if (line_)
        return line_->text();
    if (plain_)
        return plain_->toPlainText();
    return combo_->currentText();
}

void BoundField::store() {
    const QString typed = text();
    try {
        if (!control_.isOpen())
            return;
        control_.recordset().setValue(field_, typed.isEmpty() ? QVariant() : QVariant(typed));
    } catch (const db::DbError& e) {
        // Without a current record there is nothing to hold the text; the next move refills the box.
        qCInfo(lcApp) << "no record holds the text typed into" << field_ << ":" << e.description();
    }
}
