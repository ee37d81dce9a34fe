// Adding pictures from files and from the clipboard.
#include "support/test_pictures.h"
#include "support/test_program.h"
#include "session/session.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/data_control.h"
#include "pictures/add_rules.h"
#include "pictures/add_sequence.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using add_rules::Compression;

// ---- rules without a window ----

struct DecisionRow {
    // One row of the table handed to add_rules::compressionDecision: the compression option, the
    // path, the file length in bytes, and the decision the row expects back.
    bool compressOn;
    const char* path;
    qint64 length;
    Compression expected;
};

class CompressionDecision : public ::testing::TestWithParam<DecisionRow> {};

// Each row runs as its own test. With compression on, a path ending in bmp in any case converts to
// JPEG at any length, and other types are stored as they are. With it off, a bmp over 3,000,000
// bytes asks, while exactly 3,000,000 or 0 bytes is stored as is. The last row shows that a path
// merely ending in "bmp", with no dot, still counts as a bitmap.
TEST_P(CompressionDecision, FollowsTheTable) {
    const DecisionRow& r = GetParam();
    EXPECT_EQ(add_rules::compressionDecision(r.compressOn, QString::fromUtf8(r.path), r.length), r.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CompressionDecision,
    ::testing::Values(DecisionRow{true, "/p/a.bmp", 100, Compression::ConvertToJpeg},
                      DecisionRow{true, "/p/A.BMP", 9'000'000, Compression::ConvertToJpeg},
                      DecisionRow{true, "/p/a.png", 9'000'000, Compression::StoreAsIs},
                      DecisionRow{false, "/p/a.bmp", 3'000'001, Compression::AskLargeFile},
                      DecisionRow{false, "/p/a.Bmp", 3'000'000, Compression::StoreAsIs},
                      DecisionRow{false, "/p/a.bmp", 0, Compression::StoreAsIs},
                      DecisionRow{false, "/p/a.jpg", 9'000'000, Compression::StoreAsIs},
                      DecisionRow{false, "/p/bmp", 9'000'000, Compression::AskLargeFile}));

// The name is the file name without its folder, cut before the last dot. With no dot it is kept
// whole, dots in folder names are ignored, and dots earlier in the name and apostrophes stay.
TEST(AddRules, NameIsFileNameCutBeforeLastDot) {
    const std::pair<const char*, const char*> rows[] = {
        {"/home/u/Sunset.beach.jpg", "Sunset.beach"},
        {"/home/u/README", "README"},
        {"/dir.with.dots/noext", "noext"},
        {"/home/u/O'Brien.png", "O'Brien"},
        {"plain.bmp", "plain"},
    };
    for (const auto& [path, name] : rows)
        EXPECT_EQ(add_rules::pictureName(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

// Only the last three characters are taken, so .jpeg gives PEG, .tiff gives IFF and .wbmp gives
// BMP. Upper-casing makes "Tif" and "tif" the same.
TEST(AddRules, ExtensionIsLastThreeCharactersUpperCased) {
    const std::pair<const char*, const char*> rows[] = {
        {"/p/a.jpeg", "PEG"}, {"/p/a.tiff", "IFF"},     {"/p/a.wbmp", "BMP"},
        {"/p/a.png", "PNG"},  {"/p/TmpPic.jpg", "JPG"}, {"/p/a.Tif", "TIF"},
    };
    for (const auto& [path, ext] : rows)
        EXPECT_EQ(add_rules::storedExtension(QString::fromUtf8(path)), QString::fromUtf8(ext)) << path;
}

// Lengths are divided by 1,000,000 and rounded half up to two places: 12,345,000 gives 12.35,
// 3,005,000 gives 3.01, and 9,995,000 carries over to 10.00. A zero integer part is dropped
// (500,000 gives ".50", 0 gives ".00"). The decimal separator comes from the given locale, so
// German gives "3,00".
TEST(AddRules, MegabytesFormattedWithoutLeadingZeroAndTwoDecimals) {
    const std::pair<qint64, const char*> rows[] = {
        {3'000'001, "3.00"},
        {500'000, ".50"},
        {12'345'000, "12.35"},
        {12'344'999, "12.34"},
        {3'005'000, "3.01"},
        {123'456'789, "123.46"},
        {0, ".00"},
        {9'995'000, "10.00"},
    };
    for (const auto& [length, text] : rows)
        EXPECT_EQ(add_rules::megabytesText(length, QLocale::c()), QString::fromUtf8(text)) << length;
    EXPECT_EQ(add_rules::megabytesText(3'000'001, QLocale(QLocale::German)), QStringLiteral("3,00"));
}

// The filter is one string of description|pattern pairs. The all-files pair comes first, then one
// pair per extension in alphabetical order of the extension.
TEST(AddRules, OpenFilterHasThePairsOfEveryFormatTodaysAmongThem) {
    EXPECT_EQ(
        add_rules::openFilterText(),
        QStringLiteral(
            "All Supported Files (*.*)|*.*|AVIF files (*.avif)|*.avif|Bitmaps (*.bmp)|*.bmp|"
            "Device Independent Bitmaps (*.dib)|*.dib|"
            "Enhanced Metafiles (*.emf)|*.emf|GIF files (*.gif)|*.gif|HEIC files (*.heic)|*.heic|"
            "HEIF files (*.heif)|*.heif|ICB files (*.icb)|*.icb|"
            "Icons (*.ico)|*.ico|JPEG files (*.jpeg)|*.jpeg|JPG files (*.jpg)|*.jpg|"
            "Portable Bitmaps (*.pbm)|*.pbm|"
            "Photo CD files (*.pcd)|*.pcd|PCX files (*.pcx)|*.pcx|PGM files (*.pgm)|*.pgm|"
            "Portable Network Graphics (*.png)|*.png|PPM files (*.ppm)|*.ppm|"
            "Photoshop files (*.psd)|*.psd|PaintShop Pro files (*.psp)|*.psp|RLE files (*.rle)|*.rle|"
            "SGI files (*.sgi)|*.sgi|Targa files (*.tga)|*.tga|Tagged Image Format files (*.tif)|*.tif|"
            "TIFF files (*.tiff)|*.tiff|VDA files (*.vda)|*.vda|VST files (*.vst)|*.vst|"
            "WebP files (*.webp)|*.webp|Windows Metafiles (*.wmf)|*.wmf"));
}

// ---- the add sequence on the running program ----

namespace {

// Tests compare stored bytes with a fresh call such as png(8, 8), so they rely on equal arguments
// giving equal bytes.
QByteArray png(int w, int h) {
    return testpics::encode(testpics::pattern(w, h), "png");
}

// A real BMP padded with zeros to exactly length bytes (readers stop at the pixel data).
QByteArray bmpOfLength(qint64 length) {
    QByteArray bytes = testpics::encode(testpics::pattern(3, 3), "bmp");
    // An encoded bitmap already longer than asked gives an empty array. The length assertion in
    // CompressionTable then fails instead of the test using wrong bytes.
    if (bytes.size() > length) return {};
    // For 3,000,001 the zeros make up whatever the encoded 3x3 bitmap leaves, so the file length
    // lands exactly on the threshold being tested.
    bytes.append(length - bytes.size(), '\0');
    return bytes;
}

// One pictures record read back by name. found stays false when no record has that name, and the
// text fields hold PhotoXtent, PhotoSize, Date and Category as strings.
struct Stored {
    bool found = false;
    QString xtent, size, date, category;
    QByteArray bytes;
};

// Files below a folder, as paths relative to it.
QSet<QString> filesBelow(const QString& folder) {
    QSet<QString> out;
    // Hidden files and subfolders are included, so a file written anywhere below the folder shows
    // up when two snapshots are compared.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(folder).relativeFilePath(it.next()));
    return out;
}

// Drives the running program through its own click handlers. Answers for the open, input and
// message dialogs are queued in program.dialogs before a call, and what was asked is read back
// from there afterwards.
class AddPictures : public ::testing::Test {
  protected:
    // The sort option takes effect only through ReloadMainWindow after setting 3 is written;
    // ExitOnUnload is cleared before that reload. The dialog records are cleared last, so a test
    // sees only what its own add asked.
    void start(bool compress, bool sort = false) {
        program.start();
        if (sort) {
            program.setSetting(3, QStringLiteral("Sort"));
            program.module().state().ExitOnUnload = false;
            program.module().ReloadMainWindow();
        }
        form().CheckCompress().setChecked(compress);
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    PictureListPart& list() { return form().pictureList(); }
    AddSequence& sequence() { return form().addSequence(); }
    // Records in the recordset behind Adodc3; the tests use it to check that a refused add left
    // the total unchanged.
    int count() { return program.session().Adodc3().recordset().recordCount(); }

    // A picture file outside the program folder.
    QString source(const QString& fileName, const QByteArray& bytes) {
        const QString path = sources.path() + QLatin1Char('/') + fileName;
        // A failed write is reported as a test failure, but the path is still returned and the add
        // still runs.
        EXPECT_TRUE(testpics::writeFile(path, bytes));
        return path;
    }
    // The path is queued before the click because the click reads the open dialog's answer. The
    // cancelled-dialog test clicks with nothing queued.
    void add(const QString& path) {
        program.dialogs.openAnswers.push_back(path);
        sequence().CmdPicturesXraysOpen_Click();
    }
    // The name is queued as the answer to the input box that pastePicture shows before storing.
    void paste(const QString& name) {
        program.dialogs.inputAnswers.push_back(name);
        sequence().pastePicture();
    }
    Stored stored(const QString& name) {
        // A separate recordset over pictures(false) is opened on the store rather than reusing the
        // list's, so a record hidden by a category filter is still found.
        db::RecordSet rs(program.session().Adodc3().store(), db::RecordSource::pictures(false));
        Stored s;
        // An empty table is checked before find; in either case the default Stored comes back with
        // found false.
        if (rs.recordCount() == 0 || !rs.find(db::Criterion::nameEquals(name))) return s;
        s.found = true;
        s.xtent = rs.value(QStringLiteral("PhotoXtent")).toString();
        s.size = rs.value(QStringLiteral("PhotoSize")).toString();
        s.date = rs.value(QStringLiteral("Date")).toString();
        s.category = rs.value(QStringLiteral("Category")).toString();
        // The Photo column is read for as many bytes as actualSize reports, so the comparison
        // covers exactly what was stored.
        s.bytes = rs.getChunk(rs.actualSize(QStringLiteral("Photo")));
        return s;
    }
    QStringList items() { return comboItems(list().combo()); }
    // What every way out of the sequence leaves behind.
    void expectCleanedUp() {
        // Each test calls this after every outcome, failures included. The paste flag must be off
        // again, the wait cursor gone and the picture widget visible.
        EXPECT_FALSE(sequence().bPasteFromClipboard());
        EXPECT_NE(form().cursor().shape(), Qt::WaitCursor);
        EXPECT_FALSE(form().pictureDisplay().image()->isHidden());
        // Pictures are converted in memory: no decrypted copy is left in the folder.
        EXPECT_EQ(QDir(program.folder()).entryList({"TmpPic*"}, QDir::Files), QStringList());
    }

    // Every test gets its own program and its own source folder outside the program's folder, and
    // both go away with the fixture.
    TestProgram program;
    QTemporaryDir sources;
};

} // namespace

// Runs once with the compression option (or the sort option) off and once on.
class AddPicturesWithOption : public AddPictures, public ::testing::WithParamInterface<bool> {};
// Bool gives GetParam false and then true. Most tests pass it to start as the compression option;
// the filter test passes it as the sort option.
INSTANTIATE_TEST_SUITE_P(OffOn, AddPicturesWithOption, ::testing::Bool());

// With either compression setting a PNG goes in unchanged. The type comes from its last three
// letters, its name keeps its inner dots, and the open dialog is shown exactly once with the
// filter text.
TEST_P(AddPicturesWithOption, PngStoredByteForByteWithNameTypeSizeAndDate) {
    start(GetParam());
    const QByteArray bytes = png(64, 48);
    add(source(QStringLiteral("Harbour.at.dusk.png"), bytes));
    ASSERT_EQ(program.dialogs.openFilters.size(), 1u);
    EXPECT_EQ(program.dialogs.openFilters[0], add_rules::openFilterText());
    EXPECT_TRUE(program.dialogs.messages.empty());
    const Stored s = stored(QStringLiteral("Harbour.at.dusk"));
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.bytes, bytes);
    EXPECT_EQ(s.xtent, QStringLiteral("PNG"));
    EXPECT_EQ(s.size, QString::number(bytes.size()));
    EXPECT_EQ(s.date, QLocale().toString(QDate(2026, 3, 14), QLocale::ShortFormat));
    EXPECT_TRUE(s.category.isEmpty());
    EXPECT_EQ(list().listText(), QStringLiteral("Harbour.at.dusk"));
    EXPECT_EQ(form().pictureDisplay().picture().size(), QSize(64, 48));
    expectCleanedUp();
}

TEST_P(AddPicturesWithOption, WhileFilteredTheNewPictureIsNotListed) {
    // Both existing pictures have categories, and the new one gets an empty category (as the PNG
    // test shows), so under the Cats filter it is stored but not listed.
    program.addPicture(QStringLiteral("tabby"), png(8, 8), QStringLiteral("PNG"), QStringLiteral("Cats"));
    program.addPicture(QStringLiteral("rex"), png(8, 8), QStringLiteral("PNG"), QStringLiteral("Dogs"));
    start(false, GetParam());
    program.module().state().FilterByCategory = true;
    program.module().state().FilterCategory = QStringLiteral("Cats");
    // Reloads the list so the filter set just before is applied before the add.
    list().CmdPictures_Click();
    add(source(QStringLiteral("kitten.png"), png(8, 8)));
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(items(), QStringList{"tabby"});
    EXPECT_TRUE(stored(QStringLiteral("kitten")).found);
    expectCleanedUp();
}

// label names the generated test. answer is queued for every row but is only consumed when the
// alert appears.
struct TableRow {
    const char* label;
    bool compress;
    const char* fileName;
    qint64 length;    // > 0: a padded BMP of this length; 0: the row's own bytes
    MsgResult answer; // for the "Large File Alert"
    bool alert;
    const char* storedAs; // PhotoXtent; nullptr: nothing stored
    // When true, the stored bytes are checked to be a new picture of the 3x3 pattern rather than
    // the source bytes.
    bool converted;
};

class CompressionTable : public AddPictures, public ::testing::WithParamInterface<TableRow> {};

TEST_P(CompressionTable, Row) {
    const TableRow& r = GetParam();
    start(r.compress);
    // With one existing record, a refused add leaves the count at 1 and an accepted add makes it
    // 2.
    program.addPicture(QStringLiteral("existing"), png(8, 8), QStringLiteral("PNG"));
    list().CmdPictures_Click();
    QByteArray bytes;
    const QString fileName = QString::fromUtf8(r.fileName);
    // A positive length selects a zero-padded bitmap; otherwise the suffix picks WBMP, TIFF or,
    // for everything else such as photo.jpeg, JPEG bytes of a 16x8 pattern.
    if (r.length > 0)
        bytes = bmpOfLength(r.length);
    else if (fileName.endsWith(QLatin1String("wbmp")))
        bytes = testpics::encodeWbmp(testpics::toBilevel(testpics::pattern(16, 8)));
    else if (fileName.endsWith(QLatin1String("tiff")))
        bytes = testpics::encodeTiff(testpics::pattern(16, 8));
    else
        bytes = testpics::encode(testpics::pattern(16, 8), "jpg");
    // For padded rows this checks that bmpOfLength reached the exact length asked; for the other
    // rows both sides are the same size.
    ASSERT_EQ(r.length > 0 ? r.length : bytes.size(), bytes.size());
    program.dialogs.messageAnswers.push_back(r.answer);
    add(source(fileName, bytes));

    const QStringList texts = program.dialogs.messageTexts();
    if (r.alert) {
        ASSERT_EQ(program.dialogs.messages.size(), 1u);
        const auto& m = program.dialogs.messages[0];
        EXPECT_EQ(m.title, QStringLiteral("Large File Alert"));
        EXPECT_EQ(m.buttons, MsgButtons::YesNo);
        EXPECT_EQ(m.icon, MsgIcon::Exclamation);
        EXPECT_EQ(m.text, add_rules::largeFileQuestion(r.length));
        // Under the C locale, 3,000,001 bytes appear as " 3.00 MB"; the separator is built from
        // the current locale so the check holds under any locale.
        EXPECT_TRUE(
            m.text.contains(QStringLiteral(" 3") + QLocale().decimalPoint() + QStringLiteral("00 MB")));
    } else {
        EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();
    }
    const QString name = add_rules::pictureName(fileName);
    const Stored s = stored(name);
    // A row that stores nothing must leave no record under the derived name and the count at one.
    if (!r.storedAs) {
        EXPECT_FALSE(s.found);
        EXPECT_EQ(count(), 1);
        expectCleanedUp();
        return;
    }
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.xtent, QString::fromUtf8(r.storedAs));
    // PhotoSize always matches the stored byte count, including when conversion changed the
    // length.
    EXPECT_EQ(s.size, QString::number(s.bytes.size()));
    if (r.converted) {
        // Padding zeros do not change the picture, so the converted bytes decode to the 3x3
        // pattern the bitmap held.
        EXPECT_TRUE(s.bytes.startsWith("\xff\xd8"));
        EXPECT_EQ(QImage::fromData(s.bytes).size(), QSize(3, 3));
    } else {
        EXPECT_EQ(s.bytes, bytes);
    }
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(list().listText(), name);
    expectCleanedUp();
}

// Compression converts bitmaps of any length without an alert. Without it, only lengths over
// 3,000,000 alert, and answering No stores nothing. jpeg, tiff and wbmp files keep their last
// three letters and their bytes. The lambda names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompressionTable,
    ::testing::Values(
        TableRow{"SmallBmpConverted", true, "tiny.bmp", 100, MsgResult::Yes, false, "JPG", true},
        TableRow{"LargeBmpConvertedWithoutAlert", true, "huge.bmp", 3'000'001, MsgResult::Yes, false, "JPG",
                 true},
        TableRow{"ExactlyThreeMillionNoAlert", false, "exact.bmp", 3'000'000, MsgResult::Yes, false, "BMP",
                 false},
        TableRow{"OverThreeMillionAlertYes", false, "over.BMP", 3'000'001, MsgResult::Yes, true, "BMP",
                 false},
        TableRow{"OverThreeMillionAlertNo", false, "over.bmp", 3'000'001, MsgResult::No, true, nullptr,
                 false},
        TableRow{"JpegKeepsPeg", true, "photo.jpeg", 0, MsgResult::Yes, false, "PEG", false},
        TableRow{"TiffKeepsIff", true, "scan.tiff", 0, MsgResult::Yes, false, "IFF", false},
        TableRow{"WbmpNeverConverted", true, "mono.wbmp", 0, MsgResult::Yes, false, "BMP", false}),
    [](const ::testing::TestParamInfo<TableRow>& row) { return std::string(row.param.label); });

TEST_F(AddPictures, FailedConversionStoresNothingAndNeverAnOldFile) {
    start(true);
    // A converted picture an earlier program left in the folder is never stored in its place.
    ASSERT_TRUE(testpics::writeFile(program.path(QStringLiteral("TmpPic.jpg")),
                                    testpics::encode(testpics::pattern(5, 5), "jpg")));
    // Two hundred 'x' bytes are no bitmap, so conversion fails. The add must report the path
    // instead of storing the 5x5 TmpPic.jpg written just before.
    const QString broken = source(QStringLiteral("broken.bmp"), QByteArray(200, 'x'));
    add(broken);
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{broken + QStringLiteral(" Empty or Not Found.")});
    EXPECT_EQ(count(), 0);
    // The test removes its own TmpPic.jpg, because expectCleanedUp requires the folder to hold
    // none.
    QFile::remove(program.path(QStringLiteral("TmpPic.jpg")));
    expectCleanedUp();
}

TEST_F(AddPictures, EmptyMissingOrUnreadableFileReportedAndNotStored) {
    start(false);
    program.addPicture(QStringLiteral("kept"), png(8, 8), QStringLiteral("PNG"));
    list().CmdPictures_Click();
    const QString empty = source(QStringLiteral("empty.jpg"), QByteArray());
    const QString missing = sources.path() + QStringLiteral("/gone.jpg");
    const QString folderNamedLikeAFile = sources.path() + QStringLiteral("/folder.gif");
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeAFile));
    // A zero-byte file, a path that does not exist and a folder named like a picture each give
    // "<path> Empty or Not Found.". Clearing the dialogs each turn keeps the message list to that
    // one add.
    for (const QString& path : {empty, missing, folderNamedLikeAFile}) {
        program.dialogs.clear();
        add(path);
        EXPECT_EQ(program.dialogs.messageTexts(), QStringList{path + QStringLiteral(" Empty or Not Found.")});
        EXPECT_EQ(count(), 1);
        expectCleanedUp();
    }
}

