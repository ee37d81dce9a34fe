/*
 * Declares the Qt-backed implementations of the program's Dialogs, Shell, Clock and RandomSource
 * interfaces. QtDialogs holds one flag that dismissAll raises and that then cuts short later
 * dialog requests. SystemClock reads today's date, and TimerSeededRandom owns its engine.
 */
#pragma once
// The real dialogs, shell, clock and random source.
#include "session/clock.h"
#include "session/dialogs.h"
#include "session/shell.h"

#include <random>

class QtDialogs : public Dialogs {
public:
    MsgResult message(QWidget* parent, const QString& text, const QString& title, MsgButtons buttons,
                      MsgIcon icon) override;
    QString inputBox(QWidget* parent, const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QString openFile(QWidget* parent, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& proposedName, const QString& defaultExt) override;
    void beep() override;
    std::unique_ptr<Progress> progress(QWidget* parent, const QString& title, int total) override;
    void dismissAll() override;

private:
    // Only dismissAll sets it and nothing clears it, so dismissal lasts for the object's lifetime.
    bool dismissed_ = false;
};

class QtShell : public Shell {
public:
    bool open(const QString& target) override;
    bool start(const QString& program, const QStringList& arguments, const QString& workingDirectory) override;
};

class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};

class TimerSeededRandom : public RandomSource {
public:
    TimerSeededRandom();
    double next() override;

private:
    std::mt19937 engine_;
};
