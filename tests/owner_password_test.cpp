// The owner's password protects the collection's key: the prompt unseals it before any file opens,
// the password window re-seals it, an older collection moves to a key of its own, and the program
// locks at Ctrl+L or when idle.
#include "support/db_snapshot.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/categories_part.h"
#include "app/form1.h"
#include "app/form3.h"
#include "app/panel_entries.h"
#include "app/picture_list_part.h"
#include "app/window_layout_part.h"
#include "maintenance/password_window.h"
#include "session/collection_access.h"
#include "session/server_access.h"
#include "session/session.h"
#include "session/user_password.h"
#include "viewers/slide_show_window.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/password_record.h"
#include "db/private_files.h"
#include "db/statement.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kEnded = QStringLiteral("Error Encountered. Program Ended.");

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> folderFiles(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        out[name] = fileBytes(folder + '/' + name);
    return out;
}

db::GuardedBytes pw(const QString& text) {
    return db::normalisedPassword(text);
}

std::optional<db::CollectionKey> unsealed(const QString& folder, const QString& password) {
    const std::optional<db::KeyFile> file = db::KeyFile::read(folder);
    return file && file->needsPassword() ? file->unlock(pw(password)) : std::nullopt;
}

// The test collection's key sealed with password, and the record saying one is set.
void sealWith(TestProgram& program, const QString& password) {
    db::KeyFile::sealed(TestProgram::collectionKey(), pw(password), db::PasswordCost::least())
        .write(program.folder());
    program.setPictureOption(2, user_password::hash(password));
}

QString record(const std::shared_ptr<db::Connection>& conn) {
    return db::readPasswordRecord(*conn).toString();
}

Form3& prompt(TestProgram& program) {
    Form3* p = program.module().passwordPrompt();
    if (!p) throw std::runtime_error("no password prompt");
    return *p;
}

// Types text into the prompt and accepts it.
void answerPrompt(TestProgram& program, const QString& text) {
    Form3& p = prompt(program);
    p.findChild<QLineEdit*>("Text1")->setText(text);
    p.Command1_Click();
}

bool mainWindowShown(TestProgram& program) {
    return QTest::qWaitFor([&] {
        return program.module().mainWindow() && program.module().mainWindow()->isVisible() &&
               !program.module().passwordPrompt();
    });
}

// Runs work on the password window once it shows (it is modal: the caller waits in it meanwhile). A
// window that never shows fails the test; one left open is closed, so the caller returns.
void onPasswordWindow(const std::function<void(Form4&)>& work) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, work] {
        Form4* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form4*>(top); f && f->isVisible()) w = f;
        if (!w && ++*tries < 500) return;
        poll->deleteLater();
        poll->stop();
        EXPECT_NE(w, nullptr) << "the password window did not show";
        if (!w) return;
        work(*w);
    });
    poll->start(10);
}

// The password window opened from the side panel, as the user opens it: its boxes filled, confirmed,
// and closed again by its one button once it says the password changed.
void changeInWindow(TestProgram& program, const QString& current, const QString& next) {
    onPasswordWindow([current, next](Form4& w) {
        w.findChild<QLineEdit*>("Text1")->setText(current);
        w.findChild<QLineEdit*>("Text2")->setText(next);
        w.Command1_Click();
        if (w.confirmed())
            w.Command1_Click();
        else
            w.Command2_Click();
    });
    program.form().panelEntries().Label7_Click(2);
}