TEST_F(AddPictures, DuplicateNameInAnyCaseRefusedAndNothingLeftPending) {
    start(false);
    program.addPicture(QStringLiteral("Sunset"), png(8, 8), QStringLiteral("PNG"));
    program.addPicture(QStringLiteral("Lake"), png(8, 8), QStringLiteral("PNG"));
    list().CmdPictures_Click();
    // SUNSET differs from Sunset only in case and is still refused. The existing record keeps its
    // own 8x8 bytes rather than the 20x20 ones.
    add(source(QStringLiteral("SUNSET.png"), png(20, 20)));
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text,
              QStringLiteral("Cannot Load Duplicate Pictures Names in the DataBase."));
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored(QStringLiteral("Sunset")).bytes, png(8, 8));
    expectCleanedUp();
    // The refused record is gone: moving saves nothing and reports nothing.
    list().ComdADOMove_Click(3);
    list().ComdADOMove_Click(2);
    EXPECT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(list().listText(), QStringLiteral("Lake"));
}

// A name over 150 characters is refused saying so, and the list, the picture and its position
// still agree on the picture shown before.
TEST_F(AddPictures, NameLongerThanTheColumnRefusedSayingSo) {
    program.addPicture(QStringLiteral("A"), png(8, 8), QStringLiteral("PNG"));
    program.addPicture(QStringLiteral("B"), png(12, 10), QStringLiteral("PNG"));
    start(false);
    // B is selected first, so the checks after the refusal can tell the shown picture from A by
    // its 12x10 size.
    list().setListIndex(1);
    program.dialogs.clear();
    const QString name(151, QLatin1Char('n'));
    add(source(name + QStringLiteral(".png"), png(8, 8)));
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.endsWith(
        QStringLiteral("The Picture name is too long: 150 characters at most.")));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(list().listText(), QStringLiteral("B"));
    // The position box reads "current / total"; it still shows B's place after the refusal.
    EXPECT_EQ(list().text2()->text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(form().pictureDisplay().picture().size(), QSize(12, 10));
    // 150 characters fit.
    add(source(QString(150, QLatin1Char('n')) + QStringLiteral(".png"), png(8, 8)));
    EXPECT_EQ(count(), 3);
    expectCleanedUp();
}

