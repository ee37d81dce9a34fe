// Files dropped on the main window: one is added as Add Picture adds it; several are added in one
// import with a progress window, the large-file question once and one summary at the end.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/data_control.h"
#include "db/record_set.h"
#include "db/statement.h"
#include "pictures/add_rules.h"
#include "pictures/add_sequence.h"
#include "pictures/dropped_files_import.h"
#include "pictures/import_summary.h"
#include "pictures/picture_drop.h"
#include "pictures/picture_file.h"
#include "session/progress_window.h"
#include "session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Tests compare stored bytes with a second call of the same size (b against png(10, 10)), so the
// encoding must give the same bytes on every call.
QByteArray png(int w, int h) {
    return testpics::encode(testpics::pattern(w, h), "png");
}

QByteArray jpg(int w, int h) {
    return testpics::encode(testpics::pattern(w, h), "jpg");
}

// A real BMP padded with zeros to exactly length bytes (readers stop at the pixel data).
QByteArray bmpOfLength(qint64 length) {
    // The 3 by 3 BMP is the real picture; length must be at least its encoded size, and callers
    // pass 1000 or more. In these tests 3'000'001 bytes counts as a large file, while 1000 and
    // 5000 do not.
    QByteArray bytes = testpics::encode(testpics::pattern(3, 3), "bmp");
    bytes.append(length - bytes.size(), '\0');
    return bytes;
}

// found stays false when no record has the name; the other fields are then left empty.
struct Stored {
    bool found = false;
    QString xtent, size;
    QByteArray bytes;
};

// Reads back the record named name: its type, its size text and the whole Photo field.
Stored storedIn(const std::shared_ptr<db::Store>& conn, const QString& name) {
    db::RecordSet rs(conn, db::RecordSource::pictures(false));
    Stored s;
    // An empty set gives the blank Stored without searching, so found is false for any name.
    if (rs.recordCount() == 0 || !rs.find(db::Criterion::nameEquals(name))) return s;
    s.found = true;
    s.xtent = rs.value(QStringLiteral("PhotoXtent")).toString();
    s.size = rs.value(QStringLiteral("PhotoSize")).toString();
    // Reads the field's actual size in one chunk, so the comparisons cover every stored byte and
    // not just a first part.
    s.bytes = rs.getChunk(rs.actualSize(QStringLiteral("Photo")));
    return s;
}

// Positions run from 1 to recordCount. Tests compare the result to lists in a set order, so the
// order the record set yields matters.
QStringList storedNames(const std::shared_ptr<db::Store>& conn) {
    db::RecordSet rs(conn, db::RecordSource::pictures(false));
    QStringList names;
    for (int i = 1; i <= rs.recordCount(); ++i)
        names << rs.nameAt(i);
    return names;
}

