#include "add_sequence.h"

#include "add_rules.h"

#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/refusal_text.h"
#include "session/services.h"
#include "session/session.h"

#include "db/db_error.h"
#include "imaging/format_rule.h"
#include "imaging/picture_loader.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPushButton>

namespace {

// The pasted picture as a BMP file's bytes, made in memory.
QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    return writer.write(image) ? bytes : QByteArray();
}

// The clipboard's picture. Data of today's formats, which the clipboard names by type, is decoded like a
// stored picture of that type, in the decoding process; the older kinds come as the clipboard's own
// picture.
QImage clipboardPicture(imaging::PictureLoader& loader) {
    static const char* const kTodaysTypes[] = {"avif", "heic", "heif", "webp", "tiff"};
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (const QMimeData* mime = clipboard->mimeData()) {
        for (const char* type : kTodaysTypes) {
            const QString mimeType = QStringLiteral("image/") + QLatin1String(type);
            if (mime->hasFormat(mimeType))
                return loader.loadBytesQuietly(mime->data(mimeType), QStringLiteral("clipboard.") + QLatin1String(type));
        }
    }
    return clipboard->image();
}

} // namespace

// Every way out of the sequence passes through here: the flag, the pointer and the picture are put
// back.
class AddSequence::CleanUp {
  public:
    explicit CleanUp(AddSequence& sequence) : sequence_(sequence) {}
    ~CleanUp() {
        sequence_.paste_ = false;
        if (!armed_) return;
        sequence_.navigator_.setBusy(false);
        sequence_.navigator_.setPictureShown(true);
    }
    CleanUp(const CleanUp&) = delete;
    CleanUp& operator=(const CleanUp&) = delete;

    void arm() { armed_ = true; }

  private:
    AddSequence& sequence_;
    bool armed_ = false;
};

AddSequence::AddSequence(QWidget& window, Session& session, Services& services, PictureNavigator& navigator)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator),
      importer_(session, services.clock, services.loader) {
    // The hidden command button that owns the sequence; the tool bar calls the handler directly.
    auto* button = new QPushButton(&window);
    button->setObjectName(QStringLiteral("CmdPicturesXraysOpen"));
    button->hide();
    connect(button, &QPushButton::clicked, this, &AddSequence::CmdPicturesXraysOpen_Click);
}

void AddSequence::pastePicture() {
    paste_ = true;
    CmdPicturesXraysOpen_Click();
}

void AddSequence::CmdPicturesXraysOpen_Click() {
    run(std::nullopt);
}

void AddSequence::addFile(const QString& path) {
    run(path);
}

void AddSequence::run(std::optional<QString> chosen) {
    const CommandScope command(services_.commands);
    CleanUp cleanUp(*this);
    navigator_.stopSlideShow();
    // A record with a refused edit stays as it is: adding would have to drop its edits.
    if (!navigator_.saveEdits())
        return;

    const bool pasted = paste_ && !chosen;
    PictureImporter::Source source;
    if (chosen) {
        source.path = *chosen;
        source.name = add_rules::pictureName(source.path);
    } else if (!pasted && !chooseFile(source)) {
        return;
    }
    // Refused before anything reads it: a file the memory cannot hold would end the program.
    if (!pasted && !fitsInMemory(source.path)) return;
    cleanUp.arm();

    navigator_.setPictureShown(false);
    // Repaint only: a click now (another command, closing the window) would run inside this handler.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (pasted) {
        if (!takeClipboardPicture(source)) return;
    } else {
        showFile(source);
    }
    // The converter's formats go straight to the store, without the hourglass.
    if (pasted || !imaging::isConverterFormat(source.path)) navigator_.setBusy(true);

    PictureImporter::Options options;
    options.compress = navigator_.compressBmpOnAdd();
    options.storeLargeFile = [this](qint64 length) { return askLargeFile(length); };
    report(source, importer_.import(source, options));
}

