#pragma once
// The progress window of a long command: a count, what comes next and a Cancel button. Modal over the
// whole program while it shows.
#include "session/progress.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

class ProgressWindow : public Progress {
  public:
    // An empty title means the program's title.
    ProgressWindow(QWidget* parent, const QString& title, int total);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void step(int done, const QString& current) override;
    bool cancelled() const override;

  private:
    QPointer<QProgressDialog> dialog_;
    int total_;
};
