/*
 * Sets up a temporary program folder for a test and drives the controller over it. The
 * constructors settle the keys first: on a server they create a collection there; otherwise they
 * write a key file, or an older-style INI naming passphrase keys, and then optionally a new
 * picture database under keys_.picture. start() builds the controller with the fakes and an exit
 * hook, lowers password costs and runs Main(). form(), session() and openThumbnails() need a
 * started controller. The record helpers open their own store on each call with the keys the
 * constructor chose, so they never go through the controller.
 */
#include "test_program.h"
#include "scoped_environment.h"

#include "app/form1.h"
#include "app/form3.h"
#include "app/picture_list_part.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"
#include "session/server_access.h"
#include "session/user_password.h"
#include "session/session.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/file_store.h"
#include "db/key_file.h"
#include "db/schema.h"
#include "db/server_store.h"
#include "db/settings_database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

const db::CollectionKey& TestProgram::collectionKey() {
    // Built once on first use from a fixed byte formula, so every test and every run gets the same
    // collection key; the picture and settings keys below are derived from it once too.
    static const db::CollectionKey key = [] {
        QByteArray bytes(db::CollectionKey::kSize, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(0x40 + 7 * i);
        return db::CollectionKey(db::GuardedBytes::copyOf(bytes));
    }();
    return key;
}

const db::DatabaseKey& TestProgram::pictureKey() {
    static const db::DatabaseKeys keys = collectionKey().databaseKeys();
    return keys.picture;
}

const db::DatabaseKey& TestProgram::settingsKey() {
    static const db::DatabaseKeys keys = collectionKey().databaseKeys();
    return keys.settings;
}

// Older collections name passphrases rather than derived keys; these are the same texts the
// constructor writes to the key settings file.
db::DatabaseKeys TestProgram::olderKeys() {
    return {db::DatabaseKey::passphrase(olderPictureKey()), db::DatabaseKey::passphrase(olderSettingsKey())};
}

// Only the exact value "server" switches; an unset or any other value means the folder's file.
bool TestProgram::onServer() { return qEnvironmentVariable("CORVANTA_TEST_STORE") == QLatin1String("server"); }

TestProgram::TestProgram(bool createPictureDatabase, const QString& serverAdminUrl)
    : TestProgram(createPictureDatabase, Keys::Own, serverAdminUrl) {}

TestProgram::TestProgram(bool createPictureDatabase, Keys keys)
    : TestProgram(createPictureDatabase, keys, onServer() ? qEnvironmentVariable("CORVANTA_TEST_SERVER") : QString()) {}

TestProgram::TestProgram(bool createPictureDatabase, Keys keys, const QString& serverAdminUrl) {
    // A server is used only with Keys::Own; Keys::Older with a URL falls through to the folder
    // setup and ignores the URL.
    if (!serverAdminUrl.isEmpty() && keys == Keys::Own) {
        // This desk's settings file is under a key drawn from the collection's, as a file's is.
        keys_ = {pictureKey().copy(), settingsKey().copy()};
        server_ = std::make_unique<TestServerDatabase>(serverAdminUrl);
        serverUrl = server_->url();
        if (createPictureDatabase) server_->createCollection(collectionKey().copy());
        // Returning here means no key file or picture file is written to the folder on the server.
        return;
    }
    if (keys == Keys::Own) {
        db::KeyFile::withOpenKey(collectionKey().copy()).write(folder());
        keys_ = {pictureKey().copy(), settingsKey().copy()};
    } else {
        QSettings ini(db::files::keySettingsPath(folder()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/PictureKey"), olderPictureKey());
        ini.setValue(QStringLiteral("Database/SettingsKey"), olderSettingsKey());
        ini.sync();
        keys_ = olderKeys();
    }
    if (createPictureDatabase)
        db::schema::writeNewDatabase(db::files::pictureDatabasePath(folder()), keys_.picture);
}

// Resetting in the body releases the controller before any member goes, including the fakes, the
// server database and the folder it was given.
TestProgram::~TestProgram() { module_.reset(); }

Module1& TestProgram::start() {
    // The variable change lasts until start() returns, covering the controller's construction and
    // Main().
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR",
                                    runtimeFolder ? std::optional(runtimeFolder->toLocal8Bit()) : std::nullopt);
    module_ = std::make_unique<Module1>(
        folder(), PlatformServices{dialogs, shell, clock, random},
        [this](int code) {
            // onExit runs before the code is recorded, so a test sees the disk as it is at the
            // request.
            if (onExit)
                onExit(code);
            exitCodes_.push_back(code);
        },
        decoderProgram, server_ ? std::optional<QString>(serverUrl) : std::nullopt);
    // Costs are lowered after construction but before Main(), so any sealing Main() does stays
    // cheap.
    module_->collection().setPasswordCost(db::PasswordCost::least());
    if (server_) module_->server()->setPasswordCost(TestServerDatabase::cost());
    module_->Main();
    // Answers only when a prompt exists, a server is in use and answerServerPrompt is still set.
    if (Form3* prompt = module_->passwordPrompt(); prompt && server_ && answerServerPrompt) {
        prompt->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(TestServerDatabase::password());
        prompt->Command1_Click();
    }
    return *module_;
}

Form1& TestProgram::form() {
    Form1* f = module_ ? module_->mainWindow() : nullptr;
    // Throws when start() has not run, stop() was called or there is no main window.
    if (!f)
        throw std::runtime_error("no main window");
    return *f;
}

Session& TestProgram::session() {
    Session* s = module_ ? module_->session() : nullptr;
    if (!s)
        throw std::runtime_error("no session");
    return *s;
}

QString TestProgram::requirePassword() {
    if (server_) {
        // Clearing the flag leaves the server's prompt to the test.
        answerServerPrompt = false;
        return TestServerDatabase::password();
    }
    // Option 2 of the picture database gets the hash; the plain text is returned for the test to
    // type.
    setPictureOption(2, user_password::hash(QStringLiteral("pw")));
    return QStringLiteral("pw");
}

std::shared_ptr<db::Store> TestProgram::openPictureDb() const {
    if (server_) return server_->openCollection();
    return db::FileStore::open(db::files::pictureDatabasePath(folder()), keys_.picture);
}

std::shared_ptr<db::Store> TestProgram::openSettingsDb() const {
    // The settings file is always in the folder, even when pictures are on the server.
    return db::FileStore::open(db::files::settingsDatabasePath(folder()), keys_.settings);
}

std::shared_ptr<db::Connection> TestProgram::openPictureFile() const {
    return db::Connection::open(db::files::pictureDatabasePath(folder()), keys_.picture);
}

std::shared_ptr<db::Connection> TestProgram::openSettingsFile() const {
    return db::Connection::open(db::files::settingsDatabasePath(folder()), keys_.settings);
}

qint64 TestProgram::addPicture(const QString& name, const QByteArray& bytes, const QString& xtent,
                               const QString& category) const {
    db::RecordSet rs(openPictureDb(), db::RecordSource::pictures(false));
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), name);
    rs.setValue(QStringLiteral("PhotoXtent"), xtent);
    // The size is stored as text: 2048 bytes becomes "2048".
    rs.setValue(QStringLiteral("PhotoSize"), QString::number(bytes.size()));
    if (!category.isEmpty())
        rs.setValue(QStringLiteral("Category"), category);
    // The bytes go in as one chunk before update() writes the record; currentId() then gives the
    // new row's ID.
    rs.appendChunk(bytes);
    rs.update();
    return rs.currentId();
}

