#pragma once
// The files the program writes for other programs to read (the editor, the paint program, the browser
// pane, the help page). Pictures the program only reads itself are decoded in memory and never written.
#include <QByteArray>
#include <QString>

namespace temporary_files {

// Where those copies go: a private folder of this collection inside the user's runtime folder
// ($XDG_RUNTIME_DIR, owner-only, emptied by the system when the user logs out), made 0700 here; the
// program folder when there is no usable runtime folder. Leftovers go at the start either way.
QString copiesFolder(const QString& programFolder);

// Replaces the file at path with bytes, readable and writable by the user alone from its first byte.
// False when it could not be written whole (nothing is left at path then); *whyNot then says why.
bool writePrivate(const QString& path, const QByteArray& bytes, QString* whyNot = nullptr);

// "Help.mht" and every "TmpPic*.*" file of the folder: at the end of a run, and at the start for what
// a run that was killed left behind.
void removeAll(const QString& folder);

} // namespace temporary_files
