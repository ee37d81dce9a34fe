#pragma once
// Form1: the main window. It owns the data controls and composes the parts of the window.
#include <QWidget>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QTimer;
class Module1;
class PictureListPart;
class PictureDisplayPart;
class AddSequence;
class PictureCommands;
class ViewersPart;
class DetailFieldsPart;
class CategoriesPart;

namespace db {
class Connection;
class DataControl;
} // namespace db

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(Module1& module);
    ~Form1() override;

    // The load handler: opens the databases, applies the settings, builds the list, shows the window
    // or the password prompt. False when a step failed (the caller reports it and ends the program).
    bool load();
    // Saves the current record's pending edits before the window goes away.
    void saveBeforeUnload();
    // Sets the picture list's ListIndex, which selects and shows that picture.
    void selectListIndex(int index);
    // Shows the window centred on the screen.
    void showMainWindow();

    Module1& module() { return module_; }
    db::DataControl& Adodc3() { return *adodc3_; }
    db::DataControl& Adodc1() { return *adodc1_; }
    db::DataControl& AdodcCategories() { return *adodcCategories_; }
    db::DataControl& AdodcForm1Options() { return *adodcForm1Options_; }
    db::DataControl& AdodcOptions() { return *adodcOptions_; }
    PictureListPart& pictureList() { return *list_; }
    ViewersPart& viewers() { return *viewers_; }
    PictureDisplayPart& pictureDisplay() { return *display_; }
    AddSequence& addSequence() { return *addSequence_; }
    PictureCommands& pictureCommands() { return *pictureCommands_; }
    DetailFieldsPart& detailFields() { return *details_; }
    CategoriesPart& categories() { return *categories_; }
    QTimer& Timer3() { return *timer3_; }
    QCheckBox& CheckSort() { return *checkSort_; }
    QCheckBox& CheckCompress() { return *checkCompress_; }
    QCalendarWidget& MonthView1() { return *monthView1_; }

    // Client width in pixels for a stored outer width in twips.
    static int clientWidthFor(int outerTwips);
    static constexpr int kDesignedHeightTwips = 8184;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void runLoadSteps();
    void applySettings();
    void setWindowWidthTwips(int twips);

    Module1& module_;
    std::shared_ptr<db::Connection> pictureDb_;
    std::shared_ptr<db::Connection> settingsDb_;
    db::DataControl* adodc3_;
    db::DataControl* adodc1_;
    db::DataControl* adodcCategories_;
    db::DataControl* adodcForm1Options_;
    db::DataControl* adodcOptions_;
    QTimer* timer3_;
    QCheckBox* checkSort_;
    QCheckBox* checkCompress_;
    QCalendarWidget* monthView1_;
    PictureDisplayPart* display_;
    PictureListPart* list_;
    AddSequence* addSequence_;
    PictureCommands* pictureCommands_;
    ViewersPart* viewers_;
    DetailFieldsPart* details_;
    CategoriesPart* categories_;
};
