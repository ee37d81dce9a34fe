/*
 * Installs an application-wide event filter that turns Ctrl+L into an immediate lockRequested and
 * restarts a single-shot idle timer on each key press, mouse press, pointer move or wheel turn;
 * the timer's timeout emits the same signal.
 */
#include "lock_trigger.h"

#include "db/database_files.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>

LockTrigger::LockTrigger(int idleMinutes, QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    // Negative minutes become 0, the "never" value.
    idle_.setInterval(std::chrono::minutes(std::max(0, idleMinutes)));
    restartIdleTime();
    connect(&idle_, &QTimer::timeout, this, &LockTrigger::lockRequested);
    QCoreApplication::instance()->installEventFilter(this);
}

LockTrigger::~LockTrigger() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void LockTrigger::restartIdleTime() {
    // A zero interval is never started, since a zero-interval timer would fire at once.
    if (idle_.interval() > 0) idle_.start();
}

int LockTrigger::idleMinutesIn(const QString& folder) {
    const QSettings ini(db::files::keySettingsPath(folder), QSettings::IniFormat);
    bool ok = false;
    const int minutes =
        ini.value(QStringLiteral("Security/LockAfterMinutes")).toString().trimmed().toInt(&ok);
    // "15 " gives 15; "abc", "0" or "-5" give 0.
    return ok && minutes > 0 ? minutes : 0;
}

bool LockTrigger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl with no other modifier; the press is consumed and does not restart the idle
        // time.
        if (key->key() == Qt::Key_L && key->modifiers() == Qt::ControlModifier) {
            emit lockRequested();
            return true;
        }
        [[fallthrough]];
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Someone is at the program: the idle time starts again.
        restartIdleTime();
        break;
    default:
        break;
    }
    // Every event goes on to its target.
    return QObject::eventFilter(watched, event);
}
