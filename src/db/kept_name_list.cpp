/*
 * Turns the listed rows into one sealed value and back. The plain form is a layout byte, then for
 * each row its ID as 8 little-endian bytes, followed by its name and category as length-prefixed
 * texts, all sealed by the ValueCipher under a place that holds the through number. Opening
 * returns nullopt on a cipher failure, a different layout byte or any short read. merged walks two
 * ID-ordered lists at once.
 */
#include "kept_name_list.h"

#include <QtEndian>
#include <algorithm>
#include <unordered_set>

namespace db {

namespace {

constexpr char kLayout = 1;
constexpr qint32 kNull = -1;

// The place includes through, so seal and open must be given the same number.
ValueCipher::Place placeOf(qint64 through) { return {"pictures", "kept_list", through}; }

void appendNumber(QByteArray& out, auto value) {
    char bytes[sizeof value];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof bytes);
}

void appendText(QByteArray& out, const QString& text) {
    // A null text is written as length -1 and an empty one as length 0, so the two stay distinct
    // when read back.
    if (text.isNull()) {
        appendNumber(out, kNull);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    appendNumber(out, qint32(utf8.size()));
    out.append(utf8);
}

// Reads the plain list from its start; every read checks that the bytes are there.
class Reader {
  public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ == bytes_.size(); }
    template <class Number>
    bool number(Number& value) {
        if (bytes_.size() - at_ < qsizetype(sizeof value)) return false;
        value = qFromLittleEndian<Number>(bytes_.data() + at_);
        at_ += sizeof value;
        return true;
    }
    bool text(QString& value) {
        qint32 length = 0;
        if (!number(length)) return false;
        if (length == kNull) {
            value = QString();
            return true;
        }
        // Any negative length other than -1, or one that runs past the end, fails the read.
        if (length < 0 || bytes_.size() - at_ < length) return false;
        value = QString::fromUtf8(bytes_.sliced(at_, length));
        // A zero-length text is made empty, not null, so that only -1 reads back as null.
        if (value.isNull()) value = QString(QLatin1String(""));
        at_ += length;
        return true;
    }

  private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

} // namespace

QByteArray KeptNameList::seal(const std::vector<ListedRow>& rows, qint64 through, const ValueCipher& cipher) {
    QByteArray plain(1, kLayout);
    plain.reserve(qsizetype(rows.size()) * 48);
    for (const ListedRow& row : rows) {
        appendNumber(plain, row.id);
        appendText(plain, row.name);
        appendText(plain, row.category);
    }
    return cipher.seal(plain, placeOf(through));
}

std::optional<std::vector<ListedRow>> KeptNameList::open(QByteArrayView sealed, qint64 through,
                                                         const ValueCipher& cipher) {
    const std::optional<QByteArray> plain = cipher.open(sealed, placeOf(through));
    if (!plain || plain->isEmpty() || plain->at(0) != kLayout) return std::nullopt;
    Reader reader(QByteArrayView(*plain).sliced(1));
    std::vector<ListedRow> rows;
    rows.reserve(size_t(plain->size() / 32));
    // The loop stops only at the exact end; a partial last row makes the whole list nullopt.
    while (!reader.atEnd()) {
        ListedRow row;
        if (!reader.number(row.id) || !reader.text(row.name) || !reader.text(row.category)) return std::nullopt;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ListedRow> KeptNameList::merged(std::vector<ListedRow> kept, std::vector<ListedRow> fresh,
                                            const std::vector<qint64>& leftOut) {
    const std::unordered_set<qint64> gone(leftOut.begin(), leftOut.end());
    std::vector<ListedRow> rows;
    rows.reserve(kept.size() + fresh.size());
    auto k = kept.begin();
    auto f = fresh.begin();
    while (k != kept.end() || f != fresh.end()) {
        // The fresh form of a record replaces its kept one.
        const bool takeFresh = k == kept.end() || (f != fresh.end() && f->id <= k->id);
        if (takeFresh && k != kept.end() && k->id == f->id) ++k;
        ListedRow& row = takeFresh ? *f++ : *k++;
        if (!gone.contains(row.id)) rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace db
