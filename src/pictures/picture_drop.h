#pragma once
// Files dropped on the main window: one file is added exactly as Add Picture adds a chosen file;
// several go through DroppedFilesImport. Installed on the window as an event filter, and on the
// window's text boxes too, so files dropped on a box are added rather than typed into it.
#include "dropped_files_import.h"

#include <QList>
#include <QObject>
#include <QUrl>

class AddSequence;
class QMimeData;

class PictureDrop : public QObject {
    Q_OBJECT
  public:
    PictureDrop(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                AddSequence& addSequence);

    // What a drop of urls does, run by the drop once the drag has ended.
    void dropFiles(const QList<QUrl>& urls);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The dropped items when mime carries at least one file of this computer; otherwise none.
    static QList<QUrl> droppedFiles(const QMimeData* mime);
    void watchDropTargets();

    QWidget& window_;
    Services& services_;
    AddSequence& addSequence_;
    DroppedFilesImport import_;
};
