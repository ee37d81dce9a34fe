/*
 * Reads one memory field of a process from its /proc status file and converts the kilobyte figure
 * to bytes.
 */
#include "imaging/process_status.h"

#include <QFile>

namespace imaging {

qint64 memoryFigure(const QString& pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray label = field + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmHWM:     123456 kB"
        if (line.startsWith(label)) return line.mid(label.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace imaging
