/*
 * Loads pictures by handing their bytes to a DecoderProcess, after checking RefusedPictures for
 * bytes stopped earlier in the run. Every public load funnels into decode. The loads differ only
 * in four things: the name that picks the decoders, the name reported on failure, the box, and
 * whether the work is done ahead of the user. The ProcessingHost is marked when a converter format
 * or Magick++ is involved, and only failures of those are reported to it.
 */
#include "imaging/picture_loader.h"

#include "imaging/decoder_process.h"
#include "imaging/format_rule.h"
#include "imaging/imaging_log.h"
#include "imaging/processing_host.h"
#include "imaging/refused_pictures.h"

#include <QFile>

namespace imaging {

namespace {

// The file's bytes, or none when it cannot be read; decoding then fails as for any unreadable data.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// An empty decoderProgram falls back to the decoder program installed with the program.
PictureLoader::PictureLoader(ProcessingHost& host, const QString& decoderProgram)
    : host_(host),
      decoder_(std::make_unique<DecoderProcess>(decoderProgram.isEmpty() ? DecoderProcess::installedProgram()
                                                                         : decoderProgram)),
      refused_(std::make_unique<RefusedPictures>()) {}

PictureLoader::~PictureLoader() = default;

QImage PictureLoader::loadFile(const QString& path) {
    return decode(readFile(path), path, path, QSize(), nullptr);
}

QImage PictureLoader::loadBytes(const QByteArray& bytes, const QString& typeHint) {
    return decode(bytes, typeHint, typeHint, QSize(), nullptr);
}

QImage PictureLoader::loadBytesQuietly(const QByteArray& bytes, const QString& typeHint) {
    return decode(bytes, typeHint, QString(), QSize(), nullptr);
}

QImage PictureLoader::loadScaled(const QString& path, const QSize& box, QSize* naturalSize) {
    return decode(readFile(path), path, path, box, naturalSize);
}

QImage PictureLoader::loadBytesScaled(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                      QSize* naturalSize) {
    return decode(bytes, typeHint, typeHint, box, naturalSize);
}

bool PictureLoader::needsConverter(const QString& typeHint) {
    return isConverterFormat(typeHint);
}

QImage PictureLoader::loadBytesScaledAhead(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                           QSize* naturalSize) {
    // Converter formats are skipped without decoding, so work done ahead never marks the host or
    // reports a failure for them.
    if (needsConverter(typeHint)) {
        if (naturalSize) *naturalSize = QSize();
        return {};
    }
    return decode(bytes, typeHint, QString(), box, naturalSize, true);
}

QImage PictureLoader::decode(const QByteArray& bytes, const QString& name, const QString& reportAs,
                             const QSize& box, QSize* naturalSize, bool ahead) {
    // Cleared first, so every failure path leaves the caller's natural size invalid.
    if (naturalSize) *naturalSize = QSize();
    const bool converter = needsConverter(name);
    // The host is marked before decoding when the name alone shows a converter format; otherwise
    // it is marked only after the outcome shows Magick++ was used.
    if (converter && !ahead) host_.ensureCreated();
    using Ending = DecoderProcess::Ending;
    DecoderProcess::Outcome outcome;
    if (bytes.isEmpty()) {
        outcome = {Ending::Refused, {}, {}, false, QStringLiteral("no bytes")};
    } else if (refused_->refuses(bytes, box)) {
        outcome = {Ending::Refused, {}, {}, false, QStringLiteral("stopped before in this run")};
    } else {
        outcome = decoder_->decode(bytes, name, box);
    }
    if (outcome.usedMagick && !ahead) host_.ensureCreated();
    switch (outcome.ending) {
    case Ending::Decoded:
        if (naturalSize) *naturalSize = outcome.natural;
        return outcome.image;
    case Ending::Cancelled:
        // The user's own choice: nothing to report.
        qCInfo(lcImaging) << "a decode was given up:" << outcome.why;
        return {};
    case Ending::OverBudget:
    case Ending::Crashed:
        // Only budget overruns and crashes are remembered, so later requests for the same bytes
        // are refused at once.
        refused_->remember(bytes, box);
        qCWarning(lcImaging) << "refused" << name << ":" << outcome.why;
        break;
    case Ending::Refused:
    case Ending::Unavailable:
        qCInfo(lcImaging) << "cannot read" << name << ":" << outcome.why;
        break;
    }
    // Reported only for converter formats or Magick++ decodes, and never when reportAs is empty,
    // as for quiet and ahead loads.
    if ((converter || outcome.usedMagick) && !reportAs.isEmpty()) host_.reportLoadFailed(reportAs);
    return {};
}

} // namespace imaging
