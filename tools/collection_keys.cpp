/*
 * Reads the owner's password and opens a folder's keys for the command-line tools. A password
 * comes from a named file or from the terminal with echo off; it is normalised into guarded memory
 * and the plain copies held on the way are wiped. open first settles a stopped move, then reads
 * the key file. A missing key file gives the older keys, an open key needs no password, and a
 * sealed key is unlocked with the password, which is returned with the keys. Key-file, database
 * and runtime errors all leave open as Refusal.
 */
#include "collection_keys.h"

#include "db/collection_move.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/guarded_bytes.h"
#include "db/key_file.h"
#include "db/keys.h"
#include "db/password_wrap.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tool_keys {

namespace {

// Overwrites the password's characters before the text goes.
void wipeText(QString& text) {
    // The byte count is characters times sizeof(QChar): an 8-character password wipes 16 bytes.
    // Empty text is only cleared.
    if (!text.isEmpty()) db::wipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

// The password as NFC in guarded memory; the text it came from is wiped.
db::GuardedBytes takePassword(QString& text) {
    // Normalising comes before wiping, since wiping first would leave only zeros to normalise.
    db::GuardedBytes out = db::normalisedPassword(text);
    wipeText(text);
    return out;
}

db::GuardedBytes passwordFromFile(const QString& path) {
    QFile file(path);
    // An unreadable file becomes a Refusal that carries Qt's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw Refusal(QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // One line end closing the file is not part of the password.
    qsizetype end = bytes.size();
    // At most one line end is dropped: "pw\r\n" and "pw\r" give "pw", and "pw\n\n" gives "pw\n".
    if (end > 0 && bytes[end - 1] == '\n') --end;
    if (end > 0 && bytes[end - 1] == '\r') --end;
    QString text = QString::fromUtf8(bytes.constData(), end);
    // The whole buffer is wiped, the dropped line end included, once the text has been built from
    // it.
    db::wipe(bytes.data(), std::size_t(bytes.size()));
    return takePassword(text);
}

db::GuardedBytes passwordFromTerminal(const QString& what) {
    // The terminal itself is opened, not standard input, so the question still reaches the user
    // when input is redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        throw Refusal(QStringLiteral("%1 is protected by a password, and there is no terminal to ask it on: "
                                     "name a file holding it with --password-file FILE")
                          .arg(what));
    // Echo goes off before the question shows: nothing typed in answer is ever shown.
    termios before{};
    // When tcgetattr fails, echo is left as it is and nothing is restored afterwards.
    const bool terminal = ::tcgetattr(tty, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so the cursor moves on after Enter even though the
        // typed characters stay hidden.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray prompt = QStringLiteral("Password for %1: ").arg(what).toLocal8Bit();
    (void)!::write(tty, prompt.constData(), std::size_t(prompt.size()));
    // Read straight into guarded memory, up to the line's end.
    db::GuardedBytes line(4096);
    std::size_t length = 0;
    {
        const db::GuardedBytes::Write w(line);
        char c = 0;
        while (length < w.size()) {
            const ssize_t n = ::read(tty, &c, 1);
            // An interrupted read is retried, while end of file or an error ends the line like a
            // newline does.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            w.chars()[length++] = c;
        }
        // The last character read is zeroed so it does not linger in c.
        c = 0;
    }
    // The settings saved before are restored before the descriptor is closed.
    if (terminal) ::tcsetattr(tty, TCSAFLUSH, &before);
    ::close(tty);
    QString text;
    {
        const db::GuardedBytes::Read r(line);
        std::size_t end = length;
        // A trailing carriage return is dropped, as with a file.
        if (end > 0 && r.chars()[end - 1] == '\r') --end;
        text = QString::fromUtf8(r.chars(), qsizetype(end));
    }
    return takePassword(text);
}

} // namespace

db::GuardedBytes readPassword(const std::optional<QString>& passwordFile, const QString& what) {
    // A named file is always used in place of the terminal.
    return passwordFile ? passwordFromFile(*passwordFile) : passwordFromTerminal(what);
}

std::optional<QString> takePasswordFile(QStringList& arguments) {
    // Only the first "--password-file" counts. When it is the last argument, it is refused;
    // otherwise it and its file name are both removed.
    const qsizetype at = arguments.indexOf(QStringLiteral("--password-file"));
    if (at < 0) return std::nullopt;
    if (at + 1 >= arguments.size()) throw Refusal(QStringLiteral("--password-file needs the name of a file"));
    const QString file = arguments.at(at + 1);
    arguments.remove(at, 2);
    return file;
}

Keys open(const QString& folder, const std::optional<QString>& passwordFile) {
    try {
        // A stopped move is settled first, so the key file read next is the one the move leaves
        // behind.
        db::finishOrDiscardMove(folder);
        const std::optional<db::KeyFile> file = db::KeyFile::read(folder);
        // Without a key file, fromKeyFile is false and there is neither a collection key nor a
        // password.
        if (!file) return {db::OlderKeys::load(folder), false, {}, {}};
        if (!file->needsPassword()) {
            std::optional<db::CollectionKey> key = file->unlock();
            return {key->databaseKeys(), true, std::move(key), {}};
        }
        // The folder is the name shown in the terminal question.
        db::GuardedBytes password = readPassword(passwordFile, folder);
        std::optional<db::CollectionKey> key = file->unlock(password);
        if (!key)
            throw Refusal(
                QStringLiteral("the password does not open %1").arg(db::files::keyFilePath(folder)));
        // The password is returned with the keys, so a caller can unlock or seal with it again
        // without asking twice.
        return {key->databaseKeys(), true, std::move(key), std::move(password)};
    } catch (const db::KeyFileError& e) {
        throw Refusal(QStringLiteral("the key file cannot be used: %1").arg(e.description()));
    } catch (const db::DbError& e) {
        throw Refusal(e.description());
    } catch (const Refusal&) {
        // Refusal derives from std::runtime_error, so it must be caught first; otherwise it would
        // be rebuilt from its what() text.
        throw;
    } catch (const std::runtime_error& e) {
        throw Refusal(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace tool_keys
