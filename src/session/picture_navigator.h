#pragma once
// What the commands of the main window may ask of its picture list and its display.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QTimer;
class QWidget;

class PictureNavigator {
public:
    virtual ~PictureNavigator() = default;

    // The main window, the parent of the commands' message boxes.
    virtual QWidget* window() = 0;

    // Builds the list again from the database and shows its first picture.
    virtual void relist() = 0;
    // Selects list item index, which makes the record at index + 1 current and shows it.
    virtual void selectListIndex(int index) = 0;
    virtual int listIndex() const = 0;
    virtual QString listText() const = 0;
    // True when the list shows the "type to find" prompt rather than a name.
    virtual bool listShowsPrompt() const = 0;
    // Shows the current record of Adodc3.
    virtual void showCurrentPicture() = 0;

    // Saves the current record's pending edits. A refused value is reported (after prefix), naming
    // the field and its limit, and false returned: the record stays current with all its edits.
    virtual bool saveEdits(const QString& prefix = {}) = 0;

    // The slide show's timer, Timer3; every command that changes or leaves the picture stops it.
    virtual QTimer& slideShowTimer() = 0;
    virtual void stopSlideShow() = 0;

    // The current picture at full size, as shown (null when none could be shown).
    virtual const QImage& currentPicture() const = 0;
    // The current picture made for showing in a box of the given size: the whole picture when it is
    // smaller, else one at least as large as it is shown there; *natural receives the picture's own
    // size. Null when none could be shown.
    virtual QImage currentPictureFor(const QSize& box, QSize* natural) = 0;
    // Puts a picture into the display (the add sequence shows what it adds): the whole picture, or one
    // fitted into the frame of a picture of natural size.
    virtual void setCurrentPicture(const QImage& picture, const QSize& natural = {}) = 0;
    // The picture of record id as decoded already, whole or fitted into the frame (of natural size):
    // its displays show it instead of decoding the stored bytes again, until another is given (a null
    // picture lets it go).
    virtual void takeDecoded(qint64 id, const QImage& picture, const QSize& natural) = 0;
    virtual void setPictureShown(bool shown) = 0;
    // Where the picture frame lies in the window (the browser pane is laid exactly over it).
    virtual QRect pictureFrameGeometry() const = 0;
    // The hourglass over the window and the picture while a command works.
    virtual void setBusy(bool busy) = 0;

    // Whether BMP pictures are converted to JPEG as they are added.
    virtual bool compressBmpOnAdd() const = 0;
};
