#pragma once
// Test doubles for the dialogs, shell, clock and random seams: they record and answer from a script.
#include "session/clock.h"
#include "session/dialogs.h"
#include "session/shell.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class FakeDialogs : public Dialogs {
public:
    struct Message {
        QString text;
        QString title;
        MsgButtons buttons;
        MsgIcon icon;
    };
    struct Input {
        QString prompt;
        QString title;
        QString defaultText;
    };

    // Recorded calls, in order.
    std::vector<Message> messages;
    std::vector<Input> inputs;
    std::vector<QString> openFilters;
    std::vector<std::pair<QString, QString>> saveRequests; // proposed name, default extension
    int beeps = 0;

    // Scripted answers; when a queue is empty: Ok / Yes, an empty text, a cancelled dialog. Once
    // dismissed, every box gives its cancel answer.
    std::deque<MsgResult> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    // Run while a message box or an input box is "open", e.g. to check what the window looks like
    // then, or to do what a user could do meanwhile.
    std::function<void(const Message&)> onMessage;
    std::function<void(const Input&)> onInput;

    // Progress windows asked for, in order, with every step shown in them.
    struct ProgressShown {
        QString title;
        int total = 0;
        std::vector<int> steps;    // the done counts shown
        QStringList currents;      // what came next at each step
        bool closed = false;
    };
    std::vector<ProgressShown> progresses;
    // The user presses Cancel while the window shows done (-1: never).
    int cancelProgressAt = -1;
    // Run at each step, e.g. to do what a user or the system could do meanwhile.
    std::function<void(int done)> onProgressStep;

    MsgResult message(QWidget*, const QString& text, const QString& title, MsgButtons buttons,
                      MsgIcon icon) override;
    QString inputBox(QWidget*, const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFile(QWidget*, const QString& filter) override;
    QString saveFile(QWidget*, const QString& proposedName, const QString& defaultExt) override;
    void beep() override { ++beeps; }
    // From here on every box answers as if closed without a choice (see Dialogs::dismissAll).
    void dismissAll() override { dismissed = true; }
    bool dismissed = false;
    std::unique_ptr<Progress> progress(QWidget*, const QString& title, int total) override;

    QStringList messageTexts() const;
    void clear();
};

class FakeShell : public Shell {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    std::vector<QString> opened;
    std::vector<Started> started;
    // What open and start answer: false as for a type no program opens, a program that does not start.
    bool opens = true;
    bool starts = true;
    bool open(const QString& target) override {
        opened.push_back(target);
        return opens;
    }
    bool start(const QString& program, const QStringList& arguments, const QString& workingDirectory) override {
        started.push_back({program, arguments, workingDirectory});
        return starts;
    }
};

class FakeClock : public Clock {
public:
    QDate date{2026, 3, 14};
    QDate today() const override { return date; }
};

class FakeRandom : public RandomSource {
public:
    double value = 0.5;
    double next() override { return value; }
};
