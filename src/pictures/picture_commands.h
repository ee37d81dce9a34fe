/*
 * Declares the object owning the hidden buttons for both commands; it keeps references to window,
 * session, services and navigator, which must outlive it.
 */
#pragma once
// Renaming (CmdPicturesXraysRname) and removing (CmdPicturesXraysCut) the current picture.
#include <QObject>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

class PictureCommands : public QObject {
    Q_OBJECT
  public:
    PictureCommands(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    void CmdPicturesXraysRname_Click();
    void CmdPicturesXraysCut_Click();

  private:
    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
};
