#pragma once
// The picture list ComboPictXrays, the list builder, finding by typing, and the navigation strip.
#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class PictureDisplayPart;
class Session;
struct Services;

class PictureListPart : public QObject {
    Q_OBJECT
public:
    // slideShowTimer: Timer3, stopped by the navigation.
    PictureListPart(QWidget& window, Session& session, Services& services, PictureDisplayPart& display,
                    QTimer& slideShowTimer);

    // The list builder (CmdPictures): record sources, list, first picture shown.
    void CmdPictures_Click();
    // Selecting a name: the record at ListIndex + 1 becomes current and is shown.
    void ComboPictXrays_Click();
    // Finding by typing, on every edit of the list's text.
    void ComboPictXrays_Change();
    // Navigation: 1 previous, 2 next, 3 first, 4 last.
    void ComdADOMove_Click(int index);

    // Builds the list again from the database (another desk changed it) with the same record current
    // when it still exists, else the one now at its position; a picture still current is not read
    // again. Nothing may be pending.
    void reloadKeepingCurrent();

    // Setting ListIndex selects and shows that record, as a click on the name does.
    void setListIndex(int index);
    int listIndex() const;
    QString listText() const;
    QComboBox* combo() const { return combo_; }
    // CommandSetfocus: below the window's edge, it takes the focus from the navigation buttons.
    QPushButton* focusSink() const { return commandSetfocus_; }

    // Saves the current record's pending edits before leaving it; a refused value is reported
    // (after prefix) and false returned, the record staying current with all its edits.
    bool savePendingEdits(const QString& prefix = {});

    void setPositionText(const QString& text);
    void setSizeText(const QString& text);
    QLineEdit* text1() const { return text1_; }
    QLineEdit* text2() const { return text2_; }
    QLineEdit* text4() const { return text4_; }

    static QString findPrompt() { return QStringLiteral("Select or Type few characters to Find Picture"); }
    static QString emptyPrompt() { return QStringLiteral("Click + Icon on the Tool Bar to ADD a Picture "); }

signals:
    // The list was built with the category filter on; checkBox: the window is still loading.
    void filterShown(const QString& category, bool checkBox);
    // The list was built sorted by name (the sort box is then checked).
    void sortedByName();
    // A name was selected (the browser pane hides).
    void pictureSelected();

private:
    void showExtent();

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureDisplayPart& display_;
    QTimer& timer3_;
    QComboBox* combo_;
    QWidget* strip_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLineEdit* text4_;
    QPushButton* commandSetfocus_;
};
