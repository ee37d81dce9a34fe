#pragma once
// The bars across the top of the main window: the tool bar picToolBar with its picture buttons
// Image1, and the plain strip Picture4 below it.
#include <QObject>
#include <QPixmap>
#include <map>

class QLabel;
class QWidget;

class ToolBarPart : public QObject {
    Q_OBJECT
public:
    explicit ToolBarPart(QWidget& window);

    QWidget* toolBar() const { return toolBar_; }
    QWidget* strip() const { return strip_; }
    // Image1(index); null for an index without a button.
    QLabel* button(int index) const;
    // The bars follow the window's width.
    void followWidth(int width);

    // The whole bar in its brighter ramp while a button is held down.
    void setPressedLook(bool pressed);
    bool pressedLook() const { return pressed_; }

signals:
    // A button was released over itself: its command runs.
    void clicked(int index);
    // The pointer moved over the bar ("File" returns to its resting colour).
    void pointerOverBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintRamp();

    QWidget* toolBar_;
    QWidget* strip_;
    QLabel* rampView_;
    std::map<int, QLabel*> buttons_;
    bool pressed_ = false;
};
