#include "add_sequence.h"

#include "add_rules.h"

#include "look/look.h"
#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/picture_thumbnails.h"
#include "session/refusal_text.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "imaging/format_rule.h"
#include "imaging/jpeg_writer.h"
#include "imaging/picture_loader.h"

#include <QCheckBox>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

namespace {

// The whole file in one buffer of exactly its length; empty when it cannot all be read.
QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 length = file.size();
    if (length <= 0) return {};
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const qint64 n = file.read(bytes.data() + done, length - done);
        if (n <= 0) return {};
        done += n;
    }
    return bytes;
}

// The pasted picture as a BMP file's bytes, made in memory.
QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    return writer.write(image) ? bytes : QByteArray();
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
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator) {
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
    const CommandScope command(services_.commands);
    CleanUp cleanUp(*this);
    navigator_.stopSlideShow();
    // A record with a refused edit stays as it is: adding would have to drop its edits.
    if (!navigator_.saveEdits())
        return;

    Source source;
    source.pasted = paste_;
    if (!source.pasted && !chooseFile(source)) return;
    cleanUp.arm();

    navigator_.setPictureShown(false);
    // Repaint only: a click now (another command, closing the window) would run inside this handler.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (source.pasted) {
        if (!takeClipboardPicture(source)) return;
    } else {
        navigator_.setCurrentPicture(services_.loader.loadFile(source.path));
        if (imaging::isDecodedByMagick(source.path)) {
            // These are stored as they are, without the compression decision.
            if (auto stored = storedAsIs(source)) store(source.name, std::move(*stored));
            return;
        }
    }
    navigator_.setBusy(true);
    if (auto stored = decideStored(source)) store(source.name, std::move(*stored));
}

bool AddSequence::chooseFile(Source& source) {
    source.path = services_.dialogs.openFile(&window_, add_rules::openFilterText());
    if (source.path.isEmpty()) return false;
    source.name = add_rules::pictureName(source.path);
    return true;
}

bool AddSequence::takeClipboardPicture(Source& source) {
    Dialogs& dialogs = services_.dialogs;
    source.pastedPicture = QGuiApplication::clipboard()->image();
    navigator_.setCurrentPicture(source.pastedPicture);
    if (source.pastedPicture.isNull()) {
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
    source.pastedBmp = bmpBytes(source.pastedPicture);
    return true;
}

std::optional<AddSequence::Stored> AddSequence::storedAsIs(const Source& source) {
    // Read before the record is begun: a file that cannot be read whole is never stored in part.
    QByteArray bytes = source.pasted ? source.pastedBmp : readWhole(source.path);
    if (bytes.isEmpty()) {
        reportNotFound(source.path);
        return std::nullopt;
    }
    return Stored{std::move(bytes), add_rules::storedExtension(source.path)};
}

std::optional<AddSequence::Stored> AddSequence::decideStored(const Source& source) {
    const qint64 length = source.pasted ? source.pastedBmp.size() : QFileInfo(source.path).size();
    switch (add_rules::compressionDecision(navigator_.compressBmpOnAdd(), source.path, length)) {
    case add_rules::Compression::ConvertToJpeg: {
        // Converted in memory: no decrypted copy is left in the folder, and a failed conversion can
        // never store an earlier one.
        std::optional<QByteArray> jpeg = source.pasted ? std::optional(imaging::encodeJpeg(source.pastedPicture, 100))
                                                       : imaging::convertFileToJpegBytes(source.path, 100);
        if (!jpeg || jpeg->isEmpty()) {
            reportNotFound(source.path);
            return std::nullopt;
        }
        return Stored{std::move(*jpeg), QStringLiteral("JPG")};
    }
    case add_rules::Compression::AskLargeFile:
        if (services_.dialogs.message(&window_, add_rules::largeFileQuestion(length), add_rules::largeFileTitle(),
                                      MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes) {
            showCurrentIfAny();
            return std::nullopt;
        }
        break;
    case add_rules::Compression::StoreAsIs:
        break;
    }
    return storedAsIs(source);
}

void AddSequence::reportNotFound(const QString& path) {
    services_.dialogs.message(&window_, path + add_rules::notFoundSuffix());
    navigator_.setPictureShown(true);
}

void AddSequence::store(const QString& name, Stored stored) {
    QByteArray bytes = std::move(stored.bytes);
    const qint64 length = bytes.size();
    db::DataControl& adodc3 = session_.Adodc3();
    try {
        db::RecordSet& rs = adodc3.recordset();
        try {
            rs.addNew();
            rs.setValue(QStringLiteral("PhotoDescription"), name);
            rs.setValue(QStringLiteral("PhotoXtent"), stored.extension);
            rs.setValue(QStringLiteral("PhotoSize"), QString::number(length));
            rs.setValue(QStringLiteral("Date"),
                        QLocale().toString(services_.clock.today(), QLocale::ShortFormat));
            rs.appendChunk(bytes);
            bytes = QByteArray(); // the record set now holds the only reference
            rs.update();
        } catch (const db::DbError&) {
            rs.cancelUpdate();
            throw;
        }
        // Made from the picture just decoded, so the thumbnails need not decode it again.
        PictureThumbnails(adodc3.connection(), services_.loader, look::kPanel)
            .keep(rs.currentId(), navigator_.currentPicture());
    } catch (const db::DbError& e) {
        refuse(e);
        return;
    }
    try {
        adodc3.refresh();
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "cannot reopen the pictures after adding:" << e.description();
    }
    selectAdded(name);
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

void AddSequence::selectAdded(const QString& name) {
    navigator_.relist();
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        if (services_.state.SortByName) {
            rs.moveFirst();
            rs.find(db::Criterion::nameEquals(name));
        } else {
            rs.moveLast();
        }
        // Not found (a category filter hides the new picture): the list stays where it was built.
        if (rs.absolutePosition() >= 1) navigator_.selectListIndex(rs.absolutePosition() - 1);
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "cannot select the added picture:" << e.description();
    }
}

void AddSequence::showCurrentIfAny() {
    if (session_.pictureCount() > 0)
        navigator_.showCurrentPicture();
}
