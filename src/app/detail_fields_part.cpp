#include "detail_fields_part.h"

#include "bound_field.h"
#include "calendar_popup.h"
#include "detail_field_layout.h"
#include "form1.h"
#include "module1.h"
#include "picture_display_part.h"
#include "twips.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

const QColor kCaptionBack(53, 53, 60);
const QColor kCaptionText(192, 192, 192);
const QColor kBoxBack(106, 106, 128);
const QColor kBoxText(240, 240, 255);

void colour(QWidget* w, const QColor& back, const QColor& text) {
    QPalette pal = w->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        pal.setColor(role, back);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, text);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void useArial9(QWidget* w) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    w->setFont(f);
}

// A locked caption box.
QLineEdit* captionBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setCursor(Qt::ArrowCursor); // a caption, not a place to type
    box->setCursorPosition(0);
    colour(box, kCaptionBack, kCaptionText);
    useArial9(box);
    return box;
}

} // namespace

DetailFieldsPart::DetailFieldsPart(Form1& form, PictureDisplayPart& display)
    : QObject(&form), form_(form), display_(display) {
    buildBoxes();
    buildCombos();

    text6_ = captionBox(&form_, QStringLiteral("Text6"), QStringLiteral("Personal"));
    text6_->setAlignment(Qt::AlignCenter);
    text6_->setGeometry(twRect(6660, 5535, 4605, 285));

    shadowTemplate_ = new QWidget(&form_);
    shadowTemplate_->setObjectName(QStringLiteral("TextFieldShadow0"));
    colour(shadowTemplate_, Qt::black, Qt::black);
    shadowTemplate_->hide();

    calendar_ = new CalendarPopup(form_.MonthView1(), form_, *display_.image(), *boxes_[details::kDateIndex]);
    connect(calendar_, &CalendarPopup::dateChosen, this, &DetailFieldsPart::MonthView1_DateClick);

    QLineEdit* viewFile = display_.viewFileBox();
    captions_[details::kViewFileCaption] = viewFile;
    viewFile->installEventFilter(this);
}

void DetailFieldsPart::buildBoxes() {
    for (const details::BoxSpec& layout : details::boxes()) {
        const QString name = QStringLiteral("TextField%1").arg(layout.index);
        QWidget* box = nullptr;
        if (layout.multiLine) {
            auto* edit = new QPlainTextEdit(&form_);
            edit->setFrameShape(QFrame::NoFrame);
            bindings_[size_t(layout.index)] = new BoundField(form_.Adodc3(), QLatin1String(layout.field), edit);
            watch(edit->viewport());
            box = edit;
        } else {
            auto* edit = new QLineEdit(&form_);
            edit->setMaxLength(layout.maxLength);
            edit->setFrame(layout.index == details::kLinkIndex); // only the Link box keeps a sunken border
            bindings_[size_t(layout.index)] = new BoundField(form_.Adodc3(), QLatin1String(layout.field), edit);
            box = edit;
        }
        box->setObjectName(name);
        colour(box, kBoxBack, kBoxText);
        useArial9(box);
        watch(box);
        boxes_[size_t(layout.index)] = box;
        if (layout.index == details::kIdIndex) {
            box->hide();
            continue;
        }
        box->setGeometry(twRect(layout.rectTwips.x(), layout.rectTwips.y(), layout.rectTwips.width(),
                                layout.rectTwips.height()));
        if (layout.captionIndex >= 0)
            buildCaption(layout.captionIndex, layout.caption, layout.rectTwips);
    }
    boxes_[details::kCategoryIndex]->setToolTip(
        QStringLiteral("Double Click, or Click Category Label, to Enter the Selected Category"));
}

