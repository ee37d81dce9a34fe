#include "record_set.h"

#include "connection.h"
#include "db_error.h"
#include "name_fold.h"
#include "picture_bytes.h"
#include "schema.h"
#include "statement.h"

#include <QCollator>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace db {

namespace {

const QString kPhoto = QStringLiteral("Photo");
constexpr qint64 kPartSize = 1 << 20; // bytes per stored part of a picture

// Characters as the database counts them: a pair of surrogates is one.
qsizetype characterCount(const QString& text) {
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

RecordSet::RecordSet(std::shared_ptr<Connection> conn, RecordSource source)
    : conn_(std::move(conn)), source_(std::move(source)) {
    switch (source_.table) {
    case RecordSource::Table::Pictures:
        for (const auto& c : schema::pictureColumns())
            columns_ << QLatin1String(c.name);
        columns_ << QStringLiteral("ID");
        break;
    case RecordSource::Table::Categories:
        columns_ << QStringLiteral("ID") << QStringLiteral("Description");
        break;
    case RecordSource::Table::Options:
        columns_ << QStringLiteral("ID");
        for (const auto& c : schema::optionColumns())
            columns_ << QLatin1String(c.name);
        break;
    }
    load();
}

RecordSet::RecordSet(const RecordSet& other, int position)
    : QObject(), conn_(other.conn_), source_(other.source_), columns_(other.columns_), rows_(other.rows_),
      pos_(position) {}

std::unique_ptr<RecordSet> RecordSet::sameRowsAs(const RecordSet& other) {
    return std::unique_ptr<RecordSet>(new RecordSet(other, other.rows_.empty() ? 0 : 1));
}

RecordSet::~RecordSet() = default;

const char* RecordSet::tableName() const {
    switch (source_.table) {
    case RecordSource::Table::Pictures:
        return "Pictures";
    case RecordSource::Table::Categories:
        return "Categories";
    case RecordSource::Table::Options:
        return "Options";
    }
    return "";
}

int RecordSet::nameOrdinal() const {
    switch (source_.table) {
    case RecordSource::Table::Pictures:
        return int(columns_.indexOf(QStringLiteral("PhotoDescription")));
    case RecordSource::Table::Categories:
        return 1;
    case RecordSource::Table::Options:
        return -1;
    }
    return -1;
}

void RecordSet::load() {
    const int nameCol = nameOrdinal();
    // The category filter compares as names do, in code: the file holds no folding of its own.
    const bool filtered = source_.table == RecordSource::Table::Pictures && source_.category;
    const QString wanted = filtered ? foldedName(*source_.category) : QString();
    Statement st(*conn_, QStringLiteral("SELECT ID, %1, %2 FROM %3 ORDER BY ID")
                             .arg(nameCol >= 0 ? columns_[nameCol] : QStringLiteral("NULL"),
                                  filtered ? QStringLiteral("Category") : QStringLiteral("NULL"),
                                  QLatin1String(tableName())));
    while (st.step()) {
        if (filtered && (st.isNull(2) || foldedName(st.text(2)) != wanted)) continue;
        rows_.push_back({st.int64(0), st.text(1)});
    }

    if (source_.sortByName && rows_.size() > 1) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(false);
        std::vector<std::pair<QCollatorSortKey, size_t>> keys;
        keys.reserve(rows_.size());
        // Qt's sort keys for the C locale are the plain bytes and ignore the case setting.
        const bool plainLocale = collator.locale().language() == QLocale::C;
        for (size_t i = 0; i < rows_.size(); ++i)
            keys.emplace_back(collator.sortKey(plainLocale ? rows_[i].name.toCaseFolded() : rows_[i].name), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (const auto& k : keys)
            sorted.push_back(std::move(rows_[k.second]));
        rows_ = std::move(sorted);
    }
    pos_ = rows_.empty() ? 0 : 1;
}

int RecordSet::absolutePosition() const {
    if (pendingNew_)
        return int(rows_.size()) + 1;
    if (rows_.empty())
        return kPosUnknown;
    if (pos_ < 1)
        return kPosBOF;
    if (pos_ > int(rows_.size()))
        return kPosEOF;
    return pos_;
}

void RecordSet::savePendingBeforeMove() {
    if (isEditing())
        update();
}

void RecordSet::goTo(int pos) {
    savePendingBeforeMove();
    pos_ = std::clamp(pos, 0, int(rows_.size()) + 1);
    emit currentChanged();
}

void RecordSet::setAbsolutePosition(int pos) { goTo(pos); }
void RecordSet::moveFirst() { goTo(rows_.empty() ? 0 : 1); }
// A new record is saved first: it then stands at the end, and the move starts from it.
void RecordSet::moveLast() {
    savePendingBeforeMove();
    goTo(int(rows_.size()));
}
void RecordSet::moveNext() {
    savePendingBeforeMove();
    goTo(pos_ + 1);
}
void RecordSet::movePrevious() {
    savePendingBeforeMove();
    goTo(pos_ - 1);
}

bool RecordSet::find(const Criterion& criterion) {
    savePendingBeforeMove();
    const int n = int(rows_.size());
    for (int p = std::max(pos_, 1); p <= n; ++p) {
        const Row& row = rows_[size_t(p - 1)];
        bool match = false;
        switch (criterion.kind) {
        case Criterion::Kind::NameContains:
            match = !row.name.isNull() && nameContains(row.name, criterion.text);
            break;
        case Criterion::Kind::NameEquals:
            match = !row.name.isNull() && namesMatch(row.name, criterion.text);
            break;
        case Criterion::Kind::IdEquals:
            match = row.id == criterion.id;
            break;
        }
        if (match) {
            pos_ = p;
            emit currentChanged();
            return true;
        }
    }
    pos_ = n + 1;
    emit currentChanged();
    return false;
}

qint64 RecordSet::currentId() const {
    if (pendingNew_ || pos_ < 1 || pos_ > int(rows_.size()))
        return 0;
    return rows_[size_t(pos_ - 1)].id;
}

qint64 RecordSet::idAt(int position) const {
    if (position < 1 || position > int(rows_.size()))
        return 0;
    return rows_[size_t(position - 1)].id;
}

QString RecordSet::nameAt(int position) const {
    if (position < 1 || position > int(rows_.size()))
        return {};
    return rows_[size_t(position - 1)].name;
}

const std::vector<QVariant>& RecordSet::currentValues() const {
    const qint64 id = currentId();
    if (id == 0)
        throw DbError::noCurrentRecord();
    if (!cache_ || cacheId_ != id) {
        Statement st(*conn_, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                                 .arg(columns_.join(", "), QLatin1String(tableName())));
        st.bindInt64(1, id);
        if (!st.step())
            throw DbError::noCurrentRecord();
        std::vector<QVariant> values;
        values.reserve(size_t(columns_.size()));
        for (int i = 0; i < columns_.size(); ++i)
            values.push_back(st.value(i));
        cache_ = std::move(values);
        cacheId_ = id;
    }
    return *cache_;
}

int RecordSet::ordinalOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(DbError::Kind::Other,
                  QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                 "name or ordinal."));
}

