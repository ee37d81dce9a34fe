#include "change_watch.h"

#include "db_error.h"
#include "db_log.h"
#include "server_collection.h"

#include <QSocketNotifier>
#include <QTimer>

namespace db {

ChangeWatch::ChangeWatch(PgConnection& conn) : conn_(conn), retry_(new QTimer(this)) {
    retry_->setInterval(1000);
    connect(retry_, &QTimer::timeout, this, &ChangeWatch::tryAgain);
    conn_.setSocketGone([this] { socketGone(); });
    listen();
}

ChangeWatch::~ChangeWatch() { conn_.setSocketGone({}); }

void ChangeWatch::socketGone() {
    // Let go of the socket before it is closed; the rest waits for the event loop, so that whoever
    // hears of it never runs inside a statement of the store.
    delete notifier_;
    notifier_ = nullptr;
    QTimer::singleShot(0, this, [this] {
        if (!conn_.isLost() && conn_.generation() == listening_) return;
        if (conn_.isLost() && !lost_) {
            lost_ = true;
            qCWarning(lcDb).noquote() << "the connection to" << conn_.address().shown() << "was lost";
            emit connectionLost();
        }
        retry_->start();
    });
}

void ChangeWatch::listen() {
    try {
        conn_.exec("LISTEN corvanta_changes");
    } catch (const DbError& e) {
        if (e.kind() != DbError::Kind::ConnectionLost) throw;
        return; // heard of through socketGone
    }
    listening_ = conn_.generation();
    delete notifier_;
    notifier_ = new QSocketNotifier(qintptr(conn_.socket()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (conn_.readInput()) take();
    });
}

void ChangeWatch::tryAgain() {
    try {
        conn_.reconnect();
    } catch (const DbError&) {
        return; // still away
    }
    take();
}

void ChangeWatch::take() {
    if (conn_.isLost()) return;
    if (conn_.generation() != listening_) {
        // A new connection (made here or by a statement meanwhile) listens afresh, and what was
        // missed meanwhile is read again.
        listen();
        if (conn_.generation() != listening_) return;
        retry_->stop();
        if (lost_) {
            lost_ = false;
            emit connectionBack();
        }
        emit changed(RecordSource::Table::Pictures, 0);
        emit changed(RecordSource::Table::Categories, 0);
    }
    const int own = conn_.backendPid();
    for (const PgNotification& n : conn_.takeNotifications()) {
        if (n.senderPid == own || n.channel != QLatin1String(kChannel)) continue;
        const QString table = n.payload.section(QLatin1Char(' '), 0, 0);
        const qint64 id = n.payload.section(QLatin1Char(' '), 1, 1).toLongLong();
        for (const auto t : {RecordSource::Table::Pictures, RecordSource::Table::Categories, RecordSource::Table::Options})
            if (table == QLatin1String(server_collection::tableName(t))) emit changed(t, id);
    }
}

} // namespace db