// Every picture of the collection, read through the main window's record sets, in list order.
QList<QByteArray> shownPictures(TestProgram& program) {
    QList<QByteArray> out;
    const int count = program.session().pictureCount();
    for (int i = 0; i < count; ++i) {
        program.form().selectListIndex(i);
        db::RecordSet& rs = program.session().adodc1OnCurrent();
        out << rs.getChunk(rs.actualSize(QStringLiteral("Photo")));
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- the prompt

// With the key sealed, nothing of the collection opens before the password: no main window, no
// settings file written. Wrong passwords are refused as before; the right one, in any Unicode form,
// opens everything.
TEST(OwnerPassword, ASealedCollectionOpensOnlyWithItsPassword) {
    FILE_STORE_ONLY("the key file");
    TestProgram program;
    const QString composed = QStringLiteral("Gr\u00fc\u00dfe \u5bc6\u7801");
    const QString decomposed = QStringLiteral("Gru\u0308\u00dfe \u5bc6\u7801");
    sealWith(program, composed);
    const QByteArray picture = testpics::encode(testpics::pattern(40, 30), "png");
    program.addPicture("one", picture, "PNG");
    program.start();
    EXPECT_TRUE(prompt(program).isVisible());
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    EXPECT_TRUE(program.module().collection().keys().empty());
    EXPECT_FALSE(QFile::exists(db::files::settingsDatabasePath(program.folder())));

    for (const QString& wrong : {QStringLiteral("gr\u00fc\u00dfe \u5bc6\u7801"), QString(), composed + ' '}) {
        answerPrompt(program, wrong);
        EXPECT_EQ(program.module().mainWindow(), nullptr);
        EXPECT_TRUE(prompt(program).findChild<QLineEdit*>("Text1")->text().isEmpty());
        EXPECT_TRUE(program.module().collection().keys().empty());
    }
    answerPrompt(program, decomposed);
    ASSERT_TRUE(mainWindowShown(program));
    EXPECT_EQ(shownPictures(program), QList<QByteArray>{picture});
    EXPECT_TRUE(program.module().collection().keys().picture.text() == TestProgram::pictureKey().text());
    EXPECT_EQ(program.module().state().SessionPassword, record(program.openPictureFile()));
    EXPECT_TRUE(program.dialogs.messages.empty()) << program.dialogs.messageTexts().join('\n').toStdString();
    EXPECT_EQ(fileMode(db::files::settingsDatabasePath(program.folder())), 0600);
}

// After every unlock the key file and the password record agree, whatever a stopped change or an
// older build left: the key is sealed with the password, the record holds its hash.
TEST(OwnerPassword, KeyFileAndRecordAgreeAfterTheUnlock) {
    FILE_STORE_ONLY("the key file");
    const struct {
        const char* what;
        bool sealed;
        QString record;
    } rows[] = {
        {"sealed, record empty", true, {}},
        {"sealed, record the plain password", true, "pass word"},
        {"sealed, record of another password", true, user_password::hash("the next one")},
        {"sealed, record right", true, user_password::hash("pass word")},
        {"open key, record the hash", false, user_password::hash("pass word")},
        {"open key, record the plain password", false, "pass word"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TestProgram program;
        if (r.sealed)
            db::KeyFile::sealed(TestProgram::collectionKey(), pw("pass word"), db::PasswordCost::least())
                .write(program.folder());
        program.setPictureOption(2, r.record);
        program.start();
        answerPrompt(program, "pass word");
        ASSERT_TRUE(mainWindowShown(program));
        const QString now = record(program.openPictureFile());
        EXPECT_TRUE(user_password::isHash(now)) << now.toStdString();
        EXPECT_EQ(user_password::verify(now, "pass word"), user_password::Check::Match);
        EXPECT_EQ(program.module().state().SessionPassword, now);
        EXPECT_TRUE(unsealed(program.folder(), "pass word").has_value());
    }
}

// A sealed key file whose key opens another collection ends the start once the password unsealed
// it: the one message, the log naming the key file, and no file changed.
TEST(OwnerPassword, ASealedKeyOfAnotherCollectionEndsTheStart) {
    FILE_STORE_ONLY("the key file");
    TestProgram program;
    program.setPictureOption(2, user_password::hash("pw"));
    db::KeyFile::sealed(db::CollectionKey::generate(), pw("pw"), db::PasswordCost::least())
        .write(program.folder());
    const QMap<QString, QByteArray> before = folderFiles(program.folder());
    QString log;
    static QString* sink = nullptr;
    sink = &log;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { *sink += m + '\n'; });
    program.start();
    answerPrompt(program, "pw");
    qInstallMessageHandler(previous);
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{kEnded});
    EXPECT_TRUE(log.contains("Corvanta.key") && log.contains("another collection")) << log.toStdString();
    EXPECT_EQ(program.module().mainWindow(), nullptr);
    EXPECT_EQ(program.exitCodes().size(), 1u);
    EXPECT_TRUE(folderFiles(program.folder()) == before);
}

// ---------------------------------------------------------------- the password window

// Setting, changing and removing the password rewrite the key file; the collection key, and so every
// database page, stays as it was.
TEST(OwnerPassword, TheWindowResealsTheKeyAndNeverReencrypts) {
    FILE_STORE_ONLY("the key file");
    TestProgram program;
    program.addPicture("kept", testpics::encode(testpics::pattern(30, 20), "png"), "PNG");
    program.start();
    const auto pictures = [&] { return snapshot(*program.openPictureFile()).at("PictureData"); };
    const SnapshotTable before = pictures();
    const struct {
        QString current, next;
    } steps[] = {{"", "First \u00e9"}, {"First e\u0301", "Second"}, {"Second", ""}};
    QString previous;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.next.toStdString());
        changeInWindow(program, step.current, step.next);
        EXPECT_TRUE(program.dialogs.messages.empty())
            << program.dialogs.messageTexts().join('\n').toStdString();
        const std::optional<db::KeyFile> file = db::KeyFile::read(program.folder());
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->needsPassword(), !step.next.isEmpty());
        if (!step.next.isEmpty()) {
            ASSERT_TRUE(file->unlock(pw(step.next)).has_value());
            EXPECT_TRUE(file->unlock(pw(step.next))->bytes() == TestProgram::collectionKey().bytes());
            EXPECT_EQ(file->cost(), db::PasswordCost::least());
            EXPECT_FALSE(file->unlock(pw(previous)).has_value());
        } else {
            EXPECT_TRUE(file->unlock()->bytes() == TestProgram::collectionKey().bytes());
        }
        EXPECT_EQ(pictures(), before);
        EXPECT_EQ(fileMode(db::files::keyFilePath(program.folder())), 0600);
        previous = step.next;
    }
}