void AddSequence::showFile(PictureImporter::Source& source) {
    // Read once, for the display and the record alike.
    source.read = picture_file::readWhole(source.path, picture_file::Links::Follow);
    const QByteArray& bytes = source.read->bytes;
    // Shown at the frame's size (its thumbnail is made from that too); a BMP to be converted is
    // decoded whole, once, for the conversion. A file that cannot be read is reported when it is stored.
    const bool converts = add_rules::compressionDecision(navigator_.compressBmpOnAdd(), source.path, bytes.size()) ==
                          add_rules::Compression::ConvertToJpeg;
    if (converts)
        source.picture = services_.loader.loadBytes(bytes, source.path);
    else
        source.picture = services_.loader.loadBytesScaled(bytes, source.path, navigator_.pictureFrameGeometry().size(),
                                                          &source.natural);
    navigator_.setCurrentPicture(source.picture, source.natural);
}

bool AddSequence::chooseFile(PictureImporter::Source& source) {
    source.path = services_.dialogs.openFile(&window_, add_rules::openFilterText());
    if (source.path.isEmpty()) return false;
    source.name = add_rules::pictureName(source.path);
    return true;
}

bool AddSequence::takeClipboardPicture(PictureImporter::Source& source) {
    Dialogs& dialogs = services_.dialogs;
    source.picture = clipboardPicture(services_.loader);
    navigator_.setCurrentPicture(source.picture);
    if (source.picture.isNull()) {
        dialogs.message(&window_, add_rules::noClipboardPictureText());
        showCurrentIfAny();
        return false;
    }
    source.name = dialogs.inputBox(&window_, QStringLiteral("Enter Picture Name"),
                                   QStringLiteral("Pasting Picture from Clipboard"), QString());
    if (source.name.isEmpty()) {
        showCurrentIfAny();
        return false;
    }
    // The typed text names the record only; the picture stays in memory, so no name can place a file.
    source.path = source.name + QStringLiteral(".bmp");
    source.pastedBmp = bmpBytes(source.picture);
    return true;
}

bool AddSequence::fitsInMemory(const QString& path) {
    if (picture_file::fitsInMemory(QFileInfo(path).size(), picture_file::memoryAvailable())) return true;
    reportTooLargeForMemory(path);
    return false;
}

void AddSequence::reportTooLargeForMemory(const QString& path) {
    const qint64 length = QFileInfo(path).size();
    const qint64 available = picture_file::memoryAvailable();
    qCWarning(lcPictures) << "not added, larger than the memory left:" << path << length << "bytes";
    services_.dialogs.message(&window_, add_rules::tooLargeForMemoryText(path, length, available), {},
                              MsgButtons::Ok, MsgIcon::Exclamation);
}

bool AddSequence::askLargeFile(qint64 length) {
    return services_.dialogs.message(&window_, add_rules::largeFileQuestion(length), add_rules::largeFileTitle(),
                                     MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes;
}

void AddSequence::report(const PictureImporter::Source& source, const PictureImporter::Result& result) {
    using Outcome = PictureImporter::Outcome;
    switch (result.outcome) {
    case Outcome::Added:
        showAddedPicture(session_, services_.state, navigator_, source.name, &result);
        break;
    case Outcome::Unreadable:
        if (result.problem == picture_file::Problem::TooLargeForMemory)
            reportTooLargeForMemory(source.path);
        else
            reportNotFound(source.path);
        break;
    case Outcome::TooLarge:
        showCurrentIfAny();
        break;
    case Outcome::Duplicate:
    case Outcome::Refused:
        refuse(*result.refusal);
        break;
    case Outcome::Unsupported:
        // Not asked for here: a file that shows no picture is stored all the same.
        qCWarning(lcPictures) << "a picture was refused as unsupported by the add sequence";
        showCurrentIfAny();
        break;
    }
}

void AddSequence::reportNotFound(const QString& path) {
    services_.dialogs.message(&window_, path + add_rules::notFoundSuffix());
    navigator_.setPictureShown(true);
}

void AddSequence::refuse(const db::DbError& error) {
    paste_ = false;
    navigator_.setBusy(false);
    if (error.kind() == db::DbError::Kind::DuplicateValue)
        services_.dialogs.message(&window_, add_rules::duplicateNameText(), QString(), MsgButtons::Ok,
                                  MsgIcon::Critical);
    else
        services_.dialogs.message(&window_, refusalText(error));
    // The new record was dropped and the record set stands where it stood before, which is the
    // record the list still shows: show it again.
    showCurrentIfAny();
}

void AddSequence::showCurrentIfAny() {
    if (session_.pictureCount() > 0)
        navigator_.showCurrentPicture();
}
