#pragma once
// The add sequence (CmdPicturesXraysOpen): a picture file, or the clipboard's picture, becomes a new
// picture record, which is then selected in the list.
#include <QObject>
#include <QString>

class PictureNavigator;
class QWidget;
class Session;
struct Services;
namespace db {
class DbError;
}

class AddSequence : public QObject {
    Q_OBJECT
  public:
    AddSequence(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // Adds from a file, or from the clipboard while bPasteFromClipboard is set; clears the flag.
    void CmdPicturesXraysOpen_Click();
    // The paste command: sets the flag and runs the sequence.
    void pastePicture();

    bool bPasteFromClipboard() const { return paste_; }
    void setPasteFromClipboard(bool on) { paste_ = on; }

  private:
    class CleanUp;
    struct Source {
        QString path;
        QString name;
        bool pasted = false;
    };

    // Each returns false when the sequence ends there.
    bool chooseFile(Source& source);
    bool takeClipboardPicture(Source& source, CleanUp& cleanUp);
    bool decideStoredFile(const Source& source, QString& storedPath);
    void store(const QString& name, const QString& storedPath);
    void reportNotFound(const QString& storedPath);
    void refuse(const db::DbError& error);
    void selectAdded(const QString& name);
    void showCurrentIfAny();

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    bool paste_ = false;
};
