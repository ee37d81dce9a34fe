/*
 * Computes the adding rules that need no window. These are whether a source is stored as is,
 * converted to JPEG or asked about; the picture name and stored extension taken from paths; and
 * the texts shown to the user. Lengths are formatted in whole hundredths of a megabyte with
 * integer arithmetic, and the open dialog's filter is built from a fixed table of description and
 * pattern pairs.
 */
#include "add_rules.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace add_rules {

namespace {
// Only a length strictly above this asks; a BMP of exactly 3,000,000 bytes is stored as is.
constexpr qint64 kLargeFileBytes = 3'000'000;

// Compares only the last three characters, lower-cased, so "Photo.BMP" matches.
bool endsInBmp(const QString& path) {
    return path.right(3).toLower() == QLatin1String("bmp");
}
} // namespace

Compression compressionDecision(bool compressOn, const QString& sourcePath, qint64 length) {
    // Any path not ending in bmp is stored as is, whatever its length or the option.
    if (!endsInBmp(sourcePath)) return Compression::StoreAsIs;
    if (compressOn) return Compression::ConvertToJpeg;
    return length > kLargeFileBytes ? Compression::AskLargeFile : Compression::StoreAsIs;
}

QString pictureName(const QString& pathOrFileName) {
    const QString title = QFileInfo(pathOrFileName).fileName();
    // The last dot splits the name: "a/photo.v2.jpg" gives "photo.v2", and a name with no dot is
    // kept whole.
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? title : title.left(dot);
}

QString storedExtension(const QString& storedPath) {
    // QString::right returns the whole string when it is shorter than three characters; "a.png"
    // gives "PNG".
    return storedPath.right(3).toUpper();
}

QString megabytesText(qint64 length, const QLocale& locale) {
    // Whole hundredths of a megabyte, rounded half up, in integers so no binary fraction can tip it.
    const qint64 hundredths = (std::max<qint64>(length, 0) + 5'000) / 10'000;
    const qint64 whole = hundredths / 100;
    const qint64 frac = hundredths % 100;
    // A whole part of 0 gives no leading digit: 4,999 bytes become ".00" and 5,000 become ".01".
    QString text = whole == 0 ? QString() : QString::number(whole);
    text += locale.decimalPoint();
    // Padded with zeros to two digits, so 7 hundredths shows as "07".
    text += QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
    return text;
}

QString largeFileQuestion(qint64 length, const QLocale& locale) {
    return QStringLiteral("You are Loading a File Size ") + megabytesText(length, locale) +
           QStringLiteral(" MB and Compression Option is OFF. It is recommended to Compress large Files to "
                          "keep the System running efficiently. Do you want to Proceed?");
}

// A negative available amount is shown as zero.
QString tooLargeForMemoryText(const QString& path, qint64 length, qint64 available, const QLocale& locale) {
    return QStringLiteral("%1 cannot be added: it takes %2, more than the memory this computer can give the "
                          "program now (%3 free). Nothing was added.")
        .arg(path, locale.formattedDataSize(length),
             locale.formattedDataSize(std::max<qint64>(available, 0)));
}

// One file reuses the single-file question with its length. Any other count, zero included, takes
// the plural text.
QString largeFilesQuestion(int count, qint64 totalLength, const QLocale& locale) {
    const QString question =
        count == 1 ? largeFileQuestion(totalLength, locale)
                   : QStringLiteral("You are Loading %1 Files of more than 3 MB, %2 MB in all, and Compression "
                                    "Option is OFF. It is recommended to Compress large Files to keep the "
                                    "System running efficiently. Do you want to Proceed?")
                         .arg(count)
                         .arg(megabytesText(totalLength, locale));
    return question + (count == 1 ? QStringLiteral("\n\nYes adds it as it is; No leaves it out.")
                                  : QStringLiteral("\n\nYes adds them as they are; No leaves them out."));
}

QString openFilterText() {
    // Each row is a description followed by its pattern, so the join gives
    // "description|pattern|description|pattern…", with the pair that shows every file first.
    static const char* const pairs[][2] = {
        {"All Supported Files (*.*)", "*.*"},
        {"AVIF files (*.avif)", "*.avif"},
        {"Bitmaps (*.bmp)", "*.bmp"},
        {"Device Independent Bitmaps (*.dib)", "*.dib"},
        {"Enhanced Metafiles (*.emf)", "*.emf"},
        {"GIF files (*.gif)", "*.gif"},
        {"HEIC files (*.heic)", "*.heic"},
        {"HEIF files (*.heif)", "*.heif"},
        {"ICB files (*.icb)", "*.icb"},
        {"Icons (*.ico)", "*.ico"},
        {"JPEG files (*.jpeg)", "*.jpeg"},
        {"JPG files (*.jpg)", "*.jpg"},
        {"Portable Bitmaps (*.pbm)", "*.pbm"},
        {"Photo CD files (*.pcd)", "*.pcd"},
        {"PCX files (*.pcx)", "*.pcx"},
        {"PGM files (*.pgm)", "*.pgm"},
        {"Portable Network Graphics (*.png)", "*.png"},
        {"PPM files (*.ppm)", "*.ppm"},
        {"Photoshop files (*.psd)", "*.psd"},
        {"PaintShop Pro files (*.psp)", "*.psp"},
        {"RLE files (*.rle)", "*.rle"},
        {"SGI files (*.sgi)", "*.sgi"},
        {"Targa files (*.tga)", "*.tga"},
        {"Tagged Image Format files (*.tif)", "*.tif"},
        {"TIFF files (*.tiff)", "*.tiff"},
        {"VDA files (*.vda)", "*.vda"},
        {"VST files (*.vst)", "*.vst"},
        {"WebP files (*.webp)", "*.webp"},
        {"Windows Metafiles (*.wmf)", "*.wmf"},
    };
    QStringList parts;
    for (const auto& p : pairs)
        parts << QLatin1String(p[0]) << QLatin1String(p[1]);
    return parts.join(QLatin1Char('|'));
}

} // namespace add_rules