// The window says in one line, once the password is removed, that a copy of the folder is then open
// to anyone.
TEST(OwnerPassword, RemovingThePasswordSaysThePicturesAreThenReadable) {
    FILE_STORE_ONLY("the key file");
    for (const bool remove : {false, true}) {
        TestProgram program;
        sealWith(program, "pw");
        program.start();
        answerPrompt(program, "pw");
        ASSERT_TRUE(mainWindowShown(program));
        Form4 window(program.module().services(), program.session(), &program.form());
        window.show();
        window.findChild<QLineEdit*>("Text1")->setText("pw");
        window.findChild<QLineEdit*>("Text2")->setText(remove ? QString() : QStringLiteral("new"));
        window.Command1_Click();
        ASSERT_TRUE(window.confirmed());
        const QLabel* line = window.findChild<QLabel*>("LbReadable");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisible(), remove);
        EXPECT_EQ(line->text(), "Without a password, anyone who copies the folder can read the pictures.");
    }
}

// The password record is written first and the key file last: when the key file cannot be written
// (a full disk, a read-only folder) the user is told, the record is put back, and the old password
// opens everything.
TEST(OwnerPassword, AKeyFileThatCannotBeWrittenLeavesTheOldPassword) {
    FILE_STORE_ONLY("the key file");
    TestProgram program;
    sealWith(program, "old");
    program.start();
    answerPrompt(program, "old");
    ASSERT_TRUE(mainWindowShown(program));
    const QString recordBefore = record(program.openPictureFile());
    const QByteArray keyBefore = fileBytes(db::files::keyFilePath(program.folder()));
    ASSERT_TRUE(QDir().mkdir(db::private_files::pendingPath(db::files::keyFilePath(program.folder()))));

    Form4 window(program.module().services(), program.session(), &program.form());
    window.show();
    window.findChild<QLineEdit*>("Text1")->setText("old");
    window.findChild<QLineEdit*>("Text2")->setText("new");
    window.Command1_Click();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.contains("Corvanta.key.new"))
        << program.dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(window.confirmed());
    EXPECT_EQ(record(program.openPictureFile()), recordBefore);
    EXPECT_EQ(program.module().state().SessionPassword, recordBefore);
    EXPECT_EQ(fileBytes(db::files::keyFilePath(program.folder())), keyBefore);
    EXPECT_TRUE(unsealed(program.folder(), "old").has_value());
    EXPECT_FALSE(unsealed(program.folder(), "new").has_value());
}