// Local-file URLs in the order of paths, as a drop carries them; the import keeps that order in
// its progress and summary.
QList<QUrl> urlsOf(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// Each test owns a started program and a separate temporary folder for the source files, so
// dropped files never sit in the program's folder.
class DropPictures : public ::testing::Test {
  protected:
    // Dialogs are cleared after the checkbox is set, so only the messages and progress windows of
    // the drop itself are recorded.
    void start(bool compress) {
        program.start();
        form().CheckCompress().setChecked(compress);
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    QString source(const QString& fileName, const QByteArray& bytes) {
        const QString path = sources.path() + QLatin1Char('/') + fileName;
        EXPECT_TRUE(testpics::writeFile(path, bytes));
        return path;
    }
    // Calls dropFiles directly, skipping the window's drag and drop events, which are covered by
    // DroppedAsCopiesAnywhereOnTheWindowAndNeverDuringACommand.
    void drop(const QStringList& paths) { form().pictureDrop().dropFiles(urlsOf(paths)); }
    Stored stored(const QString& name) { return storedIn(program.openPictureDb(), name); }
    QStringList names() { return storedNames(program.openPictureDb()); }
    // Holds after every import, whatever it left out: no wait cursor, the picture display shown
    // again, no TmpPic files left in the program folder, and every progress window closed.
    void expectCleanedUp() {
        EXPECT_NE(form().cursor().shape(), Qt::WaitCursor);
        EXPECT_FALSE(form().pictureDisplay().image()->isHidden());
        EXPECT_EQ(QDir(program.folder()).entryList({"TmpPic*"}, QDir::Files), QStringList());
        for (const auto& shown : program.dialogs.progresses)
            EXPECT_TRUE(shown.closed);
    }

    TestProgram program;
    QTemporaryDir sources;
};

} // namespace

// Traced counts for the 12 files: 3 added (Harbour, scan, Beach), 2 duplicates, 2 unreadable, 1
// too large, 3 unsupported and 1 refused, 12 in all.
TEST_F(DropPictures, MixedSetAddsThePicturesAndSummarisesWhatItLeftOut) {
    program.addPicture(QStringLiteral("Sunset"), png(8, 8), QStringLiteral("PNG"));
    start(false);
    // scan at 5000 bytes stays under the large size and is stored; only huge.bmp at 3'000'001
    // raises the question.
    const QByteArray harbour = png(40, 30), scan = bmpOfLength(5000), beach = jpg(24, 36);
    const QString folder = sources.path() + QStringLiteral("/Holiday");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString harbourPath = source(QStringLiteral("Harbour.png"), harbour);
    const QString link = sources.path() + QStringLiteral("/shortcut.png");
    // The link points at a readable picture but is still left out as a link, and it is named as
    // shortcut.png.
    ASSERT_TRUE(QFile::link(harbourPath, link));
    const QString gone = source(QStringLiteral("gone.png"), png(8, 8));
    // 151 letters before the extension, one over the 150-character limit that the refusal names.
    const QString tooLongName = QString(151, QLatin1Char('n')) + QStringLiteral(".png");
    const QStringList files{
        harbourPath,
        source(QStringLiteral("SUNSET.jpg"), jpg(8, 8)),
        source(QStringLiteral("notes.txt"), "only text, no picture"),
        folder,
        link,
        source(QStringLiteral("empty.gif"), QByteArray()),
        gone,
        source(QStringLiteral("huge.bmp"), bmpOfLength(3'000'001)),
        source(tooLongName, png(8, 8)),
        source(QStringLiteral("scan.bmp"), scan),
        source(QStringLiteral("Beach.jpg"), beach),
        source(QStringLiteral("Harbour.gif"), testpics::encodeGif(testpics::blocks(8, 8))),
    };
    // The file vanishes after the drop, before its turn.
    program.dialogs.onProgressStep = [&](int done) {
        // Files are handled in order, so gone.png, the seventh file, is next once 6 are done. It
        // existed when dropped and is missing when its turn comes, hence "not found".
        if (done == 6) QFile::remove(gone);
    };
    // Only one answer is queued, so a second large-file question would have no answer and the
    // message count below would fail.
    program.dialogs.messageAnswers = {MsgResult::No}; // the large-file question

    drop(files);

    // Exactly the question and the summary; on failure every message text is printed.
    ASSERT_EQ(program.dialogs.messages.size(), 2u) << program.dialogs.messageTexts().join('\n').toStdString();
    const auto& question = program.dialogs.messages[0];
    // The arguments are the count of large files and the sum of their lengths: here one file of
    // 3'000'001 bytes. The large-files test gives (2, 6'500'001) for 3'000'001 + 3'500'000.
    EXPECT_EQ(question.text, add_rules::largeFilesQuestion(1, 3'000'001));
    EXPECT_EQ(question.title, add_rules::largeFileTitle());
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    const auto& summary = program.dialogs.messages[1];
    // SUNSET.jpg clashes with the stored Sunset regardless of case. Harbour.gif clashes with
    // Harbour, which was added earlier in the same drop.
    EXPECT_EQ(summary.text,
              QStringLiteral("Added 3 of 12 files.\n\n"
                             "Duplicate name: 2 files (SUNSET.jpg, Harbour.gif)\n"
                             "Unreadable: 2 files (empty.gif (empty), gone.png (not found))\n"
                             "Too large: 1 file (huge.bmp)\n"
                             "Unsupported: 3 files (notes.txt (cannot be shown), Holiday (folder), "
                             "shortcut.png (link))\n"
                             "Refused: 1 file (%1 (Picture name longer than 150 characters))")
                  .arg(tooLongName));
    EXPECT_EQ(summary.icon, MsgIcon::Exclamation);

    // Sunset, stored before the drop, comes first; of the dropped files, only the three added
    // appear.
    EXPECT_EQ(names(), (QStringList{"Sunset", "Harbour", "scan", "Beach"}));
    // With compression off, each added file is stored unchanged, its type is its extension in
    // capitals and its size text is its byte count.
    const std::tuple<const char*, QByteArray, const char*> added[] = {
        {"Harbour", harbour, "PNG"}, {"scan", scan, "BMP"}, {"Beach", beach, "JPG"}};
    for (const auto& [name, bytes, xtent] : added) {
        const Stored s = stored(QLatin1String(name));
        EXPECT_EQ(s.bytes, bytes) << name;
        EXPECT_EQ(s.xtent, QLatin1String(xtent));
        EXPECT_EQ(s.size, QString::number(bytes.size()));
    }
    // The whole drop is one import with one progress window, whatever number of files it leaves
    // out.
    ASSERT_EQ(program.dialogs.progresses.size(), 1u);
    const auto& progress = program.dialogs.progresses[0];
    EXPECT_EQ(progress.title, DroppedFilesImport::progressTitle());
    // The total counts every dropped file, including those left out, so steps run from 0 to 12,
    // one per file.
    EXPECT_EQ(progress.total, 12);
    EXPECT_EQ(progress.steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The progress shows the file name, not its full path.
    EXPECT_EQ(progress.currents.first(), QStringLiteral("Harbour.png"));
    // The last picture added is selected and shown, as after Add Picture.
    EXPECT_EQ(form().pictureList().listText(), QStringLiteral("Beach"));
    // Beach was encoded at 24 by 36, so its size shows that the display moved to the last added
    // picture.
    EXPECT_EQ(form().pictureDisplay().picture().size(), QSize(24, 36));
    expectCleanedUp();
}

TEST_F(DropPictures, CancelStopsAfterTheCurrentFileAndKeepsWhatWasAdded) {
    start(false);
    QStringList files;
    for (const char* name : {"a", "b", "c", "d", "e"})
        files << source(QLatin1String(name) + QStringLiteral(".png"), png(10, 10));
    // Pressed while b was being added: seen when the window shows 2 done.
    program.dialogs.cancelProgressAt = 2;
    // b, the file in hand when cancel was seen, is finished and kept; c, d and e are never
    // started.
    drop(files);
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    EXPECT_EQ(stored(QStringLiteral("b")).bytes, png(10, 10));
    EXPECT_EQ(program.dialogs.messageTexts(),
              QStringList{"Added 2 of 5 files.\n\nCancelled before adding: 3 files (c.png, d.png, e.png)"});
    // The progress stops at the step where cancel was seen, with no steps for the files left.
    EXPECT_EQ(program.dialogs.progresses.at(0).steps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(form().pictureList().listText(), QStringLiteral("b"));
    expectCleanedUp();
}

// One case of the large-files test: the compress checkbox, the answer queued for the question,
// whether a question is expected, and the type the big files are stored as.
struct LargeRow {
    const char* label;
    bool compress;
    MsgResult answer;
    bool asked;
    const char* bigStoredAs; // nullptr: left out as too large
};

class LargeFilesInADrop : public DropPictures, public ::testing::WithParamInterface<LargeRow> {};

TEST_P(LargeFilesInADrop, QuestionAskedOnceForAllOfThem) {
    const LargeRow& r = GetParam();
    // With compression on, even the small BMP is converted to JPG, so only its type is checked
    // then.
    start(r.compress);
    const QByteArray big1 = bmpOfLength(3'000'001), big2 = bmpOfLength(3'500'000), small = bmpOfLength(1000);
    const QByteArray photo = png(12, 12);
    program.dialogs.messageAnswers = {r.answer};
    drop({source(QStringLiteral("big1.bmp"), big1), source(QStringLiteral("small.bmp"), small),
          source(QStringLiteral("big2.BMP"), big2), source(QStringLiteral("photo.png"), photo)});

    const QStringList texts = program.dialogs.messageTexts();
    ASSERT_EQ(texts.size(), r.asked ? 2 : 1) << texts.join('\n').toStdString();
    if (r.asked) {
        // Two large files totalling 3'000'001 + 3'500'000 = 6'500'001 bytes, asked about in one
        // question.
        EXPECT_EQ(texts[0], add_rules::largeFilesQuestion(2, 6'500'001));
    }
    EXPECT_EQ(stored(QStringLiteral("photo")).bytes, photo);
    const Stored s = stored(QStringLiteral("small"));
    EXPECT_EQ(s.xtent, r.compress ? QStringLiteral("JPG") : QStringLiteral("BMP"));
    if (!r.compress) {
        EXPECT_EQ(s.bytes, small);
    }
    // Both big files follow the one answer: either both are stored or both are left out.
    for (const auto& [name, bytes] : {std::pair{"big1", big1}, std::pair{"big2", big2}}) {
        const Stored b = stored(QLatin1String(name));
        EXPECT_EQ(b.found, r.bigStoredAs != nullptr) << name;
        if (!b.found) continue;
        EXPECT_EQ(b.xtent, QLatin1String(r.bigStoredAs));
        if (r.compress) {
            // Decoding reads only the real 3 by 3 BMP and ignores the zero padding, so the JPG
            // converted from it is 3 by 3.
            EXPECT_EQ(QImage::fromData(b.bytes, "JPG").size(), QSize(3, 3));
        } else {
            EXPECT_EQ(b.bytes, bytes);
        }
    }
    if (!r.bigStoredAs) {
        EXPECT_TRUE(texts.last().contains(QStringLiteral("Too large: 2 files (big1.bmp, big2.BMP)")));
    }
    expectCleanedUp();
}

// The label becomes the test's name, so each label must be made only of letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Rows, LargeFilesInADrop,
    ::testing::Values(LargeRow{"OffYesStoresThemAsTheyAre", false, MsgResult::Yes, true, "BMP"},
                      LargeRow{"OffNoLeavesThemOut", false, MsgResult::No, true, nullptr},
                      LargeRow{"OnConvertsWithoutAsking", true, MsgResult::No, false, "JPG"}),
    [](const ::testing::TestParamInfo<LargeRow>& row) { return std::string(row.param.label); });

// One dropped file is exactly Add Picture with that file chosen: the same messages and the same record.
TEST(OneDroppedFile, IsAddedAsAddPictureAddsIt) {
    struct Row {
        const char* fileName;
        QByteArray bytes;
    };
    // Cases: a plain picture, a large file (answered Yes), text posing as a GIF, a name already
    // stored (Taken) and an empty file.
    const Row rows[] = {
        {"Lake.png", png(30, 20)},
        {"big.bmp", bmpOfLength(3'000'001)},
        {"letter.gif", "not a picture, only text"},
        {"Taken.jpg", jpg(8, 8)},
        {"empty.jpg", QByteArray()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        QTemporaryDir sources;
        const QString path = sources.path() + QLatin1Char('/') + QLatin1String(row.fileName);
        ASSERT_TRUE(testpics::writeFile(path, row.bytes));
        struct Run {
            std::vector<FakeDialogs::Message> messages;
            QStringList names;
            Stored stored;
            QString listText;
            size_t progresses;
        };
        // A fresh program is used for each run, so Add Picture and the drop start from the same
        // stored Taken record.
        const auto run = [&](bool dropped) {
            TestProgram program;
            program.addPicture(QStringLiteral("Taken"), png(8, 8), QStringLiteral("PNG"));
            program.start();
            program.form().CheckCompress().setChecked(false);
            program.dialogs.clear();
            program.dialogs.messageAnswers = {MsgResult::Yes};
            if (dropped) {
                program.form().pictureDrop().dropFiles({QUrl::fromLocalFile(path)});
            } else {
                program.dialogs.openAnswers.push_back(path);
                program.form().addSequence().CmdPicturesXraysOpen_Click();
            }
            // Everything compared is copied out here, before the program is destroyed at the end
            // of the lambda.
            return Run{program.dialogs.messages, storedNames(program.openPictureDb()),
                       storedIn(program.openPictureDb(), add_rules::pictureName(path)),
                       program.form().pictureList().listText(), program.dialogs.progresses.size()};
        };
        const Run added = run(false);
        const Run dropped = run(true);
        ASSERT_EQ(dropped.messages.size(), added.messages.size());
        for (size_t i = 0; i < added.messages.size(); ++i) {
            EXPECT_EQ(dropped.messages[i].text, added.messages[i].text);
            EXPECT_EQ(dropped.messages[i].title, added.messages[i].title);
            EXPECT_EQ(dropped.messages[i].buttons, added.messages[i].buttons);
            EXPECT_EQ(dropped.messages[i].icon, added.messages[i].icon);
        }
        EXPECT_EQ(dropped.names, added.names);
        EXPECT_EQ(dropped.stored.bytes, added.stored.bytes);
        EXPECT_EQ(dropped.stored.xtent, added.stored.xtent);
        EXPECT_EQ(dropped.listText, added.listText);
        // A single dropped file never opens a progress window; Add Picture shows none either.
        EXPECT_EQ(dropped.progresses, 0u);
    }
}

TEST_F(DropPictures, OneDroppedFolderLinkOrPipeIsLeftOutAndSaidSo) {
    start(false);
    const QString target = source(QStringLiteral("real.png"), png(8, 8));
    const QString folder = sources.path() + QStringLiteral("/Album");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString link = sources.path() + QStringLiteral("/alias.png");
    ASSERT_TRUE(QFile::link(target, link));
    const QString pipe = sources.path() + QStringLiteral("/pipe.png");
    // A named pipe; mkfifo returns 0 when it is created.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::pair<QString, const char*> rows[] = {
        {folder, "Album (folder)"}, {link, "alias.png (link)"}, {pipe, "pipe.png (not a file)"}};
    for (const auto& [path, said] : rows) {
        program.dialogs.clear();
        // Each kind is dropped alone: a summary with nothing added, no progress window, and
        // openFilters stays empty.
        drop({path});
        EXPECT_EQ(
            program.dialogs.messageTexts(),
            QStringList{
                QStringLiteral("Added 0 of 1 file.\n\nUnsupported: 1 file (%1)").arg(QLatin1String(said))});
        EXPECT_TRUE(program.dialogs.progresses.empty());
        EXPECT_TRUE(program.dialogs.openFilters.empty());
    }
    EXPECT_TRUE(names().isEmpty());
    expectCleanedUp();
}

// Through the window's own drag and drop events: files are taken as a copy wherever they land, a
// text box included, and nothing is taken while a command runs.
TEST_F(DropPictures, DroppedAsCopiesAnywhereOnTheWindowAndNeverDuringACommand) {
    start(false);
    const QList<QUrl> urls =
        urlsOf({source(QStringLiteral("one.png"), png(8, 8)), source(QStringLiteral("two.png"), png(9, 9))});
    QMimeData files;
    files.setUrls(urls);
    // The text form of the URL is set as well, so a text box could paste it; the check on the
    // box's text below shows that it does not.
    files.setText(urls[0].toString());
    QMimeData web;
    // A web URL is not a local file, and the window must refuse it on entering.
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
    const auto enter = [](QWidget* target, QMimeData* mime) {
        // The drag proposes Move; the window must answer with Copy, so the source files are never
        // moved away.
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              Qt::NoModifier);
        event.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &event);
        return std::pair{event.isAccepted(), event.dropAction()};
    };
    EXPECT_EQ(enter(&form(), &files), std::pair(true, Qt::CopyAction));
    EXPECT_FALSE(enter(&form(), &web).first);

    QLineEdit* box = form().pictureList().combo()->lineEdit();
    bool takenMeanwhile = true;
    // Every progress step tries a new drag while the import runs; each must be refused.
    program.dialogs.onProgressStep = [&](int) { takenMeanwhile = enter(&form(), &files).first; };
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton,
                       Qt::NoModifier);
    // Sent to the combo box's line edit rather than the form, yet the files are still imported and
    // not taken as text.
    QApplication::sendEvent(box, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    // The import runs once the drop event has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.dialogs.messages.empty(); }, 5000));
    EXPECT_EQ(names(), (QStringList{"one", "two"}));
    EXPECT_FALSE(takenMeanwhile);
    EXPECT_EQ(form().pictureList().listText(), QStringLiteral("two"));
    EXPECT_FALSE(box->text().contains(QStringLiteral("file:")));
    expectCleanedUp();
}

