// The pictures stay secret and bounded: no decrypted copies, private files for other programs,
// leftovers removed, stored text shown as text, no core dumps, one program per folder, damage told.
#include "support/scoped_environment.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "app/process_privacy.h"
#include "app/qt_services.h"
#include "pictures/external_viewers.h"
#include "pictures/temporary_files.h"
#include "session/damage_report.h"
#include "session/picture_preparer.h"
#include "session/session.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/connection.h"
#include "db/database_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray png(int w, int h) { return testpics::encode(testpics::pattern(w, h), "png"); }

QStringList temporaryFiles(const TestProgram& program) {
    return QDir(program.folder()).entryList({QStringLiteral("TmpPic*"), QStringLiteral("Help.mht")}, QDir::Files);
}

// Opens the thumbnails at the first picture; returns once the page is laid out.
Form28* openThumbnails(TestProgram& program) {
    program.form().pictureList().setListIndex(0);
    program.form().viewers().CmdPicturesXraysThumb_Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.module().thumbnailsWindow() != nullptr; }));
    Form28* window = program.module().thumbnailsWindow();
    if (window && window->isFilling())
        QSignalSpy(window, &Form28::pageFilled).wait(10000);
    return window;
}

} // namespace

// Shown pictures and thumbnail pages are decoded in memory: nothing decrypted lies in the folder.
TEST(Secrecy, NoDecryptedCopyOfShownPicturesOrThumbnails) {
    TestProgram program;
    program.addPicture("p", png(30, 20), "PNG");
    program.addPicture("t", testpics::encodeTiff(testpics::pattern(30, 20)), "TIF");
    program.addPicture("j", testpics::encode(testpics::pattern(30, 20), "jpg"), "JPG");
    program.start();
    for (int i = 0; i < 3; ++i)
        program.form().pictureList().setListIndex(i);
    Form28* thumbnails = openThumbnails(program);
    ASSERT_NE(thumbnails, nullptr);
    EXPECT_FALSE(thumbnails->Image1(2)->pixmap().isNull());
    EXPECT_EQ(temporaryFiles(program), QStringList());
}

// A copy for another program is the user's alone from its first byte, and stays so when replaced.
TEST(Secrecy, FilesForOtherProgramsAreOwnerOnly) {
    TestProgram program;
    const QString path = program.path(QStringLiteral("TmpPic.png"));
    const mode_t previous = umask(0);
    ASSERT_TRUE(temporary_files::writePrivate(path, png(4, 4)));
    ASSERT_TRUE(temporary_files::writePrivate(path, png(5, 5)));
    umask(previous);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png(5, 5));
}

// A run that was killed leaves its copies behind; the next start removes them before any window.
TEST(Secrecy, LeftoversOfAnEarlierRunAreRemovedAtStart) {
    TestProgram program;
    program.addPicture("p", png(8, 8), "PNG");
    const QStringList leftovers = {"TmpPic.png", "TmpPic.bmp", "TmpPic1.tif", "Help.mht"};
    for (const QString& name : leftovers)
        ASSERT_TRUE(testpics::writeFile(program.path(name), "decrypted"));
    ASSERT_TRUE(testpics::writeFile(program.path("Keep.txt"), "mine"));
    program.start();
    EXPECT_EQ(temporaryFiles(program), QStringList());
    EXPECT_TRUE(QFile::exists(program.path("Keep.txt")));
}

// Copies for other programs go to a private folder of the collection inside the user's runtime
// folder, which the system empties at logout, when that folder is the user's alone; else to the
// program folder. A link planted where the private folder goes is never followed.
TEST(Secrecy, CopiesGoToAPrivateFolderOfTheRuntimeFolder) {
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QTemporaryDir collection, otherCollection, runtime, shared, elsewhere;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), ownerOnly));
    ASSERT_TRUE(QFile::setPermissions(shared.path(), ownerOnly | QFile::ReadOther | QFile::ExeOther));
    const struct {
        const char* label;
        std::optional<QByteArray> runtime;
        bool private_;
    } rows[] = {
        {"no runtime folder", std::nullopt, false},
        {"a relative name", QByteArray("run/user/1000"), false},
        {"a folder others may read", shared.path().toLocal8Bit(), false},
        {"the user's own folder", runtime.path().toLocal8Bit(), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        const ScopedEnvironment environment("XDG_RUNTIME_DIR", r.runtime);
        const QString copies = temporary_files::copiesFolder(collection.path());
        if (!r.private_) {
            EXPECT_EQ(copies, collection.path());
            continue;
        }
        EXPECT_EQ(QFileInfo(copies).absolutePath(), runtime.path());
        EXPECT_TRUE(QFileInfo(copies).fileName().startsWith(QStringLiteral("corvanta-")));
        EXPECT_EQ(QFile::permissions(copies) & (ownerOnly | others), ownerOnly);
        EXPECT_EQ(temporary_files::copiesFolder(collection.path()), copies);
        EXPECT_NE(temporary_files::copiesFolder(otherCollection.path()), copies);

        ASSERT_TRUE(QDir(copies).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere.path(), copies));
        EXPECT_EQ(temporary_files::copiesFolder(collection.path()), collection.path());
        QFile::remove(copies);
    }
}