QVariant RecordSet::value(int ordinal) const {
    if (ordinal < 0 || ordinal >= columns_.size())
        throw DbError(DbError::Kind::Other, QStringLiteral("Item cannot be found in the collection "
                                                           "corresponding to the requested name or ordinal."));
    if (auto it = pending_.find(ordinal); it != pending_.end())
        return it->second;
    if (pendingNew_)
        return {};
    return currentValues()[size_t(ordinal)];
}

QVariant RecordSet::value(const QString& field) const { return value(ordinalOf(field)); }

void RecordSet::setValue(int ordinal, const QVariant& v) {
    if (ordinal < 0 || ordinal >= columns_.size())
        throw DbError(DbError::Kind::Other, QStringLiteral("Item cannot be found in the collection "
                                                           "corresponding to the requested name or ordinal."));
    if (!hasCurrent())
        throw DbError::noCurrentRecord();
    if (columns_[ordinal] == QLatin1String("ID"))
        throw DbError(DbError::Kind::Other, QStringLiteral("Field cannot be updated."));
    pending_[ordinal] = v.isNull() ? QVariant() : QVariant(v.toString());
}

void RecordSet::setValue(const QString& field, const QVariant& v) { setValue(ordinalOf(field), v); }

qint64 RecordSet::actualSize(const QString& field) const {
    if (field.compare(kPhoto, Qt::CaseInsensitive) == 0) {
        if (pendingPhoto_)
            return pendingPhoto_->size();
        if (pendingNew_)
            return 0;
        const qint64 id = currentId();
        if (id == 0)
            throw DbError::noCurrentRecord();
        return storedPhotoLength(id);
    }
    const QVariant v = value(field);
    return v.isNull() ? 0 : v.toString().size();
}

QByteArray RecordSet::getChunk(qint64 n) const {
    // Bytes appended but not yet saved are what the record holds now.
    if (pendingPhoto_)
        return pendingPhoto_->left(std::max<qint64>(n, 0));
    if (pendingNew_)
        return {};
    const qint64 id = currentId();
    if (id == 0)
        throw DbError::noCurrentRecord();
    return readPhotoBytes(*conn_, id, n);
}

void RecordSet::appendChunk(const QByteArray& bytes) {
    if (source_.table != RecordSource::Table::Pictures)
        throw DbError(DbError::Kind::Other, QStringLiteral("Operation is not allowed in this context."));
    if (!hasCurrent())
        throw DbError::noCurrentRecord();
    if (pendingPhoto_)
        pendingPhoto_->append(bytes);
    else if (pendingNew_)
        pendingPhoto_ = bytes;
    else
        pendingPhoto_ = getChunk(actualSize(kPhoto)) + bytes;
}

void RecordSet::addNew() {
    savePendingBeforeMove();
    posBeforeNew_ = pos_;
    pendingNew_ = true;
    pending_.clear();
    pendingPhoto_.reset();
    emit currentChanged();
}

