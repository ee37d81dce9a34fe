/*
 * Keeps a cursor over a list of (ID, name) rows that the Store provides once, at construction.
 * Positions run 1..n on records, with 0 for BOF and n+1 for EOF. Field values are read lazily for
 * the current record through a one-row cache keyed by ID. setValue, appendChunk and setThumbnail
 * only collect pending edits. update writes them through the Store, as an insert for a new record
 * or as an update carrying the version read before editing. Moves, addNew and find call update
 * first, so pending edits are saved on leaving, and a failed save throws before the cursor moves.
 */
#include "record_set.h"

#include "db_error.h"
#include "name_fold.h"
#include "schema.h"

#include <QCollator>
#include <algorithm>

namespace db {

namespace {

// The picture column, whose bytes are read through the Store rather than from the row's values.
const QString kPhoto = QStringLiteral("Photo");

// Characters as the database counts them: a pair of surrogates is one.
qsizetype characterCount(const QString& text) {
    // Each low surrogate ends a pair, so subtracting their count counts pairs once; for "a😀", size
    // 3 minus 1 gives 2.
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

// The rows are loaded here, so a RecordSet is positioned as soon as it is built.
RecordSet::RecordSet(std::shared_ptr<Store> store, RecordSource source)
    : store_(std::move(store)), source_(std::move(source)), columns_(schema::columnsOf(source_.table)) {
    load();
}

// Copies the store, source, columns and rows without calling load; the cache and pending edits
// start empty.
RecordSet::RecordSet(const RecordSet& other, int position)
    : QObject(), store_(other.store_), source_(other.source_), columns_(other.columns_), rows_(other.rows_),
      pos_(position) {}

std::unique_ptr<RecordSet> RecordSet::sameRowsAs(const RecordSet& other) {
    // Position 1, or 0 when there are no rows.
    return std::unique_ptr<RecordSet>(new RecordSet(other, other.rows_.empty() ? 0 : 1));
}

RecordSet::~RecordSet() = default;

void RecordSet::load() {
    // The category filter compares as names do, in code: neither store holds a folding of its own.
    const bool filtered = source_.table == RecordSource::Table::Pictures && source_.category;
    const QString wanted = filtered ? foldedName(*source_.category) : QString();
    // Rows whose folded category differs from the wanted one are dropped here in code.
    for (ListedRow& row : store_->listRows(source_.table, filtered)) {
        // When filtering, a row with a Null category never matches.
        if (filtered && (row.category.isNull() || foldedName(row.category) != wanted)) continue;
        rows_.push_back({row.id, std::move(row.name)});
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
            keys.emplace_back(collator.sortKey(plainLocale ? foldedName(rows_[i].name) : rows_[i].name), i);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (const auto& k : keys)
            sorted.push_back(std::move(rows_[k.second]));
        rows_ = std::move(sorted);
    }
    // Starts on the first record, or at 0 when empty.
    pos_ = rows_.empty() ? 0 : 1;
}

// While a record is being added, it reports the position it will take at the end.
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

// Any edit, including a pending new record, is saved; if update throws, the caller's move is
// abandoned.
void RecordSet::savePendingBeforeMove() {
    if (isEditing())
        update();
}

void RecordSet::goTo(int pos) {
    savePendingBeforeMove();
    // Clamped to 0..n+1; with 5 rows, goTo(9) gives 6, which is EOF.
    pos_ = std::clamp(pos, 0, int(rows_.size()) + 1);
    emit currentChanged();
}

void RecordSet::setAbsolutePosition(int pos) { goTo(pos); }
// goTo saves pending edits itself before computing nothing from pos_, so no earlier save is needed
// here.
void RecordSet::moveFirst() { goTo(rows_.empty() ? 0 : 1); }
// A new record is saved first: it then stands at the end, and the move starts from it.
void RecordSet::moveLast() {
    savePendingBeforeMove();
    goTo(int(rows_.size()));
}
void RecordSet::moveNext() {
    savePendingBeforeMove();
    // pos_ is read after the save, so a new record saved at the end moves on to EOF.
    goTo(pos_ + 1);
}
void RecordSet::movePrevious() {
    savePendingBeforeMove();
    goTo(pos_ - 1);
}

bool RecordSet::find(const Criterion& criterion) {
    savePendingBeforeMove();
    const int n = int(rows_.size());
    // The search starts at the current record, or at 1 from BOF.
    for (int p = std::max(pos_, 1); p <= n; ++p) {
        const Row& row = rows_[size_t(p - 1)];
        bool match = false;
        switch (criterion.kind) {
        case Criterion::Kind::NameContains:
            // Records with a Null name never match a name criterion.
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
    // No match leaves the cursor at EOF, n+1.
    pos_ = n + 1;
    emit currentChanged();
    return false;
}

qint64 RecordSet::currentId() const {
    // 0 stands for "no current record" while adding, at BOF or at EOF.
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

const StoredRow& RecordSet::currentRow() const {
    const qint64 id = currentId();
    if (id == 0)
        throw DbError::noCurrentRecord();
    // The stored row is read again only when the current ID differs from the cached one.
    if (!cache_ || cacheId_ != id) {
        std::optional<StoredRow> row = store_->readRow(source_.table, id);
        // A row the Store no longer has is reported as no current record.
        if (!row)
            throw DbError::noCurrentRecord();
        cache_ = std::move(row);
        cacheId_ = id;
    }
    return *cache_;
}

int RecordSet::ordinalOf(const QString& field) const {
    // Field names match without regard to case; "photoxtent" finds PhotoXtent.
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
    // A pending edit is returned in place of the stored value.
    if (auto it = pending_.find(ordinal); it != pending_.end())
        return it->second;
    // A new record has no stored values yet, so unedited fields are Null.
    if (pendingNew_)
        return {};
    return currentRow().values[size_t(ordinal)];
}

QVariant RecordSet::value(const QString& field) const { return value(ordinalOf(field)); }

void RecordSet::setValue(int ordinal, const QVariant& v) {
    if (ordinal < 0 || ordinal >= columns_.size())
        throw DbError(DbError::Kind::Other, QStringLiteral("Item cannot be found in the collection "
                                                           "corresponding to the requested name or ordinal."));
    if (!hasCurrent())
        throw DbError::noCurrentRecord();
    // The ID column cannot be edited.
    if (columns_[ordinal] == QLatin1String("ID"))
        throw DbError(DbError::Kind::Other, QStringLiteral("Field cannot be updated."));
    // The version the edit starts from: a save checks that no other desk saved the record since.
    if (!pendingNew_)
        currentRow();
    // Values are kept as text; a Null stays Null.
    pending_[ordinal] = v.isNull() ? QVariant() : QVariant(v.toString());
}

void RecordSet::setValue(const QString& field, const QVariant& v) { setValue(ordinalOf(field), v); }

// For Photo, the size is in bytes, from the pending picture or the Store. For other fields, it is
// the QString length in UTF-16 units.
qint64 RecordSet::actualSize(const QString& field) const {
    if (field.compare(kPhoto, Qt::CaseInsensitive) == 0) {
        if (pendingPhoto_)
            return pendingPhoto_->size();
        if (pendingNew_)
            return 0;
        const qint64 id = currentId();
        if (id == 0)
            throw DbError::noCurrentRecord();
        return store_->photoLength(id);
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
    return store_->readPhoto(id, n);
}

// Appending is only for pictures, and only on a current or new record.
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
    // Saves the edits of the record being left, then remembers its position so cancelUpdate can
    // return to it.
    savePendingBeforeMove();
    posBeforeNew_ = pos_;
    pendingNew_ = true;
    clearEdits();
    emit currentChanged();
}

void RecordSet::setThumbnail(Thumbnail thumbnail) {
    if (source_.table != RecordSource::Table::Pictures)
        throw DbError(DbError::Kind::Other, QStringLiteral("Operation is not allowed in this context."));
    if (!hasCurrent())
        throw DbError::noCurrentRecord();
    pendingThumbnail_ = std::move(thumbnail);
}

void RecordSet::clearEdits() {
    pending_.clear();
    pendingPhoto_.reset();
    pendingThumbnail_.reset();
}

bool RecordSet::isEditing() const {
    return pendingNew_ || !pending_.empty() || pendingPhoto_.has_value() || pendingThumbnail_.has_value();
}

void RecordSet::update() {
    if (!isEditing())
        return;
    if (!pendingNew_ && currentId() == 0)
        throw DbError::noCurrentRecord();
    // The file refuses a value longer than its column too, but without naming the column; the server
    // sees only ciphertext.
    for (const auto& [ordinal, v] : pending_) {
        const int limit = schema::maxLength(QLatin1String(schema::tableName(source_.table)), columns_[ordinal]);
        if (limit > 0 && !v.isNull() && characterCount(v.toString()) > limit)
            throw DbError::tooLong(columns_[ordinal], limit);
    }

    RowChange change;
    change.values.assign(pending_.begin(), pending_.end());
    change.photo = pendingPhoto_ ? &*pendingPhoto_ : nullptr;
    change.thumbnail = pendingThumbnail_ ? &*pendingThumbnail_ : nullptr;
    // currentRow().version is the version cached when editing began, so the Store can detect a
    // save made since by another desk.
    const qint64 id = pendingNew_ ? store_->insertRow(source_.table, change).id
                                  : store_->updateRow(source_.table, currentId(), currentRow().version, change).id;

    // The row list is updated in place rather than reloaded. A new record is appended at the end
    // whatever the sort order, and becomes current.
    const int nameCol = schema::nameOrdinal(source_.table);
    const auto named = nameCol >= 0 ? pending_.find(nameCol) : pending_.end();
    if (pendingNew_) {
        rows_.push_back({id, named != pending_.end() ? named->second.toString() : QString()});
        pos_ = int(rows_.size());
        pendingNew_ = false;
    } else if (named != pending_.end()) {
        rows_[size_t(pos_ - 1)].name = named->second.toString();
    }
    // The edits are cleared only after the Store call returns, so a throw leaves them pending.
    clearEdits();
    // The cache is dropped, so the next read fetches the saved version.
    cache_.reset();
}

std::map<int, QVariant> RecordSet::takeEdits() {
    std::map<int, QVariant> edits;
    // Only field edits are taken; a pending picture or thumbnail stays. The cache is dropped, so
    // values are read again from the Store.
    edits.swap(pending_);
    cache_.reset();
    emit currentChanged();
    return edits;
}

void RecordSet::cancelUpdate() {
    const bool wasNew = pendingNew_;
    clearEdits();
    pendingNew_ = false;
    if (wasNew) {
        // Cancelling a new record returns to where the cursor stood before addNew.
        pos_ = posBeforeNew_;
        emit currentChanged();
    }
}

void RecordSet::deleteCurrent() {
    // A record not yet saved is simply discarded.
    if (pendingNew_) {
        cancelUpdate();
        return;
    }
    const qint64 id = currentId();
    if (id == 0)
        throw DbError::noCurrentRecord();
    clearEdits();
    store_->deleteRow(source_.table, id);
    // pos_ is kept, so the next record becomes current; deleting the last of 3 rows at position 3
    // leaves 2 rows and EOF.
    rows_.erase(rows_.begin() + (pos_ - 1));
    cache_.reset();
    emit currentChanged();
}

} // namespace db