// Names are the same without regard to case in every alphabet, and however their characters were
// composed: "café" typed with one é and pasted as e and a combining accent are one name.
TEST_F(AddPictures, DuplicateInAnyAlphabetOrCompositionRefused) {
    // The stored names mix Latin letters with accents, Greek and Han, and one is written with a
    // combining grave accent. Each file below differs from one of them only in case, in how its
    // accents are composed, or both.
    program.addPicture(QStringLiteral("Ünïcødé Ωμέγα 猫"), png(8, 8), QStringLiteral("PNG"));
    program.addPicture(QStringLiteral("Café"), png(8, 8), QStringLiteral("PNG"));
    program.addPicture(QStringLiteral("cre\u0300me brûlée"), png(8, 8), QStringLiteral("PNG"));
    start(false);
    for (const QString& file : {QStringLiteral("ünïcødé ωμέγα 猫.png"), QStringLiteral("cafe\u0301.png"),
                               QStringLiteral("CRÈME BRU\u0302LÉE.png")}) {
        SCOPED_TRACE(file.toStdString());
        program.dialogs.clear();
        add(source(file, png(8, 8)));
        EXPECT_EQ(program.dialogs.messageTexts(), QStringList{add_rules::duplicateNameText()});
        // The count stays at the three pictures added before start after every refused file.
        EXPECT_EQ(count(), 3);
    }
}

