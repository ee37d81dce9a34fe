#pragma once
// How the tools reach a collection: a move to the collection's own key that was stopped is finished
// or discarded as the program's start does, then the key file gives the keys, unsealed with the
// owner's password when one is set. The password is read from the terminal with echo off, or from a
// file named with --password-file; never from the command line. A collection without a key file
// opens with its older keys.
#include "db/collection_key.h"
#include "db/database_key.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tool_keys {

// A refusal for the user: one line for standard error.
class Refusal : public std::runtime_error {
  public:
    explicit Refusal(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// Takes "--password-file FILE" out of arguments. Throws Refusal when FILE is missing.
std::optional<QString> takePasswordFile(QStringList& arguments);

// The owner's password as every derivation sees it (NFC, in guarded memory): read from passwordFile
// when one is named, else asked on the terminal for what. Throws Refusal when neither can be read.
db::GuardedBytes readPassword(const std::optional<QString>& passwordFile, const QString& what);

struct Keys {
    db::DatabaseKeys keys;
    bool fromKeyFile = false; // false: the older keys of a collection without a key file
    std::optional<db::CollectionKey> collectionKey; // the key file's key
    db::GuardedBytes password;                      // what unsealed it; empty when none is set
};

// Throws Refusal: the key file cannot serve, no password can be read, or the password is wrong.
Keys open(const QString& folder, const std::optional<QString>& passwordFile);

} // namespace tool_keys
