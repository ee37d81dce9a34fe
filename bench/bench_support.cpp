/*
 * Fills a picture database for the benchmarks and starts them. fillPictures writes each record as
 * a Pictures row and then its PictureData row, keyed by the id just inserted. All records go into
 * one transaction that is committed at the end. fillDistinctPictures drives it with one reused
 * buffer that is marked differently for each record.
 */
#include "bench_support.h"

#include "db/connection.h"
#include "db/statement.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace benchsupport {

void fillPictures(db::Connection& conn, int count, const std::function<QByteArray(int)>& bytesFor,
                  const QString& type) {
    db::Transaction tx(conn);
    db::Statement pic(conn, QStringLiteral("INSERT INTO Pictures (PhotoDescription, PhotoXtent, PhotoSize, Date) "
                                           "VALUES (?, ?, ?, '3/14/26')"));
    db::Statement data(conn, QStringLiteral("INSERT INTO PictureData (ID, Photo) VALUES (?, ?)"));
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = bytesFor(i);
        pic.reset();
        pic.bind(1, QStringLiteral("Picture %1").arg(i + 1, 6, 10, QLatin1Char('0')));
        pic.bind(2, type);
        pic.bind(3, QString::number(bytes.size()));
        pic.step();
        data.reset();
        data.bindInt64(1, conn.lastInsertId());
        data.bind(2, bytes);
        data.step();
    }
    tx.commit();
}

void fillDistinctPictures(db::Connection& conn, int count, int size) {
    QByteArray bytes(size, 'x');
    fillPictures(
        conn, count,
        [&](int i) {
            // Only every 64th byte changes: byte b takes i + b/64, so record 2 begins with 2 at
            // offset 0 and 3 at offset 64.
            for (int b = 0; b < bytes.size(); b += 64)
                bytes[b] = char(i + b / 64);
            return bytes;
        },
        QStringLiteral("JPG"));
}

} // namespace benchsupport

int main(int argc, char** argv) {
    // Qt draws offscreen so no display is needed, unless the caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
