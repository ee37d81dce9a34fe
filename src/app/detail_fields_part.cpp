/*
 * Builds the record detail boxes, their caption boxes, the two drop-down combos and the "Personal"
 * heading on the main window. Each box and combo is bound to a field of the Adodc3 recordset
 * through a BoundField. The part filters events on the boxes, the multi-line boxes' viewports and
 * the captions, and looks the watched object up in its index arrays to turn releases,
 * double-clicks and presses into the TextField_Click, TextField_DblClick and
 * TextLabelField_MouseDown handlers. The Date box opens a CalendarPopup, and the chosen date comes
 * back through enterText. createShadows runs once after the boxes are placed, and takeDateColours
 * spreads the Date box's and Date caption's colours to the rest.
 */
#include "detail_fields_part.h"

#include "bound_field.h"
#include "calendar_popup.h"
#include "detail_field_layout.h"
#include "picture_display_part.h"

#include "look/look.h"
#include "look/twips.h"
#include "session/command_tracker.h"
#include "session/picture_navigator.h"
#include "session/refusal_text.h"
#include "session/services.h"
#include "session/session.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// Style sheet for the multi-line boxes' vertical scroll bar: the arrow buttons get zero height and
// the page areas no background, so only the track and handle show.
const QString kDarkScrollBar = QStringLiteral(
    "QScrollBar:vertical { background: rgb(53,53,60); width: 12px; margin: 0; }"
    "QScrollBar::handle:vertical { background: rgb(128,128,128); min-height: 16px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");


// A locked caption box.
QLineEdit* captionBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    // Without focus, Tab passes over every caption.
    box->setFocusPolicy(Qt::NoFocus);
    box->setCursor(Qt::ArrowCursor); // a caption, not a place to type
    // Keeps a caption longer than its box showing from its first character.
    box->setCursorPosition(0);
    look::colour(box, look::kPanel, look::kSilver);
    box->setFont(look::arial());
    return box;
}

} // namespace

DetailFieldsPart::DetailFieldsPart(QWidget& window, Session& session, Services& services,
                                   PictureNavigator& navigator, PictureDisplayPart& display,
                                   QCalendarWidget& monthView)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator),
      display_(display) {
    // The boxes must exist before the calendar popup below, which is handed the Date box out of
    // boxes_.
    buildBoxes();
    buildCombos();

    text6_ = captionBox(&window_, QStringLiteral("Text6"), QStringLiteral("Personal"));
    text6_->setAlignment(Qt::AlignCenter);
    text6_->setGeometry(twRect(6660, 5535, 4605, 285));

    // Hidden and never positioned here; createShadows numbers its own shadows from 1, after this
    // TextFieldShadow0.
    shadowTemplate_ = new QWidget(&window_);
    shadowTemplate_->setObjectName(QStringLiteral("TextFieldShadow0"));
    look::colour(shadowTemplate_, Qt::black, Qt::black);
    shadowTemplate_->hide();

    // The popup is given the month view, the window, the picture display's image and the Date box;
    // its dateChosen signal comes back to MonthView1_DateClick.
    calendar_ = new CalendarPopup(monthView, window_, *display_.image(), *boxes_[details::kDateIndex]);
    connect(calendar_, &CalendarPopup::dateChosen, this, &DetailFieldsPart::MonthView1_DateClick);

    // The View File box belongs to the picture display part and is not built by buildCaption.
    // Storing it in captions_ lets captionIndexOf find it, so a press on it reaches
    // TextLabelField_MouseDown like a caption press.
    QLineEdit* viewFile = display_.viewFileBox();
    captions_[details::kViewFileCaption] = viewFile;
    viewFile->installEventFilter(this);
}

