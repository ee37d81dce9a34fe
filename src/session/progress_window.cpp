#include "session/progress_window.h"

#include "session/dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>

ProgressWindow::ProgressWindow(QWidget* parent, const QString& title, int total)
    : dialog_(new QProgressDialog(parent)), total_(total) {
    dialog_->setWindowTitle(title.isEmpty() ? programTitle() : title);
    // File names are shown as they are, never read as markup.
    auto* label = new QLabel(dialog_);
    label->setTextFormat(Qt::PlainText);
    dialog_->setLabel(label);
    dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    dialog_->setRange(0, total);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    // No other window takes a click while the command runs: it would start inside this one.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumWidth(360);
    dialog_->show();
}

ProgressWindow::~ProgressWindow() {
    delete dialog_.data();
}

void ProgressWindow::step(int done, const QString& current) {
    if (!dialog_) return;
    // Without a name of what comes next, the bar alone says how far the work has come.
    dialog_->setLabelText(done < total_ && !current.isEmpty()
                              ? QStringLiteral("%1 of %2: %3").arg(done + 1).arg(total_).arg(current)
                              : QString());
    dialog_->setValue(done);
    QCoreApplication::processEvents();
}

bool ProgressWindow::cancelled() const {
    return !dialog_ || dialog_->wasCanceled();
}
