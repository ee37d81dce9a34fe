#pragma once
// Keeps the keyboard on what the window shows. A control the window's edge cuts off (the right-hand
// column at the narrow width) takes no focus: Tab and clicks pass it by, focus given to it from the
// program goes back where it was, and the focus held by a control the window narrows over moves on
// to the next one shown. Keys go to the focused control, so typing never lands in a control unseen.
#include <QObject>
#include <QPointer>

class QWidget;

class VisibleFocus : public QObject {
    Q_OBJECT
  public:
    explicit VisibleFocus(QWidget& window);

    // A control that lies outside on purpose and may hold the focus: the navigation's focus sink.
    void allowOutside(QWidget& control);
    // Whether the window's edge cuts the control off, wholly or in part.
    bool cutOff(const QWidget& control) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // After every resize: what is cut off takes no focus, what is shown takes it as its own policy says.
    void follow();
    void focusMoved(QWidget* from, QWidget* to);
    bool refused(const QWidget* w) const;
    // Moves the focus off a control cut off: back to where it came from, else on to the next control
    // shown in the tab order, else nowhere.
    void handOn(QWidget* from, QWidget& cut);

    QWidget& window_;
    QPointer<QWidget> allowed_;
};
