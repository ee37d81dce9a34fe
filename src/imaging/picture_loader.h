#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace imaging {

class DecoderProcess;
class ProcessingHost;
class RefusedPictures;

// Turns a picture file or stored picture bytes into a QImage. Every decode runs in the decoding
// process, by the decoders the stored type or file name allows, under its memory and time budget; a
// picture it refuses, stops or crashes on comes back null. On the thread of the windows they keep
// painting meanwhile and Escape gives the decode up (null too, never reported). Safe to use from
// several threads; decodes run one at a time.
class PictureLoader {
  public:
    // The host must outlive the loader; it is told about every conversion of a converter format.
    // The decoder is the one installed with the program, or decoderProgram.
    explicit PictureLoader(ProcessingHost& host, const QString& decoderProgram = QString());
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // The whole picture, or a null image when it cannot be read. Failures of the converter's formats
    // are reported through the host's loadFailed (naming the path); others return null silently.
    QImage loadFile(const QString& path);

    // As loadFile, from memory; typeHint is the stored three-letter type or a file name, and is
    // what loadFailed reports.
    QImage loadBytes(const QByteArray& bytes, const QString& typeHint);

    // As loadBytes, but a failure is only returned, never reported: the caller tells the user.
    QImage loadBytesQuietly(const QByteArray& bytes, const QString& typeHint);

    // The picture fitted into box keeping its proportions (pictures already smaller keep their
    // size), decoded at reduced size where the format allows. *naturalSize, when given, receives
    // the full size, or an invalid size on failure.
    QImage loadScaled(const QString& path, const QSize& box, QSize* naturalSize);

    // As loadScaled, from memory, with typeHint as for loadBytes.
    QImage loadBytesScaled(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                           QSize* naturalSize);

    // True when the picture (named by its stored type or a file name) is one of the converter's
    // formats.
    static bool needsConverter(const QString& typeHint);

    // As loadBytesScaled for the pictures of the common formats; null, without trying, for those
    // that need the converter. For work done ahead of the user: it never marks the host and reports
    // nothing.
    QImage loadBytesScaledAhead(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                QSize* naturalSize);

    // The decoding process, for benchmarks that measure it.
    DecoderProcess& decoder() { return *decoder_; }

  private:
    // name decides the decoders; reportAs is what loadFailed names (empty: nothing is reported);
    // ahead: done before the user asked, which marks nothing.
    QImage decode(const QByteArray& bytes, const QString& name, const QString& reportAs, const QSize& box,
                  QSize* naturalSize, bool ahead = false);

    ProcessingHost& host_;
    std::unique_ptr<DecoderProcess> decoder_;
    std::unique_ptr<RefusedPictures> refused_;
};

} // namespace imaging
