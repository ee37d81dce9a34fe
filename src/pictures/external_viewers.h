#pragma once
// Handing the current picture to a program outside the window: View in Editor (the program the
// system opens for the picture's type; CmdPicturesXraysEdit, also the "View File" box) and View in
// MSPaint (the paint program; also a double click on the picture).
#include <QObject>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

class ExternalViewers : public QObject {
    Q_OBJECT
  public:
    ExternalViewers(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // View in Editor: ends quietly without a record; failures are shown as their description.
    void CmdPicturesXraysEdit_Click();
    // View in MSPaint: beeps without a record; failures are logged, a missing paint program is told.
    void ImagePicturesandXrays_DblClick();

  private:
    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
};
