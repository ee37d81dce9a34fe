#pragma once
// Tells of records other desks added, changed or removed, as the server announces them, and of the
// connection to the server going and coming back.
#include "pg_connection.h"
#include "record_source.h"

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace db {

class ChangeWatch : public QObject {
    Q_OBJECT
  public:
    // Listens on conn, which outlives the watch, on the thread it is used on.
    explicit ChangeWatch(PgConnection& conn);
    ~ChangeWatch() override;

    // The channel every change is announced on.
    static constexpr const char* kChannel = "corvanta_changes";

    // Takes what the connection has heard; called after every statement too.
    void take();

  signals:
    // Another desk changed record id of table (0: anything may have changed, e.g. while the
    // connection was lost).
    void changed(db::RecordSource::Table table, qint64 id);
    void connectionLost();
    void connectionBack();

  private:
    void listen();
    void tryAgain();
    void socketGone();

    PgConnection& conn_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retry_;
    int listening_ = 0; // the connection's generation that listens
    bool lost_ = false;
};

} // namespace db