TEST(PictureFile, ReadWholeSaysWhyItCouldNotRead) {
    using picture_file::Links;
    using picture_file::Problem;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.png");
    const QByteArray bytes = png(5, 5);
    ASSERT_TRUE(testpics::writeFile(file, bytes));
    ASSERT_TRUE(testpics::writeFile(dir.path() + QStringLiteral("/empty.png"), QByteArray()));
    ASSERT_TRUE(QFile::link(file, dir.path() + QStringLiteral("/link.png")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/folder.png")));
    // A pipe would keep a plain open or read waiting for a writer for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + QStringLiteral("/pipe.png")).constData(), 0600), 0);
    // gone.png is never created, so it gives Missing. The link is read with Follow and refused
    // with Refuse.
    const std::tuple<const char*, Links, Problem> rows[] = {
        {"a.png", Links::Refuse, Problem::None},        {"link.png", Links::Follow, Problem::None},
        {"link.png", Links::Refuse, Problem::Link},     {"empty.png", Links::Follow, Problem::Empty},
        {"gone.png", Links::Follow, Problem::Missing},  {"folder.png", Links::Follow, Problem::Folder},
        {"pipe.png", Links::Follow, Problem::NotAFile},
    };
    for (const auto& [name, links, problem] : rows) {
        const picture_file::Read read = picture_file::readWhole(dir.path() + QLatin1Char('/') + name, links);
        EXPECT_EQ(read.problem, problem) << name;
        // A read with any problem returns no bytes.
        EXPECT_EQ(read.bytes, problem == Problem::None ? bytes : QByteArray()) << name;
    }
}

// A file is read whole only when it fits beside one working copy of it in what memory is left.
TEST(PictureFile, FitsInMemoryOnlyWithRoomForAWorkingCopy) {
    // The rule these rows pin down: a length fits when it is not negative and twice it is at most
    // what is available. 50 gives 100 and fits in 100; 51 gives 102 and does not. 2^40 doubled
    // does not overflow.
    const std::tuple<qint64, qint64, bool> rows[] = {
        {0, 0, true},  {50, 100, true},  {51, 100, false},
        {1, 0, false}, {-1, 100, false}, {qint64(1) << 40, std::numeric_limits<qint64>::max(), true},
    };
    for (const auto& [length, available, fits] : rows)
        EXPECT_EQ(picture_file::fitsInMemory(length, available), fits) << length << " in " << available;

    // The process's own limit counts: ulimit -v leaves the program what it leaves.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit lowered = before;
    // VmSize is the process's address space in kB; mid(7) skips "VmSize:" and the number is
    // multiplied by 1024 to give bytes.
    const qint64 used = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly | QIODevice::Text);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        return qint64(0);
    }();
    ASSERT_GT(used, 0);
    constexpr qint64 kRoom = qint64(1) << 30;
    // Allows 1 GiB beyond what is already in use, so memoryAvailable should report about kRoom.
    lowered.rlim_cur = rlim_t(used + kRoom);
    // Raising the limit above an existing lower one could fail, so the test skips instead.
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < lowered.rlim_cur)
        GTEST_SKIP() << "the process runs under a lower limit already";
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    // The limit is restored before any check, so a failing expectation never leaves the test
    // process limited.
    const qint64 available = picture_file::memoryAvailable();
    ::setrlimit(RLIMIT_AS, &before);
    // What the process holds may shrink a little meanwhile (a thread ending).
    EXPECT_LE(available, kRoom + kRoom / 4);
    EXPECT_GT(available, 0);
}

