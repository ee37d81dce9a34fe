#pragma once
// A picture label that reports a press; the press goes no further.
#include <QLabel>
#include <QMouseEvent>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    // May close the window that holds the label: receivers must not rely on it afterwards.
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        emit clicked();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        e->accept();
        emit doubleClicked();
    }
};
