#pragma once
// The current picture: the frame, the hidden full-size picture, the fitted image, its pixel size
// and the "View File" box shown when a record's picture cannot be displayed.
#include <QImage>
#include <QObject>

class QLabel;
class QLineEdit;
class QWidget;
class Form1;

class PictureDisplayPart : public QObject {
    Q_OBJECT
public:
    explicit PictureDisplayPart(Form1& form);

    // Shows the current record of Adodc3.
    void pShowCurrentPicture();

    // The hidden full-size picture box, PicturePicturesAndXrays.
    const QImage& picture() const { return picture_; }
    bool isPlaceholder() const { return placeholder_; }
    // Puts a picture into the full-size box and fits it into the frame (the box's change handler).
    void setPicture(const QImage& image, bool placeholder = false);
    void clearPicture() { setPicture(QImage()); }
    void showPlaceholder();

    QWidget* frame() const { return frame_; }
    QLabel* image() const { return image_; }
    QLabel* labelWH() const { return labelWH_; }
    QLineEdit* viewFileBox() const { return viewFile_; }

    // The temporary file a record of this type is written to for display.
    static QString temporaryFileName(const QString& photoXtent);
    // The frame's ramp colour at a height inside it (twips).
    static QColor frameColourAt(int yTwips);

    static constexpr int kFrameWidth = 5410;
    static constexpr int kFrameHeight = 4155;

signals:
    // A click on the picture or the frame (it stops the slide show).
    void pictureClicked();

private:
    void failDisplay();
    void fitPicture();

    Form1& form_;
    QWidget* frame_;
    QLabel* image_;
    QLabel* labelWH_;
    QLineEdit* viewFile_;
    QImage picture_;
    bool placeholder_ = false;
};
