#pragma once
// Taking the current picture out of the database from the side panel: Save to File, Save to JPG and
// Copy to Clipboard. The panel's entry handler calls them and reports a CommandError as
// "Error#5: " + its description; a cancelled save dialog returns quietly.
#include <QObject>

class PictureNavigator;
class QWidget;
class Session;
struct Services;

class PictureExport : public QObject {
    Q_OBJECT
  public:
    PictureExport(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);

    // Writes the stored picture byte for byte under the usual ending of its type, or the displayed
    // picture as BMP when bmpChecked or the record is a BMP; an existing file is replaced. Throws
    // CommandError.
    void saveToFile(bool bmpChecked);
    // Writes the displayed picture as a JPEG at the knob's quality, kept within 1..100. Throws
    // CommandError.
    void saveToJpg(int knobQuality);
    // Puts the displayed picture on the clipboard (an empty clipboard when none is shown).
    void copyToClipboard();

  private:
    // The path the user chose, or empty when the dialog was cancelled.
    QString askPath(const QString& pictureName, const QString& extension);

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
};
