#include "imaging/processing_host.h"

namespace imaging {

ProcessingHost::ProcessingHost(QObject* parent) : QObject(parent) {}

void ProcessingHost::ensureCreated() {
    created_.store(true, std::memory_order_relaxed);
}

bool ProcessingHost::isCreated() const {
    return created_.load(std::memory_order_relaxed);
}

QString ProcessingHost::loadFailedText() {
    return QStringLiteral("This file format is not supported");
}

QString ProcessingHost::loadFailedTitle() {
    return QStringLiteral("Unable to open file");
}

} // namespace imaging
