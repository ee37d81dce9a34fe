#pragma once
// Shared set-up for the benchmarks: a QApplication main and fast bulk filling of a picture database.
#include <QByteArray>
#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace benchsupport {

// Inserts count picture records named "Picture 000001"... in one transaction; bytesFor(i) gives the
// stored bytes of record i (0-based) and type its PhotoXtent.
void fillPictures(db::Connection& conn, int count, const std::function<QByteArray(int)>& bytesFor,
                  const QString& type);
// count pictures of size bytes each, every one different from the others (a collection of large files).
void fillDistinctPictures(db::Connection& conn, int count, int size);

} // namespace benchsupport