// A file larger than the memory the program can take (here a sparse file of far more than the
// machine holds) is refused with a message before a byte of it is read, by Add Picture and in a
// drop alike; the program goes on.
TEST_F(DropPictures, AFileLargerThanMemoryIsRefusedBeforeReading) {
    start(false);
    const QString huge = sources.path() + QStringLiteral("/huge.bmp");
    // available / 2 * 2 + 2 is always above available itself (101 gives 102), so even before
    // doubling the file cannot fit, and it is at least 2^42 bytes.
    const qint64 length = std::max<qint64>(qint64(1) << 42, picture_file::memoryAvailable() / 2 * 2 + 2);
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resize makes a sparse file without writing its bytes; file systems that refuse such a
        // size skip the test.
        if (!file.resize(length)) GTEST_SKIP() << "this file system holds no file of " << length << " bytes";
    }
    const QString small = source(QStringLiteral("small.png"), png(6, 6));

    program.dialogs.openAnswers.push_back(huge);
    form().addSequence().CmdPicturesXraysOpen_Click();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.startsWith(huge + QStringLiteral(" cannot be added")))
        << program.dialogs.messages[0].text.toStdString();
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(names(), QStringList());
    expectCleanedUp();

    program.dialogs.clear();
    // The huge file is left out with its reason named, and the small file after it is still added.
    drop({huge, small});
    EXPECT_EQ(names(), QStringList{QStringLiteral("small")});
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.contains(
        QStringLiteral("Too large: 1 file (huge.bmp (more than the free memory))")))
        << program.dialogs.messages[0].text.toStdString();
    expectCleanedUp();
}

