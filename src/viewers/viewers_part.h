#pragma once
// The main window's viewer commands: full screen, the slide show and its timer, the thumbnails.
#include <QObject>
#include <memory>

class Form1;
class Form27;

class ViewersPart : public QObject {
    Q_OBJECT
  public:
    explicit ViewersPart(Form1& form);
    ~ViewersPart() override;

    // 1 full screen, 2 slide show.
    void CmdPicturesXraysZoom_Click(int index);
    // Shows the current record in the slide-show window (and in the main window).
    void PSlideShowP();
    // The tick of Timer3: the next picture, the first after the last.
    void Timer3_Timer();
    // Opens the thumbnails window at the current picture; the main window goes away meanwhile.
    void CmdPicturesXraysThumb_Click();

    Form1& form() { return form_; }
    // The slide-show window, once a viewer has used it.
    Form27* slideShowWindow() const { return form27_.get(); }

  private:
    Form27& window();

    Form1& form_;
    std::unique_ptr<Form27> form27_;
};