// A change stopped between its two writes (the record, then the key file) leaves the old password
// opening everything; one stopped after them, the new one. The next unlock makes the two agree.
TEST(OwnerPassword, AChangeStoppedAtAnyPointLeavesOnePasswordThatOpensEverything) {
    FILE_STORE_ONLY("the key file");
    const struct {
        const char* point;
        QString record;      // Options2 as the stop left it
        bool pendingKeyFile; // the new key file written, not yet renamed
        bool keyFileNew;     // the new key file in place
        QString opens, refused;
    } rows[] = {
        {"before the record", user_password::hash("old"), false, false, "old", "new"},
        {"after the record", user_password::hash("new"), false, false, "old", "new"},
        {"while the key file is written", user_password::hash("new"), true, false, "old", "new"},
        {"after the key file's rename", user_password::hash("new"), false, true, "new", "old"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.point);
        TestProgram program;
        sealWith(program, "old");
        program.setPictureOption(2, r.record);
        const db::KeyFile next =
            db::KeyFile::sealed(TestProgram::collectionKey(), pw("new"), db::PasswordCost::least());
        if (r.keyFileNew) next.write(program.folder());
        if (r.pendingKeyFile) next.writePending(program.folder());
        program.start();
        answerPrompt(program, r.refused);
        EXPECT_EQ(program.module().mainWindow(), nullptr);
        answerPrompt(program, r.opens);
        ASSERT_TRUE(mainWindowShown(program));
        EXPECT_EQ(user_password::verify(record(program.openPictureFile()), r.opens),
                  user_password::Check::Match);
        EXPECT_FALSE(QFile::exists(db::private_files::pendingPath(db::files::keyFilePath(program.folder()))));
    }
}

// ---------------------------------------------------------------- older collections

// An older collection with a password moves to a key of its own at the start, once the password is
// given: the earlier build's own file, every picture byte for byte, under a sealed key; the older
// keys open nothing any more and are gone from Corvanta.ini.
TEST(OwnerPassword, AnOlderCollectionMovesOverAtTheStart) {
    FILE_STORE_ONLY("the key file");
    TestProgram program(false, TestProgram::Keys::Older);
    const QString database = db::files::pictureDatabasePath(program.folder());
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/earlier_build.mdb"), database));
    ASSERT_TRUE(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner));
    program.setPictureOption(2, "plain, as the earliest builds kept it");
    const QList<QByteArray> picturesBefore = [&] {
        QList<QByteArray> out;
        db::Statement st(*program.openPictureFile(), "SELECT Photo FROM PictureData ORDER BY ID, Part");
        while (st.step())
            out << st.blob(0).toByteArray();
        return out;
    }();
    ASSERT_FALSE(picturesBefore.isEmpty());
    program.start();
    answerPrompt(program, "plain, as the earliest builds kept it");
    ASSERT_TRUE(mainWindowShown(program));
    EXPECT_TRUE(program.dialogs.messages.empty()) << program.dialogs.messageTexts().join('\n').toStdString();

    const std::optional<db::CollectionKey> key =
        unsealed(program.folder(), "plain, as the earliest builds kept it");
    ASSERT_TRUE(key.has_value());
    const db::DatabaseKeys keys = key->databaseKeys();
    EXPECT_TRUE(program.module().collection().keys().picture.text() == keys.picture.text());
    auto conn = db::Connection::open(database, keys.picture);
    QList<QByteArray> picturesAfter;
    db::Statement st(*conn, "SELECT Photo FROM PictureData ORDER BY ID, Part");
    while (st.step())
        picturesAfter << st.blob(0).toByteArray();
    EXPECT_EQ(picturesAfter, picturesBefore);
    EXPECT_TRUE(user_password::isHash(record(conn)));
    for (const db::DatabaseKey* older : {&program.keys().picture, &program.keys().settings}) {
        EXPECT_ANY_THROW(db::Connection::open(database, *older));
        EXPECT_ANY_THROW(db::Connection::open(db::files::settingsDatabasePath(program.folder()), *older));
    }
    EXPECT_FALSE(db::OlderKeys::named(program.folder()));
}

