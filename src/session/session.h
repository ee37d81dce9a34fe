#pragma once
// The databases of one opening of the main window: the two connections and the five data
// controls. Owned by the program controller outside the widget tree and released only after the
// window that shows them is gone.
#include <QString>
#include <memory>

namespace db {
class DatabaseKey;
class DataControl;
class RecordSet;
class Store;
} // namespace db

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the picture database file and uses it as below. Throws db::DbError.
    void openPictureDatabase(const QString& path, const db::DatabaseKey& key);
    // Hands the collection's records to Adodc3, Adodc1, AdodcCategories and AdodcForm1Options (none
    // is refreshed).
    void usePictureStore(std::shared_ptr<db::Store> store);
    // The store of the collection's records; null until one is used.
    const std::shared_ptr<db::Store>& pictureStore() const { return pictureDb_; }
    // Opens the settings database for AdodcOptions. Throws db::DbError.
    void openSettingsDatabase(const QString& path, const db::DatabaseKey& key);

    // The picture record set behind the list, the navigation and the detail boxes.
    db::DataControl& Adodc3() { return *adodc3_; }
    // A second record set over the same records, read for picture bytes.
    db::DataControl& Adodc1() { return *adodc1_; }
    db::DataControl& AdodcCategories() { return *adodcCategories_; }
    // The picture database's Options (row 1 holds the user password).
    db::DataControl& AdodcForm1Options() { return *adodcForm1Options_; }
    // The settings database's Options (row 1 holds the sort, compression and width settings).
    db::DataControl& AdodcOptions() { return *adodcOptions_; }

    // The number of records of Adodc3, 0 when it is not open.
    int pictureCount();
    // Adodc1 positioned on the current record of Adodc3, where picture bytes are read; reopened over
    // Adodc3's records first when it lies over others. Throws db::DbError.
    db::RecordSet& adodc1OnCurrent();

private:
    std::shared_ptr<db::Store> pictureDb_;
    std::shared_ptr<db::Store> settingsDb_;
    std::unique_ptr<db::DataControl> adodc3_;
    std::unique_ptr<db::DataControl> adodc1_;
    std::unique_ptr<db::DataControl> adodcCategories_;
    std::unique_ptr<db::DataControl> adodcForm1Options_;
    std::unique_ptr<db::DataControl> adodcOptions_;
};
