#include "session/picture_worker.h"

#include "session/logging.h"

#include "db/db_error.h"
#include "db/store.h"
#include "imaging/picture_loader.h"
#include "imaging/picture_fitting.h"

PictureWorker::PictureWorker(imaging::PictureLoader& loader) : loader_(loader) {
    setObjectName(QStringLiteral("PictureWorker"));
}

PictureWorker::~PictureWorker() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        generation_.store(0);
    }
    wake_.notify_all();
    wait();
}

void PictureWorker::setWork(quint64 generation, std::shared_ptr<db::Store> reader, std::vector<qint64> ids,
                            PreparedPicture::Boxes boxes) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        generation_.store(generation);
        pending_ = Work{generation, std::move(reader), std::move(ids), boxes};
    }
    wake_.notify_one();
}

void PictureWorker::run() {
    for (;;) {
        Work work;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) break;
            work = std::move(*pending_);
            pending_.reset();
        }
        for (const qint64 id : work.ids) {
            if (stale(work.generation)) break;
            // Nothing done ahead may end the program: every failure is logged and passed over, and
            // the picture is then read and decoded when it is shown, where failures are reported.
            try {
                std::optional<PreparedPicture> picture = prepare(id, work);
                if (picture && !stale(work.generation)) emit prepared(work.generation, *picture);
            } catch (const db::DbError& e) {
                qCWarning(lcSession) << "a picture could not be read ahead:" << e.description();
            } catch (const std::exception& e) {
                qCWarning(lcSession) << "a picture could not be prepared ahead:" << e.what();
            }
        }
    }
}

std::optional<PreparedPicture> PictureWorker::prepare(qint64 id, const Work& work) {
    db::Store* store = work.reader.get();
    if (!store || id == 0) return std::nullopt;
    std::optional<db::StoredPicture> stored = store->readPictureFacts(id);
    // Pictures of the converter's formats are decoded when shown: the converter works on one
    // picture at a time, and the display must never wait for work done ahead.
    if (!stored || imaging::PictureLoader::needsConverter(stored->type)) return std::nullopt;
    // Part by part, so that a save in the window waits for one part at most.
    const QByteArray bytes =
        store->readPhoto(id, stored->size.trimmed().toLongLong(), db::PartReads::OneByOne);
    if (bytes.isEmpty() || stale(work.generation)) return std::nullopt;

    PreparedPicture picture{id, stored->type, stored->size, {}, {}, {}, {}};
    const bool forScreen = !work.boxes.screen.isEmpty();
    // Decoded once, at the larger size needed; the frame's picture is made from it.
    const QImage decoded = loader_.loadBytesScaledAhead(
        bytes, stored->type, forScreen ? work.boxes.screen : work.boxes.frame, &picture.natural);
    if (decoded.isNull()) {
        qCInfo(lcSession) << "picture" << id << "is decoded when it is shown";
        return std::nullopt;
    }
    picture.forFrame = imaging::fitInto(decoded, work.boxes.frame);
    if (forScreen) {
        picture.screenBox = work.boxes.screen;
        picture.forScreen = decoded;
    }
    return picture;
}
