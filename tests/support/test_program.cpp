#include "test_program.h"
#include "scoped_environment.h"

#include "app/form1.h"
#include "session/session.h"
#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/schema.h"

#include <QComboBox>
#include <QSettings>
#include <gtest/gtest.h>

TestProgram::TestProgram(bool createPictureDatabase) {
    QSettings ini(db::files::keySettingsPath(folder()), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Database/PictureKey"), pictureKey());
    ini.setValue(QStringLiteral("Database/SettingsKey"), settingsKey());
    ini.sync();
    if (createPictureDatabase)
        db::schema::writeNewDatabase(db::files::pictureDatabasePath(folder()), pictureKey());
}

TestProgram::~TestProgram() { module_.reset(); }

Module1& TestProgram::start() {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR",
                                    runtimeFolder ? std::optional(runtimeFolder->toLocal8Bit()) : std::nullopt);
    module_ = std::make_unique<Module1>(folder(), PlatformServices{dialogs, shell, clock, random},
                                        [this](int code) {
                                            if (onExit)
                                                onExit(code);
                                            exitCodes_.push_back(code);
                                        });
    module_->Main();
    return *module_;
}

Form1& TestProgram::form() {
    Form1* f = module_ ? module_->mainWindow() : nullptr;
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

std::shared_ptr<db::Connection> TestProgram::openPictureDb() const {
    return db::Connection::open(db::files::pictureDatabasePath(folder()), pictureKey());
}

std::shared_ptr<db::Connection> TestProgram::openSettingsDb() const {
    return db::Connection::open(db::files::settingsDatabasePath(folder()), settingsKey());
}

qint64 TestProgram::addPicture(const QString& name, const QByteArray& bytes, const QString& xtent,
                               const QString& category) const {
    db::RecordSet rs(openPictureDb(), db::RecordSource::pictures(false));
    rs.addNew();
    rs.setValue(QStringLiteral("PhotoDescription"), name);
    rs.setValue(QStringLiteral("PhotoXtent"), xtent);
    rs.setValue(QStringLiteral("PhotoSize"), QString::number(bytes.size()));
    if (!category.isEmpty())
        rs.setValue(QStringLiteral("Category"), category);
    rs.appendChunk(bytes);
    rs.update();
    return rs.currentId();
}

namespace {
void setOption(std::shared_ptr<db::Connection> conn, int ordinal, const QString& value) {
    db::RecordSet rs(std::move(conn), db::RecordSource::options());
    rs.setAbsolutePosition(1);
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
