/*
 * Builds and drives the picture list and the navigation strip under the frame. The combo's model
 * reads names from Adodc3, so list index i is record position i + 1. Every way of selecting
 * (clicking a name, typing to find, the arrow buttons, setListIndex) first saves pending edits,
 * then moves Adodc3's record set, then asks the display part to show the current picture. The
 * display's shown signal fills the position and size boxes. CmdPictures_Click opens the record
 * sources and reloadKeepingCurrent reopens them, and each refreshes Adodc1 from Adodc3.
 */
#include "picture_list_part.h"

#include "picture_display_part.h"
#include "picture_names_model.h"

#include "look/drawn_icons.h"
#include "look/look.h"
#include "look/twips.h"
#include "session/command_tracker.h"
#include "session/edit_conflict.h"
#include "session/logging.h"
#include "session/refusal_text.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

PictureListPart::PictureListPart(QWidget& window, Session& session, Services& services,
                                 PictureDisplayPart& display, QTimer& slideShowTimer)
    : QObject(&window), window_(window), session_(session), services_(services), display_(display),
      timer3_(slideShowTimer), combo_(new QComboBox(&window)), strip_(new QWidget(&window)),
      commandSetfocus_(new QPushButton(&window)) {
    combo_->setObjectName(QStringLiteral("ComboPictXrays"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(20);
    combo_->setGeometry(twRect(560, 1050, PictureDisplayPart::kFrameWidth, 345));
    combo_->setModel(new PictureNamesModel(session_.Adodc3(), this));
    // Many thousands of names: every row the same height keeps the list fast.
    if (auto* view = qobject_cast<QListView*>(combo_->view()))
        view->setUniformItemSizes(true);
    // activated and textEdited fire only on a user's actions, not on setCurrentIndex or
    // setEditText called from code.
    connect(combo_, &QComboBox::activated, this, &PictureListPart::ComboPictXrays_Click);
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &PictureListPart::ComboPictXrays_Change);

    strip_->setObjectName(QStringLiteral("NavigationStrip"));
    strip_->setGeometry(
        twRect(560, 1440 + PictureDisplayPart::kFrameHeight + 45, PictureDisplayPart::kFrameWidth, 270));
    look::colour(strip_, look::kPanel, look::kSilver);

    struct Move {
        int index;
        int left;
        const char* tip;
        ArrowIcon icon;
    };
    // The index is the code ComdADOMove_Click switches on: 3 first, 1 previous, 2 next, 4 last.
    // The lefts are twips inside the strip, with one 270-wide pair at each end.
    const Move moves[] = {{3, 0, "Move First", ArrowIcon::First},
                          {1, 270, "Move Previous", ArrowIcon::Previous},
                          {2, PictureDisplayPart::kFrameWidth - 540, "Move Next", ArrowIcon::Next},
                          {4, PictureDisplayPart::kFrameWidth - 270, "Move Last", ArrowIcon::Last}};
    for (const Move& m : moves) {
        auto* b = new QPushButton(strip_);
        b->setObjectName(QStringLiteral("ComdADOMove%1").arg(m.index));
        b->setToolTip(QLatin1String(m.tip));
        b->setGeometry(twRect(m.left, 0, 270, 270));
        b->setIcon(arrowIcon(m.icon, look::kSilver));
        b->setFlat(true);
        // Flat, with a light edge while it has the keyboard focus.
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid transparent; background: transparent; }"
                                        "QPushButton:focus { border: 1px solid rgb(255,255,255); }"));
        connect(b, &QPushButton::clicked, this, [this, i = m.index] { ComdADOMove_Click(i); });
    }
    text4_ = look::stripBox(strip_, QStringLiteral("Text4"), twRect(600, 0, 700, 270));
    text2_ = look::stripBox(strip_, QStringLiteral("Text2"), twRect(1400, 0, 1900, 270));
    text2_->setAlignment(Qt::AlignCenter);
    text1_ = look::stripBox(strip_, QStringLiteral("Text1"), twRect(3400, 0, 1400, 270));
    text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Takes the focus from the navigation buttons; it lies below the window's edge.
    commandSetfocus_->setObjectName(QStringLiteral("CommandSetfocus"));
    commandSetfocus_->setFocusPolicy(Qt::NoFocus); // given the focus by the program only
    commandSetfocus_->setGeometry(0, window.height() + 50, 10, 10);

    // Text4 follows every current-record change of Adodc3, whereas the position and size boxes
    // change only when the display emits shown.
    connect(&session_.Adodc3(), &db::DataControl::currentChanged, this, &PictureListPart::showExtent);
    connect(&display_, &PictureDisplayPart::shown, this, [this](const QString& position, const QString& size) {
        setPositionText(position);
        setSizeText(size);
    });
}

