#include "imaging/processing_host.h"

namespace imaging {

ProcessingHost::ProcessingHost(QObject* parent) : QObject(parent) {}

void ProcessingHost::ensureCreated() {
    created_.store(true, std::memory_order_relaxed);
}

bool ProcessingHost::isCreated() const {
    return created_.load(std::memory_order_relaxed);
}

void ProcessingHost::reportLoadFailed(const QString& path) {
    // AutoConnection runs the call directly in the host's thread and queues it from any other.
    QMetaObject::invokeMethod(
        this, [this, path] { emit loadFailed(path); }, Qt::AutoConnection);
}

QString ProcessingHost::loadFailedText() {
    return QStringLiteral("This file format is not supported");
}

QString ProcessingHost::loadFailedTitle() {
    return QStringLiteral("Unable to open file");
}

} // namespace imaging
