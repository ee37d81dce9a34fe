#include "session/picture_preparer.h"

#include "session/logging.h"
#include "session/picture_worker.h"
#include "session/session.h"

#include "db/db_error.h"
#include "db/store.h"

#include <algorithm>

PicturePreparer::PicturePreparer(const Session& session, imaging::PictureLoader& loader, QObject* parent)
    : QObject(parent), session_(session), worker_(std::make_unique<PictureWorker>(loader)) {
    connect(worker_.get(), &PictureWorker::prepared, this, &PicturePreparer::accept, Qt::QueuedConnection);
    worker_->start(QThread::LowPriority);
}

// The worker goes first: nothing it sends can arrive once this is gone, and its reader is no
// longer in use.
PicturePreparer::~PicturePreparer() {
    worker_.reset();
}

std::shared_ptr<db::Store> PicturePreparer::reader() {
    if (!reader_ && !readerFailed_ && session_.pictureStore()) {
        try {
            // Read-only: the worker never writes, and the file is never brought up to date from there.
            reader_ = session_.pictureStore()->openReader();
        } catch (const db::DbError& e) {
            readerFailed_ = true;
            qCWarning(lcSession) << "pictures are not read ahead: cannot open the pictures:" << e.description();
        }
    }
    return reader_;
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
    std::shared_ptr<db::Store> through = work.empty() ? nullptr : reader();
    worker_->setWork(++generation_, std::move(through), std::move(work), boxes_);
}

void PicturePreparer::dropWork() {
    worker_->setWork(++generation_, nullptr, {}, boxes_);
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
