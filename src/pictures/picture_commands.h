#pragma once
// Renaming (CmdPicturesXraysRname) and removing (CmdPicturesXraysCut) the current picture.
#include <QObject>

class Form1;

class PictureCommands : public QObject {
    Q_OBJECT
  public:
    explicit PictureCommands(Form1& form);

    void CmdPicturesXraysRname_Click();
    void CmdPicturesXraysCut_Click();

  private:
    void setWaitCursor(bool on);

    Form1& form_;
};
