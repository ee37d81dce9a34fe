#include "picture_importer.h"

#include "add_rules.h"

#include "look/look.h"
#include "session/clock.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/picture_thumbnails.h"
#include "session/program_state.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/record_set.h"
#include "imaging/format_rule.h"
#include "imaging/jpeg_writer.h"
#include "imaging/picture_loader.h"

#include <QFileInfo>
#include <QLocale>

namespace {

PictureImporter::Result ending(PictureImporter::Outcome outcome,
                               picture_file::Problem problem = picture_file::Problem::None) {
    PictureImporter::Result result;
    result.outcome = outcome;
    result.problem = problem;
    return result;
}

} // namespace

PictureImporter::PictureImporter(Session& session, Clock& clock, imaging::PictureLoader& loader)
    : session_(session), clock_(clock), loader_(loader) {}

PictureImporter::Result PictureImporter::import(const Source& source, const Options& options) {
    Stored stored;
    const Result prepared = prepare(source, options, stored);
    if (prepared.outcome != Outcome::Added) return prepared;
    return store(source.name, std::move(stored));
}

PictureImporter::Result PictureImporter::prepare(const Source& source, const Options& options,
                                                 Stored& stored) {
    const bool pasted = source.pastedBmp.has_value();
    // Refused before anything is asked or read: no answer could make it fit.
    if (!pasted &&
        !picture_file::fitsInMemory(QFileInfo(source.path).size(), picture_file::memoryAvailable()))
        return ending(Outcome::Unreadable, picture_file::Problem::TooLargeForMemory);
    // The converter's formats are stored as they are, without the compression decision.
    add_rules::Compression decision = add_rules::Compression::StoreAsIs;
    if (pasted || !imaging::isConverterFormat(source.path)) {
        const qint64 length = pasted ? source.pastedBmp->size() : QFileInfo(source.path).size();
        decision = add_rules::compressionDecision(options.compress, source.path, length);
        // Asked before the file is read: a large file left out is never read at all.
        if (decision == add_rules::Compression::AskLargeFile &&
            !(options.storeLargeFile && options.storeLargeFile(length)))
            return ending(Outcome::TooLarge);
    }

    // Read whole before the record is begun: a file that cannot be read whole is never stored in part.
    QByteArray bytes;
    if (pasted) {
        bytes = *source.pastedBmp;
        if (bytes.isEmpty()) return ending(Outcome::Unreadable, picture_file::Problem::Empty);
    } else {
        const picture_file::Read read = source.read ? *source.read : picture_file::readWhole(source.path, options.links);
        if (read.problem != picture_file::Problem::None) return ending(Outcome::Unreadable, read.problem);
        bytes = read.bytes;
    }

    QImage picture = source.picture;
    QSize natural = source.natural.isValid() ? source.natural : picture.size();
    if (options.requirePicture && picture.isNull()) {
        picture = loader_.loadBytesQuietly(bytes, source.path);
        natural = picture.size();
        if (picture.isNull()) return ending(Outcome::Unsupported);
    }

    if (decision == add_rules::Compression::ConvertToJpeg) {
        // Converted in memory: no decrypted copy is left in the folder, and a failed conversion can
        // never store an earlier one. A whole picture already decoded is not decoded again.
        const bool whole = !picture.isNull() && picture.size() == natural;
        std::optional<QByteArray> jpeg = whole ? std::optional(imaging::encodeJpeg(picture, 100))
                                               : imaging::convertBytesToJpeg(loader_, bytes, source.path, 100);
        if (!jpeg || jpeg->isEmpty()) return ending(Outcome::Unreadable);
        stored = {std::move(*jpeg), QStringLiteral("JPG"), picture, natural, false};
        return ending(Outcome::Added);
    }
    stored = {std::move(bytes), add_rules::storedExtension(source.path), picture, natural, !pasted};
    return ending(Outcome::Added);
}

PictureImporter::Result PictureImporter::store(const QString& name, Stored stored) {
    QByteArray bytes = std::move(stored.bytes);
    const qint64 length = bytes.size();
    try {
        db::RecordSet& rs = session_.Adodc3().recordset();
        try {
            rs.addNew();
            rs.setValue(QStringLiteral("PhotoDescription"), name);
            rs.setValue(QStringLiteral("PhotoXtent"), stored.extension);
            rs.setValue(QStringLiteral("PhotoSize"), QString::number(length));
            rs.setValue(QStringLiteral("Date"), QLocale().toString(clock_.today(), QLocale::ShortFormat));
            rs.appendChunk(bytes);
            bytes = QByteArray(); // the record set now holds the only reference
            // Made from the picture already decoded, so the thumbnails need not decode it again.
            if (auto thumbnail = PictureThumbnails::madeFrom(stored.picture, stored.natural, look::kPanel))
                rs.setThumbnail(std::move(*thumbnail));
            // One transaction: the record, all its bytes and its thumbnail are stored, or nothing is.
            rs.update();
        } catch (const db::DbError&) {
            rs.cancelUpdate();
            throw;
        }
        Result added = ending(Outcome::Added);
        added.id = rs.currentId();
        if (stored.asRead) {
            added.picture = stored.picture;
            added.natural = stored.natural;
        }
        return added;
    } catch (const db::DbError& e) {
        Result refused =
            ending(e.kind() == db::DbError::Kind::DuplicateValue ? Outcome::Duplicate : Outcome::Refused);
        refused.refusal = e;
        return refused;
    }
}

void showAddedPicture(Session& session, const ProgramState& state, PictureNavigator& navigator,
                      const QString& name, const PictureImporter::Result* added) {
    if (added) navigator.takeDecoded(added->id, added->picture, added->natural);
    try {
        session.Adodc3().refresh();
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "cannot reopen the pictures after adding:" << e.description();
    }
    navigator.relist();
    try {
        db::RecordSet& rs = session.Adodc3().recordset();
        if (state.SortByName) {
            rs.moveFirst();
            rs.find(db::Criterion::nameEquals(name));
        } else {
            rs.moveLast();
        }
        // Not found (a category filter hides the new picture): the list stays where it was built.
        if (rs.absolutePosition() >= 1) navigator.selectListIndex(rs.absolutePosition() - 1);
    } catch (const db::DbError& e) {
        qCWarning(lcPictures) << "cannot select the added picture:" << e.description();
    }
    // Shown, or hidden by the filter: the picture is not held beyond its display.
    navigator.takeDecoded(0, QImage(), QSize());
}
