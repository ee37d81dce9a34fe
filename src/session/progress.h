#pragma once
// How far a long command has come, with a way for the user to stop it. The real one is a small modal
// window (ProgressWindow); tests replace it through Dialogs::progress.
#include <QString>

class Progress {
  public:
    virtual ~Progress() = default;
    // done of the total are finished and current comes next. Lets the window repaint and take a click
    // on Cancel; nothing else of the program can be clicked meanwhile.
    virtual void step(int done, const QString& current) = 0;
    // True once the user has asked to stop.
    virtual bool cancelled() const = 0;
};
