#pragma once
// The main window's viewer commands: full screen, the slide show and its timer, the thumbnails.
#include <QObject>
#include <memory>

class Form27;
class PictureNavigator;
class QTimer;
class QWidget;
class Session;
class WindowHost;
struct Services;

class ViewersPart : public QObject {
    Q_OBJECT
  public:
    ViewersPart(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                WindowHost& host);
    ~ViewersPart() override;

    // 1 full screen, 2 slide show.
    void CmdPicturesXraysZoom_Click(int index);
    // Shows the current record in the slide-show window (and in the main window).
    void PSlideShowP();
    // The tick of Timer3: the next picture, the first after the last.
    void Timer3_Timer();
    // Opens the thumbnails window at the current picture; the main window goes away meanwhile.
    void CmdPicturesXraysThumb_Click();

    // The slide-show window, once a viewer has used it.
    Form27* slideShowWindow() const { return form27_.get(); }

  private:
    Form27& window();
    // The slide-show window's buttons: Next and Previous without wrapping.
    void stepBy(int direction);

    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    WindowHost& host_;
    QTimer& timer3_;
    std::unique_ptr<Form27> form27_;
};
