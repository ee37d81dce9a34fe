#pragma once
// The current picture: the frame, the hidden full-size picture, the fitted image, its pixel size
// and the "View File" box shown when a record's picture cannot be displayed.
#include <QImage>
#include <QObject>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QWidget;
class Session;
struct Services;

class PictureDisplayPart : public QObject {
    Q_OBJECT
public:
    PictureDisplayPart(QWidget& window, Session& session, Services& services);

    // Shows the current record of Adodc3.
    void pShowCurrentPicture();

    // The hidden full-size picture box, PicturePicturesAndXrays.
    const QImage& picture() const { return picture_; }
    bool isPlaceholder() const { return placeholder_; }
    // Puts a picture into the full-size box and fits it into the frame.
    void setPicture(const QImage& image, bool placeholder = false);
    void clearPicture() { setPicture(QImage()); }
    void showPlaceholder();
    // LabelWH keeps its left at 5595 twips but never reaches past the window's edge or under the
    // right-hand column: a long size moves it left just enough.
    void placeLabelWH();

    QWidget* frame() const { return frame_; }
    QLabel* image() const { return image_; }
    QLabel* labelWH() const { return labelWH_; }
    QLineEdit* viewFileBox() const { return viewFile_; }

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
    void failDisplay();
    void fitPicture();

    Session& session_;
    Services& services_;
    QWidget* frame_;
    QLabel* image_;
    QLabel* labelWH_;
    QLineEdit* viewFile_;
    QImage picture_;
    bool placeholder_ = false;
};