// Each spec from details::boxes() gives one widget named TextField<index>, stored with its
// BoundField at that index in boxes_ and bindings_. Slots no spec fills stay null.
void DetailFieldsPart::buildBoxes() {
    for (const details::BoxSpec& layout : details::boxes()) {
        const QString name = QStringLiteral("TextField%1").arg(layout.index);
        QWidget* box = nullptr;
        if (layout.multiLine) {
            auto* edit = new QPlainTextEdit(&window_);
            edit->setFrameShape(QFrame::NoFrame);
            // Tab moves on to the next box, as in the single-line boxes.
            edit->setTabChangesFocus(true);
            look::colour(edit->verticalScrollBar(), look::kPanel, look::kSilver);
            edit->verticalScrollBar()->setStyleSheet(kDarkScrollBar);
            bindings_[size_t(layout.index)] = new BoundField(session_.Adodc3(), QLatin1String(layout.field), edit);
            // Mouse input on a QPlainTextEdit arrives at its viewport, not the edit itself, so the
            // viewport is watched as well; boxIndexOf maps it back to the box.
            watch(edit->viewport());
            box = edit;
        } else {
            auto* edit = new QLineEdit(&window_);
            edit->setMaxLength(layout.maxLength);
            edit->setFrame(layout.index == details::kLinkIndex); // only the Link box keeps a sunken border
            bindings_[size_t(layout.index)] = new BoundField(session_.Adodc3(), QLatin1String(layout.field), edit);
            box = edit;
        }
        box->setObjectName(name);
        look::colour(box, look::kPanelLight, look::kBoxText);
        box->setFont(look::arial());
        watch(box);
        boxes_[size_t(layout.index)] = box;
        // The ID box is still bound to its field but never shown. It gets no geometry and no
        // caption, and createShadows skips it.
        if (layout.index == details::kIdIndex) {
            box->hide();
            continue;
        }
        box->setGeometry(twRect(layout.rectTwips.x(), layout.rectTwips.y(), layout.rectTwips.width(),
                                layout.rectTwips.height()));
        // A negative captionIndex means the box has no caption.
        if (layout.captionIndex >= 0)
            buildCaption(layout.captionIndex, QLatin1String(layout.field), layout.rectTwips);
    }
    boxes_[details::kCategoryIndex]->setToolTip(
        QStringLiteral("Double Click, or Click Category Label, to Enter the Selected Category"));
}

// Builds each combo from details::combos() and binds it to its field. The combo named ComboGender
// is kept as comboGender_, and any other as comboMartStaus_.
void DetailFieldsPart::buildCombos() {
    for (const details::ComboSpec& layout : details::combos()) {
        auto* combo = new QComboBox(&window_);
        combo->setObjectName(QLatin1String(layout.name));
        combo->setEditable(true);
        // Typed text stays in the edit line and is never added to the item list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(layout.items);
        combo->setGeometry(
            twRect(layout.rectTwips.x(), layout.rectTwips.y(), layout.rectTwips.width(), layout.rectTwips.height()));
        look::colour(combo, look::kPanelLight, look::kBoxText);
        look::colour(combo->lineEdit(), look::kPanelLight, look::kBoxText);
        combo->setFont(look::arial());
        new BoundField(session_.Adodc3(), QLatin1String(layout.field), combo);
        buildCaption(layout.captionIndex, QLatin1String(layout.field), layout.rectTwips);
        if (QLatin1String(layout.name) == QLatin1String("ComboGender"))
            comboGender_ = combo;
        else
            comboMartStaus_ = combo;
    }
}

// The caption's text is made from the field name by fieldWords, and its place is worked out from
// the box's twips rectangle by details::captionRectTwips.
void DetailFieldsPart::buildCaption(int index, const QString& field, const QRect& boxTwips) {
    QLineEdit* caption = captionBox(&window_, QStringLiteral("TextLabelField%1").arg(index), fieldWords(field));
    const QRect r = details::captionRectTwips(index, boxTwips);
    caption->setGeometry(twRect(r.x(), r.y(), r.width(), r.height()));
    // The Link caption opens the Link box's address when pressed, so it shows a pointing hand
    // instead of a frame.
    if (index == details::kLinkCaption) {
        caption->setFrame(false);
        caption->setCursor(Qt::PointingHandCursor);
    }
    caption->installEventFilter(this);
    captions_[size_t(index)] = caption;
}

void DetailFieldsPart::watch(QWidget* w) { w->installEventFilter(this); }

// Any index outside 0..kMaxIndex, or a slot no spec filled, gives null.
QWidget* DetailFieldsPart::textField(int index) const {
    return index >= 0 && index <= details::kMaxIndex ? boxes_[size_t(index)] : nullptr;
}

// Reads the bound value through the BoundField rather than the widget, with an empty string for an
// unbound or out-of-range index.
QString DetailFieldsPart::fieldText(int index) const {
    const BoundField* b = index >= 0 && index <= details::kMaxIndex ? bindings_[size_t(index)] : nullptr;
    return b ? b->text() : QString();
}

