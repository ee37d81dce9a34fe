#pragma once
// The pictures kept ready around the shown one: the shown picture, the next (the slide show's next,
// the first after the last) and the previous. They are made on a worker thread and kept by record
// ID: a picture's bytes never change once stored, so what was made stays valid while its record
// exists. At most three are kept; any other is dropped, and work for it too.
#include "session/prepared_picture.h"

#include <QObject>
#include <map>
#include <memory>
#include <vector>

class PictureWorker;
class Session;
namespace db {
class Store;
}
namespace imaging {
class PictureLoader;
}

class PicturePreparer : public QObject {
    Q_OBJECT
  public:
    // The pictures are read from the session's picture store.
    PicturePreparer(const Session& session, imaging::PictureLoader& loader, QObject* parent = nullptr);
    // Stops the worker and waits for it.
    ~PicturePreparer() override;

    static constexpr int kMostKept = 3;

    // The picture made for record id, or null.
    const PreparedPicture* find(qint64 id) const;
    // The shown picture is id and the ones to make ready are ahead, in order. Every other picture is
    // dropped, and what the worker still had to do for them.
    void prepareAround(qint64 shown, const std::vector<qint64>& ahead, const PreparedPicture::Boxes& boxes);
    // Drops what the worker still has to do (it finishes the picture in hand); what is kept stays.
    void dropWork();
    // Keeps what was made for the shown picture, named by the last prepareAround (it is then ready
    // when the user comes back to it).
    void keep(PreparedPicture shown);
    // The number of pictures kept.
    int keptCount() const { return int(kept_.size()); }

  signals:
    // A picture was made ready.
    void prepared(qint64 id);

  private:
    void accept(quint64 generation, const PreparedPicture& picture);
    // The worker's connection, opened here at the first work; null (logged once) when it cannot be.
    std::shared_ptr<db::Store> reader();
    bool isWanted(qint64 id) const;

    const Session& session_;
    std::shared_ptr<db::Store> reader_;
    bool readerFailed_ = false;
    std::unique_ptr<PictureWorker> worker_;
    std::map<qint64, PreparedPicture> kept_;
    std::vector<qint64> wanted_; // the shown picture first
    PreparedPicture::Boxes boxes_;
    quint64 generation_ = 0;
};