// The program's own run: the leftovers of a killed run in its private folder go at the start, and the
// folder itself goes at the end.
TEST(Secrecy, ThePrivateFolderIsEmptiedAtStartAndRemovedAtTheEnd) {
    QTemporaryDir runtime;
    ASSERT_TRUE(
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TestProgram program;
    program.addPicture("p", png(8, 8), "PNG");
    program.runtimeFolder = runtime.path();
    const ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString copies = temporary_files::copiesFolder(program.folder());
    ASSERT_TRUE(testpics::writeFile(copies + QStringLiteral("/TmpPic.png"), "a killed run's copy"));
    program.start();
    EXPECT_EQ(program.module().copiesFolder(), copies);
    EXPECT_EQ(QDir(copies).entryList(QDir::Files), QStringList());

    program.form().pictureList().setListIndex(0);
    program.form().externalViewers().CmdPicturesXraysEdit_Click();
    EXPECT_EQ(program.shell.opened, std::vector<QString>{copies + QStringLiteral("/TmpPic.png")});
    EXPECT_EQ(temporaryFiles(program), QStringList());
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }));
    EXPECT_FALSE(QFileInfo::exists(copies));
}

TEST(Secrecy, NoCoreDumpCarriesKeysOrPictures) {
    ASSERT_TRUE(process_privacy::keepMemoryPrivate());
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
}

// Names and stored values are shown as they are, never as markup that could load a local file.
TEST(PlainText, StoredTextIsNeverReadAsMarkup) {
    const QString name = QStringLiteral("<img src=/some/local/file.png>");
    QtDialogs dialogs;
    Qt::TextFormat shown = Qt::RichText;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->textFormat();
            box->accept();
        }
    });
    static_cast<Dialogs&>(dialogs).message(nullptr, QStringLiteral("Delete Category ") + name + QStringLiteral("?"));
    EXPECT_EQ(shown, Qt::PlainText);

    TestProgram program;
    program.addPicture(name, png(8, 8), "PNG");
    program.start();
    Form28* thumbnails = openThumbnails(program);
    ASSERT_NE(thumbnails, nullptr);
    EXPECT_EQ(thumbnails->Label1(1)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(thumbnails->Label1(1)->text().startsWith(QStringLiteral("1-<img")));
}

// A second start on the same folder says so and touches nothing; the first goes on.
TEST(OneProgramPerFolder, SecondStartEndsWithoutTouchingAnyFile) {
    TestProgram first;
    first.addPicture("p", png(8, 8), "PNG");
    first.start();
    ASSERT_TRUE(testpics::writeFile(first.path("TmpPic.png"), "the first run's copy"));

    std::vector<int> secondExit;
    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;
    Module1 second(first.folder(), {dialogs, shell, clock, random}, [&](int code) { secondExit.push_back(code); });
    second.Main();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{Module1::alreadyRunningText()});
    EXPECT_EQ(secondExit, std::vector<int>{1});
    EXPECT_EQ(second.mainWindow(), nullptr);
    EXPECT_TRUE(QFile::exists(first.path("TmpPic.png")));
    EXPECT_TRUE(first.form().isVisible());
}