QLineEdit* DetailFieldsPart::textLabelField(int index) const {
    return index >= 0 && index <= details::kMaxIndex ? captions_[size_t(index)] : nullptr;
}

// An out-of-range or unbound index is ignored.
void DetailFieldsPart::enterText(int index, const QString& text) {
    if (BoundField* b = index >= 0 && index <= details::kMaxIndex ? bindings_[size_t(index)] : nullptr)
        b->setUserText(text);
}

// The flag makes repeated calls do nothing. The counter n counts only the boxes that get a shadow.
// For example, if boxes 0, 1 and 2 exist and 1 is the ID box, box 0 gets TextFieldShadow1 and box
// 2 gets TextFieldShadow2.
void DetailFieldsPart::createShadows() {
    if (shadowsCreated_)
        return;
    shadowsCreated_ = true;
    int n = 1;
    for (int index = 0; index <= details::kMaxIndex; ++index) {
        QWidget* box = boxes_[size_t(index)];
        if (!box || index == details::kIdIndex)
            continue;
        auto* shadow = new QWidget(&window_);
        shadow->setObjectName(QStringLiteral("TextFieldShadow%1").arg(n++));
        look::colour(shadow, Qt::black, Qt::black);
        // Taken from the box's geometry at this moment, so it must run after buildBoxes has placed
        // the boxes.
        shadow->setGeometry(details::shadowRect(box->geometry()));
        // Keeps the black widget behind its box, so only the part of shadowRect that reaches past
        // the box shows.
        shadow->stackUnder(box);
        shadow->show();
    }
}

// The Date caption and the Date box are the colour sources, read from the Base and Text roles of
// their palettes. The View File box keeps its own colours. Every QComboBox in the window whose
// name starts with "Combo" is recoloured, apart from ComboPictXrays, including combos that this
// part did not build.
void DetailFieldsPart::takeDateColours() {
    const auto colours = [](const QWidget* w) {
        return std::pair{w->palette().color(QPalette::Base), w->palette().color(QPalette::Text)};
    };
    const auto [captionBack, captionText] = colours(captions_[details::kDateCaption]);
    for (QLineEdit* caption : captions_)
        if (caption && caption != display_.viewFileBox())
            look::colour(caption, captionBack, captionText);
    const auto [boxBack, boxText] = colours(boxes_[details::kDateIndex]);
    for (QWidget* box : boxes_)
        if (box)
            look::colour(box, boxBack, boxText);
    for (QWidget* combo : window_.findChildren<QComboBox*>())
        if (combo->objectName().startsWith(QLatin1String("Combo")) && combo->objectName() != QLatin1String("ComboPictXrays"))
            look::colour(combo, boxBack, boxText);
}

// Linear search that matches either a box itself or the viewport of a multi-line box; it returns
// -1 for anything else.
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

// Always returns false, so the watched widgets still get every event for typing, selecting and
// focus.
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
    // Captions act on the press itself, not on the release.
    case QEvent::MouseButtonPress:
        if (const int i = captionIndexOf(watched); i >= 0)
            TextLabelField_MouseDown(i);
        break;
    default:
        break;
    }
    return false;
}

void DetailFieldsPart::TextField_Click(int index) {
    // The whole click runs inside a CommandScope on services_.commands, held until the method
    // returns.
    const CommandScope command(services_.commands);
    // The calendar opens even when there are no pictures, before the beep below.
    if (index == details::kDateIndex)
        calendar_->openAboveDateBox();
    if (session_.pictureCount() == 0) {
        services_.dialogs.beep();
        return;
    }
    navigator_.saveEdits();
}

void DetailFieldsPart::TextField_DblClick(int index) {
    if (index == details::kCategoryIndex)
        emit categoryEntryRequested();
}

// The caption is disabled and the wait cursor is shown while the request runs. Both are undone at
// the end on every path past the null check.
void DetailFieldsPart::TextLabelField_MouseDown(int index) {
    const CommandScope command(services_.commands);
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
            services_.shell.open(link);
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
    // Goes through enterText so the date reaches the record as typed text, written in the system
    // locale's short date format.
    enterText(details::kDateIndex, QLocale().toString(date, QLocale::ShortFormat));
    calendar_->hide();
    // Hands focus back to the Date box once the calendar is gone.
    boxes_[details::kDateIndex]->setFocus();
}