void DetailFieldsPart::buildCombos() {
    for (const details::ComboSpec& layout : details::combos()) {
        auto* combo = new QComboBox(&form_);
        combo->setObjectName(QLatin1String(layout.name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(layout.items);
        combo->setGeometry(
            twRect(layout.rectTwips.x(), layout.rectTwips.y(), layout.rectTwips.width(), layout.rectTwips.height()));
        colour(combo, kBoxBack, kBoxText);
        colour(combo->lineEdit(), kBoxBack, kBoxText);
        useArial9(combo);
        new BoundField(form_.Adodc3(), QLatin1String(layout.field), combo);
        buildCaption(layout.captionIndex, layout.caption, layout.rectTwips);
        if (QLatin1String(layout.name) == QLatin1String("ComboGender"))
            comboGender_ = combo;
        else
            comboMartStaus_ = combo;
    }
}

void DetailFieldsPart::buildCaption(int index, const char* text, const QRect& boxTwips) {
    QLineEdit* caption =
        captionBox(&form_, QStringLiteral("TextLabelField%1").arg(index), QLatin1String(text));
    const QRect r = details::captionRectTwips(index, boxTwips);
    caption->setGeometry(twRect(r.x(), r.y(), r.width(), r.height()));
    if (index == details::kLinkCaption) {
        caption->setFrame(false);
        caption->setCursor(Qt::PointingHandCursor);
    }
    caption->installEventFilter(this);
    captions_[size_t(index)] = caption;
}

void DetailFieldsPart::watch(QWidget* w) { w->installEventFilter(this); }

QWidget* DetailFieldsPart::textField(int index) const {
    return index >= 0 && index <= details::kMaxIndex ? boxes_[size_t(index)] : nullptr;
}

QString DetailFieldsPart::fieldText(int index) const {
    const BoundField* b = index >= 0 && index <= details::kMaxIndex ? bindings_[size_t(index)] : nullptr;
    return b ? b->text() : QString();
}

QLineEdit* DetailFieldsPart::textLabelField(int index) const {
    return index >= 0 && index <= details::kMaxIndex ? captions_[size_t(index)] : nullptr;
}

void DetailFieldsPart::enterText(int index, const QString& text) {
    if (BoundField* b = index >= 0 && index <= details::kMaxIndex ? bindings_[size_t(index)] : nullptr)
        b->setUserText(text);
}

void DetailFieldsPart::createShadows() {
    if (shadowsCreated_)
        return;
    shadowsCreated_ = true;
    int n = 1;
    for (int index = 0; index <= details::kMaxIndex; ++index) {
        QWidget* box = boxes_[size_t(index)];
        if (!box || index == details::kIdIndex)
            continue;
        auto* shadow = new QWidget(&form_);
        shadow->setObjectName(QStringLiteral("TextFieldShadow%1").arg(n++));
        colour(shadow, Qt::black, Qt::black);
        shadow->setGeometry(details::shadowRect(box->geometry()));
        shadow->stackUnder(box);
        shadow->show();
    }
}

int DetailFieldsPart::boxIndexOf(QObject* watched) const {
    for (int i = 0; i <= details::kMaxIndex; ++i) {
        QWidget* box = boxes_[size_t(i)];
        if (!box)
            continue;
        if (watched == box)
            return i;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box); plain && watched == plain->viewport())
            return i;
    }
    return -1;
}

int DetailFieldsPart::captionIndexOf(QObject* watched) const {
    for (int i = 0; i <= details::kMaxIndex; ++i)
        if (captions_[size_t(i)] && watched == captions_[size_t(i)])
            return i;
    return -1;
}

bool DetailFieldsPart::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* w = static_cast<QWidget*>(watched);
        // A click: the button released over the box it was pressed on.
        if (const int i = boxIndexOf(watched); i >= 0 && w->rect().contains(mouse->position().toPoint()))
            TextField_Click(i);
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (const int i = boxIndexOf(watched); i >= 0)
            TextField_DblClick(i);
        break;
    case QEvent::MouseButtonPress:
        if (const int i = captionIndexOf(watched); i >= 0)
            TextLabelField_MouseDown(i);
        break;
    default:
        break;
    }
    return false;
}

bool DetailFieldsPart::saveCurrentRecord() {
    try {
        form_.Adodc3().recordset().update();
        return true;
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, e.description());
        return false;
    }
}

void DetailFieldsPart::TextField_Click(int index) {
    if (index == details::kDateIndex)
        calendar_->openAboveDateBox();
    db::DataControl& adodc3 = form_.Adodc3();
    if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0) {
        form_.module().dialogs().beep();
        return;
    }
    saveCurrentRecord();
}

void DetailFieldsPart::TextField_DblClick(int index) {
    if (index == details::kCategoryIndex)
        emit categoryEntryRequested();
}

void DetailFieldsPart::TextLabelField_MouseDown(int index) {
    QLineEdit* caption = textLabelField(index);
    if (!caption)
        return;
    caption->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    switch (index) {
    case details::kCategoryCaption:
        emit categoryEntryRequested();
        break;
    case details::kLinkCaption:
        // Opened by the system's handler for the address or file; never through a command line.
        if (const QString link = fieldText(details::kLinkIndex); !link.isEmpty())
            form_.module().services().shell.open(link);
        break;
    case details::kViewFileCaption:
        emit viewFileRequested();
        break;
    default:
        break;
    }
    caption->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void DetailFieldsPart::MonthView1_DateClick(const QDate& date) {
    enterText(details::kDateIndex, QLocale().toString(date, QLocale::ShortFormat));
    calendar_->hide();
    boxes_[details::kDateIndex]->setFocus();
}
