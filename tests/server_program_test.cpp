// The program over a collection on a server: the prompt that opens it, servers that do not serve,
// other desks' changes in the list, an edit another desk overtook, a lost connection, the password
// window and compaction.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/categories_part.h"
#include "app/detail_fields_part.h"
#include "app/form1.h"
#include "app/form3.h"
#include "app/picture_list_part.h"
#include "app/shared_collection_part.h"
#include "app/window_layout_part.h"
#include "maintenance/password_window.h"
#include "session/edit_conflict.h"
#include "session/server_access.h"
#include "session/session.h"
#include "session/user_password.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "db/pg_connection.h"
#include "db/schema.h"
#include "db/server_store.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using db::Table;

const QString kEnded = QStringLiteral("Error Encountered. Program Ended.");

int ordinal(const char* column) {
    return db::schema::ordinalOf(Table::Pictures, column);
}

// Every test here runs over a collection on the tests' server, whatever the switch says.
class ServerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_TEST_SERVER();
        program_ = std::make_unique<TestProgram>(true, qEnvironmentVariable("CORVANTA_TEST_SERVER"));
    }
    TestProgram& program() { return *program_; }
    Form3& prompt() { return *program().module().passwordPrompt(); }
    void typePassword(const QString& text) {
        QLineEdit* box = prompt().findChild<QLineEdit*>(QStringLiteral("Text1"));
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QStringList listed() { return comboItems(program().form().pictureList().combo()); }
    // Another desk on the same collection.
    std::shared_ptr<db::ServerStore> otherDesk() { return program().server()->openCollection(); }

    std::unique_ptr<TestProgram> program_;
};

// The start asks for the collection's password before anything opens: a wrong one turns the box dark
// red and opens nothing; the right one opens the main window, and the record says a password is set.
TEST_F(ServerProgram, TheStartAsksForTheCollectionsPassword) {
    program().addPicture(QStringLiteral("Knie"), testpics::encode(testpics::pattern(40, 30), "png"), "PNG");
    program().answerServerPrompt = false;
    program().start();
    ASSERT_NE(program().module().passwordPrompt(), nullptr);
    EXPECT_TRUE(prompt().isVisible());
    EXPECT_EQ(program().module().mainWindow(), nullptr) << "nothing opens before the password";
    EXPECT_EQ(program().module().session(), nullptr);

    typePassword(TestServerDatabase::password().toUpper());
    QLineEdit* box = prompt().findChild<QLineEdit*>(QStringLiteral("Text1"));
    EXPECT_TRUE(box->text().isEmpty());
    const QImage look = box->grab().toImage();
    EXPECT_EQ(look.pixelColor(look.width() / 2, look.height() / 2), QColor(128, 0, 0));
    EXPECT_EQ(program().module().mainWindow(), nullptr);

    typePassword(TestServerDatabase::password());
    ASSERT_NE(program().module().mainWindow(), nullptr);
    EXPECT_TRUE(program().form().isVisible());
    EXPECT_EQ(program().module().passwordPrompt(), nullptr);
    EXPECT_EQ(listed(), QStringList{"Knie"});
    db::RecordSet options(program().openPictureDb(), db::RecordSource::options());
    const QString record = options.value(2).toString();
    EXPECT_EQ(user_password::verify(record, TestServerDatabase::password()), user_password::Check::Match);
    EXPECT_EQ(program().module().state().SessionPassword, record);
    EXPECT_TRUE(program().dialogs.messages.empty());
}

// A password an earlier build kept as typed (a copy of an older folder) does not stay on the server:
// the first unlock replaces it by its hash.
TEST_F(ServerProgram, APasswordKeptAsTypedIsReplacedByItsHash) {
    const auto other = otherDesk();
    db::RowChange plain;
    plain.values = {{2, TestServerDatabase::password()}};
    other->updateRow(Table::Options, 1, other->readRow(Table::Options, 1)->version, plain);
    program().start();
    ASSERT_NE(program().module().mainWindow(), nullptr);
    const QString record = other->readRow(Table::Options, 1)->values[2].toString();
    EXPECT_TRUE(user_password::isHash(record)) << record.toStdString();
    EXPECT_EQ(user_password::verify(record, TestServerDatabase::password()), user_password::Check::Match);
    EXPECT_EQ(program().module().state().SessionPassword, record);
}

