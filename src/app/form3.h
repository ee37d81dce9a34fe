#pragma once
// Form3: the password prompt shown at start-up, and when the program is locked, while a user password
// is set: the password unlocks the collection's key before any window opens the files.
#include <QPixmap>
#include <QWidget>

class QLineEdit;
class QPushButton;
struct Services;

class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Services& services);

    void Command1_Click(); // accept
    void Command2_Click(); // quit

signals:
    // The typed password opened the collection: the main window may load.
    void accepted();
    // The key file turned out not to serve (another collection's): the program ends.
    void keyFileRefused(const QString& why);
    // Quit, or the prompt closed: the program ends.
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setPasswordLook(const QColor& back, const QColor& text);

    Services& services_;
    QPixmap background_;
    QLineEdit* text1_;
    QPushButton* command1_;
    QPushButton* command2_;
};
