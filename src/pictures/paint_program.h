#pragma once
// Which paint program View in MSPaint starts: the one Corvanta.ini names ([Programs] Paint=, a path
// or a program on the PATH), else the first installed of a short list.
#include <QString>
#include <QStringList>

namespace paint_program {

// kolourpaint, pinta, mtpaint, gimp: tried in this order when the settings name none.
const QStringList& defaults();

struct Choice {
    QString program; // the executable to start; empty when none was found
    QString problem; // what the user is told then
};

Choice choose(const QString& programFolder);

} // namespace paint_program
