#pragma once
// Handing the current picture to a program outside the window: View in Editor (the program the
// system opens for the picture's type; CmdPicturesXraysEdit, also the "View File" box) and View in
// MSPaint (the paint program; also a double click on the picture).
#include <QObject>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

// Opens path with the program the system chooses for its type; when none does, logs it and tells the
// user.
void openWithSystemProgram(Services& services, QWidget* parent, const QString& path);

class ExternalViewers : public QObject {
    Q_OBJECT
  public:
    ExternalViewers(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // View in Editor: ends quietly without a record; failures, and a type no program opens, are told.
    void CmdPicturesXraysEdit_Click();
    // View in MSPaint: beeps without a record; a file that cannot be written is logged, a paint program
    // that is missing or does not start is told.
    void ImagePicturesandXrays_DblClick();

  private:
    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
};
