#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

class ProcessingHost;

// Turns a picture file or stored picture bytes into a QImage through Qt's readers or Magick++.
// Every route refuses, as a null image, a picture whose header declares more than the decode cap.
// Holds no state of its own: one loader may be used from several threads at once.
class PictureLoader {
  public:
    // The host must outlive the loader; it is told about every Magick++ conversion.
    explicit PictureLoader(ProcessingHost& host);

    // The whole picture, or a null image when it cannot be read. Magick++ failures are reported
    // through the host's loadFailed (naming the path); Qt-route failures return null silently.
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

    // True when the picture (named by its stored type or a file name) is decoded through Magick++,
    // which decodes one picture at a time for the whole program.
    static bool needsConverter(const QString& typeHint);

    // As loadBytesScaled for the pictures Qt's readers decode; null, without trying, for those that
    // need the converter. For work done ahead of the user: it never waits for the converter, never
    // marks the host, and reports nothing.
    QImage loadBytesScaledAhead(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                QSize* naturalSize);

  private:
    // name decides the route; reportAs is what loadFailed names (empty: nothing is reported).
    QImage decode(const QByteArray& bytes, const QString& name, const QString& reportAs, const QSize& box,
                  QSize* naturalSize);
    QImage viaMagick(const QByteArray& bytes, const QString& name, const QString& reportAs, const QSize& box,
                     QSize* naturalSize);

    ProcessingHost& host_;
};

} // namespace imaging
