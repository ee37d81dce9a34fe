/*
 * Builds the main window. It fixes the window's size and look, creates the picture, list, menu,
 * tool bar, side panel, detail, category, viewer and layout parts in the order their references
 * require, and wires their signals together. load() opens the databases and applies stored
 * settings through runLoadSteps, then shows the window unless thumbnails are open, creates the
 * detail shadows and starts following the shared collection. Any exception during loading is
 * logged and reported as LoadOutcome::Failed instead of escaping. Closing never destroys the
 * window directly: the close event is refused, and when ExitOnUnload is set the window hides and
 * the host unloads it after the running commands return.
 */
#include "form1.h"

#include "categories_part.h"
#include "detail_fields_part.h"
#include "main_window_navigator.h"
#include "picture_display_part.h"
#include "menu_bar_part.h"
#include "panel_entries.h"
#include "picture_list_part.h"
#include "shared_collection_part.h"
#include "side_panel_part.h"
#include "tool_bar_commands.h"
#include "tool_bar_part.h"
#include "visible_focus.h"
#include "window_layout_part.h"

#include "look/clickable_label.h"
#include "look/focus_frame.h"
#include "look/look.h"
#include "look/month_calendar.h"
#include "look/twips.h"
#include "maintenance/password_window.h"
#include "pictures/add_sequence.h"
#include "pictures/browser_pane.h"
#include "pictures/external_viewers.h"
#include "pictures/picture_drop.h"
#include "pictures/picture_commands.h"
#include "pictures/picture_export.h"
#include "session/collection_access.h"
#include "session/command_tracker.h"
#include "session/edit_conflict.h"
#include "session/logging.h"
#include "session/pending_edits.h"
#include "session/server_access.h"
#include "session/services.h"
#include "session/session.h"
#include "session/window_host.h"
#include "viewers/viewers_part.h"

