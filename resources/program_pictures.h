#pragma once
// The program's own pictures, carried as Qt resources: tool-bar and side-panel icons, the width
// handle, the padlock of the password windows, the logo and the window background. Code asks for a
// picture by what it is; only this header's source spells resource paths.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace programPictures {

// The tool-bar buttons, left to right.
enum class Command {
    AddPicture,
    PastePicture,
    RenamePicture,
    DeletePicture,
    FullScreen,
    SlideShow,
    Thumbnails,
    ViewInEditor,
    ViewInPaint,
    ViewInBrowser,
    Help,
};

// The side panel's entries, top to bottom.
enum class PanelEntry { SaveToFile, SaveToJpg, CopyToClipboard, ChangePassword, CompactDatabase, About };

// Pictures that stand on their own.
enum class Picture {
    WidthHandle, // the grip on the main window's right edge
    Password,    // the padlock of the password prompt and the password window
    Logo,        // also the application icon
    Background,  // the texture under the windows' colour ramps
};

// Where a picture lies among the resources, and the size in pixels it is drawn for.
struct PictureResource {
    QString path;
    QSize size;
};

PictureResource resource(Command command);
PictureResource resource(PanelEntry entry);
PictureResource resource(Picture picture);

// Every picture the resources hold, each once.
QList<PictureResource> allPictures();

QIcon toolBarIcon(Command command);
QIcon panelIcon(PanelEntry entry);

// The picture drawn at its size (times the ratio, for high-density screens); the background comes
// at its own pixel size, to be stretched by the window. Null, and logged, if it cannot be drawn.
QPixmap pixmap(Picture picture, qreal devicePixelRatio = 1.0);

// The window icon: the logo, drawn afresh for whatever size the desktop asks.
QIcon applicationIcon();

} // namespace programPictures
