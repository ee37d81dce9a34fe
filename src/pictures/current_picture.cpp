/*
 * Reads the current picture record for the commands that take a picture out, and turns each
 * database error into a CommandError so the command's handler shows its description. The
 * constructor positions Adodc1 and reads the name, type and size once. storedBytes then reads that
 * many bytes from the same record set, and refuses an empty result.
 */
#include "pictures/current_picture.h"

#include "pictures/command_error.h"

#include "session/session.h"

#include "db/db_error.h"
#include "db/record_set.h"
#include "imaging/picture_encoding.h"

namespace {

db::RecordSet& adodc1OnCurrent(Session& session) {
    try {
        return session.adodc1OnCurrent();
    } catch (const db::DbError& e) {
        throw CommandError(e.description());
    }
}

} // namespace

CurrentPicture::CurrentPicture(Session& session) : record_(adodc1OnCurrent(session)) {
    try {
        name_ = record_.value(QStringLiteral("PhotoDescription")).toString();
        type_ = record_.value(QStringLiteral("PhotoXtent")).toString();
        // PhotoSize is read as text: surrounding spaces are trimmed, and text that is not a whole
        // number gives 0 through toLongLong.
        size_ = record_.value(QStringLiteral("PhotoSize")).toString().trimmed().toLongLong();
    } catch (const db::DbError& e) {
        throw CommandError(e.description());
    }
}

QByteArray CurrentPicture::storedBytes() const {
    QByteArray bytes;
    try {
        bytes = record_.getChunk(size_);
    } catch (const db::DbError& e) {
        throw CommandError(e.description());
    }
    // An empty file would be no picture at all: say so rather than write one.
    if (bytes.isEmpty())
        throw CommandError(QStringLiteral("The picture \"%1\" holds no stored bytes.").arg(name_));
    return bytes;
}

QByteArray displayedPictureBytes(const QImage& displayed, const char* format, int quality) {
    const QByteArray bytes = imaging::encodePicture(displayed, format, quality);
    // An empty result means the image could not be encoded, as when nothing is shown; the message
    // upper-cases the format, so "jpeg" reads JPEG.
    if (bytes.isEmpty())
        throw CommandError(QStringLiteral("The picture could not be shown, so it cannot be written as %1.")
                               .arg(QString::fromLatin1(format).toUpper()));
    return bytes;
}