#include "db/compaction.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/database_key.h"
#include "db/settings_database.h"
#include "db/server_store.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// The settings template is read from the program's Qt resources. A missing resource throws
// std::runtime_error, which load turns into Failed.
QByteArray templateBytes() {
    QFile f(QStringLiteral(":/db/template.mdb"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the database template is missing from the program");
    return f.readAll();
}

} // namespace

// timer3_ and monthView1_ are made in the initializer list because the list part and the detail
// part take references to them. Each part below is built after every part it is handed.
Form1::Form1(Services& services, Session& session, WindowHost& host)
    : services_(services), session_(session), host_(host), timer3_(new QTimer(this)),
      monthView1_(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Corvanta"));
    // A fixed-size window with only a title, a close button and a minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    look::colour(this, look::kWindow, look::kLightText);
    setFont(look::arial());
    setMouseTracking(true);
    // Starts at the narrow width; applySettings later sets the stored width through the layout
    // part.
    setFixedSize(WindowLayoutPart::clientWidthFor(WindowLayoutPart::kNarrowTwips), px(kDesignedHeightTwips));

    timer3_->setObjectName(QStringLiteral("Timer3"));
    // The interval is 3000 ms. Timer3 is stopped by a click on the picture and by the File menu.
    timer3_->setInterval(3000);

    monthView1_->setObjectName(QStringLiteral("MonthView1"));
    monthView1_->setGeometry(0, 0, px(2832), px(2256));
    look::monthCalendar(*monthView1_);
    monthView1_->hide();

    menuBar_ = new MenuBarPart(*this);
    toolBar_ = new ToolBarPart(*this);
    display_ = new PictureDisplayPart(*this, session_, services_);
    list_ = new PictureListPart(*this, session_, services_, *display_, *timer3_);
    sidePanel_ = new SidePanelPart(*this);
    // CheckCompress() dereferences sidePanel_, so the side panel must already exist here.
    navigator_ = std::make_unique<MainWindowNavigator>(*this, *list_, *display_, *timer3_, CheckCompress());
    addSequence_ = new AddSequence(*this, session_, services_, *navigator_);
    pictureDrop_ = new PictureDrop(*this, session_, services_, *navigator_, *addSequence_);
    pictureCommands_ = new PictureCommands(*this, session_, services_, *navigator_);
    pictureExport_ = new PictureExport(*this, session_, services_, *navigator_);
    externalViewers_ = new ExternalViewers(*this, session_, services_, *navigator_);
    browserPane_ = new BrowserPane(*this, session_, services_, *navigator_);
    viewers_ = new ViewersPart(*this, session_, services_, *navigator_, host_);
    details_ = new DetailFieldsPart(*this, session_, services_, *navigator_, *display_, *monthView1_);
    categories_ = new CategoriesPart(*this, session_, services_, *navigator_, *details_);
    // Called with the new width whenever the window width changes. The bars follow it, the detail
    // colours are taken again from the Date box, and the picture label is placed again.
    layout_ = new WindowLayoutPart(*this, session_, services_, host_, [this](int width) {
        menuBar_->followWidth(width);
        toolBar_->followWidth(width);
        details_->takeDateColours();
        display_->placeLabelWH();
    });
    // Each tool bar action is a lambda into another part. The two that need a picture do nothing
    // when the session has none.
    toolBarCommands_ = new ToolBarCommands(
        *this, services_, *addSequence_, *pictureCommands_, *viewers_,
        {[this] { browserPane_->hidePane(); }, [this] { externalViewers_->CmdPicturesXraysEdit_Click(); },
         [this] {
             // The tool bar does nothing without a picture; a double click on the picture beeps.
             if (session_.pictureCount() > 0)
                 externalViewers_->ImagePicturesandXrays_DblClick();
         },
         [this] {
             if (session_.pictureCount() > 0)
                 browserPane_->ImageBowse_Click();
         },
         [this] { browserPane_->help(); }});
    panelEntries_ = new PanelEntries(*this, services_, *sidePanel_,
                                     {[this](bool bmp) { pictureExport_->saveToFile(bmp); },
                                      [this](int quality) { pictureExport_->saveToJpg(quality); },
                                      [this] { pictureExport_->copyToClipboard(); },
                                      [this] {
                                          Form4 window(services_, session_, this);
                                          window.exec();
                                          // The collection moved to new files: the window opens them.
                                          if (window.filesReplaced()) {
                                              // ReselectPosition is the list index plus one, so
                                              // list index 4 is stored as 5. With ExitOnUnload
                                              // cleared, closeEvent ignores close requests while
                                              // the host reloads the window.
                                              services_.state.ReselectPosition = list_->listIndex() + 1;
                                              services_.state.ExitOnUnload = false;
                                              host_.ReloadMainWindow();
                                          }
                                      },
                                      [this] { host_.CompactPictureDatabase(); }});
    // The shared collection part needs the list and category parts, so it comes last. connectParts
    // needs every part, and VisibleFocus is set up after the tab order is in place.
    shared_ = new SharedCollectionPart(*this, session_, services_, *list_, *categories_);
    connectParts();
    setReadingTabOrder();
    visibleFocus_ = new VisibleFocus(*this);
    visibleFocus_->allowOutside(*list_->focusSink());
    focusFrame_ = new look::FocusFrame(*this);
}

// Links each consecutive pair of names found in the window. A missing name is skipped and the
// chain goes on from the last widget found: if TextField20 were absent, TextField15 would lead
// straight to TextField14.
void Form1::setReadingTabOrder() {
    // The list, the navigation, the detail column, the right-hand column, then the categories.
    const char* const order[] = {
        "ComboPictXrays", "ComdADOMove3", "ComdADOMove1", "ComdADOMove2", "ComdADOMove4", "TextField16",
        "TextField11", "TextField15", "TextField20", "TextField14", "TextField13", "TextField0", "TextField7",
        "TextField9", "TextField1", "TextField2", "TextField3", "TextField8", "TextField10", "ComboGender",
        "ComboMartStaus", "TextField5", "TextField4", "TextField6", "TextField12", "ComboCategory",
        "CmdADDCateg", "CmdDeleteCateg", "CheckFilterByCategory"};
    QWidget* previous = nullptr;
    for (const char* name : order) {
        QWidget* w = findChild<QWidget*>(QLatin1String(name));
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void Form1::connectParts() {
    // A sort by name from the list ticks the side panel's sort box to match.
    connect(list_, &PictureListPart::sortedByName, this, [this] { CheckSort().setChecked(true); });
    connect(list_, &PictureListPart::filterShown, categories_, &CategoriesPart::showFilter);
    // A click on the shown picture or its frame stops a slide show running in the main window.
    connect(display_, &PictureDisplayPart::pictureClicked, timer3_, &QTimer::stop);

    connect(toolBar_, &ToolBarPart::clicked, toolBarCommands_, &ToolBarCommands::Image1_Click);
    connect(menuBar_, &MenuBarPart::fileClicked, this, [this] {
        timer3_->stop();
        sidePanel_->open();
    });
    connect(menuBar_, &MenuBarPart::pointerOverBar, sidePanel_, &SidePanelPart::close);
    connect(sidePanel_, &SidePanelPart::pointerInPanel, menuBar_, &MenuBarPart::restFileLabel);
    connect(sidePanel_, &SidePanelPart::entryClicked, panelEntries_, &PanelEntries::Label7_Click);
    connect(sidePanel_, &SidePanelPart::sortClicked, this, [this] { layout_->CheckSort_Click(CheckSort().isChecked()); });
    // The panel is closed only while the window is visible, then the check box's current state is
    // applied to the layout.
    connect(sidePanel_, &SidePanelPart::compressClicked, this, [this] {
        if (isVisible())
            sidePanel_->close();
        layout_->CheckCompress_Click(CheckCompress().isChecked());
    });
    // Moves over the bars, the picture and the bare background close the panel.
    for (QWidget* w : {toolBar_->toolBar(), display_->frame(), static_cast<QWidget*>(display_->image()),
                       static_cast<QWidget*>(this)})
        sidePanel_->closeOnPointerOver(w);
    connect(toolBar_, &ToolBarPart::pointerOverBar, menuBar_, &MenuBarPart::restFileLabel);
    // The display's image is treated as a ClickableLabel for its doubleClicked signal.
    connect(static_cast<ClickableLabel*>(display_->image()), &ClickableLabel::doubleClicked, externalViewers_,
            &ExternalViewers::ImagePicturesandXrays_DblClick);
    connect(details_, &DetailFieldsPart::viewFileRequested, externalViewers_,
            &ExternalViewers::CmdPicturesXraysEdit_Click);
    connect(list_, &PictureListPart::pictureSelected, browserPane_, &BrowserPane::hidePane);
}

QCheckBox& Form1::CheckSort() { return *sidePanel_->CheckSort(); }
QCheckBox& Form1::CheckCompress() { return *sidePanel_->CheckCompress(); }

// The parts go with the window; the session they are bound to is released by the controller after.
Form1::~Form1() = default;

PictureNavigator& Form1::navigator() { return *navigator_; }

// Database errors are logged with the server's shown address, or the program folder for a local
// collection. Other exceptions are logged with the folder. Either way the result is Failed. The
// shadows and the shared-collection follow run even when the window stays hidden.
Form1::LoadOutcome Form1::load() {
    QString stored;
    try {
        stored = runLoadSteps();
    } catch (const db::DbError& e) {
        // Which file and why, never the key: a missing database, a wrong key and damage read differently.
        qCCritical(lcApp) << "the main window cannot start:" << e.description() << "in"
                          << (services_.server ? services_.server->address().shown() : services_.programFolder);
        return LoadOutcome::Failed;
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "the main window cannot start:" << e.what() << "in" << services_.programFolder;
        return LoadOutcome::Failed;
    }
    ProgramState& state = services_.state;
    LoadOutcome outcome = LoadOutcome::Hidden;
    if (!state.bThumbnailsOpen) {
        showMainWindow();
        outcome = LoadOutcome::Shown;
    }
    // Only a non-empty stored password replaces SessionPassword.
    if (!stored.isEmpty())
        state.SessionPassword = stored;
    details_->createShadows();
    shared_->follow();
    return outcome;
}

// The order matters. Keys are checked first, then the picture file for a local collection. The
// settings file is written from the template if missing, then the picture store or database is
// opened and the categories are loaded. After that come the picture database's options, the
// settings database and its options, the settings themselves and the picture list. Finally the
// leftover compacted copy is removed and the calendar is set to today. The return value is field 2
// of the first options row.
QString Form1::runLoadSteps() {
    const QString& folder = services_.programFolder;
    // A collection on a server keeps this desk's settings in a file under a key drawn from its own.
    const db::DatabaseKey& settingsKey =
        services_.server ? services_.server->settingsKey() : services_.collection.keys().settings;
    // A collection without a settings key cannot go on, so loading stops before any file is
    // touched.
    if (settingsKey.empty())
        throw std::runtime_error("the collection's keys are not at hand");

    // A folder without a picture database is left as it was found: no settings file is written there.
    const QString picturePath = db::files::pictureDatabasePath(folder);
    // A local collection must already have its picture database file; a server collection has none
    // in the folder.
    if (!services_.server && !QFileInfo(picturePath).isFile())
        throw db::DbError::missingFile(picturePath);
    // The settings file is made before any database is opened; for a collection on a server it is this
    // desk's own.
    const QString settingsPath = db::files::settingsDatabasePath(folder);
    db::writeSettingsDatabaseIfMissing(settingsPath, templateBytes(), settingsKey);

    if (services_.server)
        session_.usePictureStore(services_.server->openStore());
    else
        session_.openPictureDatabase(picturePath, services_.collection.keys().picture);
    session_.AdodcCategories().setRecordSource(db::RecordSource::categories());
    session_.AdodcCategories().refresh();
    categories_->pLoadCategories();

    session_.AdodcForm1Options().setRecordSource(db::RecordSource::options());
    session_.AdodcForm1Options().refresh();

    openSettingsDatabase(settingsPath, settingsKey);
    session_.AdodcOptions().setRecordSource(db::RecordSource::options());
    session_.AdodcOptions().refresh();

    applySettings();

    list_->CmdPictures_Click();
    services_.state.ExitOnUnload = true;
    db::removeLeftoverCompactedCopy(folder);
    monthView1_->setSelectedDate(services_.clock.today());

    db::RecordSet& options = session_.AdodcForm1Options().recordset();
    // An empty Options table leaves the position somewhere other than 1, and the check below
    // catches that.
    options.setAbsolutePosition(1);
    if (options.absolutePosition() != 1)
        throw std::runtime_error("the picture database's Options table has no rows");
    return options.value(2).toString();
}

// Only a server collection with a WrongKeyOrNotDatabase error is recovered: its settings file is
// deleted and made again from the template. Every other error is rethrown. If the file cannot be
// removed, the original error is rethrown. A failure of the second open propagates.
void Form1::openSettingsDatabase(const QString& path, const db::DatabaseKey& key) {
    try {
        session_.openSettingsDatabase(path, key);
    } catch (const db::DbError& e) {
        // This desk's settings of a collection on a server belong to that collection's key: one made
        // anew under the same address starts again from the default settings.
        if (!services_.server || e.kind() != db::DbError::Kind::WrongKeyOrNotDatabase)
            throw;
        qCWarning(lcApp) << "this desk's settings of the collection are another collection's; they start anew:"
                         << path;
        if (!QFile::remove(path))
            throw;
        db::writeSettingsDatabaseIfMissing(path, templateBytes(), key);
        session_.openSettingsDatabase(path, key);
    }
}

void Form1::showMainWindow() {
    show();
    look::centreOnScreen(*this);
}

// Empty Options3, Options4 and Options5 get the defaults NoSort, Compress and 6650, and update()
// writes them back. The compress box is only ever ticked here, never cleared. The width is parsed
// after trimming: " 7200 " gives 7200, while "0" or text with no number gives 0 and falls back to
// kNarrowTwips.
void Form1::applySettings() {
    db::RecordSet& settings = session_.AdodcOptions().recordset();
    settings.setAbsolutePosition(1);
    if (settings.absolutePosition() != 1)
        throw std::runtime_error("the settings database's Options table has no rows");
    if (settings.actualSize(QStringLiteral("Options3")) == 0)
        settings.setValue(3, QStringLiteral("NoSort"));
    if (settings.actualSize(QStringLiteral("Options4")) == 0)
        settings.setValue(4, QStringLiteral("Compress"));
    if (settings.actualSize(QStringLiteral("Options5")) == 0)
        settings.setValue(5, QStringLiteral("6650"));
    settings.update();
    if (settings.value(4).toString() == QLatin1String("Compress"))
        CheckCompress().setChecked(true);
    const int width = settings.value(5).toString().trimmed().toInt();
    layout_->setWidthTwips(width > 0 ? width : WindowLayoutPart::kNarrowTwips);
}

// Saves pending edits and may ask the user through the dialogs service before the window unloads.
bool Form1::saveBeforeUnload() { return ::savePendingEdits(session_, services_.dialogs, this); }

// Saves pending edits without dialogs and returns the database error, if any, for the caller to
// handle.
std::optional<db::DbError> Form1::savePendingEdits() { return trySavePendingEdits(session_); }

void Form1::selectListIndex(int index) { list_->setListIndex(index); }

void Form1::closeEvent(QCloseEvent* event) {
    // The event is always refused. The window is unloaded only later, through the host.
    event->ignore();
    if (!services_.state.ExitOnUnload)
        return;
    // Hiding first takes the window off the screen while a command that was interrupted still
    // finishes.
    hide();
    // The window goes once this handler, and any command it interrupted, has returned.
    services_.commands.afterCommands([host = &host_] { host->unloadMainWindow(); });
}
