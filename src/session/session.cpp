/*
 * Holds one opening's two stores and five data controls, each given its object name at
 * construction. The picture store, opened from a file or handed in, is shared by four controls,
 * and the settings store by AdodcOptions alone. Opening logs a failure before passing it on.
 * adodc1OnCurrent keeps Adodc1 on the same record as Adodc3, so picture bytes are read for the
 * record the list shows.
 */
#include "session/session.h"

#include "session/logging.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "db/file_store.h"

namespace {

std::unique_ptr<db::DataControl> dataControl(const char* name) {
    auto control = std::make_unique<db::DataControl>();
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

Session::Session()
    : adodc3_(dataControl("Adodc3")), adodc1_(dataControl("Adodc1")),
      adodcCategories_(dataControl("AdodcCategories")), adodcForm1Options_(dataControl("AdodcForm1Options")),
      adodcOptions_(dataControl("AdodcOptions")) {}

// The data controls go before the connections they share.
Session::~Session() = default;

namespace {

// The log says which file could not be opened and why; the key never appears.
std::shared_ptr<db::Store> openLogged(const QString& path, const db::DatabaseKey& key) {
    try {
        return db::FileStore::open(path, key);
    } catch (const db::DbError& e) {
        qCCritical(lcSession) << "cannot open" << path << ":" << e.description();
        // Rethrown unchanged, so callers still receive the original DbError and its kind.
        throw;
    }
}

} // namespace

void Session::openPictureDatabase(const QString& path, const db::DatabaseKey& key) {
    usePictureStore(openLogged(path, key));
}

void Session::usePictureStore(std::shared_ptr<db::Store> store) {
    pictureDb_ = std::move(store);
    // The loop covers every picture control except AdodcOptions, which reads the settings store.
    for (db::DataControl* c : {adodcCategories_.get(), adodc3_.get(), adodc1_.get(), adodcForm1Options_.get()})
        c->setStore(pictureDb_);
}

void Session::openSettingsDatabase(const QString& path, const db::DatabaseKey& key) {
    settingsDb_ = openLogged(path, key);
    adodcOptions_->setStore(settingsDb_);
}

int Session::pictureCount() { return adodc3_->isOpen() ? adodc3_->recordset().recordCount() : 0; }

db::RecordSet& Session::adodc1OnCurrent() {
    db::RecordSet& rs3 = adodc3_->recordset();
    const int position = rs3.absolutePosition();
    // Adodc1 is reopened when it is closed, lies over a different source, holds another count or
    // has a different name at the current position; for example, a record added to Adodc3 changes
    // the count and forces a refresh.
    if (!adodc1_->isOpen() || adodc1_->recordSource() != adodc3_->recordSource() ||
        adodc1_->recordset().recordCount() != rs3.recordCount() ||
        adodc1_->recordset().nameAt(position) != rs3.nameAt(position)) {
        adodc1_->setRecordSource(adodc3_->recordSource());
        adodc1_->refresh();
    }
    db::RecordSet& rs1 = adodc1_->recordset();
    rs1.setAbsolutePosition(position);
    return rs1;
}
