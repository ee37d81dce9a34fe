#pragma once
// What each tool-bar button runs (Image1(index)), and the picture's double click and "View File".
#include <QObject>
#include <functional>

class AddSequence;
class PictureCommands;
class QWidget;
class ViewersPart;
struct Services;

// The commands that hand the picture to something outside the main window.
struct OutsideViewers {
    std::function<void()> hideBrowserPane;
    std::function<void()> viewInEditor;
    std::function<void()> viewInPaint;
    std::function<void()> viewInBrowser; // a toggle of the pane
    std::function<void()> help;          // a toggle of the pane
};

class ToolBarCommands : public QObject {
    Q_OBJECT
public:
    ToolBarCommands(QWidget& window, Services& services, AddSequence& add, PictureCommands& commands,
                    ViewersPart& viewers, OutsideViewers outside);

    // The click of tool-bar button Image1(index).
    void Image1_Click(int index);

private:
    QWidget& window_;
    Services& services_;
    AddSequence& add_;
    PictureCommands& commands_;
    ViewersPart& viewers_;
    OutsideViewers outside_;
};
