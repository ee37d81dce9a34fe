#pragma once
// The current picture record as the commands that take a picture out read it: through Adodc1,
// positioned on the current record of Adodc3; and the displayed picture as a file's bytes.
#include <QByteArray>
#include <QImage>
#include <QString>

class Session;
namespace db {
class RecordSet;
}

class CurrentPicture {
  public:
    // Positions Adodc1 on the current record. Throws CommandError.
    explicit CurrentPicture(Session& session);

    const QString& name() const { return name_; }
    // PhotoXtent as stored.
    const QString& type() const { return type_; }
    // The stored picture byte for byte: PhotoSize bytes from the start of Photo. Throws CommandError,
    // also when nothing is stored.
    QByteArray storedBytes() const;

  private:
    db::RecordSet& record_;
    QString name_;
    QString type_;
    qint64 size_ = 0;
};

// The displayed picture as the bytes of a file of format ("bmp", "jpeg") at quality (-1: the
// format's default). Throws CommandError when no picture is shown (the record could not be read).
QByteArray displayedPictureBytes(const QImage& displayed, const char* format, int quality = -1);