qint64 RecordSet::storedPhotoLength(qint64 id) const { return db::storedPhotoLength(*conn_, id); }

// Writes the picture in parts bound in place, so the bytes are neither copied whole nor written twice.
void RecordSet::writePhoto(qint64 id, bool replace) {
    if (replace) {
        Statement clear(*conn_, QStringLiteral("DELETE FROM PictureData WHERE ID = ?"));
        clear.bindInt64(1, id);
        clear.step();
    }
    const QByteArray& bytes = *pendingPhoto_;
    Statement st(*conn_, QStringLiteral("INSERT INTO PictureData (ID, Part, Photo) VALUES (?, ?, ?)"));
    qint64 part = 0;
    for (qint64 off = 0; off < bytes.size(); off += kPartSize, ++part) {
        st.reset();
        st.bindInt64(1, id);
        st.bindInt64(2, part);
        st.bindBlobInPlace(3, QByteArrayView(bytes).sliced(off, std::min(kPartSize, qint64(bytes.size()) - off)));
        st.step();
    }
}

void RecordSet::update() {
    if (!isEditing())
        return;
    if (!pendingNew_ && currentId() == 0)
        throw DbError::noCurrentRecord();
    // The database refuses a value longer than its column too, but without naming the column.
    for (const auto& [ordinal, v] : pending_) {
        const int limit = schema::maxLength(QLatin1String(tableName()), columns_[ordinal]);
        if (limit > 0 && !v.isNull() && characterCount(v.toString()) > limit)
            throw DbError::tooLong(columns_[ordinal], limit);
    }

    // Every write of a name also writes its folded copy, which the unique index is on.
    std::vector<std::pair<QString, QVariant>> assigned;
    for (const auto& [ordinal, v] : pending_) {
        assigned.emplace_back(columns_[ordinal], v);
        if (ordinal == nameOrdinal())
            if (const char* folded = schema::foldedNameColumn(QLatin1String(tableName())))
                assigned.emplace_back(QLatin1String(folded),
                                      v.isNull() ? QVariant() : QVariant(foldedName(v.toString())));
    }

    Transaction tx(*conn_);
    qint64 id = currentId();
    if (pendingNew_) {
        QStringList names, marks;
        for (const auto& a : assigned) {
            names << a.first;
            marks << QStringLiteral("?");
        }
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QLatin1String(tableName()))
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(QLatin1String(tableName()), names.join(", "), marks.join(", "));
        Statement st(*conn_, sql);
        int i = 1;
        for (const auto& a : assigned)
            st.bind(i++, a.second);
        st.step();
        id = conn_->lastInsertId();
        if (pendingPhoto_)
            writePhoto(id, false);
    } else {
        if (!assigned.empty()) {
            QStringList sets;
            for (const auto& a : assigned)
                sets << a.first + QStringLiteral(" = ?");
            Statement st(*conn_, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?")
                                     .arg(QLatin1String(tableName()), sets.join(", ")));
            int i = 1;
            for (const auto& a : assigned)
                st.bind(i++, a.second);
            st.bindInt64(i, id);
            st.step();
        }
        if (pendingPhoto_)
            writePhoto(id, true);
    }
    tx.commit();

    const int nameCol = nameOrdinal();
    const auto named = nameCol >= 0 ? pending_.find(nameCol) : pending_.end();
    if (pendingNew_) {
        rows_.push_back({id, named != pending_.end() ? named->second.toString() : QString()});
        pos_ = int(rows_.size());
        pendingNew_ = false;
    } else if (named != pending_.end()) {
        rows_[size_t(pos_ - 1)].name = named->second.toString();
    }
    pending_.clear();
    pendingPhoto_.reset();
    cache_.reset();
}

void RecordSet::cancelUpdate() {
    const bool wasNew = pendingNew_;
    pending_.clear();
    pendingPhoto_.reset();
    pendingNew_ = false;
    if (wasNew) {
        pos_ = posBeforeNew_;
        emit currentChanged();
    }
}

void RecordSet::deleteCurrent() {
    if (pendingNew_) {
        cancelUpdate();
        return;
    }
    const qint64 id = currentId();
    if (id == 0)
        throw DbError::noCurrentRecord();
    pending_.clear();
    pendingPhoto_.reset();
    {
        Transaction tx(*conn_);
        if (source_.table == RecordSource::Table::Pictures) {
            // The foreign keys cascade too; these hold even on a connection that has them off.
            for (const char* sql :
                 {"DELETE FROM PictureData WHERE ID = ?", "DELETE FROM PictureThumbs WHERE ID = ?"}) {
                Statement owned(*conn_, QString::fromLatin1(sql));
                owned.bindInt64(1, id);
                owned.step();
            }
        }
        Statement st(*conn_, QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(QLatin1String(tableName())));
        st.bindInt64(1, id);
        st.step();
        tx.commit();
    }
    rows_.erase(rows_.begin() + (pos_ - 1));
    cache_.reset();
    emit currentChanged();
}

} // namespace db
