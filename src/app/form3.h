#pragma once
// Form3: the password prompt shown at start-up when the picture database holds a user password.
#include <QWidget>

class QLineEdit;
class QPushButton;
class Module1;

class Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Form3(Module1& module);

    void Command1_Click(); // accept
    void Command2_Click(); // quit

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Module1& module_;
    QLineEdit* text1_;
    QPushButton* command1_;
    QPushButton* command2_;
};
