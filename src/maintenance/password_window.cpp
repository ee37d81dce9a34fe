/*
 * Runs the modal Change Password window: a panel laid out in twips holds labels, two masked boxes
 * and OK/Cancel. OK works in two passes. The first reads the stored password record, lets
 * checkCurrent judge the typed current password by asking the server or the local collection, and
 * on acceptance calls save. save writes the new value and sets the session password. On success
 * the window switches to a confirmation state kept in confirmed_, where the next OK only accepts
 * the dialog.
 */
#include "maintenance/password_window.h"

#include "maintenance/password_change_rules.h"
#include "maintenance/small_window_surface.h"

#include "look/look.h"
#include "look/twips.h"
#include "session/collection_access.h"
#include "session/pending_edits.h"
#include "session/server_access.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <optional>

namespace {

// Shown by smallWindowSurface wherever the background picture cannot be drawn.
const QColor kFormBack{227, 227, 251};
const QColor kLabelText{53, 53, 60};
const QColor kCaptionText{38, 38, 43};
const QColor kWarningText{128, 0, 0};

// Builds a plain-text label in the panel's font, bold or not; adjustSize fits it to its text
// before it moves to the twips point that px converts.
QLabel* label(QWidget* panel, const char* name, const QString& text, const QColor& colour, bool bold,
              QPoint twipsAt) {
    auto* l = new QLabel(text, panel);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(colour.name()));
    l->adjustSize();
    l->move(px(twipsAt.x()), px(twipsAt.y()));
    return l;
}

// A masked box that holds at most 100 characters, used for both the current and the new password.
QLineEdit* passwordBox(QWidget* panel, const char* name, const QRect& geometry) {
    auto* box = new QLineEdit(panel);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(100);
    box->setGeometry(geometry);
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(163,163,188); color: rgb(81,81,125); }"));
    return box;
}

QPushButton* button(QWidget* window, const char* name, const QString& caption, const QRect& geometry) {
    QPushButton* b = look::pictureButton(window, QLatin1String(name), geometry, look::kButtonFace, QIcon());
    b->setText(caption);
    return b;
}

} // namespace

Form4::Form4(Services& services, Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), services_(services),
      session_(session) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Change Password"));
    setModal(true);
    setFixedSize(px(6804), px(3540));
    setFont(look::smallWindowFont());

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setGeometry(twRect(330, 240, 6075, 2985));
    look::colour(panel, look::kPanelLight, kLabelText);

    label2_ = label(panel, "Label2", QStringLiteral("Enter Password"), kLabelText, false, {960, 150});
    label3_ = label(panel, "Label3", QStringLiteral("Current Pwd"), kCaptionText, true, {1290, 590});
    text1_ = passwordBox(panel, "Text1", twRect(2730, 530, 2780, 330));
    label4_ = label(panel, "Label4", QStringLiteral("New Pwd"), kCaptionText, true, {1290, 1080});
    text2_ = passwordBox(panel, "Text2", twRect(2730, 1020, 2780, 330));
    lb1_ = label(panel, "Lb1", QStringLiteral("Make sure you remember the New Password"), kWarningText, true,
                 {570, 1620});
    // Centred between the panel's edges: as far from the right one as from the left.
    lb1_->setGeometry(twRect(570, 1620, 6075 - 2 * 570, 300));
    lb1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label1_ =
        label(panel, "Label1",
              QStringLiteral("Write Down your Password. If you forget it, you will not be able to open your "
                             "Data Base. Also make a New Backup."),
              kLabelText, false, {510, 1950});
    label1_->setWordWrap(true);
    label1_->setGeometry(twRect(510, 1950, 5040, 495));
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden until a confirmation reports a removed password; it is centred like lb1_, with
    // 330-twip margins on both sides of the 6075-twip panel.
    readable_ = label(panel, "LbReadable", readableText(), kWarningText, true, {330, 1320});
    readable_->setGeometry(twRect(330, 1320, 6075 - 2 * 330, 300));
    readable_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    readable_->hide();

    command1_ = button(this, "Command1", QStringLiteral("OK"), twRect(1905, 3000, 1350, 420));
    command2_ = button(this, "Command2", QStringLiteral("Cancel"), twRect(3660, 3000, 1350, 420));
    // Enter in either box confirms; the cancel button never takes it over.
    command1_->setDefault(true);
    command2_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form4::Command2_Click);
    text1_->setFocus();

    look::centreOnScreen(*this);
}

void Form4::paintEvent(QPaintEvent*) {
    if (surface_.size() != size()) surface_ = smallWindowSurface(size(), kFormBack);
    QPainter(this).drawPixmap(0, 0, surface_);
}