void PictureListPart::showExtent() {
    // Text4 is bound to PhotoXtent of the current record.
    QString extent;
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        if (rs.hasCurrent())
            extent = rs.value(QStringLiteral("PhotoXtent")).toString();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "cannot read the picture's type:" << e.description();
    }
    text4_->setText(extent);
}

void PictureListPart::setPositionText(const QString& text) { text2_->setText(text); }
void PictureListPart::setSizeText(const QString& text) { text1_->setText(text); }
int PictureListPart::listIndex() const { return combo_->currentIndex(); }
QString PictureListPart::listText() const { return combo_->currentText(); }

// Opens the picture list from scratch. It reads the sort option, picks a record source for the
// sort and the category filter, then shows the first record or the empty state.
void PictureListPart::CmdPictures_Click() {
    const CommandScope command(services_.commands);
    ProgramState& state = services_.state;
    try {
        // The old picture is cleared first, so nothing stale stays shown if the build fails or
        // finds no records.
        display_.clearPicture();
        db::RecordSet& settings = session_.AdodcOptions().recordset();
        // The settings live in the first record; field 3 holding exactly Sort turns on sorting by
        // name.
        settings.setAbsolutePosition(1);
        const bool sort = settings.value(3).toString() == QLatin1String("Sort");
        const std::optional<QString> category =
            state.FilterByCategory ? std::optional<QString>(state.FilterCategory) : std::nullopt;
        state.SortByName = sort;
        if (sort)
            emit sortedByName();
        session_.Adodc3().setRecordSource(db::RecordSource::pictures(sort, category));
        session_.Adodc3().refresh();
        // The second record set holds the same rows: taken from the first, not queried again.
        session_.Adodc1().refreshLike(session_.Adodc3());
        if (state.FilterByCategory)
            emit filterShown(state.FilterCategory, !window_.isVisible());

        // The names come from the record set just opened (the list's model follows it).
        db::RecordSet& rs = session_.Adodc3().recordset();
        // With an empty list, all three boxes are blanked, the edit shows the add prompt and the
        // placeholder is drawn, all with the combo's signals blocked.
        if (rs.recordCount() == 0) {
            const QSignalBlocker block(combo_);
            combo_->setCurrentIndex(-1);
            text1_->clear();
            text4_->clear();
            text2_->clear();
            combo_->setEditText(emptyPrompt());
            display_.showPlaceholder();
            return;
        }
        display_.image()->show();
        {
            const QSignalBlocker block(combo_);
            combo_->setCurrentIndex(-1);
            combo_->setEditText(findPrompt());
        }
        rs.moveFirst();
        display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, e.description());
    }
    QApplication::restoreOverrideCursor();
}

bool PictureListPart::savePendingEdits(const QString& prefix) {
    db::DataControl& adodc3 = session_.Adodc3();
    // There is nothing to save when Adodc3 is closed or its record is not being edited, so the
    // caller may move on.
    if (!adodc3.isOpen() || !adodc3.recordset().isEditing())
        return true;
    try {
        adodc3.recordset().update();
        return true;
    } catch (const db::DbError& e) {
        // An edit conflict goes to offerEditsAgain, whose answer decides whether the caller may
        // leave the record. Any other refusal is reported and blocks the move.
        if (e.kind() == db::DbError::Kind::Conflict)
            return offerEditsAgain(adodc3.recordset(), services_.dialogs, &window_, prefix);
        // Moving on would have to drop every edit of the record, not only the refused one.
        services_.dialogs.message(&window_, prefix + refusalText(e));
        return false;
    }
}

void PictureListPart::reloadKeepingCurrent() {
    const CommandScope command(services_.commands);
    db::DataControl& adodc3 = session_.Adodc3();
    // A closed control or a pending edit ends the reload with nothing changed.
    if (!adodc3.isOpen() || adodc3.recordset().isEditing())
        return;
    const db::RecordSet& before = adodc3.recordset();
    const qint64 shown = before.currentId();
    const int position = before.absolutePosition();
    const int index = combo_->currentIndex();
    const QString text = combo_->currentText();
    // An empty list goes through the full build instead, which sets up the prompt and the first
    // picture.
    if (before.recordCount() == 0) {
        CmdPictures_Click();
        return;
    }
    try {
        adodc3.refresh();
        session_.Adodc1().refreshLike(adodc3);
        db::RecordSet& rs = adodc3.recordset();
        if (rs.recordCount() == 0) {
            CmdPictures_Click();
            return;
        }
        // Id 0 counts as no record. When the shown record is gone, its old position is used,
        // clamped to the new count: position 12 of a list now 10 long becomes 10.
        const bool kept = shown != 0 && rs.find(db::Criterion::idEquals(shown));
        if (!kept)
            rs.setAbsolutePosition(std::clamp(position, 1, rs.recordCount()));
        {
            const QSignalBlocker block(combo_);
            // The combo follows the new position. When no name was selected before (index -1), it
            // stays unselected and keeps its typed text.
            combo_->setCurrentIndex(index < 0 ? -1 : rs.absolutePosition() - 1);
            if (index < 0)
                combo_->setEditText(text);
        }
        // When the same record is still current, its drawn picture stays and only the position
        // text is rewritten, e.g. "7 / 40". Another record is shown afresh.
        if (kept)
            setPositionText(QStringLiteral("%1 / %2").arg(rs.absolutePosition()).arg(rs.recordCount()));
        else
            display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "cannot build the list again:" << e.description();
    }
}

