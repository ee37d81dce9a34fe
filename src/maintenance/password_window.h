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

    static QString changedText() { return QStringLiteral("Password Changed Successfully"); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // A refused current password: both boxes emptied, the current one ready for typing again.
    void refuse(const QString& message);
    void save();
    void showConfirmation();

    Services& services_;
    Session& session_;
    QPixmap surface_;
    bool confirmed_ = false;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* lb1_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QPushButton* command1_;
    QPushButton* command2_;
};
