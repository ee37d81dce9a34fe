#pragma once
// Form3: the password prompt shown at start-up when the picture database holds a user password.
#include <QPixmap>
#include <QWidget>

class QLineEdit;
class QPushButton;
class Session;
struct Services;

class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(Services& services, Session& session);

    void Command1_Click(); // accept
    void Command2_Click(); // quit

signals:
    // The typed password is the stored one: the main window may show.
    void accepted();
    // Quit, or the prompt closed: the program ends.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setPasswordLook(const QColor& back, const QColor& text);

    Services& services_;
    Session& session_;
    QPixmap background_;
    QLineEdit* text1_;
    QPushButton* command1_;
    QPushButton* command2_;
};