// With sorting on, names order without regard to case, so Banana lands at index 1. O'Brien lands
// at index 3, between cherry and Zed. The distinct picture sizes show the new record itself is
// displayed, apostrophe included.
TEST_F(AddPictures, NewPictureSelectedAtItsSortedPlaceEvenWithApostrophe) {
    for (const char* n : {"cherry", "apple", "Zed"})
        program.addPicture(QString::fromUtf8(n), png(8, 8), QStringLiteral("PNG"));
    start(false, true);
    add(source(QStringLiteral("Banana.png"), png(30, 10)));
    EXPECT_EQ(items(), (QStringList{"apple", "Banana", "cherry", "Zed"}));
    EXPECT_EQ(list().listIndex(), 1);
    EXPECT_EQ(form().pictureDisplay().picture().size(), QSize(30, 10));
    add(source(QStringLiteral("O'Brien.png"), png(10, 30)));
    EXPECT_EQ(list().listIndex(), 3);
    EXPECT_EQ(list().listText(), QStringLiteral("O'Brien"));
    EXPECT_EQ(form().pictureDisplay().picture().size(), QSize(10, 30));
}

// Without sorting, the list keeps insertion order and the new picture is appended and selected
// last.
TEST_F(AddPictures, NewPictureIsLastWhenUnsorted) {
    for (const char* n : {"zeta", "alpha"})
        program.addPicture(QString::fromUtf8(n), png(8, 8), QStringLiteral("PNG"));
    start(false);
    add(source(QStringLiteral("beta.png"), png(8, 8)));
    EXPECT_EQ(items(), (QStringList{"zeta", "alpha", "beta"}));
    EXPECT_EQ(list().listIndex(), 2);
}