TEST(ImportSummaryText, CountsEveryFileAndNamesTheFirstFew) {
    ImportSummary summary;
    summary.added();
    // With the 15 total below, kNamesShown is 10: 1 added + 13 unreadable + 1 too large, and the
    // summary names 10 of the 13.
    for (int i = 0; i < ImportSummary::kNamesShown + 3; ++i)
        summary.skipped(ImportSummary::Reason::Unreadable, QStringLiteral("f%1.png").arg(i));
    summary.skipped(ImportSummary::Reason::TooLarge, QStringLiteral("big.bmp"));
    EXPECT_EQ(summary.total(), 15);
    EXPECT_EQ(summary.count(ImportSummary::Reason::Unreadable), 13);
    EXPECT_EQ(summary.text(), QStringLiteral("Added 1 of 15 files.\n\n"
                                             "Unreadable: 13 files (f0.png, f1.png, f2.png, f3.png, f4.png, "
                                             "f5.png, f6.png, f7.png, f8.png, f9.png, and 3 more)\n"
                                             "Too large: 1 file (big.bmp)"));
}

// A real dialog on screen, not the fake: its title, modality, label and cancel button are read
// from the widget tree.
TEST(ProgressWindowOnScreen, ShowsNamesAsTextBlocksTheProgramAndTakesCancel) {
    QWidget window;
    window.show();
    auto progress = std::make_unique<ProgressWindow>(&window, QString(), 3);
    auto* dialog = window.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Corvanta"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    // Step 1 means one file done, so the value is 1 while the label counts the file in hand as 2
    // of 3; the name shows as plain text, not as markup.
    progress->step(1, QStringLiteral("<b>bold</b>.png"));
    auto* label = dialog->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("2 of 3: <b>bold</b>.png"));
    EXPECT_EQ(dialog->value(), 1);
    EXPECT_FALSE(progress->cancelled());
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(progress->cancelled());
    // Destroying the ProgressWindow removes its dialog from the parent window.
    progress.reset();
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
}

