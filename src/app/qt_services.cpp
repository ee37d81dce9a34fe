/*
 * Implements the program's dialog, shell and random-number services with Qt widgets and desktop
 * calls. The dialog methods check dismissed_ before showing anything, and those that wait on a
 * dialog check it again when it returns. Once dismissAll has run, messages get cancelAnswer's
 * choice, text and file requests get an empty string, and progress gets one that is already
 * cancelled. QtShell hands paths and addresses to the desktop or starts a detached process.
 * TimerSeededRandom draws uniform doubles from a Mersenne Twister seeded by the clock.
 */
#include "qt_services.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QUrl>

namespace {

// "Desc|*.a|Desc2|*.b" becomes Qt's "Desc (*.a);;Desc2 (*.b)".
QString toQtFilter(const QString& filter) {
    // Entries come in description/pattern pairs. A trailing description with no pattern is
    // dropped, and an empty filter gives an empty Qt filter.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString pattern = parts[i + 1];
        // A description that already names patterns is cut before its first '(' and given the
        // pair's pattern: "Pictures (*.bmp)|*.bmp;*.jpg" becomes "Pictures (*.bmp;*.jpg)".
        if (!desc.contains(QLatin1Char('(')))
            desc += QStringLiteral(" (%1)").arg(pattern);
        else
            desc = QStringLiteral("%1 (%2)").arg(desc.left(desc.indexOf(QLatin1Char('('))).trimmed(), pattern);
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

MsgResult QtDialogs::message(QWidget* parent, const QString& text, const QString& title, MsgButtons buttons,
                             MsgIcon icon) {
    // After dismissAll no box is shown, and the caller gets cancelAnswer's choice for these
    // buttons.
    if (dismissed_) return cancelAnswer(buttons);
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    // Names and stored values are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    const int answer = box.exec();
    // dismissAll may reject this box while it waits. The caller then gets the same cancel answer
    // as if the box had never opened, not the button the reject produced.
    if (dismissed_) return cancelAnswer(buttons);
    switch (answer) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    // Ok, and any result not listed above, read as Ok.
    default:
        return MsgResult::Ok;
    }
}

QString QtDialogs::inputBox(QWidget* parent, const QString& prompt, const QString& title,
                            const QString& defaultText) {
    if (dismissed_) return {};
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title.isEmpty() ? programTitle() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    // Prompt labels show their text literally. Below, a title 300 pixels wide gives the edit a
    // minimum width of 440, while short titles keep 340.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Wide enough for its title, which the window manager would otherwise cut short.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMinimumWidth(std::max(340, dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 140));
    // Empty when the user cancels, or when dismissAll ran while the dialog was open, even if it
    // was then accepted.
    return dialog.exec() == QDialog::Accepted && !dismissed_ ? dialog.textValue() : QString();
}

QString QtDialogs::openFile(QWidget* parent, const QString& filter) {
    if (dismissed_) return {};
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), toQtFilter(filter));
    // A file picked while dismissAll ran is thrown away.
    return dismissed_ ? QString() : path;
}

QString QtDialogs::saveFile(QWidget* parent, const QString& proposedName, const QString& defaultExt) {
    if (dismissed_) return {};
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog asks nothing before overwriting, so an existing file comes back like any other.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt appends defaultExt when the chosen name has no suffix of its own.
    dialog.setDefaultSuffix(defaultExt);
    dialog.selectFile(proposedName);
    // A rejected, dismissed or empty selection gives an empty path.
    if (dialog.exec() != QDialog::Accepted || dismissed_ || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void QtDialogs::beep() { QApplication::beep(); }

namespace {

// What a command that starts a long work while the program ends is given: stopped from the start.
class StoppedProgress : public Progress {
  public:
    void step(int, const QString&) override {}
    // Reporting cancelled at once lets a loop that polls it stop before its first step.
    bool cancelled() const override { return true; }
};

} // namespace

std::unique_ptr<Progress> QtDialogs::progress(QWidget* parent, const QString& title, int total) {
    // After dismissAll the caller gets a progress that is already stopped; otherwise it gets the
    // base implementation's progress.
    if (dismissed_) return std::make_unique<StoppedProgress>();
    return Dialogs::progress(parent, title, total);
}

void QtDialogs::dismissAll() {
    // Set before closing anything, so each exec that returns because of the loop below already
    // sees it.
    dismissed_ = true;
    // Every dialog that waits, ours or a window's own (the password window, a progress window).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Progress dialogs are QDialogs too, so they are tested first and cancelled rather than
        // rejected. Hidden dialogs are left alone.
        if (auto* progress = qobject_cast<QProgressDialog*>(widget))
            progress->cancel();
        else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

bool QtShell::open(const QString& target) {
    const QUrl url = QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile);
    // An existing path, relative ones included, opens through its absolute file URL. The parsed
    // url above is used only when no such file exists.
    if (QFileInfo::exists(target))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    // False when the target parses to no valid URL or the desktop refuses to open it.
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtShell::start(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
    // The process is not tracked afterwards; the result only says whether it started.
    return QProcess::startDetached(program, arguments, workingDirectory);
}

// The millisecond clock is cut to unsigned for the seed, so two instances made in the same
// millisecond give the same sequence.
TimerSeededRandom::TimerSeededRandom() : engine_(unsigned(QDateTime::currentMSecsSinceEpoch())) {}

// Each call draws from a fresh distribution over [0, 1), which never yields 1.0.
double TimerSeededRandom::next() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
