/*
 * Rules and message texts for the commands that take a picture out. They decide which stored types
 * may go only to disk or not to JPEG, and the JPEG quality range. They also make the file name and
 * the viewer's file ending from a picture's name and type. Names are cleaned character by
 * character, so they cannot hide their real ending or break the save dialog.
 */
#include "pictures/export_rules.h"

#include "imaging/format_rule.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace export_rules {

namespace {
// A line break in a message box.
const QString kBreak = QStringLiteral("\n");
const QString kViewQuestion = QStringLiteral("Would you like to View/Edit the Picture?");
} // namespace

bool isDiskOnly(const QString& photoXtent) {
    // The comparison is exact, so a lower-case "ico" is not disk-only; refusesJpeg below is
    // case-sensitive too.
    return photoXtent == QLatin1String("ICO") || photoXtent == QLatin1String("CUR");
}

bool refusesJpeg(const QString& photoXtent) {
    static const QStringList refused = {QStringLiteral("WMF"), QStringLiteral("GIF"), QStringLiteral("ICO"),
                                        QStringLiteral("RLE"), QStringLiteral("CUR"), QStringLiteral("EMF")};
    return refused.contains(photoXtent, Qt::CaseSensitive);
}

bool isBmp(const QString& photoXtent) {
    // Unlike the two checks above, this one ignores case, so "BMP" and "bmp" both count.
    return photoXtent.toLower() == QLatin1String("bmp");
}

int jpegQuality(int knobQuality) {
    // Out-of-range values are pulled in: 0 becomes 1, and 150 becomes 100.
    return std::clamp(knobQuality, 1, 100);
}

QString proposedFileName(const QString& pictureName, const QString& extension) {
    QString name;
    for (const QChar c : pictureName + QLatin1Char('.') + extension) {
        // Invisible direction and format marks would make the name read differently from the file
        // it names ("gpj.exe" shown as "exe.jpg").
        if (c.category() == QChar::Other_Format) continue;
        // The dialog reads a quoted part as a list of names: "x"holiday" would save as holiday.
        const bool replaced = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('"') ||
                              c.category() == QChar::Other_Control;
        name += replaced ? QLatin1Char('_') : c;
    }
    // A name made only of dots, such as an empty picture name with an empty extension giving ".",
    // gets "Picture" in front, so it becomes "Picture.".
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char('.'); }))
        name.prepend(QStringLiteral("Picture"));
    return name;
}

QString viewerExtension(const QString& photoXtent) {
    QString extension = imaging::usualFileEnding(photoXtent);
    for (QChar& c : extension) {
        // Anything other than a lower-case ASCII letter or a digit becomes an underscore: "tif"
        // stays as it is, while "svg+xml" becomes "svg_xml".
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            c = QLatin1Char('_');
    }
    return extension;
}

qint64 wholeKilobytes(qint64 length) {
    // Decimal kilobytes, rounded down: 1999 bytes give 1, and 999 give 0.
    return length / 1000;
}

QString noProgramOpensText(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    // A path with no suffix is named in full with native separators; otherwise only its
    // lower-cased suffix is named, so "A.JPG" reads ".jpg files".
    return suffix.isEmpty()
               ? QStringLiteral("No program on this computer opens %1.").arg(QDir::toNativeSeparators(path))
               : QStringLiteral("No program on this computer opens .%1 files.").arg(suffix.toLower());
}

QString savedQuestion(const QString& path) {
    return QStringLiteral("Picture Saved to: ") + path + kBreak + kBreak + kViewQuestion;
}

QString jpegSavedQuestion(const QString& path, qint64 length) {
    return QStringLiteral("Picture Saved to: ") + path + kBreak + kBreak + QStringLiteral("File Size=") +
           QString::number(wholeKilobytes(length)) + QStringLiteral(" K") + kBreak + kViewQuestion;
}

} // namespace export_rules