// Nothing is queued for the open dialog, so it comes back cancelled. Timer3 is still stopped, and
// the selection, count and messages stay as they were.
TEST_F(AddPictures, CancelledDialogChangesNothingAndStopsTheSlideShow) {
    for (const char* n : {"one", "two"})
        program.addPicture(QString::fromUtf8(n), png(8, 8), QStringLiteral("PNG"));
    start(false);
    list().setListIndex(1);
    form().Timer3().start();
    sequence().CmdPicturesXraysOpen_Click();
    EXPECT_EQ(program.dialogs.openFilters.size(), 1u);
    EXPECT_FALSE(form().Timer3().isActive());
    EXPECT_EQ(list().listIndex(), 1);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(program.dialogs.messages.empty());
    expectCleanedUp();
}

TEST_F(AddPictures, UnreadablePictureStoredAndShownAsViewFile) {
    start(false);
    // Bytes no reader accepts are still stored exactly as given. The display falls back to the
    // view-file box instead of a picture.
    const QByteArray bytes("not a picture at all, only text");
    add(source(QStringLiteral("notes.gif"), bytes));
    EXPECT_EQ(stored(QStringLiteral("notes")).bytes, bytes);
    EXPECT_EQ(list().listText(), QStringLiteral("notes"));
    EXPECT_FALSE(form().pictureDisplay().viewFileBox()->isHidden());
    expectCleanedUp();
}

