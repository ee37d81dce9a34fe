#include "form3.h"

#include "form1.h"
#include "module1.h"
#include "twips.h"
#include "user_password.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>

Form3::Form3(Module1& module)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool),
      module_(module), text1_(new QLineEdit(this)), command1_(new QPushButton(this)),
      command2_(new QPushButton(this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("DataBase Password"));
    setFixedSize(px(5760), px(2220));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.4);
    setFont(f);

    auto* panel = new QWidget(this);
    panel->setGeometry(twRect(120, 120, 5520, 1500));
    panel->setAutoFillBackground(true);
    QPalette pp = panel->palette();
    pp.setColor(QPalette::Window, QColor(106, 106, 128));
    panel->setPalette(pp);

    auto* icon = new QLabel(panel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setGeometry(twRect(180, 420, 600, 600));
    auto* label = new QLabel(QStringLiteral("Enter Password"), panel);
    label->setGeometry(twRect(960, 240, 3000, 300));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, QColor(227, 227, 251));
    label->setPalette(lp);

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
    QPainter p(this);
    p.fillRect(rect(), QColor(227, 227, 251));
    // Lines from the bottom up, brightening as they rise.
    double v = 150;
    for (int y = twips(height()); y >= 0; y -= 30) {
        v += 0.1;
        const auto c = [](double x) { return int(std::nearbyint(x)); };
        p.setPen(QColor(c(0.65 * v), c(0.65 * v), c(v)));
        const int row = px(y);
        p.drawLine(0, row, width(), row);
    }
}

void Form3::Command1_Click() {
    Form1* main = module_.mainWindow();
    if (!main)
        return;
    try {
        db::RecordSet& options = main->AdodcForm1Options().recordset();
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
            module_.state().SessionPassword = hashed;
        }
        main->showMainWindow();
        module_.closePasswordPrompt();
    } catch (const db::DbError& e) {
        module_.dialogs().message(this, e.description());
    } catch (const std::exception& e) {
        module_.dialogs().message(this, QString::fromLocal8Bit(e.what()));
    }
}

// Closed by the window manager: as Quit, or the program would go on without a window.
void Form3::closeEvent(QCloseEvent* event) {
    event->accept();
    Command2_Click();
}

void Form3::Command2_Click() {
    module_.state().ExitOnUnload = true;
    module_.unloadMainWindow();
    module_.closePasswordPrompt();
}
