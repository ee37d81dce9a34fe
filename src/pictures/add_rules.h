#pragma once
// The rules of adding a picture that need no window: names, types, the compression decision, texts.
#include <QLocale>
#include <QString>

namespace add_rules {

enum class Compression {
    ConvertToJpeg, // BMP with the compression option on
    AskLargeFile,  // BMP over 3,000,000 bytes with the option off: the "Large File Alert"
    StoreAsIs,
};

// The decision for a source path (its ending compared in lower case) and its length in bytes.
Compression compressionDecision(bool compressOn, const QString& sourcePath, qint64 length);

// The picture's name: the file name without folder, cut before its last "."; without "." the whole name.
QString pictureName(const QString& pathOrFileName);

// PhotoXtent: the last three characters of the stored file's path, upper-cased.
QString storedExtension(const QString& storedPath);

// The length in MB (divided by 1,000,000) formatted as "##.00": no leading zero, two decimals.
QString megabytesText(qint64 length, const QLocale& locale = QLocale());

// The whole "Large File Alert" question for a file of that length.
QString largeFileQuestion(qint64 length, const QLocale& locale = QLocale());
// The same question asked once for several files at a time: how many and their length together.
// Yes stores them as they are, No leaves them out.
QString largeFilesQuestion(int count, qint64 totalLength, const QLocale& locale = QLocale());
inline QString largeFileTitle() {
    return QStringLiteral("Large File Alert");
}

// The open dialog's filter: description/pattern pairs joined by "|", one for each kind of picture
// file (today's formats among them) after the first, which shows every file.
QString openFilterText();

// A file larger than the memory the program can take: refused before it is read.
QString tooLargeForMemoryText(const QString& path, qint64 length, qint64 available,
                              const QLocale& locale = QLocale());

inline QString notFoundSuffix() {
    return QStringLiteral(" Empty or Not Found.");
}
inline QString duplicateNameText() {
    return QStringLiteral("Cannot Load Duplicate Pictures Names in the DataBase.");
}
inline QString noClipboardPictureText() {
    return QStringLiteral("There is No Valid Picture Data on the Clipboard");
}

} // namespace add_rules
