// Taking pictures out from the side panel: Save to File, Save to JPG and Copy to Clipboard.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "app/qt_services.h"
#include "pictures/command_error.h"
#include "pictures/export_rules.h"
#include "pictures/picture_export.h"
#include "session/picture_navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace {

const QImage kPicture = testpics::pattern(120, 90);

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A started program holding one picture record, shown; the save dialog answers into a folder of its own.
struct Out {
    Out(const QString& name, const QByteArray& bytes, const QString& xtent) {
        program.addPicture(name, bytes, xtent);
        program.start();
        program.form().pictureList().setListIndex(0);
        program.dialogs.clear();
    }
    explicit Out(const QString& xtent = QStringLiteral("PNG"))
        : Out(QStringLiteral("Garden"), testpics::encode(kPicture, "png"), xtent) {}

    PictureExport& out() { return program.form().pictureExport(); }
    QString target(const QString& name) const { return saveFolder.path() + QLatin1Char('/') + name; }
    // The user picks path in the save dialog.
    void answer(const QString& path) { program.dialogs.saveAnswers.push_back(path); }
    QStringList programFiles() const {
        return QDir(program.folder()).entryList({QStringLiteral("TmpPic*")}, QDir::Files);
    }

    TestProgram program;
    QTemporaryDir saveFolder;
};

// Runs a command expected to fail; the failure's description, or nothing when it did not throw.
std::optional<QString> failureOf(const std::function<void()>& command) {
    try {
        command();
    } catch (const CommandError& e) {
        return e.description();
    }
    return std::nullopt;
}

} // namespace

// ---- rules without a window ----

TEST(ExportRules, QuestionsAndTheWholeKilobytes) {
    const QString path = QStringLiteral("/home/u/Garden.jpg");
    EXPECT_EQ(
        export_rules::savedQuestion(path),
        QStringLiteral("Picture Saved to: /home/u/Garden.jpg\n\nWould you like to View/Edit the Picture?"));
    const std::pair<qint64, const char*> sizes[] = {
        {45'678, "45"}, {999, "0"}, {1'000, "1"}, {1'999'999, "1999"}};
    for (const auto& [length, k] : sizes) {
        EXPECT_EQ(export_rules::jpegSavedQuestion(path, length),
                  QStringLiteral("Picture Saved to: /home/u/Garden.jpg\n\nFile Size=%1 K\nWould you like to "
                                 "View/Edit the Picture?")
                      .arg(QLatin1String(k)))
            << length;
    }
}

TEST(ExportRules, ProposedNamesNeverLeaveTheChosenFolder) {
    const struct {
        const char* name;
        const char* extension;
        const char* proposed;
    } rows[] = {
        {"Garden", "png", "Garden.png"},
        {"../../etc/passwd", "png", ".._.._etc_passwd.png"},
        {"..\\..\\Windows\\x", "bmp", ".._.._Windows_x.bmp"},
        {"/abs/path", "jpg", "_abs_path.jpg"},
        {"line\nbreak", "png", "line_break.png"},
        {"..", ".", "Picture...."},
        {"O'Brien & Co.", "gif", "O'Brien & Co..gif"},
        {"Garden", "/..", "Garden._.."},
        // The dialog reads quotes as a list of names: x"holiday would be saved as holiday.jpg.
        {"x\"holiday", "jpg", "x_holiday.jpg"},
        {"\"q\"uote\"", "jpg", "_q_uote_.jpg"},
        // Direction and format marks never reach the name: "\u202egpj.exe" reads as "exe.jpg".
        {"Holiday\u202egpj.exe", "png", "Holidaygpj.exe.png"},
        {"\u2067Scan\u2069\u200e\u200b\ufeff", "tif", "Scan.tif"},
        {"\u202e", "\u202d", "Picture."},
    };
    for (const auto& r : rows) {
        const QString proposed =
            export_rules::proposedFileName(QString::fromUtf8(r.name), QString::fromUtf8(r.extension));
        EXPECT_EQ(proposed, QString::fromUtf8(r.proposed)) << r.name;
        EXPECT_FALSE(proposed.contains(QLatin1Char('/')) || proposed.contains(QLatin1Char('\\')));
    }
}

