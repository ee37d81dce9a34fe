/*
 * Turns a collection into lines of text so two collections can be compared line by line. It goes
 * through three tables in a fixed order; each listed row gives one line of its table number, id
 * and cells joined by '|'. Each picture row then adds a line with its bytes' size and SHA-256
 * digest and, when it has one, a line with its thumbnail's size and JPEG bytes in hex.
 */
#include "store_contents.h"

#include "db/store.h"

#include <QCryptographicHash>
#include <limits>

QStringList storeContents(db::Store& store) {
    QStringList out;
    for (const db::Table t : {db::Table::Categories, db::Table::Options, db::Table::Pictures}) {
        for (const db::ListedRow& listed : store.listRows(t, false)) {
            const db::StoredRow row = store.readRow(t, listed.id).value();
            QStringList cells;
            for (const QVariant& v : row.values)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << QStringLiteral("%1 %2: %3").arg(int(t)).arg(listed.id).arg(cells.join(QLatin1Char('|')));
            if (t != db::Table::Pictures) continue;
            const QByteArray bytes = store.readPhoto(listed.id, std::numeric_limits<qint64>::max());
            out << QStringLiteral("  bytes %1 %2")
                       .arg(bytes.size())
                       .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
            if (const auto thumb = store.findThumbnail(listed.id))
                out << QStringLiteral("  thumbnail %1x%2 %3")
                           .arg(thumb->width)
                           .arg(thumb->height)
                           .arg(QString::fromLatin1(thumb->jpeg.toHex()));
        }
    }
    return out;
}
