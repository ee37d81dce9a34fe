#pragma once
// The rules of taking a picture out of the database that need no window: which types go where, the
// quality, the file names and the texts of the questions.
#include <QString>

namespace export_rules {

// "ICO" or "CUR", compared exactly: pictures that are saved to disk but never handed to a viewer.
bool isDiskOnly(const QString& photoXtent);
// "WMF", "GIF", "ICO", "RLE", "CUR" or "EMF", compared exactly: never encoded again as JPEG.
bool refusesJpeg(const QString& photoXtent);
// PhotoXtent in lower case is "bmp": the displayed picture is written rather than the stored bytes.
bool isBmp(const QString& photoXtent);

// The quality handed to the JPEG writer: the knob's quality kept within 1..100.
int jpegQuality(int knobQuality);

// The file name the save dialog proposes: name + "." + extension, where every "/", "\", '"' and
// control character becomes "_" and direction and format marks are left out, so no stored name can
// point the dialog or the written file out of the folder the user chooses, make it write another
// file, or read differently from the file written; a name of dots alone gets "Picture" in front.
QString proposedFileName(const QString& pictureName, const QString& extension);

// The extension of a file written for a viewer: the usual ending of files of type PhotoXtent ("jpeg"
// for "PEG", "png" for "PNG"), anything but a letter or a digit becoming "_", so the file stays in
// the program folder whatever the record holds.
QString viewerExtension(const QString& photoXtent);

// The integer part of length / 1000.
qint64 wholeKilobytes(qint64 length);

QString savedQuestion(const QString& path);
QString jpegSavedQuestion(const QString& path, qint64 length);

// No program of the system opens the file at path.
QString noProgramOpensText(const QString& path);

inline QString diskOnlyText() {
    return QStringLiteral("This Picture Format can Only be Saved to Disk.");
}
inline QString compressedModeText() {
    return QStringLiteral("File Format is in Copmpressed Mode and need Not be Compressed.");
}
inline QString copiedText() {
    return QStringLiteral("Picture Copied to Clipboard");
}

} // namespace export_rules
