#pragma once
// A program folder in a temporary directory with fresh databases under test keys, and the program
// controller started on it with the fakes.
#include "fakes.h"
#include "qt_printers.h"

#include "app/module1.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Form1;
class QComboBox;
class Session;
namespace db {
class Connection;
}

class TestProgram {
public:
    static QString pictureKey() { return QStringLiteral("test-picture-key"); }
    static QString settingsKey() { return QStringLiteral("test-settings-key"); }

    // Writes Corvanta.ini with the test keys and, unless told not to, an empty picture database.
    explicit TestProgram(bool createPictureDatabase = true);
    ~TestProgram();

    QString folder() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // Creates the controller and runs Main(); the main window (or the prompt) is then shown.
    Module1& start();
    // The user's runtime folder the controller sees when start() makes it; none unless a test gives
    // one, so that copies for other programs go to the program folder whatever the machine has.
    std::optional<QString> runtimeFolder;
    Module1& module() { return *module_; }
    // The current main window and its session; fail the test when there is none.
    Form1& form();
    Session& session();
    // Exit codes the program asked to end with.
    const std::vector<int>& exitCodes() const { return exitCodes_; }
    // Runs when the program asks to end, before the exit code is recorded: what is on disk then is
    // all that survives an immediate end of the process.
    std::function<void(int)> onExit;

    // Opens the picture database directly (for setting up records and checking results).
    std::shared_ptr<db::Connection> openPictureDb() const;
    std::shared_ptr<db::Connection> openSettingsDb() const;
    // Adds a picture record straight into the database; returns its ID.
    qint64 addPicture(const QString& name, const QByteArray& bytes, const QString& xtent,
                      const QString& category = {}) const;
    // Sets a cell of Options row 1 (ordinal 1..12) of the settings or the picture database.
    void setSetting(int ordinal, const QString& value) const;
    void setPictureOption(int ordinal, const QString& value) const;

    FakeDialogs dialogs;
    FakeShell shell;
    FakeClock clock;
    FakeRandom random;

private:
    QTemporaryDir dir_;
    std::unique_ptr<Module1> module_;
    std::vector<int> exitCodes_;
};

// The texts of a combo box's list, in order.
QStringList comboItems(const QComboBox* combo);
