#pragma once
// What windows may ask of the program controller: the main window's coming and going.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Loads the main window (the start decides what it shows).
    virtual void Main() = 0;
    // Unloads the main window and loads it again; callers clear ExitOnUnload first.
    virtual void ReloadMainWindow() = 0;
    // Unloads the main window; with ExitOnUnload set this ends the program. While a command of the
    // main window runs, this waits until it has returned.
    virtual void unloadMainWindow() = 0;

    // The thumbnails window: the main window goes while it is open.
    virtual void openThumbnails() = 0;
    // Loads and shows the main window again at a 1-based list position (0: none).
    virtual void returnFromThumbnails(int position) = 0;
    // Lets the thumbnails window go once its close handler has returned.
    virtual void releaseThumbnailsWindow() = 0;

    // The compaction window: the main window goes while the picture database is compacted and comes
    // back a second later. Starts once no command of the main window runs.
    virtual void CompactPictureDatabase() = 0;
    // Lets the compaction window go once its handler has returned.
    virtual void releaseCompactionWindow() = 0;
};
