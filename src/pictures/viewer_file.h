#pragma once
// The current picture written into the copies' folder for a program outside the window to read:
// the editor, the paint program, the browser pane. Each file is readable by the user alone.
#include <QImage>
#include <QString>
#include <optional>

class CurrentPicture;
class Session;

namespace viewer_file {

// "TmpPic.bmp" for a BMP record, else "TmpPic." + the record's extension in lower case.
QString fileName(const QString& photoXtent);

// The current record's stored picture byte for byte at path. Throws CommandError.
void pWritePhotoFile(const CurrentPicture& picture, const QString& path);

// Writes the current record's file into folder: a BMP record from the displayed picture, any
// other from its stored bytes. Returns the file's name, or nothing for an icon or cursor record,
// which is never handed to a viewer (no file is written then). Throws CommandError.
std::optional<QString> write(Session& session, const QImage& displayed, const QString& folder);

} // namespace viewer_file
