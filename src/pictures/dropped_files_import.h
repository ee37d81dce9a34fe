#pragma once
// Several files dropped on the main window, added one after another by the rules of Add Picture:
// a progress window with a Cancel button (the file being added is finished first), no message per
// file, the large-file question asked once for all, and at the end one summary of what was added
// and what was left out and why. The last picture added is then selected.
#include "import_summary.h"
#include "picture_importer.h"

#include <QList>
#include <QUrl>
#include <optional>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

class DroppedFilesImport {
  public:
    DroppedFilesImport(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // Folders, links, files that are not on this computer or show no picture are left out; so are
    // files gone by the time their turn comes. Each file is stored whole in its own step, so what
    // was added stays whatever happens to the program after.
    ImportSummary run(const QList<QUrl>& urls);

    static QString progressTitle() { return QStringLiteral("Adding Pictures"); }

  private:
    // Asked once for the files the large-file question concerns, before any is added.
    void askLargeFilesUpFront(const QList<QUrl>& urls, bool compress);
    bool storeLargeFile(qint64 length);
    void addOne(const QUrl& url, const PictureImporter::Options& options, ImportSummary& summary);

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    PictureImporter importer_;
    std::optional<bool> storeLarge_; // the answer for the whole drop, once asked
    QString lastAdded_;
    PictureImporter::Result lastResult_; // its picture is shown as it was decoded
};
