#pragma once
// Where a collection's server is: a libpq connection URI, with the program's own rules added. A
// server that is not on this machine is reached over TLS with its certificate checked
// (sslmode=verify-full) unless the address names another mode; an address is never shown or logged
// with its password.
#include <QString>
#include <utility>
#include <vector>

namespace db {

class ServerAddress {
  public:
    // Throws DbError (Other) with a plain sentence when url is no connection URI libpq takes.
    static ServerAddress parse(const QString& url);

    // The keywords and values handed to libpq.
    const std::vector<std::pair<QByteArray, QByteArray>>& options() const { return options_; }
    // The address as it may be shown and logged: host, port, database and user, never a password.
    QString shown() const;
    // Host names, folders of Unix sockets or empty (libpq's default socket): whether all are this machine.
    bool isLocal() const;
    // A name for the collection on this machine: its database and server, fit for a folder's name.
    QString localName() const;

    static bool isLocalHost(const QString& host);
    // Whether text names a server (a postgresql:// or postgres:// URI) rather than a folder.
    static bool isAddress(const QString& text);

  private:
    QString value(const char* keyword) const;
    std::vector<std::pair<QByteArray, QByteArray>> options_;
};

} // namespace db
