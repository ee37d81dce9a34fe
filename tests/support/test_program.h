#pragma once
// A program folder in a temporary directory with fresh databases under test keys, and the program
// controller started on it with the fakes.
#include "fakes.h"
#include "qt_printers.h"
#include "test_server.h"

#include "app/module1.h"

#include "db/collection_key.h"
#include "db/database_key.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Form28;
class Form1;
class QComboBox;
class Session;
namespace db {
class Connection;
class Store;
} // namespace db

// A test about what only the picture database file has (its pages, its SQL, its compaction by copy, its
// key file) skips where the tests run over the server.
#define FILE_STORE_ONLY(what)                                                                                  \
    do {                                                                                                       \
        if (TestProgram::onServer()) GTEST_SKIP() << "the picture database file's own: " << what;            \
    } while (false)

class TestProgram {
public:
    enum class Keys {
        Own,   // a collection as made today: Corvanta.key holds the test collection key, no password
        Older, // one an earlier build made: Corvanta.ini names the older test keys
    };
    // The test collection key, and the keys of the two files it gives.
    static const db::CollectionKey& collectionKey();
    static const db::DatabaseKey& pictureKey();
    static const db::DatabaseKey& settingsKey();
    // What Corvanta.ini names for an older collection.
    static QString olderPictureKey() { return QStringLiteral("test-picture-key"); }
    static QString olderSettingsKey() { return QStringLiteral("test-settings-key"); }
    static db::DatabaseKeys olderKeys();

    // The store the window tests run over: a collection on the tests' server when CORVANTA_TEST_STORE
    // is "server" (ctest runs every window test a second time so), else the file in the folder.
    static bool onServer();

    // Writes the keys (Corvanta.key, or Corvanta.ini for an older collection) and, unless told not to,
    // an empty picture database. On the server: an empty collection under the test collection key,
    // sealed with the test password; the folder then holds this desk's own files.
    explicit TestProgram(bool createPictureDatabase = true, Keys keys = Keys::Own);
    // On the server that serverAdminUrl reaches (a TestCluster of the test's own), whatever the switch.
    TestProgram(bool createPictureDatabase, const QString& serverAdminUrl);
    ~TestProgram();

    QString folder() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // Creates the controller and runs Main(); the main window (or the prompt) is then shown. Sealing a
    // key with a password costs the least Argon2id allows: what is tested here is not its cost. On the
    // server the start's password prompt is answered with the collection's password, as its owner
    // would, unless answerServerPrompt is cleared.
    Module1& start();
    bool answerServerPrompt = true;
    // Makes the next start ask for a password and leaves the prompt to the test: in a folder the
    // password "pw" is set; a collection on a server always asks for its own. Returns the password.
    QString requirePassword();
    // The collection's server database; null in a folder.
    const TestServerDatabase* server() const { return server_.get(); }
    // The address the program is started with; the server database's unless a test names another.
    QString serverUrl;
    // The user's runtime folder the controller sees when start() makes it; none unless a test gives
    // one, so that copies for other programs go to the program folder whatever the machine has.
    std::optional<QString> runtimeFolder;
    Module1& module() { return *module_; }
    // Lets the controller go (as the end of the process would), its windows and connections with it.
    void stop() { module_.reset(); }
    // The current main window and its session; fail the test when there is none.
    Form1& form();
    // Opens the thumbnails window at the first picture; returns once its page is filled (within
    // waitMs).
    Form28& openThumbnails(int waitMs = 5000);
    Session& session();
    // Exit codes the program asked to end with.
    const std::vector<int>& exitCodes() const { return exitCodes_; }
    // Runs when the program asks to end, before the exit code is recorded: what is on disk then is
    // all that survives an immediate end of the process.
    std::function<void(int)> onExit;
    // The decoding process start() gives the program; empty: the one built with it.
    QString decoderProgram;

    // The keys the folder's files were made with.
    const db::DatabaseKeys& keys() const { return keys_; }
    // Writes the settings database as a first start writes it, under keys().
    void writeSettingsDatabase() const;
    // Opens the collection's store directly (for setting up records and checking results): the
    // picture database file with keys(), or the collection on the server.
    std::shared_ptr<db::Store> openPictureDb() const;
    std::shared_ptr<db::Store> openSettingsDb() const;
    // The files themselves, for what only a file has (its pages, its SQL).
    std::shared_ptr<db::Connection> openPictureFile() const;
    std::shared_ptr<db::Connection> openSettingsFile() const;
    // Adds a picture record straight into the database; returns its ID.
    qint64 addPicture(const QString& name, const QByteArray& bytes, const QString& xtent,
                      const QString& category = {}) const;
    // Sets a cell of Options row 1 (ordinal 1..12) of the settings or the picture database.
    void setSetting(int ordinal, const QString& value) const;
    void setPictureOption(int ordinal, const QString& value) const;
    // Puts bytes in place of picture id's stored bytes, leaving its details as they are.
    void replacePictureBytes(qint64 id, const QByteArray& bytes) const;

    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;

private:
    TestProgram(bool createPictureDatabase, Keys keys, const QString& serverAdminUrl);

    QTemporaryDir dir_;
    db::DatabaseKeys keys_;
    std::unique_ptr<TestServerDatabase> server_;
    std::unique_ptr<Module1> module_;
    std::vector<int> exitCodes_;
};

// The database template the program carries.
QByteArray databaseTemplate();

// The texts of a combo box's list, in order.
QStringList comboItems(const QComboBox* combo);

// The access rights of a file or folder (e.g. 0600); -1 when it is not there.
int fileMode(const QString& path);