// A move that cannot be made at the start (here the new key file's name is taken) is reported, and
// the collection opens on its older keys; the next start moves it.
TEST(OwnerPassword, AMoveThatFailsAtTheStartOpensTheOlderCollectionAndIsTriedAgain) {
    FILE_STORE_ONLY("the key file");
    TestProgram program(true, TestProgram::Keys::Older);
    const QByteArray picture = testpics::encode(testpics::pattern(50, 40), "png");
    program.addPicture("kept", picture, "PNG");
    program.setPictureOption(2, user_password::hash("pw"));
    const QString blocker = db::private_files::pendingPath(db::files::keyFilePath(program.folder()));
    ASSERT_TRUE(QDir().mkdir(blocker));
    program.start();
    answerPrompt(program, "pw");
    ASSERT_TRUE(mainWindowShown(program));
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(program.dialogs.messages[0].text.contains("could not be moved to a key of their own"));
    EXPECT_EQ(program.dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(shownPictures(program), QList<QByteArray>{picture});
    EXPECT_FALSE(QFile::exists(db::files::keyFilePath(program.folder())));
    EXPECT_TRUE(program.openPictureFile() != nullptr);
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }));

    ASSERT_TRUE(QDir().rmdir(blocker));
    program.dialogs.clear();
    program.start();
    answerPrompt(program, "pw");
    ASSERT_TRUE(mainWindowShown(program));
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_TRUE(unsealed(program.folder(), "pw").has_value());
    EXPECT_EQ(shownPictures(program), QList<QByteArray>{picture});
}

// The first password given to an older collection moves it over from the password window: what was
// typed into the shown record is saved first, a large collection shows its progress, and the main
// window opens the new files at the same record.
TEST(OwnerPassword, TheFirstPasswordOfAnOlderCollectionMovesItOver) {
    FILE_STORE_ONLY("the key file");
    TestProgram program(true, TestProgram::Keys::Older);
    QList<QByteArray> pictures;
    for (int i = 0; i < 3; ++i) {
        // One picture large enough for the progress window.
        pictures << (i == 1 ? QByteArray(CollectionAccess::kProgressFromBytes + 1000, char('a' + i))
                            : testpics::encode(testpics::pattern(20 + i, 20), "png"));
        program.addPicture(QStringLiteral("picture %1").arg(i), pictures.back(), "PNG");
    }
    program.start();
    program.form().selectListIndex(2);
    program.session().Adodc3().recordset().setValue(QStringLiteral("Notes"), "typed, not yet saved");

    changeInWindow(program, "", "First");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return program.module().mainWindow() && program.module().mainWindow()->isVisible() &&
               program.module().collection().keys().picture.isRaw();
    }));
    EXPECT_TRUE(program.dialogs.messages.empty()) << program.dialogs.messageTexts().join('\n').toStdString();
    ASSERT_EQ(program.dialogs.progresses.size(), 1u);
    EXPECT_TRUE(program.dialogs.progresses[0].closed);
    EXPECT_EQ(program.dialogs.progresses[0].steps.back(), 100);
    EXPECT_EQ(program.form().pictureList().listIndex(), 2);
    EXPECT_EQ(program.session().Adodc3().recordset().value(QStringLiteral("Notes")).toString(),
              "typed, not yet saved");
    EXPECT_EQ(shownPictures(program), pictures);
    EXPECT_TRUE(unsealed(program.folder(), "First").has_value());
    EXPECT_FALSE(QFile::exists(db::files::pictureDatabasePath(program.folder()) + ".moving"));
}

