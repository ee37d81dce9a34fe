#pragma once
// The thread that reads and decodes pictures ahead of the display, through a reading connection
// of its own to the collection's store (opened for it, and then used on its thread only). It is given a list of pictures at a time; a newer list drops what is left of the older.
#include "session/prepared_picture.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace db {
class Store;
}
namespace imaging {
class PictureLoader;
}

class PictureWorker : public QThread {
    Q_OBJECT
  public:
    explicit PictureWorker(imaging::PictureLoader& loader);
    // Stops at the end of the picture in hand and waits for the thread.
    ~PictureWorker() override;

    // Replaces the work: the pictures ids, read through reader, in order, for boxes. Work of an older
    // generation is dropped, also between reading a picture and decoding it.
    void setWork(quint64 generation, std::shared_ptr<db::Store> reader, std::vector<qint64> ids,
                 PreparedPicture::Boxes boxes);

  signals:
    // Emitted on the worker's thread; connect it queued.
    void prepared(quint64 generation, const PreparedPicture& picture);

  protected:
    void run() override;

  private:
    struct Work {
        quint64 generation = 0;
        std::shared_ptr<db::Store> reader;
        std::vector<qint64> ids;
        PreparedPicture::Boxes boxes;
    };
    bool stale(quint64 generation) const { return generation != generation_.load(); }
    std::optional<PreparedPicture> prepare(qint64 id, const Work& work);

    imaging::PictureLoader& loader_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Work> pending_;
    bool stopping_ = false;
    std::atomic<quint64> generation_{0};
};
