#include "pictures/picture_export.h"

#include "pictures/command_error.h"
#include "pictures/current_picture.h"
#include "pictures/export_rules.h"
#include "pictures/external_viewers.h"

#include "session/command_tracker.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"

#include "imaging/format_rule.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QWidget>

namespace {

// The whole file or none: the bytes go to a file beside path that replaces it only once all of them
// are on disk, so a full disk or a folder that cannot be written leaves no part of a picture at path.
// The explicit flush matters: commit() does not notice a buffered write that the disk refused.
void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return;
    const QString why = file.errorString();
    file.cancelWriting();
    throw CommandError(QStringLiteral("The picture could not be saved to %1: %2").arg(path, why));
}

} // namespace

PictureExport::PictureExport(QWidget& window, Session& session, Services& services,
                             PictureNavigator& navigator)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator) {}

QString PictureExport::askPath(const QString& pictureName, const QString& extension) {
    return services_.dialogs.saveFile(&window_, export_rules::proposedFileName(pictureName, extension),
                                      extension);
}

void PictureExport::saveToFile(bool bmpChecked) {
    const CommandScope command(services_.commands);
    if (session_.pictureCount() == 0) return;
    const CurrentPicture picture(session_);
    QString path;
    if (bmpChecked || export_rules::isBmp(picture.type())) {
        path = askPath(picture.name(), QStringLiteral("bmp"));
        if (path.isEmpty()) return;
        writeWhole(path, displayedPictureBytes(navigator_.currentPicture(), "bmp"));
    } else {
        path = askPath(picture.name(), imaging::usualFileEnding(picture.type()));
        if (path.isEmpty()) return;
        writeWhole(path, picture.storedBytes());
    }
    Dialogs& dialogs = services_.dialogs;
    if (dialogs.message(&window_, export_rules::savedQuestion(path), {}, MsgButtons::YesNo,
                        MsgIcon::Information) != MsgResult::Yes)
        return;
    if (export_rules::isDiskOnly(picture.type())) {
        dialogs.message(&window_, export_rules::diskOnlyText());
        return;
    }
    openWithSystemProgram(services_, &window_, path);
}

void PictureExport::saveToJpg(int knobQuality) {
    const CommandScope command(services_.commands);
    if (session_.pictureCount() == 0) return;
    const CurrentPicture picture(session_);
    Dialogs& dialogs = services_.dialogs;
    if (export_rules::refusesJpeg(picture.type())) {
        dialogs.message(&window_, export_rules::compressedModeText());
        return;
    }
    // Encoded in memory from the displayed picture, before the dialog so that a picture that could not
    // be shown is reported before the user picks a file; no intermediate file is written.
    const QByteArray jpeg =
        displayedPictureBytes(navigator_.currentPicture(), "jpeg", export_rules::jpegQuality(knobQuality));
    const QString path = askPath(picture.name(), QStringLiteral("jpg"));
    if (path.isEmpty()) return;
    writeWhole(path, jpeg);
    if (dialogs.message(&window_, export_rules::jpegSavedQuestion(path, QFileInfo(path).size()), {},
                        MsgButtons::YesNo, MsgIcon::Information) != MsgResult::Yes)
        return;
    openWithSystemProgram(services_, &window_, path);
}

void PictureExport::copyToClipboard() {
    const CommandScope command(services_.commands);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QImage& picture = navigator_.currentPicture();
    // With no record the frame shows only the placeholder, which is not a picture to copy.
    if (session_.pictureCount() > 0 && !picture.isNull()) clipboard->setImage(picture);
    services_.dialogs.message(&window_, export_rules::copiedText(), {}, MsgButtons::Ok, MsgIcon::Information);
}