// A picture whose bytes the damaged file cannot give shows "View File", and the user is told once.
TEST(Damage, ToldOncePerRunNamingThePicture) {
    FILE_STORE_ONLY("pages of the file damaged (values altered on a server: server_store_test)");
    TestProgram program;
    program.addPicture("intact", png(8, 8), "PNG");
    const auto pagesBefore = QFileInfo(db::files::pictureDatabasePath(program.folder())).size();
    QByteArray big(3 * db::Connection::kCipherPageSize, 'x');
    program.addPicture("first damaged", big, "PNG");
    program.addPicture("second damaged", big, "PNG");
    { // a byte in the middle of each damaged picture
        QFile f(db::files::pictureDatabasePath(program.folder()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (qint64 at : {pagesBefore + db::Connection::kCipherPageSize + 500,
                          f.size() - db::Connection::kCipherPageSize - 500}) {
            f.seek(at);
            char c = 0;
            f.getChar(&c);
            f.seek(at);
            f.putChar(char(c ^ 0x55));
        }
    }
    program.start();
    PictureDisplayPart& display = program.form().pictureDisplay();
    for (int i = 0; i < 3; ++i)
        program.form().pictureList().setListIndex(i);
    EXPECT_TRUE(display.viewFileBox()->isVisible());
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{damagedDatabaseText(QStringLiteral("first damaged"))});
    EXPECT_EQ(program.dialogs.messages.at(0).icon, MsgIcon::Critical);
    program.form().pictureList().setListIndex(0);
    EXPECT_FALSE(display.viewFileBox()->isVisible()) << "the intact picture still shows";
}

// Another program holding the file longer than the program waits (a backup, the sqlcipher tool):
// the user is told to try again, and the run's one damage report is kept for real damage.
TEST(Damage, ALockHeldByAnotherProgramIsBusyNotDamage) {
    FILE_STORE_ONLY("another program holding the file's lock");
    TestProgram program;
    program.addPicture("first", testpics::encode(testpics::pattern(8, 8), "jpg"), "JPG");
    const qint64 second =
        program.addPicture("second", testpics::encode(testpics::pattern(12, 8), "jpg"), "JPG");
    program.start();
    PictureDisplayPart& display = program.form().pictureDisplay();
    program.form().pictureList().setListIndex(0);
    // Shown from what was made ahead, so that the whole picture is read only when asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.preparer().find(second) != nullptr; }));
    program.form().pictureList().setListIndex(1);
    program.dialogs.clear();

    auto holder = program.openPictureFile();
    holder->exec("BEGIN EXCLUSIVE");
    EXPECT_TRUE(display.picture().isNull());
    holder->exec("ROLLBACK");

    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.contains(QStringLiteral("in use by another program")))
        << program.dialogs.messages[0].text.toStdString();
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_FALSE(program.module().state().damageReported);
    program.form().pictureList().setListIndex(0);
    EXPECT_EQ(display.picture().size(), QSize(8, 8));
}

// The four small files a tester found, each declaring a huge picture, are refused on the display's
// and the thumbnails' paths alike.
TEST(Bounds, HugeDeclaredPicturesAreRefusedWhereverShown) {
    TestProgram program;
    const QList<testpics::HugeDeclaration> bombs = testpics::hugeDeclarations();
    for (const testpics::HugeDeclaration& bomb : bombs) {
        const QString name = QString::fromLatin1(bomb.name);
        program.addPicture(name, bomb.make(bomb.declared), name.right(3).toUpper());
    }
    program.start();
    PictureDisplayPart& display = program.form().pictureDisplay();
    for (int i = 0; i < int(bombs.size()); ++i) {
        program.form().pictureList().setListIndex(i);
        EXPECT_TRUE(display.viewFileBox()->isVisible()) << bombs[i].name;
        EXPECT_TRUE(display.picture().isNull()) << bombs[i].name;
    }
    Form28* thumbnails = openThumbnails(program);
    ASSERT_NE(thumbnails, nullptr);
    for (int k = 1; k <= int(bombs.size()); ++k) {
        EXPECT_TRUE(thumbnails->Image1(k)->isHidden()) << bombs[k - 1].name;
        EXPECT_FALSE(thumbnails->Label1(k)->isHidden()) << bombs[k - 1].name;
    }
}

// A program folder on a read-only medium still shows its pictures.
TEST(Bounds, ReadOnlyFolderStillShowsPictures) {
    if (geteuid() == 0)
        GTEST_SKIP() << "a folder cannot be made read-only for root";
    TestProgram program;
    program.addPicture("p", png(30, 20), "PNG");
    program.start();
    program.module().state().ExitOnUnload = true;
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }));
    QFile::setPermissions(program.folder(), QFile::ReadOwner | QFile::ExeOwner);
    program.start();
    program.form().pictureList().setListIndex(0);
    EXPECT_EQ(program.form().pictureDisplay().picture().size(), QSize(30, 20));
    QFile::setPermissions(program.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

