#include "picture_drop.h"

#include "add_sequence.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/services.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

PictureDrop::PictureDrop(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                         AddSequence& addSequence)
    : QObject(&window), window_(window), services_(services), addSequence_(addSequence),
      import_(window, session, services, navigator) {
    window_.setAcceptDrops(true);
    watchDropTargets();
}

void PictureDrop::watchDropTargets() {
    window_.installEventFilter(this);
    // Text boxes take dropped text themselves; dropped files are pictures to add wherever they land.
    for (QWidget* child : window_.findChildren<QWidget*>())
        if (child->acceptDrops()) child->installEventFilter(this);
}

QList<QUrl> PictureDrop::droppedFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile()) return urls;
    return {};
}

bool PictureDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // Boxes made after this filter was installed.
        if (watched == &window_) watchDropTargets();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = droppedFiles(drop->mimeData());
        if (urls.isEmpty()) return false; // text for a text box, or nothing of ours
        // Always a copy: a source told the files were moved would delete them. Nothing is taken
        // while a command runs.
        if (services_.commands.busy() || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The import runs once the drag has ended, so the file manager is not held waiting meanwhile.
        if (event->type() == QEvent::Drop)
            QMetaObject::invokeMethod(
                this, [this, urls] { dropFiles(urls); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void PictureDrop::dropFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return;
    // A command started after the drop was taken: the drop is left out rather than run inside it.
    if (services_.commands.busy()) {
        qCWarning(lcPictures) << "files dropped while a command ran were not added:" << urls.size();
        return;
    }
    // One plain file is Add Picture with that file chosen. A folder, a link or a pipe is left out
    // and said so, as in a drop of several (reading a pipe could wait for ever).
    if (urls.size() == 1 && urls[0].isLocalFile()) {
        const QFileInfo info(urls[0].toLocalFile());
        if (!info.isSymLink() && info.isFile()) {
            addSequence_.addFile(info.filePath());
            return;
        }
    }
    import_.run(urls);
}
