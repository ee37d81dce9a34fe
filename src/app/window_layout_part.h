#pragma once
// The main window's layout and settings: its two widths and the handle ImageResize that switches
// them, the background redrawn over the window's picture every seven seconds (Timer1) and at every
// resize, and the sort and compression options stored in the settings database.
#include <QObject>
#include <QPixmap>
#include <functional>

class QLabel;
class QTimer;
class QWidget;
class Session;
class WindowHost;
struct Services;

class WindowLayoutPart : public QObject {
    Q_OBJECT
public:
    static constexpr int kNarrowTwips = 6650;
    static constexpr int kWideTwips = 11500;

    // followWidth runs at every resize with the new client width: the bars follow it.
    WindowLayoutPart(QWidget& window, Session& session, Services& services, WindowHost& host,
                     std::function<void(int)> followWidth);

    // Client width in pixels for an outer width in twips.
    static int clientWidthFor(int outerTwips);
    // Sets the window's outer width in twips (the window then lays itself out).
    void setWidthTwips(int outerTwips);

    // A click on the handle: the other width, chosen from the stored value, stored; the window
    // centred again; both Options record sets opened again.
    void ImageResize_Click();
    // The background routine: a new random shade drawn over the window's picture.
    void paintBackground();
    // Clicks on the options (or their captions); setting a box from code raises neither.
    void CheckSort_Click(bool checked);
    void CheckCompress_Click(bool checked);

    QLabel* imageResize() const { return imageResize_; }
    QTimer& Timer1() { return *timer1_; }
    const QPixmap& background() const { return background_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resized();
    // Stores value in Options(ordinal) of the settings' row 1; throws db::DbError.
    void storeSetting(int ordinal, const QString& value);

    QWidget& window_;
    Session& session_;
    Services& services_;
    WindowHost& host_;
    std::function<void(int)> followWidth_;
    QLabel* imageResize_;
    QTimer* timer1_;
    QPixmap picture_; // the window's background picture, painted stretched beneath the ramp
    QPixmap background_;
};
