/*
 * Keeps the picture list and the category list in step with a store that other desks also change.
 * Each change signal from the store's ChangeWatch restarts one of two single-shot timers, so a
 * burst of changes leads to a single reload once it goes quiet. A reload waits while a command
 * runs or while the current picture record is being edited. A lost connection is reported once per
 * outage, between commands, and the flag clears when the server is back.
 */
#include "shared_collection_part.h"

#include "categories_part.h"
#include "picture_list_part.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/services.h"
#include "session/session.h"

#include "db/change_watch.h"
#include "db/data_control.h"
#include "db/store.h"

#include <QTimer>
#include <QWidget>

namespace {
// Short enough that another desk's change shows within a second.
constexpr int kBurstMs = 100;
// While the user edits a record, the list waits for the edit to be saved.
constexpr int kWhileEditingMs = 500;
} // namespace

SharedCollectionPart::SharedCollectionPart(QWidget& window, Session& session, Services& services,
                                           PictureListPart& list, CategoriesPart& categories)
    : QObject(&window), window_(window), session_(session), services_(services), list_(list),
      categories_(categories), pictures_(new QTimer(this)), categoriesTimer_(new QTimer(this)) {
    // Starting a running single-shot timer restarts it, so each change in a burst pushes the
    // reload 100 ms further out.
    for (QTimer* t : {pictures_, categoriesTimer_}) {
        t->setSingleShot(true);
        t->setInterval(kBurstMs);
    }
    connect(pictures_, &QTimer::timeout, this, &SharedCollectionPart::reloadPictures);
    connect(categoriesTimer_, &QTimer::timeout, this, &SharedCollectionPart::reloadCategories);
}

QString SharedCollectionPart::connectionLostText() {
    return QStringLiteral("The connection to the picture server was lost. What was not saved before is not "
                          "kept; nothing is half written.\n\nCorvanta connects again as soon as the server is "
                          "back and carries on from the same picture.");
}

void SharedCollectionPart::follow() {
    const std::shared_ptr<db::Store>& store = session_.pictureStore();
    db::ChangeWatch* watch = store ? store->watchChanges() : nullptr;
    // A store without change watching gets no connections, and the lists are never reloaded by
    // this part.
    if (!watch)
        return;
    // The record id is ignored and the whole list is read again. Changes to other tables trigger
    // nothing.
    connect(watch, &db::ChangeWatch::changed, this, [this](db::RecordSource::Table table, qint64) {
        if (table == db::RecordSource::Table::Pictures)
            pictures_->start();
        else if (table == db::RecordSource::Table::Categories)
            categoriesTimer_->start();
    });
    connect(watch, &db::ChangeWatch::connectionLost, this, [this] {
        // Further losses before connectionBack show no second message.
        if (lostSaid_)
            return;
        lostSaid_ = true;
        // Said between commands: a command that waits must find its records where it left them.
        services_.commands.afterCommands([this] {
            services_.dialogs.message(&window_, connectionLostText(), {}, MsgButtons::Ok, MsgIcon::Exclamation);
        });
    });
    connect(watch, &db::ChangeWatch::connectionBack, this, [this] {
        lostSaid_ = false;
        qCInfo(lcApp) << "the picture server is back";
    });
}

void SharedCollectionPart::reloadPictures() {
    // During a command the timer is started again once commands finish, so the list never changes
    // under a running command.
    if (services_.commands.busy()) {
        services_.commands.afterCommands([this] { pictures_->start(); });
        return;
    }
    db::DataControl& adodc3 = session_.Adodc3();
    // An edit in progress retries the reload every 500 ms until the edit ends.
    if (adodc3.isOpen() && adodc3.recordset().isEditing()) {
        pictures_->start(kWhileEditingMs);
        return;
    }
    list_.reloadKeepingCurrent();
}

void SharedCollectionPart::reloadCategories() {
    if (services_.commands.busy()) {
        services_.commands.afterCommands([this] { categoriesTimer_->start(); });
        return;
    }
    categories_.reloadKeepingText();
}
