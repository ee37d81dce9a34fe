/*
 * Decides which folder the program keeps its files in and checks a folder named on the command
 * line. choose() takes the --folder option first, then the executable's folder when it holds the
 * picture database, then the user's data folder. forServer() puts a server collection's local
 * files in a Servers subfolder of the data folder. check() tests existence and write access,
 * classify() turns the result into an Unusable reason and unusableText() puts that reason into
 * words.
 */
#include "program_folder.h"

#include "session/logging.h"

#include "db/database_files.h"
#include "db/server_address.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <unistd.h>

namespace program_folder {

QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvanta");
}

QString userConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvanta/Corvanta.conf");
}

QString configuredServer() {
    return QSettings(userConfigFile(), QSettings::IniFormat).value(QStringLiteral("Server/Url")).toString();
}

Choice forServer(const QString& dataFolder, const db::ServerAddress& address) {
    return {QDir(dataFolder).absolutePath() + QStringLiteral("/Servers/") + address.localName(), Source::Server};
}

Choice choose(const std::optional<QString>& folderOption, const QString& executableFolder,
              const QString& dataFolder) {
    // The option's folder is only made absolute here; check() decides whether it can serve.
    if (folderOption) return {QDir(*folderOption).absolutePath(), Source::Option};
    // The portable layout: the collection travels with the program.
    if (QFileInfo(db::files::pictureDatabasePath(executableFolder)).isFile())
        return {QDir(executableFolder).absolutePath(), Source::Portable};
    return {QDir(dataFolder).absolutePath(), Source::UserData};
}

void warnIfNoDatabase(const Choice& choice) {
    const QString database = db::files::pictureDatabasePath(choice.folder);
    if (QFileInfo(database).isFile()) return;
    // A server choice gets no warning: that folder holds only this desk's own files.
    if (choice.source == Source::Server) return;
    const char* why = choice.source == Source::Option     ? "named with --folder"
                      : choice.source == Source::Portable ? "the program's own folder"
                                                          : "the user's data folder";
    qCWarning(lcApp).noquote() << QStringLiteral(
                                      "no picture database %1 (%2); corvanta-newdb \"%3\" writes an "
                                      "empty one")
                                      .arg(database, QLatin1String(why), choice.folder);
}

Unusable check(const QString& folder) {
    const QFileInfo info(folder);
    int writeError = 0;
    // errno is read right after the failed access() call. A path that is not a folder skips the
    // test and keeps 0.
    if (info.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) writeError = errno;
    return classify(info.exists(), info.isDir(), writeError);
}

Unusable classify(bool exists, bool isFolder, int writeError) {
    if (!exists) return Unusable::Missing;
    if (!isFolder) return Unusable::NotAFolder;
    // A read-only medium (a disc, a write-protected card) still shows its pictures.
    if (writeError != 0 && writeError != EROFS) return Unusable::NotWritable;
    return Unusable::No;
}

QString unusableText(Unusable why, const QString& folder) {
    const QString path = QDir::toNativeSeparators(folder);
    switch (why) {
    case Unusable::Missing:
        return QStringLiteral("The folder \"%1\", named with --folder, does not exist.").arg(path);
    case Unusable::NotAFolder:
        return QStringLiteral("\"%1\", named with --folder, is a file, not a folder.").arg(path);
    case Unusable::NotWritable:
        return QStringLiteral("The folder \"%1\", named with --folder, cannot be written: permission denied.")
            .arg(path);
    case Unusable::No:
        break;
    }
    // Unusable::No has no text and gives an empty string.
    return {};
}

} // namespace program_folder
