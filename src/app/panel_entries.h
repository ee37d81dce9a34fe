#pragma once
// The side panel's entries (Label7): About, the saves, the copy, the password and the compaction.
#include <QObject>
#include <functional>

class QWidget;
class SidePanelPart;
struct Services;

// What the entries start; each may throw a failure that the dispatcher reports.
struct PanelActions {
    std::function<void(bool bmpChecked)> saveToFile;
    std::function<void(int quality)> saveToJpg;
    std::function<void()> copyToClipboard;
    std::function<void()> changePassword;
    std::function<void()> compactDatabase;
};

class PanelEntries : public QObject {
    Q_OBJECT
public:
    PanelEntries(QWidget& window, Services& services, SidePanelPart& panel, PanelActions actions);

    // The click on Label7(index): the panel closes, the window repaints, the entry runs.
    void Label7_Click(int index);

    // The About box's text.
    static QString aboutText(const QString& programFolder);

private:
    QWidget& window_;
    Services& services_;
    SidePanelPart& panel_;
    PanelActions actions_;
};
