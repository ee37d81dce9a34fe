#pragma once
// Form1: the main window. It composes the parts of the window over the session's data controls.
#include "db/db_error.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QTimer;
class AddSequence;
class BrowserPane;
class CategoriesPart;
class DetailFieldsPart;
class ExternalViewers;
class MainWindowNavigator;
class MenuBarPart;
class PanelEntries;
class SharedCollectionPart;
class SidePanelPart;
class ToolBarCommands;
class ToolBarPart;
class WindowLayoutPart;
class PictureCommands;
class PictureDisplayPart;
class PictureDrop;
class PictureExport;
class PictureListPart;
class PictureNavigator;
class Session;
class ViewersPart;
class VisibleFocus;
class WindowHost;
struct Services;
namespace db {
class DatabaseKey;
}
namespace look {
class FocusFrame;
}

class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(Services& services, Session& session, WindowHost& host);
    ~Form1() override;

    enum class LoadOutcome { Failed, Shown, Hidden };
    // The start of the window: opens the databases with the collection's keys (the password, when one
    // is set, was given before), applies the settings, builds the list, and shows the window unless
    // the thumbnails are open.
    LoadOutcome load();
    // Saves the current record's pending edits before the window goes away; a refusal is shown.
    // False when the edits were refused.
    bool saveBeforeUnload();
    // Saves the current record's pending edits; a refusal (the record then keeps them, the database
    // is unchanged) is logged and returned.
    std::optional<db::DbError> savePendingEdits();
    // Sets the picture list's ListIndex, which selects and shows that picture.
    void selectListIndex(int index);
    // Shows the window centred on the screen.
    void showMainWindow();

    PictureNavigator& navigator();
    PictureListPart& pictureList() { return *list_; }
    PictureDisplayPart& pictureDisplay() { return *display_; }
    ViewersPart& viewers() { return *viewers_; }
    AddSequence& addSequence() { return *addSequence_; }
    PictureDrop& pictureDrop() { return *pictureDrop_; }
    PictureCommands& pictureCommands() { return *pictureCommands_; }
    PictureExport& pictureExport() { return *pictureExport_; }
    ExternalViewers& externalViewers() { return *externalViewers_; }
    BrowserPane& browserPane() { return *browserPane_; }
    DetailFieldsPart& detailFields() { return *details_; }
    CategoriesPart& categories() { return *categories_; }
    MenuBarPart& menuBar() { return *menuBar_; }
    ToolBarPart& toolBar() { return *toolBar_; }
    ToolBarCommands& toolBarCommands() { return *toolBarCommands_; }
    SidePanelPart& sidePanel() { return *sidePanel_; }
    PanelEntries& panelEntries() { return *panelEntries_; }
    WindowLayoutPart& layout() { return *layout_; }
    SharedCollectionPart& sharedCollection() { return *shared_; }
    VisibleFocus& visibleFocus() { return *visibleFocus_; }
    look::FocusFrame& focusFrame() { return *focusFrame_; }
    QTimer& Timer3() { return *timer3_; }
    QCheckBox& CheckSort();
    QCheckBox& CheckCompress();
    QCalendarWidget& MonthView1() { return *monthView1_; }

    static constexpr int kDesignedHeightTwips = 8184;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The start's steps; the stored user password (or its hash) when they all succeed.
    QString runLoadSteps();
    // Opens the settings file of this opening; a server collection's desk settings that another
    // collection's key made start anew.
    void openSettingsDatabase(const QString& path, const db::DatabaseKey& key);
    void applySettings();
    void connectParts();
    void setReadingTabOrder();

    Services& services_;
    Session& session_;
    WindowHost& host_;
    QTimer* timer3_;
    QCalendarWidget* monthView1_;
    MenuBarPart* menuBar_;
    ToolBarPart* toolBar_;
    SidePanelPart* sidePanel_;
    PictureDisplayPart* display_;
    PictureListPart* list_;
    std::unique_ptr<MainWindowNavigator> navigator_;
    AddSequence* addSequence_;
    PictureDrop* pictureDrop_;
    PictureCommands* pictureCommands_;
    PictureExport* pictureExport_;
    ExternalViewers* externalViewers_;
    BrowserPane* browserPane_;
    ViewersPart* viewers_;
    DetailFieldsPart* details_;
    CategoriesPart* categories_;
    WindowLayoutPart* layout_;
    ToolBarCommands* toolBarCommands_;
    PanelEntries* panelEntries_;
    SharedCollectionPart* shared_;
    VisibleFocus* visibleFocus_;
    look::FocusFrame* focusFrame_;
};