// A folder copied away after the password was set: nothing in it but the password opens the files,
// neither the built-in keys, nor what Corvanta.ini held, nor any 32 bytes of any of its files; the
// keys themselves appear in no file, in no spelling.
TEST(OwnerPassword, ACopiedFolderOpensOnlyWithThePassword) {
    FILE_STORE_ONLY("the key file");
    TestProgram program(true, TestProgram::Keys::Older);
    program.addPicture("x-ray", testpics::encode(testpics::pattern(64, 64), "png"), "PNG");
    program.start();
    changeInWindow(program, "", "only mine");
    // The main window comes back on the moved files, and is then closed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return program.module().collection().keys().picture.isRaw() && program.module().state().ExitOnUnload;
    }));
    ASSERT_TRUE(mainWindowShown(program));
    program.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }));

    QTemporaryDir copy;
    for (const QString& name : QDir(program.folder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(program.path(name), copy.filePath(name)));
    const QString pictures = db::files::pictureDatabasePath(copy.path());
    const QString settings = db::files::settingsDatabasePath(copy.path());
    const auto opensEither = [&](const db::DatabaseKey& key) {
        for (const QString& path : {pictures, settings}) {
            try {
                db::Connection::open(path, key, db::Connection::Mode::ReadOnly);
                return true;
            } catch (const db::DbError&) {
            }
        }
        return false;
    };
    for (const QString& older : {db::OlderKeys::builtInPictureKey(), db::OlderKeys::builtInSettingsKey(),
                                 TestProgram::olderPictureKey(), TestProgram::olderSettingsKey()})
        EXPECT_FALSE(opensEither(db::DatabaseKey::passphrase(older))) << older.toStdString();
    // The small files tried 32 bytes at a time; the databases searched for the keys in every form.
    const std::optional<db::CollectionKey> key = unsealed(copy.path(), "only mine");
    ASSERT_TRUE(key.has_value());
    const db::DatabaseKeys keys = key->databaseKeys();
    QList<QByteArray> secrets;
    for (const db::DatabaseKey* k : {&keys.picture, &keys.settings}) {
        const db::GuardedBytes digits = k->hexDigits();
        const db::GuardedBytes::Read r(digits);
        const QByteArray hex(r.chars(), qsizetype(r.size()));
        secrets << hex << hex.toUpper() << QByteArray::fromHex(hex);
    }
    for (const QString& name : QDir(copy.path()).entryList(QDir::Files)) {
        const QByteArray bytes = fileBytes(copy.filePath(name));
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(bytes.contains(secret)) << name.toStdString();
        if (name.endsWith(".mdb")) continue;
        for (qsizetype at = 0; at + 32 <= bytes.size(); ++at)
            EXPECT_FALSE(opensEither(db::DatabaseKey::raw(db::GuardedBytes::copyOf(bytes.sliced(at, 32)))))
                << name.toStdString() << " at " << at;
    }
    EXPECT_TRUE(opensEither(keys.picture));
    EXPECT_TRUE(db::Connection::open(settings, keys.settings, db::Connection::Mode::ReadOnly) != nullptr);
}

// ---------------------------------------------------------------- locking