// A server that does not serve ends the start with the start's message and the reason below it, and
// writes nothing: not even this desk's settings file.
TEST_F(ServerProgram, AServerThatDoesNotServeEndsTheStartAndWritesNothing) {
    const struct {
        const char* what;
        std::function<void(TestProgram&)> make;
        const char* reason;
    } cases[] = {
        {"unreachable, a password in the address",
         [](TestProgram& p) {
             p.serverUrl =
                 QStringLiteral("postgresql://anna:Geheim-7f3a@127.0.0.1:1/pictures?connect_timeout=5");
         },
         "cannot be reached"},
        {"refused login",
         [](TestProgram& p) {
             QUrl url(p.serverUrl);
             QUrlQuery query(url);
             query.removeQueryItem(QStringLiteral("user"));
             query.addQueryItem(QStringLiteral("user"), QStringLiteral("nobody_here"));
             url.setQuery(query);
             p.serverUrl = url.toString();
         },
         "refused the connection"},
        {"no collection", [](TestProgram&) {}, "holds no Corvanta collection"},
        {"newer format",
         [](TestProgram& p) {
             p.server()->connect()->exec("UPDATE corvanta.collection SET format = format + 1");
         },
         "made by a newer version of Corvanta"},
    };
    static QString log;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { log += m + '\n'; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestProgram program(QLatin1String(c.what) != QLatin1String("no collection"),
                            qEnvironmentVariable("CORVANTA_TEST_SERVER"));
        c.make(program);
        log.clear();
        program.start();
        ASSERT_EQ(program.dialogs.messages.size(), 1u);
        const QString text = program.dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(kEnded)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        EXPECT_TRUE(log.contains(QLatin1String(c.reason))) << "the log says why: " << log.toStdString();
        for (const QString& said : {text, log})
            EXPECT_FALSE(said.contains(QStringLiteral("Geheim-7f3a"))) << "never the address's password";
        EXPECT_EQ(program.module().mainWindow(), nullptr);
        EXPECT_EQ(program.module().passwordPrompt(), nullptr);
        EXPECT_EQ(program.exitCodes(), std::vector<int>{Module1::kStartRefused});
        EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("Settings.mdb"))));
    }
    qInstallMessageHandler(previous);
}

// What other desks add, rename and remove shows in the list by itself; the current record stays
// current while it exists, and when it goes, the record at its place is shown.
TEST_F(ServerProgram, OtherDesksChangesShowInTheList) {
    for (const char* name : {"Anna", "Bert", "Cleo"})
        program().addPicture(QString::fromLatin1(name), testpics::encode(testpics::pattern(30, 20), "png"),
                             "PNG");
    program().start();
    PictureListPart& list = program().form().pictureList();
    list.setListIndex(1);
    db::RecordSet& rs = program().session().Adodc3().recordset();
    const qint64 bert = rs.currentId();
    const auto other = otherDesk();

    const QByteArray bytes = testpics::encode(testpics::pattern(50, 40), "png");
    db::RowChange added;
    added.values = {{ordinal("PhotoDescription"), QStringLiteral("Dora")},
                    {ordinal("PhotoXtent"), QStringLiteral("PNG")},
                    {ordinal("PhotoSize"), QString::number(bytes.size())}};
    added.photo = &bytes;
    other->insertRow(Table::Pictures, added);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains(QStringLiteral("Dora")); }, 5000))
        << listed().join(", ").toStdString();
    EXPECT_EQ(program().session().Adodc3().recordset().currentId(), bert);
    EXPECT_EQ(list.listIndex(), 1);
    EXPECT_EQ(list.text2()->text(), QStringLiteral("2 / 4"));

    const qint64 cleo = program().session().Adodc3().recordset().idAt(3);
    db::RowChange rename;
    rename.values = {{ordinal("PhotoDescription"), QStringLiteral("Cleopatra")}};
    other->updateRow(Table::Pictures, cleo, other->readRow(Table::Pictures, cleo)->version, rename);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains(QStringLiteral("Cleopatra")); }, 5000));
    EXPECT_FALSE(listed().contains(QStringLiteral("Cleo")));

    other->deleteRow(Table::Pictures, bert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed().contains(QStringLiteral("Bert")); }, 5000));
    EXPECT_EQ(program().session().Adodc3().recordset().currentId(), cleo) << "the record now at its place";
    EXPECT_EQ(list.text2()->text(), QStringLiteral("2 / 3"));

    db::RowChange category;
    category.values = {{db::schema::nameOrdinal(Table::Categories), QStringLiteral("Röntgen")}};
    other->insertRow(Table::Categories, category);
    QComboBox* categories = program().form().findChild<QComboBox*>(QStringLiteral("ComboCategory"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return comboItems(categories).contains(QStringLiteral("Röntgen")); }, 5000));
    EXPECT_TRUE(program().dialogs.messages.empty());
}

