#pragma once
// The add sequence (CmdPicturesXraysOpen): a picture file, or the clipboard's picture, becomes a new
// picture record, which is then selected in the list.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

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
    // What is added: a chosen file, or a pasted picture (named path "<name>.bmp" for the rules; it
    // is never written to a file).
    struct Source {
        QString path;
        QString name;
        bool pasted = false;
        QImage pastedPicture;
        QByteArray pastedBmp; // the pasted picture as a BMP file's bytes
    };
    // The bytes that go into the record, and the type they are stored as.
    struct Stored {
        QByteArray bytes;
        QString extension;
    };

    // Each returns false or nothing when the sequence ends there.
    bool chooseFile(Source& source);
    bool takeClipboardPicture(Source& source);
    std::optional<Stored> decideStored(const Source& source);
    // The file's bytes as they are; nothing (reported) when it is empty or cannot be read whole.
    std::optional<Stored> storedAsIs(const Source& source);
    void store(const QString& name, Stored stored);
    void reportNotFound(const QString& path);
    void refuse(const db::DbError& error);
    void selectAdded(const QString& name);
    void showCurrentIfAny();

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    bool paste_ = false;
};
