#pragma once
// The current picture: the frame, the hidden full-size picture, the fitted image, its pixel size
// and the "View File" box shown when a record's picture cannot be displayed.
#include "session/prepared_picture.h"

#include "db/store.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <optional>

class PicturePreparer;
class QLabel;
class QLineEdit;
class QWidget;
class Session;
struct Services;
namespace db {
class RecordSet;
}

class PictureDisplayPart : public QObject {
    Q_OBJECT
public:
    PictureDisplayPart(QWidget& window, Session& session, Services& services);

    // Shows the current record of Adodc3: at once when it was made ready ahead, else read and
    // decoded now. Then the pictures around it are made ready.
    void pShowCurrentPicture();

    // The hidden full-size picture box, PicturePicturesAndXrays: the whole picture. A picture shown
    // from one made ready ahead is decoded whole only when this is first asked for.
    const QImage& picture() const;
    // The shown picture made for a box of the given size (the whole picture when it is smaller), and
    // its natural size; null when none is shown. Pictures made ready from now on are made for that
    // box too.
    QImage pictureFor(const QSize& box, QSize* natural);
    bool isPlaceholder() const { return placeholder_; }
    // Puts a picture into the full-size box and fits it into the frame.
    void setPicture(const QImage& image, bool placeholder = false);
    // A picture of natural size, fitted into the frame already: shown as it is; the whole picture is
    // not held.
    void setFittedPicture(const QImage& fitted, const QSize& natural);
    // The picture of record id as it was decoded already (by the add that stored it), whole or fitted
    // into the frame (of natural size): the record's displays show it rather than decoding its stored
    // bytes again, until another picture is given (a null picture lets it go).
    void takeDecoded(qint64 id, const QImage& picture, const QSize& natural);
    void clearPicture() { setPicture(QImage()); }
    void showPlaceholder();
    // LabelWH keeps its left at 5595 twips but never reaches past the window's edge or under the
    // right-hand column: a long size moves it left just enough.
    void placeLabelWH();

    QWidget* frame() const { return frame_; }
    QLabel* image() const { return image_; }
    QLabel* labelWH() const { return labelWH_; }
    QLineEdit* viewFileBox() const { return viewFile_; }
    // The pictures made ready around the shown one.
    const PicturePreparer& preparer() const { return *preparer_; }

    // The frame's ramp colour in a pixel row of the frame.
    static QColor frameColourAt(int row);

    static constexpr int kFrameWidth = 5410;
    static constexpr int kFrameHeight = 4155;

signals:
    // A click on the picture or the frame (it stops the slide show).
    void pictureClicked();
    // A record was shown: its position ("3 / 12") and its size in K, for the strip below.
    void shown(const QString& position, const QString& size);

private:
    // The record whose picture is shown, for decoding it whole when asked.
    struct ShownRecord {
        qint64 id = 0;
        QString name;
        QString type;
    };
    // Shows what was made for the frame; the whole picture is decoded when first asked for. Returns
    // what is drawn.
    QImage showPrepared(const PreparedPicture& prepared, ShownRecord record);
    // The display of a picture nothing was made ready for: read through Adodc1 and decoded for the
    // frame. Returns what was drawn, to be kept: coming back to this picture then shows it at once.
    std::optional<PreparedPicture> showDecoded(db::RecordSet& rs3, int position);
    // The display of the picture given by takeDecoded; returns what was drawn, to be kept.
    PreparedPicture showTaken(const db::RecordSet& rs3, int position);
    void prepareAround(const db::RecordSet& rs3, int position);
    PreparedPicture::Boxes boxes() const;
    void failDisplay();
    // Fits the picture of natural size into the frame, drawn from source; returns what is drawn.
    QImage fitPicture(const QImage& source);
    QImage putWhole(const QImage& image, bool placeholder);
    QImage putFitted(const QImage& fitted, const QSize& natural);
    // The shown record's stored picture; nothing (logged) when it is no longer stored. Throws
    // db::DbError.
    std::optional<db::StoredPicture> readShown() const;
    QImage decodeWhole() const;

    Session& session_;
    Services& services_;
    PicturePreparer* preparer_;
    QWidget* frame_;
    QLabel* image_;
    QLabel* labelWH_;
    QLineEdit* viewFile_;
    mutable QImage picture_;
    // Set while the whole picture of shown_ is still to be decoded.
    mutable bool wholePending_ = false;
    ShownRecord shown_;
    // What takeDecoded gave.
    qint64 takenId_ = 0;
    QImage taken_;
    QSize takenNatural_;
    QSize natural_;
    QSize screenBox_;
    bool placeholder_ = false;
};
