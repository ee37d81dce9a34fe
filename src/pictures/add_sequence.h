#pragma once
// The add sequence (CmdPicturesXraysOpen): a picture file, or the clipboard's picture, becomes a new
// picture record, which is then selected in the list.
#include "picture_importer.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

class AddSequence : public QObject {
    Q_OBJECT
  public:
    AddSequence(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // Adds from a file, or from the clipboard while bPasteFromClipboard is set; clears the flag.
    void CmdPicturesXraysOpen_Click();
    // The paste command: sets the flag and runs the sequence.
    void pastePicture();
    // The sequence with path chosen in place of the open dialog (a single file dropped on the window).
    void addFile(const QString& path);

    bool bPasteFromClipboard() const { return paste_; }
    void setPasteFromClipboard(bool on) { paste_ = on; }

  private:
    class CleanUp;

    // chosen: the file to add; none: the open dialog asks (or the clipboard, while pasting).
    void run(std::optional<QString> chosen);
    // Each returns false when the sequence ends there.
    bool chooseFile(PictureImporter::Source& source);
    // Reads the chosen file and shows its picture while it is added.
    void showFile(PictureImporter::Source& source);
    bool takeClipboardPicture(PictureImporter::Source& source);
    void report(const PictureImporter::Source& source, const PictureImporter::Result& result);
    // False, after telling the user, when the file is larger than the memory the program can take.
    bool fitsInMemory(const QString& path);
    void reportTooLargeForMemory(const QString& path);
    bool askLargeFile(qint64 length);
    void reportNotFound(const QString& path);
    void refuse(const db::DbError& error);
    void showCurrentIfAny();

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    PictureImporter importer_;
    bool paste_ = false;
};