// ---- paste ----

TEST_F(AddPictures, PasteWithoutPictureAsksNothingAndAddsNothing) {
    program.addPicture(QStringLiteral("kept"), png(8, 8), QStringLiteral("PNG"));
    start(false);
    // Snapshot of every file below the program folder, compared at the end to show the refused
    // paste wrote nothing.
    const QSet<QString> before = filesBelow(program.folder());
    // An empty clipboard must stop the paste before the name prompt and before the file dialog.
    QGuiApplication::clipboard()->clear();
    sequence().pastePicture();
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{"There is No Valid Picture Data on the Clipboard"});
    EXPECT_TRUE(program.dialogs.inputs.empty());
    EXPECT_TRUE(program.dialogs.openFilters.empty());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(filesBelow(program.folder()), before);
    expectCleanedUp();
}

TEST_F(AddPictures, PasteAnsweredEmptyAddsNothing) {
    start(false);
    QGuiApplication::clipboard()->setImage(testpics::pattern(20, 10));
    // An empty answer ends the paste after the prompt, with no record stored.
    paste(QString());
    ASSERT_EQ(program.dialogs.inputs.size(), 1u);
    EXPECT_EQ(program.dialogs.inputs[0].prompt, QStringLiteral("Enter Picture Name"));
    EXPECT_EQ(program.dialogs.inputs[0].title, QStringLiteral("Pasting Picture from Clipboard"));
    EXPECT_TRUE(program.dialogs.inputs[0].defaultText.isEmpty());
    EXPECT_EQ(count(), 0);
    expectCleanedUp();
    // The next Add opens the file dialog again.
    sequence().CmdPicturesXraysOpen_Click();
    EXPECT_EQ(program.dialogs.openFilters.size(), 1u);
    EXPECT_EQ(program.dialogs.inputs.size(), 1u);
}

