#pragma once
// Which folder the program keeps its files in (Corvanta.mdb, Corvanta.key, Settings.mdb, Corvanta.ini and
// the temporary files), and whether a folder the user names can serve as that folder.
#include <QString>
#include <optional>

namespace db {
class ServerAddress;
}

namespace program_folder {

enum class Source {
    Option,   // named with --folder
    Portable, // the executable's own folder, which holds Corvanta.mdb
    UserData, // the user's data folder
    Server,   // this desk's own files of a collection on a server, in the user's data folder
};

struct Choice {
    QString folder; // absolute, without a closing separator
    Source source;
};

// The user's data folder: $XDG_DATA_HOME/Corvanta, else ~/.local/share/Corvanta. Named here rather
// than taken from the application's names, so that no later name can move a collection.
QString userDataFolder();

// The user's configuration file: $XDG_CONFIG_HOME/Corvanta/Corvanta.conf, else ~/.config/... .
QString userConfigFile();
// [Server] Url= of the user's configuration; empty when it names none.
QString configuredServer();

// This desk's own files of the collection on a server (the window's width, the sort and compression
// settings, the temporary files): a folder named after the collection in the user's data folder.
Choice forServer(const QString& dataFolder, const db::ServerAddress& address);

// The folder option wins; else the executable's folder when it holds Corvanta.mdb; else the user's
// data folder. Looks at nothing but whether executableFolder holds Corvanta.mdb.
Choice choose(const std::optional<QString>& folderOption, const QString& executableFolder,
              const QString& dataFolder);

// The program ends at once without a picture database, and never creates one: the log says where
// it looked and how to make one.
void warnIfNoDatabase(const Choice& choice);

enum class Unusable { No, Missing, NotAFolder, NotWritable };

// Whether a folder named with --folder cannot serve. One on a read-only medium can: its pictures
// then open read-only.
Unusable check(const QString& folder);
// The rule behind check(): writeError is the errno of the write access test, 0 when it passed.
Unusable classify(bool exists, bool isFolder, int writeError);
// One sentence for the terminal and the message box.
QString unusableText(Unusable why, const QString& folder);

} // namespace program_folder
