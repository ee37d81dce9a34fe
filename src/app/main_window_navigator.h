/*
 * Declares the PictureNavigator the main window's commands use. Every override maps onto the
 * PictureListPart, the PictureDisplayPart, the slide-show timer or the compress check box passed
 * to the constructor.
 */
#pragma once
// The main window's picture list and display as its commands see them.
#include "session/picture_navigator.h"

class QCheckBox;
class PictureDisplayPart;
class PictureListPart;

class MainWindowNavigator : public PictureNavigator {
public:
    MainWindowNavigator(QWidget& window, PictureListPart& list, PictureDisplayPart& display, QTimer& timer3,
                        QCheckBox& checkCompress);

    QWidget* window() override { return &window_; }
    void relist() override;
    void selectListIndex(int index) override;
    int listIndex() const override;
    QString listText() const override;
    bool listShowsPrompt() const override;
    void showCurrentPicture() override;
    bool saveEdits(const QString& prefix) override;
    // The window's timer3 serves as the slide-show timer; stopSlideShow stops it.
    QTimer& slideShowTimer() override { return timer3_; }
    void stopSlideShow() override;
    const QImage& currentPicture() const override;
    QImage currentPictureFor(const QSize& box, QSize* natural) override;
    void setCurrentPicture(const QImage& picture, const QSize& natural) override;
    void takeDecoded(qint64 id, const QImage& picture, const QSize& natural) override;
    void setPictureShown(bool shown) override;
    QRect pictureFrameGeometry() const override;
    void setBusy(bool busy) override;
    bool compressBmpOnAdd() const override;

private:
    // Borrowed references, none owned; the window must outlive this navigator.
    QWidget& window_;
    PictureListPart& list_;
    PictureDisplayPart& display_;
    QTimer& timer3_;
    QCheckBox& checkCompress_;
};