// An edit another desk overtook is not written over it: the user is told which of their changes
// were not saved while the other desk's values show, and may save theirs over them or keep the others.
TEST_F(ServerProgram, AnEditAnotherDeskOvertookIsOfferedAgain) {
    for (const char* name : {"Anna", "Bert"})
        program().addPicture(QString::fromLatin1(name), testpics::encode(testpics::pattern(30, 20), "png"),
                             "PNG");
    program().start();
    PictureListPart& list = program().form().pictureList();
    auto* notes = program().form().findChild<QPlainTextEdit*>(QStringLiteral("TextField15"));
    ASSERT_NE(notes, nullptr);
    const auto other = otherDesk();
    for (const bool keepMine : {false, true}) {
        SCOPED_TRACE(keepMine);
        list.setListIndex(0);
        const qint64 anna = program().session().Adodc3().recordset().currentId();
        program().dialogs.clear();
        notes->setFocus();
        notes->selectAll();
        QTest::keyClicks(notes, keepMine ? QStringLiteral("mine again") : QStringLiteral("mine"));
        db::RowChange theirs;
        theirs.values = {{ordinal("Notes"), QStringLiteral("theirs")}};
        other->updateRow(Table::Pictures, anna, other->readRow(Table::Pictures, anna)->version, theirs);

        QString shownMeanwhile;
        program().dialogs.onMessage = [&](const FakeDialogs::Message&) {
            shownMeanwhile = notes->toPlainText();
        };
        program().dialogs.messageAnswers.push_back(keepMine ? MsgResult::Yes : MsgResult::No);
        list.ComdADOMove_Click(2);
        program().dialogs.onMessage = nullptr;
        ASSERT_EQ(program().dialogs.messages.size(), 1u);
        EXPECT_EQ(program().dialogs.messages[0].text,
                  overtakenEditsText({QStringLiteral("Notes")},
                                     {keepMine ? QStringLiteral("mine again") : QStringLiteral("mine")}));
        EXPECT_EQ(program().dialogs.messages[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(shownMeanwhile, QStringLiteral("theirs"));
        EXPECT_EQ(list.listIndex(), 1) << "the move went on";
        EXPECT_EQ(other->readRow(Table::Pictures, anna)->values[size_t(ordinal("Notes"))].toString(),
                  keepMine ? QStringLiteral("mine again") : QStringLiteral("theirs"));
    }
}

// The server goes away and comes back: the user is told once, nothing is half written, and the window
// carries on from the same picture.
TEST(ServerProgramOutage, ALostConnectionIsSaidOnceAndTheWindowCarriesOn) {
    REQUIRE_TEST_SERVER();
    TestCluster cluster;
    ASSERT_TRUE(cluster.started());
    TestProgram program(true, cluster.adminUrl());
    for (const char* name : {"Anna", "Bert", "Cleo"})
        program.addPicture(QString::fromLatin1(name), testpics::encode(testpics::pattern(30, 20), "png"),
                           "PNG");
    program.start();
    PictureListPart& list = program.form().pictureList();
    list.setListIndex(1);
    ASSERT_TRUE(cluster.restart());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.dialogs.messages.empty(); }, 10000));
    EXPECT_EQ(program.dialogs.messageTexts(), QStringList{SharedCollectionPart::connectionLostText()});
    EXPECT_EQ(list.listIndex(), 1);
    list.ComdADOMove_Click(2);
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_EQ(list.text2()->text(), QStringLiteral("3 / 3"));
    program.form().detailFields().enterText(15, QStringLiteral("after the restart"));
    list.ComdADOMove_Click(3);
    db::RecordSet stored(program.openPictureDb(), db::RecordSource::pictures(false));
    stored.moveLast();
    EXPECT_EQ(stored.value(QStringLiteral("Notes")).toString(), QStringLiteral("after the restart"));
    EXPECT_EQ(program.dialogs.messages.size(), 1u) << "said once";
}

// Locking drops the collection's key and closes every connection of the program to the server; the
// password unseals the key again and the main window comes back at the same record.
TEST_F(ServerProgram, LockDropsTheKeyAndTheServerConnections) {
    for (const char* name : {"Anna", "Bert", "Cleo"})
        program().addPicture(QString::fromLatin1(name), testpics::encode(testpics::pattern(30, 20), "png"),
                             "PNG");
    program().start();
    program().form().pictureList().setListIndex(1);
    const auto watcher = program().server()->connect();
    const auto programConnections = [&] {
        return watcher
            ->exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                   "pg_backend_pid()")
            .int64(0, 0);
    };
    EXPECT_GT(programConnections(), 0);

    program().module().lock();
    ASSERT_NE(program().module().passwordPrompt(), nullptr);
    EXPECT_EQ(program().module().mainWindow(), nullptr);
    EXPECT_FALSE(program().module().server()->isOpen());
    EXPECT_TRUE(program().module().server()->settingsKey().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return programConnections() == 0; }, 5000)) << programConnections();

    typePassword(QStringLiteral("not it"));
    EXPECT_EQ(program().module().mainWindow(), nullptr);
    typePassword(TestServerDatabase::password());
    ASSERT_NE(program().module().mainWindow(), nullptr);
    EXPECT_EQ(program().form().pictureList().listIndex(), 1);
    EXPECT_EQ(listed(), (QStringList{"Anna", "Bert", "Cleo"}));
    EXPECT_TRUE(program().dialogs.messages.empty())
        << program().dialogs.messageTexts().join('\n').toStdString();
}