namespace {

// A started collection with a password and three pictures, unlocked: a folder whose key is sealed,
// or a collection on the server, which always has a password.
struct Unlocked {
    TestProgram program;
    QString password = QStringLiteral("pw");
    explicit Unlocked(const QByteArray& ini = {}) {
        if (!ini.isEmpty()) testpics::writeFile(db::files::keySettingsPath(program.folder()), ini);
        if (program.server())
            password = program.requirePassword();
        else
            sealWith(program, password);
        for (int i = 0; i < 3; ++i)
            program.addPicture(QStringLiteral("picture %1").arg(i),
                               testpics::encode(testpics::pattern(20, 20), "png"), "PNG",
                               i == 1 ? "Cars" : "Toys");
        program.start();
        answerPrompt(program, password);
    }
    Module1& module() { return program.module(); }
    bool locked() {
        return QTest::qWaitFor([&] { return module().locked() && module().passwordPrompt(); });
    }
    // The collection's key is in memory: the folder's keys, or the server's.
    bool keyHeld() {
        return program.server() ? module().server()->isOpen() : !module().collection().keys().empty();
    }
};

} // namespace

// Ctrl+L locks only while a password is set: the windows and the files close, the keys are dropped,
// and only the prompt shows; the password brings the main window back with the record, the category
// filter and the width it had.
TEST(Lock, CtrlLLocksAndThePasswordBringsTheWindowBack) {
    if (!TestProgram::onServer()) { // a collection on a server always has a password
        TestProgram none;
        none.start();
        QTest::keyClick(&none.form(), Qt::Key_L, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(none.module().locked());
        EXPECT_TRUE(none.form().isVisible());
    }
    Unlocked u;
    ASSERT_TRUE(mainWindowShown(u.program));
    CategoriesPart& categories = u.program.form().categories();
    categories.combo()->setEditText("Toys");
    QTest::mouseClick(categories.filterBox(), Qt::LeftButton);
    ASSERT_EQ(comboItems(u.program.form().pictureList().combo()), (QStringList{"picture 0", "picture 2"}));
    u.program.form().selectListIndex(1);
    QTest::mouseClick(u.program.form().layout().imageResize(), Qt::LeftButton); // the wide window
    const int width = u.program.form().width();
    ASSERT_EQ(width, WindowLayoutPart::clientWidthFor(WindowLayoutPart::kWideTwips));
    QTest::keyClick(&u.program.form(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(u.locked());
    EXPECT_EQ(u.module().mainWindow(), nullptr);
    EXPECT_EQ(u.module().session(), nullptr);
    EXPECT_FALSE(u.keyHeld());
    EXPECT_TRUE(u.module().state().SessionPassword.isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(!w->isVisible() || w == u.module().passwordPrompt()) << w->objectName().toStdString();

    answerPrompt(u.program, "not it");
    EXPECT_TRUE(u.module().locked());
    answerPrompt(u.program, u.password);
    ASSERT_TRUE(mainWindowShown(u.program));
    EXPECT_FALSE(u.module().locked());
    EXPECT_EQ(comboItems(u.program.form().pictureList().combo()), (QStringList{"picture 0", "picture 2"}));
    EXPECT_EQ(u.program.form().pictureList().listIndex(), 1);
    EXPECT_EQ(u.program.form().width(), width);
    EXPECT_TRUE(u.program.dialogs.messages.empty())
        << u.program.dialogs.messageTexts().join('\n').toStdString();
}

// A pending edit is saved before the lock; one the database refuses is shown, and nothing locks.
TEST(Lock, PendingEditsAreSavedFirstAndARefusalStopsTheLock) {
    Unlocked u;
    ASSERT_TRUE(mainWindowShown(u.program));
    u.program.form().selectListIndex(1);
    u.program.session().Adodc3().recordset().setValue(QStringLiteral("Notes"), "typed before the lock");
    u.module().lock();
    ASSERT_TRUE(u.locked());
    db::RecordSet rs(u.program.openPictureDb(), db::RecordSource::pictures(false));
    rs.setAbsolutePosition(2);
    EXPECT_EQ(rs.value(QStringLiteral("Notes")).toString(), "typed before the lock");
    answerPrompt(u.program, u.password);
    ASSERT_TRUE(mainWindowShown(u.program));

    u.program.session().Adodc3().recordset().setValue(QStringLiteral("FirstName"), QString(51, 'x'));
    u.module().lock();
    EXPECT_FALSE(u.module().locked());
    EXPECT_TRUE(u.program.form().isVisible());
    EXPECT_EQ(u.program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(u.keyHeld());
}

// The lock closes every window of the program: the slide show, the thumbnails, and a dialog that
// waits for the user, whose command then ends as a Cancel would end it.
TEST(Lock, EveryWindowAndDialogCloses) {
    Unlocked u;
    ASSERT_TRUE(mainWindowShown(u.program));
    u.program.form().viewers().CmdPicturesXraysZoom_Click(2);
    ASSERT_TRUE(u.program.form().viewers().slideShowWindow() &&
                u.program.form().viewers().slideShowWindow()->isVisible());
    u.module().lock();
    ASSERT_TRUE(u.locked());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(!w->isVisible() || w == u.module().passwordPrompt()) << w->objectName().toStdString();
    answerPrompt(u.program, u.password);
    ASSERT_TRUE(mainWindowShown(u.program));

    u.program.form().viewers().CmdPicturesXraysThumb_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.module().thumbnailsWindow() && !u.module().mainWindow(); }));
    u.module().lock();
    ASSERT_TRUE(u.locked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.module().thumbnailsWindow(); }));
    EXPECT_FALSE(u.module().state().bThumbnailsOpen);
    answerPrompt(u.program, u.password);
    ASSERT_TRUE(mainWindowShown(u.program));

    // The password window waits for the user when the lock comes.
    onPasswordWindow([](Form4& w) { QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier); });
    u.program.form().panelEntries().Label7_Click(2);
    ASSERT_TRUE(u.locked());
    EXPECT_EQ(u.program.dialogs.messages.size(), 0u);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_TRUE(!w->isVisible() || w == u.module().passwordPrompt()) << w->objectName().toStdString();
}

