#include "session/picture_preparer.h"

#include "session/picture_worker.h"

#include <algorithm>

PicturePreparer::PicturePreparer(QString databasePath, QString key, imaging::PictureLoader& loader,
                                 QObject* parent)
    : QObject(parent),
      worker_(std::make_unique<PictureWorker>(std::move(databasePath), std::move(key), loader)) {
    connect(worker_.get(), &PictureWorker::prepared, this, &PicturePreparer::accept, Qt::QueuedConnection);
    worker_->start(QThread::LowPriority);
}

// The worker goes first: nothing it sends can arrive once this is gone.
PicturePreparer::~PicturePreparer() {
    worker_.reset();
}

const PreparedPicture* PicturePreparer::find(qint64 id) const {
    const auto it = kept_.find(id);
    return it == kept_.end() ? nullptr : &it->second;
}

bool PicturePreparer::isWanted(qint64 id) const {
    return id != 0 && std::find(wanted_.begin(), wanted_.end(), id) != wanted_.end();
}

void PicturePreparer::prepareAround(qint64 shown, const std::vector<qint64>& ahead,
                                    const PreparedPicture::Boxes& boxes) {
    wanted_.assign(1, shown);
    for (const qint64 id : ahead)
        if (id != 0 && !isWanted(id) && int(wanted_.size()) < kMostKept) wanted_.push_back(id);
    boxes_ = boxes;
    std::erase_if(kept_, [this](const auto& entry) { return !isWanted(entry.first); });

    std::vector<qint64> work;
    for (auto it = wanted_.begin() + 1; it != wanted_.end(); ++it) {
        const PreparedPicture* ready = find(*it);
        if (!ready || !ready->serves(boxes_)) work.push_back(*it);
    }
    // Sent even when empty: it drops what the worker still had to do.
    worker_->setWork(++generation_, std::move(work), boxes_);
}

void PicturePreparer::dropWork() {
    worker_->setWork(++generation_, {}, boxes_);
}

void PicturePreparer::keep(PreparedPicture shown) {
    // Only the picture shown now is kept this way; prepareAround has named it.
    if (!isWanted(shown.id)) return;
    const qint64 id = shown.id;
    kept_[id] = std::move(shown);
}

void PicturePreparer::accept(quint64, const PreparedPicture& picture) {
    // Made for an earlier list of wanted pictures, it still serves while its record is wanted.
    if (!isWanted(picture.id)) return;
    const PreparedPicture* ready = find(picture.id);
    if (ready && ready->serves(boxes_)) return;
    kept_[picture.id] = picture;
    emit prepared(picture.id);
}