void TestProgram::replacePictureBytes(qint64 id, const QByteArray& bytes) const {
    const auto store = openPictureDb();
    const auto row = store->readRow(db::Table::Pictures, id);
    if (!row) throw std::runtime_error("no such picture");
    db::RowChange change;
    change.photo = &bytes;
    // The version just read is passed back with a change that sets only the photo, so the other
    // columns stay as they were.
    store->updateRow(db::Table::Pictures, id, row->version, change);
}

namespace {
void setOption(std::shared_ptr<db::Store> conn, int ordinal, const QString& value) {
    db::RecordSet rs(std::move(conn), db::RecordSource::options());
    rs.setAbsolutePosition(1);
    // A null QString writes a NULL cell, while an empty non-null one writes empty text.
    rs.setValue(ordinal, value.isNull() ? QVariant() : QVariant(value));
    rs.update();
}
} // namespace

void TestProgram::setSetting(int ordinal, const QString& value) const { setOption(openSettingsDb(), ordinal, value); }

void TestProgram::setPictureOption(int ordinal, const QString& value) const {
    setOption(openPictureDb(), ordinal, value);
}

QStringList comboItems(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

int fileMode(const QString& path) {
    struct stat st {};
    // The 07777 mask keeps permission, setuid, setgid and sticky bits: a regular file's 0100600
    // gives 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The template resource lives in a static library; its initialiser is a global-namespace function.
QByteArray databaseTemplate() {
    // Registers the resource from the static library; without it the path below is not found and
    // an empty array is returned.
    Q_INIT_RESOURCE(db_template);
    QFile f(QStringLiteral(":/db/template.mdb"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestProgram::writeSettingsDatabase() const {
    db::writeSettingsDatabaseIfMissing(db::files::settingsDatabasePath(folder()), databaseTemplate(), keys_.settings);
}

Form28& TestProgram::openThumbnails(int waitMs) {
    form().pictureList().setListIndex(0);
    form().viewers().CmdPicturesXraysThumb_Click();
    // Waits until the thumbnails window exists, has stopped filling and the main window is gone; a
    // timeout records a failure, but the function still goes on to return the window.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            Form28* w = module().thumbnailsWindow();
            return w && !w->isFilling() && !module().mainWindow();
        },
        waitMs));
    return *module().thumbnailsWindow();
}
