#pragma once
// Form4: the modal window that sets, changes or removes the user password.
#include <QDialog>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QPushButton;
class Session;
struct Services;

class Form4 : public QDialog {
    Q_OBJECT
  public:
    // Opens with both boxes empty; exec() shows it modally.
    Form4(Services& services, Session& session, QWidget* parent = nullptr);

    void Command1_Click(); // confirm; in the confirmation state it closes the window
    void Command2_Click(); // cancel

    // After a successful change only the message and one button show.
    bool confirmed() const { return confirmed_; }
    // The change moved an older collection to a key of its own: the main window must open the files
    // anew once this window is gone.
    bool filesReplaced() const { return filesReplaced_; }

    static QString changedText() { return QStringLiteral("Password Changed Successfully"); }
    // Shown with it when the password was removed.
    static QString readableText() {
        return QStringLiteral("Without a password, anyone who copies the folder can read the pictures.");
    }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // A refused current password: both boxes emptied, the current one ready for typing again.
    void refuse(const QString& message);
    void save();
    void showConfirmation(bool removed);

    Services& services_;
    Session& session_;
    QPixmap surface_;
    bool confirmed_ = false;
    bool filesReplaced_ = false;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* lb1_;
    QLabel* readable_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QPushButton* command1_;
    QPushButton* command2_;
};
