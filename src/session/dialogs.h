#pragma once
// Every message box, input box and file dialog of the program goes through this seam.
#include "session/progress.h"

#include <QString>
#include <memory>
#include <optional>

class QWidget;

enum class MsgButtons { Ok, YesNo, OkCancel };
enum class MsgIcon { None, Information, Exclamation, Critical };
enum class MsgResult { Ok, Cancel, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An empty title means the program's title.
    virtual MsgResult message(QWidget* parent, const QString& text, const QString& title = {},
                              MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) = 0;
    // The typed text; an empty text on Cancel.
    virtual QString inputBox(QWidget* parent, const QString& prompt, const QString& title = {},
                             const QString& defaultText = {}) = 0;
    // filter: description/pattern pairs joined by "|". The chosen path, or empty on cancel.
    virtual QString openFile(QWidget* parent, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& proposedName, const QString& defaultExt) = 0;
    virtual void beep() = 0;
    // The program is ending: every box and dialog open now closes with its cancel answer, a progress
    // window counts as cancelled, and every later one gives that answer at once without being shown.
    virtual void dismissAll() = 0;
    // A progress window over parent for a command working through total items; it goes when the
    // returned object does. The program's own window unless a test replaces it.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, int total);
};

// What a box gives when it is closed without a choice: No, Cancel, or OK where that is all it has.
inline MsgResult cancelAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
        return MsgResult::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return MsgResult::Ok;
}

inline const QString& programTitle() {
    static const QString title = QStringLiteral("Corvanta");
    return title;
}
