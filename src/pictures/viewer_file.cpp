/*
 * Writes the current record into a folder as a file named after its type, for a program outside
 * the window, through writePrivate; any write failure becomes a CommandError naming the path and
 * the reason.
 */
#include "pictures/viewer_file.h"

#include "pictures/command_error.h"
#include "pictures/current_picture.h"
#include "pictures/export_rules.h"
#include "pictures/temporary_files.h"

namespace viewer_file {

namespace {

void writeOrThrow(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!temporary_files::writePrivate(path, bytes, &why))
        throw CommandError(QStringLiteral("The picture could not be written to %1: %2").arg(path, why));
}

} // namespace

QString fileName(const QString& photoXtent) {
    // The BMP check comes first: every BMP record gets the same name whatever extension it was
    // stored with.
    if (export_rules::isBmp(photoXtent)) return QStringLiteral("TmpPic.bmp");
    return QStringLiteral("TmpPic.") + export_rules::viewerExtension(photoXtent);
}

void pWritePhotoFile(const CurrentPicture& picture, const QString& path) {
    writeOrThrow(path, picture.storedBytes());
}

std::optional<QString> write(Session& session, const QImage& displayed, const QString& folder) {
    const CurrentPicture picture(session);
    // Disk-only types return before a name is made, so no file is written for them.
    if (export_rules::isDiskOnly(picture.type())) return std::nullopt;
    const QString name = fileName(picture.type());
    const QString path = folder + QLatin1Char('/') + name;
    // A BMP record goes out as the displayed picture encoded as BMP, not its stored bytes; every
    // other type is written byte for byte.
    if (export_rules::isBmp(picture.type()))
        writeOrThrow(path, displayedPictureBytes(displayed, "bmp"));
    else
        pWritePhotoFile(picture, path);
    return name;
}

} // namespace viewer_file