// The program killed in the middle of an import, seen from outside: every picture added before is
// whole, the one being stored is not there at all, and the next start lists exactly the whole ones.
TEST(DroppedFilesKilled, EveryPictureAddedSoFarIsWholeAndNoneIsHalf) {
    FILE_STORE_ONLY("the file's writes watched to end the program (a desk killed mid-add on a server: server_store_test)");
    QTemporaryDir sources;
    QStringList files;
    QList<QByteArray> pictures;
    for (int i = 0; i < 4; ++i) {
        // Over a megabyte, so each is stored in more than one part.
        pictures << testpics::encode(testpics::pattern(700 + i, 700), "bmp");
        files << sources.path() + QStringLiteral("/p%1.bmp").arg(i);
        ASSERT_TRUE(testpics::writeFile(files.last(), pictures.last()));
    }
    // record 1 dies while storing p0, so nothing is kept; record 3 dies inside p2 and keeps p0 and
    // p1; step 2 dies between p1 and p2.
    const std::tuple<const char*, int, int> rows[] = {
        {"record", 1, 0}, // storing the first
        {"record", 3, 2}, // storing the third
        {"step", 2, 2},   // between the second and the third
    };
    for (const auto& [mode, at, kept] : rows) {
        SCOPED_TRACE(std::string(mode) + " " + std::to_string(at));
        TestProgram program;
        QProcess child;
        // The helper program gets the program folder, the mode, the number and the files; it kills
        // itself with SIGKILL.
        child.start(QStringLiteral(DROP_CHILD),
                    QStringList{program.folder(), QLatin1String(mode), QString::number(at)} + files);
        ASSERT_TRUE(child.waitForFinished(120000));
        // A normal exit means no kill happened, and its printed summary is shown.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

        const auto conn = program.openPictureDb();
        QStringList expected;
        for (int i = 0; i < kept; ++i)
            expected << QStringLiteral("p%1").arg(i);
        EXPECT_EQ(storedNames(conn), expected);
        for (int i = 0; i < kept; ++i) {
            const Stored s = storedIn(conn, expected[i]);
            EXPECT_EQ(s.bytes, pictures[i]) << i;
            EXPECT_EQ(s.size, QString::number(pictures[i].size()));
        }
        const auto file = program.openPictureFile();
        // Rows in PictureData without a Pictures row with the same ID would be pieces of a
        // half-stored picture.
        db::Statement orphans(*file, QStringLiteral("SELECT count(*) FROM PictureData WHERE ID NOT IN "
                                                    "(SELECT ID FROM Pictures)"));
        ASSERT_TRUE(orphans.step());
        EXPECT_EQ(orphans.int64(0), 0);
        db::Statement check(*file, QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), QStringLiteral("ok"));

        // Starting again on the same folder lists exactly the whole pictures and shows no message.
        program.start();
        EXPECT_EQ(comboItems(program.form().pictureList().combo()), expected);
        EXPECT_TRUE(program.dialogs.messages.empty());
    }
}