// The program's own save dialog, given the name proposed for such a picture, answers with the file
// that name says: nothing in it is read as a list of names.
TEST(ExportRules, TheSaveDialogAnswersWithTheProposedFile) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QtDialogs dialogs;
    for (const char* name : {"x\"holiday", "\"a\" \"b\"", "Holiday\u202egpj.exe", "Garden"}) {
        SCOPED_TRACE(name);
        const QString proposed =
            export_rules::proposedFileName(QString::fromUtf8(name), QStringLiteral("jpg"));
        // The user presses Save as soon as the dialog shows.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&press] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                press.stop();
                static_cast<QDialog*>(dialog)->accept(); // Save, with the name as it stands
            }
        });
        press.start(10);
        EXPECT_EQ(dialogs.saveFile(nullptr, proposed, QStringLiteral("jpg")),
                  folder.path() + QLatin1Char('/') + proposed);
    }
    QDir::setCurrent(previous);
}

// ---- Save to File ----

// The stored file byte for byte under its own extension, or the displayed picture as BMP; whatever
// was at the chosen path before is replaced without a question.
TEST(SaveToFile, WritesTheStoredFileOrTheDisplayedPictureAsBmp) {
    const QByteArray png = testpics::encode(kPicture, "png");
    const QByteArray gif = testpics::encodeGif(testpics::blocks(40, 30));
    const QByteArray bmp = testpics::encode(kPicture, "bmp");
    const struct {
        const char* label;
        QByteArray stored;
        const char* xtent;
        bool bmpChecked;
        const char* extension;
        bool storedBytes; // else the displayed picture as BMP
    } rows[] = {
        {"PNG record", png, "PNG", false, "png", true},
        {"GIF record", gif, "GIF", false, "gif", true},
        {"PNG record, BMP checked", png, "PNG", true, "bmp", false},
        {"BMP record", bmp, "BMP", false, "bmp", false},
        {"bmp record in lower case", bmp, "bmp", false, "bmp", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        Out o(QStringLiteral("Garden"), r.stored, QLatin1String(r.xtent));
        const QString path = o.target(QStringLiteral("Chosen.") + QLatin1String(r.extension));
        ASSERT_TRUE(testpics::writeFile(path, QByteArray(100'000, 'x')));
        o.answer(path);
        o.program.dialogs.messageAnswers.push_back(MsgResult::No);

        o.out().saveToFile(r.bmpChecked);

        const QString extension = QLatin1String(r.extension);
        ASSERT_EQ(o.program.dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(o.program.dialogs.saveRequests[0].first, QStringLiteral("Garden.") + extension);
        EXPECT_EQ(o.program.dialogs.saveRequests[0].second, extension);
        const QByteArray written = readFile(path);
        if (r.storedBytes) {
            EXPECT_EQ(written, r.stored);
        } else {
            ASSERT_TRUE(written.startsWith("BM"));
            EXPECT_EQ(testpics::maxChannelDifference(QImage::fromData(written, "BMP"),
                                                     o.program.form().navigator().currentPicture()),
                      0);
        }
        ASSERT_EQ(o.program.dialogs.messages.size(), 1u);
        EXPECT_EQ(o.program.dialogs.messages[0].text, export_rules::savedQuestion(path));
        EXPECT_EQ(o.program.dialogs.messages[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(o.program.dialogs.messages[0].icon, MsgIcon::Information);
        EXPECT_TRUE(o.program.shell.opened.empty()) << "No opens nothing";
        EXPECT_TRUE(o.programFiles().isEmpty()) << "the saved file is all that is written";
    }
}

// Yes opens the saved file with the system's program, except for icons and cursors.
TEST(SaveToFile, YesOpensTheFileButNeverAnIconOrCursor) {
    for (const char* xtent : {"PNG", "ICO", "CUR"}) {
        SCOPED_TRACE(xtent);
        Out o{QLatin1String(xtent)};
        const QString path = o.target(QStringLiteral("Saved.") + QString::fromLatin1(xtent).toLower());
        o.answer(path);
        o.out().saveToFile(false);

        EXPECT_EQ(readFile(path), testpics::encode(kPicture, "png"));
        const bool diskOnly = QLatin1String(xtent) != QLatin1String("PNG");
        EXPECT_EQ(o.program.shell.opened, diskOnly ? std::vector<QString>{} : std::vector<QString>{path});
        QStringList expected = {export_rules::savedQuestion(path)};
        if (diskOnly) expected << export_rules::diskOnlyText();
        EXPECT_EQ(o.program.dialogs.messageTexts(), expected);
    }
}

// A stored name can hold any text; the dialog is never pointed out of the folder the user picks.
TEST(SaveToFile, ProposesASafeNameForANameHoldingSlashes) {
    Out o(QStringLiteral("../../Escape\\x"), testpics::encode(kPicture, "png"), QStringLiteral("PNG"));
    o.out().saveToFile(false);
    ASSERT_EQ(o.program.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(o.program.dialogs.saveRequests[0].first, QStringLiteral(".._.._Escape_x.png"));
}

// ---- Save to JPG ----

// The knob's quality is kept within 1..100 and decides the JPEG: the file is the displayed picture
// encoded at exactly that quality, and a lower quality gives a smaller, less faithful file.
TEST(SaveToJpg, QualityComesFromTheKnobWithinOneToHundred) {
    const std::pair<int, int> rows[] = {{-20, 1}, {0, 1}, {1, 1}, {50, 50}, {100, 100}, {180, 100}};
    std::map<int, QByteArray> byQuality;
    for (const auto& [knob, quality] : rows) {
        SCOPED_TRACE(knob);
        Out o;
        const QString path = o.target(QStringLiteral("Garden.jpg"));
        o.answer(path);
        o.program.dialogs.messageAnswers.push_back(MsgResult::No);
        o.out().saveToJpg(knob);

        ASSERT_EQ(o.program.dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(o.program.dialogs.saveRequests[0],
                  std::make_pair(QStringLiteral("Garden.jpg"), QStringLiteral("jpg")));
        const QByteArray written = readFile(path);
        const QByteArray expected = testpics::encode(kPicture, "jpg", quality);
        EXPECT_EQ(testpics::maxChannelDifference(QImage::fromData(written, "JPEG"),
                                                 QImage::fromData(expected, "JPEG")),
                  0);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_EQ(o.program.dialogs.messageTexts(),
                  QStringList{export_rules::jpegSavedQuestion(path, written.size())});
        EXPECT_EQ(o.program.dialogs.messages[0].icon, MsgIcon::Information);
        EXPECT_TRUE(o.programFiles().isEmpty()) << "no intermediate file is written";
        byQuality[quality] = written;
    }
    const QImage low = QImage::fromData(byQuality[1], "JPEG");
    const QImage high = QImage::fromData(byQuality[100], "JPEG");
    EXPECT_LT(byQuality[1].size(), byQuality[50].size());
    EXPECT_LT(byQuality[50].size(), byQuality[100].size());
    EXPECT_GT(testpics::maxChannelDifference(low, kPicture), testpics::maxChannelDifference(high, kPicture));
}

TEST(SaveToJpg, YesOpensTheJpegAndAJpegRecordIsEncodedAgain) {
    const QByteArray jpeg = testpics::encode(kPicture, "jpg", 95);
    Out o(QStringLiteral("Beach"), jpeg, QStringLiteral("JPG"));
    const QString path = o.target(QStringLiteral("Beach.jpg"));
    o.answer(path);
    o.out().saveToJpg(10);
    EXPECT_EQ(o.program.shell.opened, std::vector<QString>{path});
    const QByteArray written = readFile(path);
    EXPECT_FALSE(written.isEmpty());
    EXPECT_NE(written, jpeg);
    EXPECT_LT(written.size(), jpeg.size());
}

TEST(SaveToJpg, CompressedTypesAreRefusedBeforeAnyDialog) {
    // Pictures are read as their type says; a type that is not refused holds a picture of its kind.
    const std::map<QString, QByteArray> bytesOfType = {{QStringLiteral("JPG"), testpics::encode(kPicture, "jpg")},
                                                       {QStringLiteral("BMP"), testpics::encode(kPicture, "bmp")},
                                                       {QStringLiteral("DIB"), testpics::encode(kPicture, "bmp")}};
    for (const char* xtent : {"WMF", "GIF", "ICO", "RLE", "CUR", "EMF", "JPG", "PNG", "BMP", "DIB"}) {
        SCOPED_TRACE(xtent);
        const QString type = QLatin1String(xtent);
        const auto bytes = bytesOfType.find(type);
        Out o{QStringLiteral("Garden"),
              bytes == bytesOfType.end() ? testpics::encode(kPicture, "png") : bytes->second, type};
        o.out().saveToJpg(100);
        const bool refused = export_rules::refusesJpeg(QLatin1String(xtent));
        EXPECT_EQ(refused,
                  QStringList({"WMF", "GIF", "ICO", "RLE", "CUR", "EMF"}).contains(QLatin1String(xtent)));
        EXPECT_EQ(o.program.dialogs.saveRequests.empty(), refused);
        if (refused) {
            EXPECT_EQ(o.program.dialogs.messageTexts(), QStringList{export_rules::compressedModeText()});
            EXPECT_EQ(o.program.dialogs.messages[0].icon, MsgIcon::None);
        }
    }
}

// ---- cancelling, an empty database, failures ----

// A cancelled dialog, or no picture at all, ends the command without a word, a beep or a file.
TEST(SaveOut, CancelAndAnEmptyDatabaseEndQuietly) {
    const struct {
        const char* label;
        std::function<void(PictureExport&)> run;
    } commands[] = {
        {"Save to File", [](PictureExport& e) { e.saveToFile(false); }},
        {"Save to File as BMP", [](PictureExport& e) { e.saveToFile(true); }},
        {"Save to JPG", [](PictureExport& e) { e.saveToJpg(75); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.label);
        Out o;
        c.run(o.out());
        EXPECT_EQ(o.program.dialogs.saveRequests.size(), 1u);

        TestProgram empty;
        empty.start();
        empty.dialogs.clear();
        c.run(empty.form().pictureExport());
        EXPECT_TRUE(empty.dialogs.saveRequests.empty());

        for (TestProgram* p : {&o.program, &empty}) {
            EXPECT_TRUE(p->dialogs.messages.empty());
            EXPECT_EQ(p->dialogs.beeps, 0);
            EXPECT_TRUE(p->shell.opened.empty());
        }
        EXPECT_TRUE(QDir(o.saveFolder.path()).isEmpty());
        EXPECT_TRUE(o.programFiles().isEmpty());
    }
}

// A save that cannot be completed is reported and leaves no file, or the old one untouched: a folder
// that cannot be written (also for root), a missing folder, and a disk that fills up mid-write.
TEST(SaveOut, AFailedSaveLeavesNoFileAndIsNeverCalledSaved) {
    QTemporaryDir scratch;
    const QString notAFolder = scratch.path() + QStringLiteral("/plain-file");
    ASSERT_TRUE(testpics::writeFile(notAFolder, "not a folder"));
    const QByteArray old = "the picture that was here before";
    const QString kept = scratch.path() + QStringLiteral("/Kept.png");

    struct Row {
        const char* label;
        QString path;
        bool diskFull;
    };
    const Row rows[] = {
        {"unwritable folder", QStringLiteral("/proc/Garden.png"), false},
        {"missing folder", scratch.path() + QStringLiteral("/no/such/folder/Garden.png"), false},
        {"a file in place of the folder", notAFolder + QStringLiteral("/Garden.png"), false},
        {"full disk over an existing file", kept, true},
    };
    const std::pair<const char*, std::function<void(PictureExport&)>> commands[] = {
        {"Save to File", [](PictureExport& e) { e.saveToFile(false); }},
        {"Save to File as BMP", [](PictureExport& e) { e.saveToFile(true); }},
        {"Save to JPG", [](PictureExport& e) { e.saveToJpg(100); }},
    };
    for (const Row& r : rows) {
        for (const auto& [command, run] : commands) {
            SCOPED_TRACE(std::string(r.label) + ", " + command);
            ASSERT_TRUE(testpics::writeFile(kept, old));
            Out o;
            o.answer(r.path);
            std::optional<QString> failure;
            if (r.diskFull) {
                // The picture is decoded first: the decoding's memory files are not on the disk.
                o.program.form().pictureDisplay().picture();
                // The file size limit makes every write past 100 bytes fail as a full disk does.
                const auto previous = std::signal(SIGXFSZ, SIG_IGN);
                rlimit saved{};
                getrlimit(RLIMIT_FSIZE, &saved);
                rlimit small = saved;
                small.rlim_cur = 100;
                EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                failure = failureOf([&] { run(o.out()); });
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, previous);
            } else {
                failure = failureOf([&] { run(o.out()); });
            }
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->contains(r.path)) << failure->toStdString();
            EXPECT_TRUE(o.program.dialogs.messages.empty()) << "never reported as saved";
            EXPECT_TRUE(o.program.shell.opened.empty());
            if (r.diskFull)
                EXPECT_EQ(readFile(kept), old);
            else
                EXPECT_FALSE(QFile::exists(r.path));
            EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
                << "no half-written file beside it";
        }
    }
}

// A record that could not be shown still saves its stored file byte for byte; what needs the shown
// picture says why, and Save to JPG says so before any dialog.
TEST(SaveOut, ARecordThatCouldNotBeShown) {
    const QByteArray text = "a text file stored as a picture";
    Out o(QStringLiteral("Notes"), text, QStringLiteral("PNG"));
    ASSERT_TRUE(o.program.form().navigator().currentPicture().isNull());
    o.answer(o.target(QStringLiteral("Notes.png")));
    o.program.dialogs.messageAnswers.push_back(MsgResult::No);
    o.out().saveToFile(false);
    EXPECT_EQ(readFile(o.target(QStringLiteral("Notes.png"))), text);

    o.program.dialogs.clear();
    const std::optional<QString> jpg = failureOf([&] { o.out().saveToJpg(80); });
    ASSERT_TRUE(jpg.has_value());
    EXPECT_TRUE(jpg->contains(QStringLiteral("could not be shown"))) << jpg->toStdString();
    EXPECT_TRUE(o.program.dialogs.saveRequests.empty());

    o.answer(o.target(QStringLiteral("Notes.bmp")));
    EXPECT_TRUE(failureOf([&] { o.out().saveToFile(true); }).has_value());
    EXPECT_FALSE(QFile::exists(o.target(QStringLiteral("Notes.bmp"))));
    EXPECT_TRUE(o.program.dialogs.messages.empty());
}

// ---- Copy to Clipboard ----

TEST(CopyToClipboard, PutsTheDisplayedPictureThereAndSaysSoEvenWithNoPicture) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    {
        Out o;
        clipboard->setText(QStringLiteral("something else"));
        o.out().copyToClipboard();
        EXPECT_EQ(testpics::maxChannelDifference(clipboard->image(), kPicture), 0);
        ASSERT_EQ(o.program.dialogs.messages.size(), 1u);
        EXPECT_EQ(o.program.dialogs.messages[0].text, export_rules::copiedText());
        EXPECT_EQ(o.program.dialogs.messages[0].icon, MsgIcon::Information);
    }
    TestProgram empty;
    empty.start();
    empty.dialogs.clear();
    clipboard->setImage(testpics::blocks(10, 10));
    empty.form().pictureExport().copyToClipboard();
    EXPECT_TRUE(clipboard->image().isNull()) << "the placeholder is no picture to copy";
    EXPECT_EQ(empty.dialogs.messageTexts(), QStringList{export_rules::copiedText()});
}
