#pragma once
// What a data control reads: a table, and for pictures the sort order and the category filter.
#include <QString>
#include <optional>

namespace db {

struct RecordSource {
    enum class Table { Pictures, Categories, Options };

    Table table = Table::Pictures;
    bool sortByName = false;            // pictures: by name in the user's locale, without regard to case
    std::optional<QString> category;    // pictures: only this category (compared without regard to case)

    static RecordSource pictures(bool sortByName, std::optional<QString> category = std::nullopt) {
        return {Table::Pictures, sortByName, std::move(category)};
    }
    // Categories are always read ordered by name.
    static RecordSource categories() { return {Table::Categories, true, std::nullopt}; }
    static RecordSource options() { return {Table::Options, false, std::nullopt}; }

    bool operator==(const RecordSource&) const = default;
};

// A Find condition; values are compared in code or bound, never joined into SQL.
struct Criterion {
    enum class Kind {
        NameContains, // the name holds the text anywhere, without regard to case; text taken literally
        NameEquals,   // the name equals the text, compared as the unique index compares
        IdEquals,
    };
    Kind kind;
    QString text;
    qint64 id = 0;

    static Criterion nameContains(QString t) { return {Kind::NameContains, std::move(t), 0}; }
    static Criterion nameEquals(QString t) { return {Kind::NameEquals, std::move(t), 0}; }
    static Criterion idEquals(qint64 i) { return {Kind::IdEquals, {}, i}; }
};

} // namespace db
