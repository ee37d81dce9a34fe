/*
 * Builds a fixed-size password dialog, laid out in twips, whose OK button or Return key tries to
 * unlock the collection: through the server access when one is set, otherwise through the local
 * collection access. The outcome leaves by signals. accepted follows a successful unlock that
 * stored the password record in the shared state; keyFileRefused follows a key-file error;
 * quitRequested follows Quit or a close. A wrong password keeps the dialog up with an emptied
 * field in a warning colour, and any other error is shown in a message box with the field left as
 * typed.
 */
#include "form3.h"

#include "maintenance/small_window_surface.h"
#include "program_pictures.h"

#include "look/look.h"
#include "look/twips.h"
#include "session/collection_access.h"
#include "session/server_access.h"
#include "session/services.h"

#include "db/db_error.h"
#include "db/key_file.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <optional>

// CustomizeWindowHint with only WindowTitleHint limits the title bar to the hints named here.
Form3::Form3(Services& services)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool),
      services_(services), text1_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("DataBase Password"));
    setFixedSize(px(5760), px(2220));
    setFont(look::smallWindowFont());

    auto* panel = new QWidget(this);
    panel->setGeometry(twRect(120, 120, 5520, 1500));
    panel->setAutoFillBackground(true);
    look::colour(panel, look::kPanelLight, look::kLightText);

    auto* icon = new QLabel(panel);
    icon->setPixmap(programPictures::pixmap(programPictures::Picture::Password));
    icon->setGeometry(twRect(180, 420, 600, 600));
    auto* label = new QLabel(QStringLiteral("Enter Password"), panel);
    label->setGeometry(twRect(960, 240, 3000, 300));

    // The field was parented to the form in the initializer list; moving it onto the panel puts it
    // above the panel's background.
    text1_->setParent(panel);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setEchoMode(QLineEdit::Password);
    text1_->setMaxLength(100);
    text1_->setGeometry(twRect(960, 660, 4200, 360));
    // The resting colours; a wrong attempt replaces them, and nothing in this file sets them back.
    setPasswordLook(QColor(163, 163, 188), QColor(81, 81, 125));

    // Picture buttons standing in front of the panel's lower edge.
    command1_ = look::pictureButton(this, QStringLiteral("Command1"), twRect(1200, 1440, 1350, 420), look::kButtonFace,
                                    QIcon());
    command1_->setText(QStringLiteral("OK"));
    command1_->setDefault(true);
    command1_->setAutoDefault(true);
    command2_ = look::pictureButton(this, QStringLiteral("Command2"), twRect(3210, 1440, 1350, 420), look::kButtonFace,
                                    QIcon());
    command2_->setText(QStringLiteral("Quit"));
    // The panel ends at twip 1620 (120 + 1500) and the buttons start at 1440, so without raising,
    // the panel would cover their top part.
    command1_->raise();
    command2_->raise();
    connect(command1_, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form3::Command2_Click);
    // Return in the field does the same as OK.
    connect(text1_, &QLineEdit::returnPressed, this, &Form3::Command1_Click);

    look::centreOnScreen(*this);
}

void Form3::setPasswordLook(const QColor& back, const QColor& text) {
    // One "*" for each character, the same before and after a wrong attempt.
    text1_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; lineedit-password-character: 42; }")
                              .arg(back.name(), text.name()));
}

void Form3::paintEvent(QPaintEvent*) {
    // The surface is cached and rebuilt only when its size differs from the widget's, which with a
    // fixed size means the first paint.
    if (background_.size() != size())
        background_ = smallWindowSurface(size(), look::kLightText);
    QPainter(this).drawPixmap(0, 0, background_);
}

void Form3::Command1_Click() {
    // The password's derivation takes a moment; nothing is clicked meanwhile.
    setCursor(Qt::WaitCursor);
    // The wait cursor and pending paints appear before the blocking unlock; queued clicks and keys
    // are not handled now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::optional<CollectionAccess::Unlocked> result;
    QString failure;
    try {
        // The local unlock may show its own dialogs, parented to this prompt; the server unlock
        // takes only the text.
        result = services_.server ? services_.server->unlock(text1_->text())
                                  : services_.collection.unlock(text1_->text(), services_.dialogs, this);
    } catch (const db::KeyFileError& e) {
        unsetCursor();
        emit keyFileRefused(e.description());
        return;
    } catch (const db::DbError& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    unsetCursor();
    if (!failure.isEmpty()) {
        services_.dialogs.message(this, failure);
        return;
    }
    // A wrong password: the field is emptied, recoloured and focused again for another try.
    if (!result->opened) {
        text1_->clear();
        setPasswordLook(QColor(128, 0, 0), look::kLightText);
        text1_->setFocus();
        return;
    }
    // Emptied on success as well, so the typed password does not stay in the widget.
    text1_->clear();
    // Module1::lock refuses to lock while this is empty.
    services_.state.SessionPassword = result->passwordRecord;
    if (!result->notice.isEmpty())
        services_.dialogs.message(this, result->notice, {}, MsgButtons::Ok, MsgIcon::Exclamation);
    emit accepted();
}

// Closed by the window manager: as Quit, or the program would go on without a window.
void Form3::closeEvent(QCloseEvent* event) {
    // Accepted, then handled exactly as Quit.
    event->accept();
    Command2_Click();
}

void Form3::Command2_Click() { emit quitRequested(); }