// This desk's settings of a collection are kept under a key drawn from the collection's own: a
// collection made anew at the same address (another key) starts with the default settings, not with
// the end of the program.
TEST_F(ServerProgram, ACollectionMadeAnewAtTheSameAddressStartsWithDefaultSettings) {
    program().start();
    ASSERT_NE(program().module().mainWindow(), nullptr);
    program().stop();
    program().setSetting(5, QStringLiteral("11500"));
    program().server()->connect()->exec("DROP SCHEMA corvanta CASCADE");
    program().server()->createCollection();

    program().start();
    ASSERT_NE(program().module().mainWindow(), nullptr);
    EXPECT_TRUE(program().dialogs.messages.empty())
        << program().dialogs.messageTexts().join('\n').toStdString();
    EXPECT_EQ(program().form().width(), WindowLayoutPart::clientWidthFor(WindowLayoutPart::kNarrowTwips));
    EXPECT_THROW(program().openSettingsDb(), db::DbError) << "the settings are the new collection's";
}

// The password window seals the key with the new password on the server, together with its record;
// a collection on a server keeps a password: removing it is refused and changes nothing.
TEST_F(ServerProgram, ThePasswordWindowSealsTheKeyAgainAndKeepsAPassword) {
    program().start();
    const auto unseals = [&](const QString& password) {
        const db::ServerHeader header = db::server_collection::readHeader(*program().server()->connect());
        return db::ServerStore::unlock(header, db::normalisedPassword(password)).has_value();
    };
    {
        Form4 window(program().module().services(), program().session(), &program().form());
        window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(TestServerDatabase::password());
        window.Command1_Click();
        EXPECT_EQ(program().dialogs.messageTexts(), QStringList{ServerAccess::alwaysAPasswordText()});
        EXPECT_FALSE(window.confirmed());
    }
    EXPECT_TRUE(unseals(TestServerDatabase::password()));
    {
        Form4 window(program().module().services(), program().session(), &program().form());
        window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(TestServerDatabase::password());
        window.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("Neues Paßwort"));
        window.Command1_Click();
        EXPECT_TRUE(window.confirmed());
    }
    EXPECT_TRUE(unseals(QStringLiteral("Neues Paßwort")));
    EXPECT_FALSE(unseals(TestServerDatabase::password()));
    db::RecordSet options(program().session().pictureStore(), db::RecordSource::options());
    EXPECT_EQ(user_password::verify(options.value(2).toString(), QStringLiteral("Neues Paßwort")),
              user_password::Check::Match);
}

// Compact DataBase on a server is the server's own VACUUM of the collection's tables, behind the
// same window; the main window comes back a second later at its record, without a prompt.
TEST_F(ServerProgram, CompactionIsTheServersVacuumBehindTheSameWindow) {
    for (const char* name : {"Anna", "Bert"})
        program().addPicture(QString::fromLatin1(name), testpics::encode(testpics::pattern(30, 20), "png"),
                             "PNG");
    program().start();
    const QString before = program().module().state().SessionPassword;
    program().module().CompactPictureDatabase();
    ASSERT_NE(program().module().compactionWindow(), nullptr);
    EXPECT_EQ(program().module().mainWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return program().module().mainWindow() && !program().module().compactionWindow(); }, 10000));
    EXPECT_TRUE(program().form().isVisible());
    EXPECT_EQ(program().module().passwordPrompt(), nullptr);
    EXPECT_EQ(program().module().state().SessionPassword, before);
    EXPECT_EQ(listed(), (QStringList{"Anna", "Bert"}));
    EXPECT_TRUE(program().dialogs.messages.empty())
        << program().dialogs.messageTexts().join('\n').toStdString();
    EXPECT_EQ(
        program()
            .server()
            ->connect()
            ->exec(
                "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'corvanta' AND last_vacuum IS "
                "NOT NULL")
            .int64(0, 0),
        program().server()->connect()->exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'corvanta'").int64(0, 0))
        << "every table of the collection";
}

} // namespace
