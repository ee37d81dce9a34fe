#pragma once
// The thread that reads and decodes pictures ahead of the display, through a read-only connection
// of its own. It is given a list of pictures at a time; a newer list drops what is left of the older.
#include "session/prepared_picture.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace imaging {
class PictureLoader;
}

class PictureWorker : public QThread {
    Q_OBJECT
  public:
    PictureWorker(QString databasePath, QString key, imaging::PictureLoader& loader);
    // Stops at the end of the picture in hand and waits for the thread.
    ~PictureWorker() override;

    // Replaces the work: the pictures ids, in order, for boxes. Work of an older generation is
    // dropped, also between reading a picture and decoding it.
    void setWork(quint64 generation, std::vector<qint64> ids, PreparedPicture::Boxes boxes);

  signals:
    // Emitted on the worker's thread; connect it queued.
    void prepared(quint64 generation, const PreparedPicture& picture);

  protected:
    void run() override;

  private:
    struct Work {
        quint64 generation = 0;
        std::vector<qint64> ids;
        PreparedPicture::Boxes boxes;
    };
    bool stale(quint64 generation) const { return generation != generation_.load(); }
    // The connection, opened at the first work; null (logged once) when the file cannot be opened.
    db::Connection* connection();
    std::optional<PreparedPicture> prepare(qint64 id, const Work& work);

    const QString path_;
    const QString key_;
    imaging::PictureLoader& loader_;
    std::shared_ptr<db::Connection> conn_; // used on the worker's thread only
    bool openFailed_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Work> pending_;
    bool stopping_ = false;
    std::atomic<quint64> generation_{0};
};