// Before a change OK checks and saves; after showConfirmation it only closes the window with
// accept.
void Form4::Command1_Click() {
    if (confirmed_) {
        accept();
        return;
    }
    // When both boxes are empty nothing is checked. A typed current password with an empty new one
    // goes on and, if accepted, removes the password.
    if (text1_->text().isEmpty() && text2_->text().isEmpty()) {
        services_.dialogs.beep();
        return;
    }
    // Checking the current password unseals the key, which takes a moment.
    setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Stays empty when either catch runs, and that is what sends the failure text to the user
    // below.
    std::optional<password_change::CurrentCheck> check;
    QString failure;
    try {
        db::RecordSet& options = session_.AdodcForm1Options().recordset();
        // The first record's field 2 holds the stored value that checkCurrent compares against.
        options.setAbsolutePosition(1);
        const QString stored = options.value(2).toString();
        // checkCurrent calls this only when a password is stored and one was typed: on a server
        // the server is asked, otherwise the collection compares the typed text with the stored
        // value.
        check = password_change::checkCurrent(stored, text1_->text(), [&](const QString& typed) {
            return services_.server ? services_.server->isCurrentPassword(typed)
                                    : services_.collection.isCurrentPassword(stored, typed);
        });
    } catch (const db::DbError& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        // The password library could not start, or the key file cannot be read: nothing is compared.
        failure = QString::fromLocal8Bit(e.what());
    }
    unsetCursor();
    if (!check) {
        services_.dialogs.message(this, failure);
        return;
    }
    switch (*check) {
    case password_change::CurrentCheck::EnterCurrent:
        services_.dialogs.message(this, QStringLiteral("Enter Current Password"));
        return;
    case password_change::CurrentCheck::Invalid:
        refuse(QStringLiteral("Invalid Current Password"));
        return;
    case password_change::CurrentCheck::Accepted:
        break;
    }
    save();
}

void Form4::refuse(const QString& message) {
    services_.dialogs.message(this, message);
    text1_->clear();
    text2_->clear();
    text1_->setFocus();
}

// Pauses, writes the new password from Text2, and then either reports a failure or turns the
// window into its confirmation.
void Form4::save() {
    setCursor(Qt::WaitCursor);
    // The hourglass shows and the window is painted, but no click or key is taken during the pause.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The thread sleeps for a second with the hourglass showing, and nothing is processed
    // meanwhile.
    QThread::msleep(1000);
    const QString next = text2_->text();
    // An older collection given a password moves to new files: what the record holds goes first.
    const bool older = !services_.server && services_.collection.isOlder();
    // Pending edits are saved before an older collection gets a non-empty password. If that fails,
    // nothing has been written and the window stays open with its boxes as they were.
    if (older && !next.isEmpty() && !savePendingEdits(session_, services_.dialogs, this)) {
        unsetCursor();
        return;
    }
    QString description;
    try {
        db::RecordSet& options = session_.AdodcForm1Options().recordset();
        options.setAbsolutePosition(1);
        // The value before the change, handed to the collection's changePassword.
        const QVariant old = options.value(2);
        // Moves to record 1 itself on every call, so it does not depend on where the record set
        // stands when changePassword calls it.
        const auto writeRecord = [&](const QVariant& value) {
            options.setAbsolutePosition(1);
            options.setValue(2, value);
            try {
                options.update();
            } catch (const db::DbError&) {
                // Nothing refused may stay pending: the next move of the record set would try it again.
                options.cancelUpdate();
                // Rethrown after the cancel so that changePassword sees the refusal.
                throw;
            }
        };
        // On a server the password seals the collection's key there: the record and the sealed key
        // change together.
        const CollectionAccess::Changed changed =
            services_.server ? CollectionAccess::Changed{services_.server->changePassword(next, writeRecord), false}
                             : services_.collection.changePassword(next, old, writeRecord, services_.dialogs, this);
        // The record value that changePassword returns becomes the session password.
        services_.state.SessionPassword = changed.record.toString();
        filesReplaced_ = changed.filesReplaced;
    } catch (const db::DbError& e) {
        description = e.description();
    } catch (const std::exception& e) {
        // The password's derivation found no memory, or the key file cannot be read: the old password
        // still opens everything.
        description = QString::fromLocal8Bit(e.what());
    }
    unsetCursor();
    if (!description.isEmpty()) {
        // A move that failed only after it was done still leaves the window on files it no longer has.
        filesReplaced_ = older && !services_.collection.isOlder();
        services_.dialogs.message(this, description);
        return;
    }
    // An empty new password means the password was removed, and that also shows readable_.
    showConfirmation(next.isEmpty());
}

// confirmed_ is set first so the next OK goes straight to accept.
void Form4::showConfirmation(bool removed) {
    confirmed_ = true;
    for (QWidget* w :
         std::initializer_list<QWidget*>{lb1_, label2_, label3_, label4_, text1_, text2_, command2_})
        w->hide();
    QFont f = label1_->font();
    f.setPointSizeF(10);
    label1_->setFont(f);
    label1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label1_->setText(changedText());
    readable_->setVisible(removed);
    // Centres OK horizontally: on a 400-pixel-wide window a 90-pixel button moves to x = 200 - 45
    // = 155.
    command1_->move(width() / 2 - command1_->width() / 2, command1_->y());
    command1_->setFocus();
}

void Form4::Command2_Click() {
    reject();
}
