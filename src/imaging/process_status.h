#pragma once
// A figure of a process's memory from /proc/PID/status, for the decoding process's budget and the
// benchmarks that measure it.
#include <QByteArray>
#include <QString>

namespace imaging {

// The field ("VmData", "VmHWM", ...) of the status file of process pid ("self" for this one), in
// bytes; -1 when it cannot be read.
qint64 memoryFigure(const QString& pid, const QByteArray& field);

} // namespace imaging