TEST_F(AddPictures, PastedNamesNeverPlaceAFileOutsideTheFolder) {
    start(false);
    const QImage picture = testpics::pattern(24, 16);
    QGuiApplication::clipboard()->setImage(picture);
    const QString parent = QFileInfo(program.folder()).absolutePath();
    const QSet<QString> before = filesBelow(program.folder());
    // Names with parent steps, slashes, a drive prefix or an absolute path must be stored verbatim
    // as record names.
    const QStringList names{"../x", "a/b", "C:\\x", "../../corvanta-escape", "/tmp/absolute"};
    for (const QString& name : names) {
        paste(name);
        const Stored s = stored(name);
        ASSERT_TRUE(s.found) << name.toStdString();
        EXPECT_EQ(s.xtent, QStringLiteral("BMP"));
        EXPECT_EQ(s.size, QString::number(s.bytes.size()));
        // A difference of 0 in every channel means the clipboard picture was stored as a lossless
        // BMP when compression is off.
        EXPECT_EQ(testpics::maxChannelDifference(QImage::fromData(s.bytes, "BMP"), picture), 0);
        EXPECT_EQ(list().listText(), name);
        expectCleanedUp();
    }
    EXPECT_TRUE(program.dialogs.messages.empty());
    // None of the names produced a file next to, above or outside the program's folder.
    EXPECT_FALSE(QFile::exists(parent + QStringLiteral("/x.bmp")));
    EXPECT_FALSE(QFile::exists(QFileInfo(parent).absolutePath() + QStringLiteral("/corvanta-escape.bmp")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/absolute.bmp")));
    // No file is written for a paste at all.
    EXPECT_EQ(filesBelow(program.folder()) - before, QSet<QString>());
}

TEST_F(AddPictures, PasteFollowsTheBmpRowsWhenCompressing) {
    start(true);
    // With compression on, a pasted picture follows the BMP rows: it is stored as JPG and keeps
    // its full 40x30 size.
    QGuiApplication::clipboard()->setImage(testpics::pattern(40, 30));
    paste(QStringLiteral("From clipboard"));
    const Stored s = stored(QStringLiteral("From clipboard"));
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.xtent, QStringLiteral("JPG"));
    EXPECT_TRUE(s.bytes.startsWith("\xff\xd8"));
    EXPECT_EQ(QImage::fromData(s.bytes).size(), QSize(40, 30));
    expectCleanedUp();
}

TEST_F(AddPictures, PasteRefusedForDuplicateOrLongNameLeavesNoFile) {
    program.addPicture(QStringLiteral("Taken"), png(8, 8), QStringLiteral("PNG"));
    start(false);
    QGuiApplication::clipboard()->setImage(testpics::pattern(10, 10));
    // "taken" differs from "Taken" only in case, so it is refused as a duplicate. The
    // 151-character name is refused with another message, and the count stays at one.
    paste(QStringLiteral("taken"));
    paste(QString(151, QLatin1Char('p')));
    ASSERT_EQ(program.dialogs.messages.size(), 2u);
    EXPECT_EQ(program.dialogs.messages[0].text, add_rules::duplicateNameText());
    EXPECT_NE(program.dialogs.messages[1].text, add_rules::duplicateNameText());
    EXPECT_EQ(count(), 1);
    expectCleanedUp();
}
