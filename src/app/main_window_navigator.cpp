/*
 * Adapts the main window's picture list and display parts to the PictureNavigator interface; each
 * method forwards to one of them, to the slide-show timer or to the compress check box. It holds
 * only references, so those objects must outlive it.
 */
#include "main_window_navigator.h"

#include "picture_display_part.h"
#include "picture_list_part.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

MainWindowNavigator::MainWindowNavigator(QWidget& window, PictureListPart& list, PictureDisplayPart& display,
                                         QTimer& timer3, QCheckBox& checkCompress)
    : window_(window), list_(list), display_(display), timer3_(timer3), checkCompress_(checkCompress) {}

void MainWindowNavigator::relist() { list_.CmdPictures_Click(); }
void MainWindowNavigator::selectListIndex(int index) { list_.setListIndex(index); }
int MainWindowNavigator::listIndex() const { return list_.listIndex(); }
QString MainWindowNavigator::listText() const { return list_.listText(); }
// The list shows the prompt when its text equals PictureListPart::findPrompt().
bool MainWindowNavigator::listShowsPrompt() const { return list_.listText() == PictureListPart::findPrompt(); }
void MainWindowNavigator::showCurrentPicture() { display_.pShowCurrentPicture(); }
bool MainWindowNavigator::saveEdits(const QString& prefix) { return list_.savePendingEdits(prefix); }
void MainWindowNavigator::stopSlideShow() { timer3_.stop(); }
const QImage& MainWindowNavigator::currentPicture() const { return display_.picture(); }
QImage MainWindowNavigator::currentPictureFor(const QSize& box, QSize* natural) {
    return display_.pictureFor(box, natural);
}
void MainWindowNavigator::setCurrentPicture(const QImage& picture, const QSize& natural) {
    // A natural size of 4000x3000 with a 400x300 picture goes to setFittedPicture; an invalid or
    // equal size goes to setPicture.
    if (natural.isValid() && natural != picture.size())
        display_.setFittedPicture(picture, natural);
    else
        display_.setPicture(picture);
}
void MainWindowNavigator::takeDecoded(qint64 id, const QImage& picture, const QSize& natural) {
    display_.takeDecoded(id, picture, natural);
}
void MainWindowNavigator::setPictureShown(bool shown) { display_.image()->setVisible(shown); }
QRect MainWindowNavigator::pictureFrameGeometry() const { return display_.frame()->geometry(); }
bool MainWindowNavigator::compressBmpOnAdd() const { return checkCompress_.isChecked(); }

void MainWindowNavigator::setBusy(bool busy) {
    // The cursor is set on each widget itself, so the wait cursor shows over the image and frame
    // even if they carry a cursor of their own.
    for (QWidget* w : {&window_, static_cast<QWidget*>(display_.image()), display_.frame()}) {
        if (busy)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
}