// The combo's signals are blocked for the change, then the click handler is called directly, as
// selecting a name by hand would do.
void PictureListPart::setListIndex(int index) {
    {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(index);
    }
    ComboPictXrays_Click();
}

void PictureListPart::ComboPictXrays_Click() {
    const CommandScope command(services_.commands);
    db::DataControl& adodc3 = session_.Adodc3();
    if (session_.pictureCount() == 0)
        return;
    // If the edits cannot be saved, the combo is put back on the record that stays current (list
    // index = position - 1) and nothing moves.
    if (!savePendingEdits(QStringLiteral("Error#7: "))) {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(adodc3.recordset().absolutePosition() - 1);
        return;
    }
    emit pictureSelected();
    try {
        // List index 0 is record position 1; the position is also kept as the thumbnail start.
        const int position = combo_->currentIndex() + 1;
        adodc3.recordset().setAbsolutePosition(position);
        services_.state.ThumbStartPosition = position;
        display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        services_.dialogs.message(&window_, QStringLiteral("Error#7: ") + e.description());
        // After the report, Adodc3 is refreshed; a second failure is only logged.
        try {
            adodc3.refresh();
        } catch (const db::DbError& again) {
            qCWarning(lcApp) << "cannot reopen the pictures:" << again.description();
        }
    }
}

void PictureListPart::ComboPictXrays_Change() {
    if (!window_.isVisible())
        return;
    const CommandScope command(services_.commands);
    const QString typed = combo_->currentText();
    // Searching starts at three typed characters: "ab" does nothing, while "abc" looks for a name
    // containing it.
    if (typed.size() <= 2)
        return;
    if (!savePendingEdits())
        return;
    // The picture and the size and position boxes are cleared before searching, so they show
    // nothing stale when no search runs or it fails.
    display_.clearPicture();
    text1_->clear();
    text2_->clear();
    if (session_.pictureCount() == 0)
        return;
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        // A position of 0 or less (no current record) starts the search from the first record.
        if (rs.absolutePosition() <= 0)
            rs.moveFirst();
        rs.find(db::Criterion::nameContains(typed));
        display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        qCWarning(lcApp) << "finding" << typed << "failed:" << e.description();
        display_.clearPicture();
        text1_->clear();
        text2_->clear();
    }
}

void PictureListPart::ComdADOMove_Click(int index) {
    const CommandScope command(services_.commands);
    // The hidden button takes the focus first, so the clicked arrow loses its focus edge.
    commandSetfocus_->setFocus();
    if (session_.pictureCount() == 0)
        return;
    if (!savePendingEdits())
        return;
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        switch (index) {
        case 3:
            rs.moveFirst();
            break;
        case 4:
            rs.moveLast();
            break;
        case 1:
            // Previous and Next stop the slide show; First and Last leave it running.
            timer3_.stop();
            // At the first record Previous does nothing. A move that leaves no valid position is
            // put back on record 1.
            if (rs.absolutePosition() == 1)
                return;
            rs.movePrevious();
            if (rs.absolutePosition() <= 0)
                rs.setAbsolutePosition(1);
            break;
        case 2:
            timer3_.stop();
            // At the last record Next does nothing. A move past the end is pulled back to the last
            // record.
            if (rs.absolutePosition() == rs.recordCount())
                return;
            rs.moveNext();
            if (rs.absolutePosition() <= 0)
                rs.moveLast();
            break;
        default:
            return;
        }
        // A valid position selects list index position - 1 through setListIndex, which saves and
        // shows as a name click does.
        if (rs.absolutePosition() - 1 > -1)
            setListIndex(rs.absolutePosition() - 1);
    } catch (const db::DbError& e) {
        // The navigation buttons show no message.
        qCWarning(lcApp) << "moving" << index << "failed:" << e.description();
    }
}
