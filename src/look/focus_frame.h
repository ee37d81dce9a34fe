#pragma once
// A light frame around whichever control of a window has the keyboard focus, drawn over the control's
// edge, so the focused box shows at a glance even where its own look has no border. It lets every
// mouse event through to what lies beneath.
#include <QPointer>
#include <QWidget>

namespace look {

class FocusFrame : public QWidget {
    Q_OBJECT
  public:
    explicit FocusFrame(QWidget& window);

    // The control framed now; null while the focus is elsewhere.
    QWidget* framed() const { return target_; }

    static inline const QColor kColour{255, 255, 255};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow(QWidget* focused);
    void place();

    QWidget& window_;
    QPointer<QWidget> target_;
};

} // namespace look
