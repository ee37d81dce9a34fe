#pragma once
// Which paint program View in MSPaint starts: the one the user's own configuration names ([Programs]
// Paint= in ~/.config/Corvanta/Corvanta.conf, a path or a program on the PATH), else the first
// installed of a short list. The collection's folder names no programs: a folder someone hands over
// must not choose what runs on a double click.
#include <QString>
#include <QStringList>

namespace paint_program {

// kolourpaint, pinta, mtpaint, gimp: tried in this order when the configuration names none.
const QStringList& defaults();

// The user's configuration file: $XDG_CONFIG_HOME/Corvanta/Corvanta.conf, else
// ~/.config/Corvanta/Corvanta.conf.
QString configurationPath();

struct Choice {
    QString program; // the executable to start; empty when none was found
    QString problem; // what the user is told then
};

Choice choose();
// What the user is told when the chosen program would not start.
QString notStartedText(const QString& program);

// Logs that the folder's Corvanta.ini names programs, which are not started; once a run, at its start.
void warnIfFolderNamesPrograms(const QString& programFolder);

} // namespace paint_program