// The idle time is read from Corvanta.ini; it locks when it runs out, and any input starts it again.
TEST(Lock, TheIdleTimeLocks) {
    const struct {
        QByteArray ini;
        int minutes;
    } rows[] = {{"[Security]\nLockAfterMinutes=5\n", 5},
                {"[Security]\nLockAfterMinutes=0\n", 0},
                {"[Security]\nLockAfterMinutes=soon\n", 0},
                {"[Security]\nLockAfterMinutes=-3\n", 0},
                {"[Programs]\nPaint=pinta\n", 0}};
    for (const auto& r : rows) {
        QTemporaryDir dir;
        ASSERT_TRUE(testpics::writeFile(db::files::keySettingsPath(dir.path()), r.ini));
        EXPECT_EQ(LockTrigger::idleMinutesIn(dir.path()), r.minutes) << r.ini.constData();
    }

    Unlocked u("[Security]\nLockAfterMinutes=5\n");
    ASSERT_TRUE(mainWindowShown(u.program));
    QTimer& idle = u.module().lockTrigger().idleTimer();
    EXPECT_EQ(idle.interval(), 5 * 60 * 1000);
    EXPECT_TRUE(idle.isActive());
    // Input starts the count again.
    idle.stop();
    QTest::keyClick(&u.program.form(), Qt::Key_Shift);
    EXPECT_TRUE(idle.isActive());
    EXPECT_EQ(idle.interval(), 5 * 60 * 1000);
    EXPECT_FALSE(u.module().locked());
    // The time runs out.
    idle.start(1);
    ASSERT_TRUE(u.locked());
    idle.stop();
    idle.setInterval(5 * 60 * 1000);
    answerPrompt(u.program, u.password);
    ASSERT_TRUE(mainWindowShown(u.program));
    EXPECT_TRUE(idle.isActive());
}
