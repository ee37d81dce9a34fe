#include "form3.h"

#include "program_pictures.h"

#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"
#include "session/services.h"
#include "session/session.h"
#include "session/user_password.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

Form3::Form3(Services& services, Session& session)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool),
      services_(services), session_(session), text1_(new QLineEdit(this)), command1_(new QPushButton(this)),
      command2_(new QPushButton(this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("DataBase Password"));
    setFixedSize(px(5760), px(2220));
    setFont(look::smallWindowFont());

    auto* panel = new QWidget(this);
    panel->setGeometry(twRect(120, 120, 5520, 1500));
    panel->setAutoFillBackground(true);
    look::colour(panel, look::kPanelLight, look::kLightText);

    auto* icon = new QLabel(panel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setGeometry(twRect(180, 420, 600, 600));
    auto* label = new QLabel(QStringLiteral("Enter Password"), panel);
    label->setGeometry(twRect(960, 240, 3000, 300));

    text1_->setParent(panel);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setEchoMode(QLineEdit::Password);
    text1_->setMaxLength(100);
    text1_->setGeometry(twRect(960, 660, 4200, 360));
    text1_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(163,163,188); color: rgb(81,81,125); }"));

    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setText(QStringLiteral("OK"));
    command1_->setDefault(true);
    command1_->setAutoDefault(true);
    command1_->setGeometry(twRect(1200, 1440, 1350, 420));
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setText(QStringLiteral("Quit"));
    command2_->setGeometry(twRect(3210, 1440, 1350, 420));
    connect(command1_, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form3::Command2_Click);
    connect(text1_, &QLineEdit::returnPressed, this, &Form3::Command1_Click);

    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

void Form3::paintEvent(QPaintEvent*) {
    if (background_.size() != size())
        background_ = ramp::render(size(), ramp::kSmallWindow, {twips(height()), 30, ramp::Order::BottomUp},
                                   look::kLightText, programPictures::pixmap(programPictures::Picture::Background));
    QPainter(this).drawPixmap(0, 0, background_);
}

void Form3::Command1_Click() {
    try {
        db::RecordSet& options = session_.AdodcForm1Options().recordset();
        options.setAbsolutePosition(1);
        const QString stored = options.value(2).toString();
        const QString typed = text1_->text();
        const user_password::Check check = user_password::verify(stored, typed);
        if (check == user_password::Check::NoMatch) {
            text1_->clear();
            text1_->setStyleSheet(
                QStringLiteral("QLineEdit { background: rgb(128,0,0); color: rgb(227,227,251); }"));
            text1_->setFocus();
            return;
        }
        if (check == user_password::Check::MatchPlain) {
            // An older file kept the password as typed: keep only its hash from now on.
            const QString hashed = user_password::hash(typed);
            options.setValue(2, hashed);
            options.update();
            services_.state.SessionPassword = hashed;
        }
        emit accepted();
    } catch (const db::DbError& e) {
        services_.dialogs.message(this, e.description());
    } catch (const std::exception& e) {
        services_.dialogs.message(this, QString::fromLocal8Bit(e.what()));
    }
}

// Closed by the window manager: as Quit, or the program would go on without a window.
void Form3::closeEvent(QCloseEvent* event) {
    event->accept();
    Command2_Click();
}

void Form3::Command2_Click() { emit quitRequested(); }
