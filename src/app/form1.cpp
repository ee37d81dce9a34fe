#include "form1.h"

#include "categories_part.h"
#include "detail_fields_part.h"
#include "main_window_navigator.h"
#include "picture_display_part.h"
#include "picture_list_part.h"
#include "temporary_tool_bar.h"

#include "look/clickable_label.h"
#include "look/look.h"
#include "look/twips.h"
#include "pictures/add_sequence.h"
#include "pictures/browser_pane.h"
#include "pictures/external_viewers.h"
#include "pictures/picture_commands.h"
#include "pictures/picture_export.h"
#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/refusal_text.h"
#include "session/services.h"
#include "session/session.h"
#include "session/window_host.h"
#include "viewers/viewers_part.h"

#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/keys.h"
#include "db/settings_database.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <QTimer>

namespace {

QByteArray templateBytes() {
    QFile f(QStringLiteral(":/db/template.mdb"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the database template is missing from the program");
    return f.readAll();
}

} // namespace

Form1::Form1(Services& services, Session& session, WindowHost& host)
    : services_(services), session_(session), host_(host), timer3_(new QTimer(this)),
      checkSort_(new QCheckBox(this)), checkCompress_(new QCheckBox(this)), monthView1_(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Corvanta"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    look::colour(this, look::kWindow, look::kLightText);
    setFont(look::arial());
    setFixedSize(clientWidthFor(6650), px(kDesignedHeightTwips));

    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer3_->setInterval(3000);

    checkSort_->setObjectName(QStringLiteral("CheckSort"));
    checkCompress_->setObjectName(QStringLiteral("CheckCompress"));
    checkSort_->hide();
    checkCompress_->hide();

    monthView1_->setObjectName(QStringLiteral("MonthView1"));
    monthView1_->setGeometry(0, 0, px(2832), px(2256));
    monthView1_->hide();

    display_ = new PictureDisplayPart(*this, session_, services_);
    list_ = new PictureListPart(*this, session_, services_, *display_, *timer3_);
    navigator_ = std::make_unique<MainWindowNavigator>(*this, *list_, *display_, *timer3_, *checkCompress_);
    addSequence_ = new AddSequence(*this, session_, services_, *navigator_);
    pictureCommands_ = new PictureCommands(*this, session_, services_, *navigator_);
    pictureExport_ = new PictureExport(*this, session_, services_, *navigator_);
    externalViewers_ = new ExternalViewers(*this, session_, services_, *navigator_);
    browserPane_ = new BrowserPane(*this, session_, services_, *navigator_);
    viewers_ = new ViewersPart(*this, session_, services_, *navigator_, host_);
    addTemporaryToolBar(*this);
    details_ = new DetailFieldsPart(*this, session_, services_, *navigator_, *display_, *monthView1_);
    categories_ = new CategoriesPart(*this, session_, services_, *navigator_, *details_);

    connect(list_, &PictureListPart::sortedByName, checkSort_, [this] { checkSort_->setChecked(true); });
    connect(list_, &PictureListPart::filterShown, categories_, &CategoriesPart::showFilter);
    // A click on the shown picture or its frame stops a slide show running in the main window.
    connect(display_, &PictureDisplayPart::pictureClicked, timer3_, &QTimer::stop);
    connect(static_cast<ClickableLabel*>(display_->image()), &ClickableLabel::doubleClicked, externalViewers_,
            &ExternalViewers::ImagePicturesandXrays_DblClick);
    connect(details_, &DetailFieldsPart::viewFileRequested, externalViewers_,
            &ExternalViewers::CmdPicturesXraysEdit_Click);
    connect(list_, &PictureListPart::pictureSelected, browserPane_, &BrowserPane::hidePane);
}

// The parts go with the window; the session they are bound to is released by the controller after.
Form1::~Form1() = default;

PictureNavigator& Form1::navigator() { return *navigator_; }

int Form1::clientWidthFor(int outerTwips) { return px(outerTwips) - 6; }

void Form1::setWindowWidthTwips(int twips) { setFixedSize(clientWidthFor(twips), height()); }

Form1::LoadOutcome Form1::load() {
    QString stored;
    try {
        stored = runLoadSteps();
    } catch (const db::DbError& e) {
        // Which file and why, never the key: a missing database, a wrong key and damage read differently.
        qCCritical(lcApp) << "the main window cannot start:" << e.description() << "in" << services_.programFolder;
        return LoadOutcome::Failed;
    } catch (const std::exception& e) {
        qCCritical(lcApp) << "the main window cannot start:" << e.what() << "in" << services_.programFolder;
        return LoadOutcome::Failed;
    }
    ProgramState& state = services_.state;
    LoadOutcome outcome = LoadOutcome::Hidden;
    if (!stored.isEmpty() && state.SessionPassword.isEmpty()) {
        outcome = LoadOutcome::AskPassword;
    } else if (!state.bThumbnailsOpen) {
        showMainWindow();
        outcome = LoadOutcome::Shown;
    }
    if (!stored.isEmpty())
        state.SessionPassword = stored;
    details_->createShadows();
    return outcome;
}

QString Form1::runLoadSteps() {
    const QString& folder = services_.programFolder;
    const db::DatabaseKeys& keys = services_.keys;

    // The settings file is made before any database is opened.
    const QString settingsPath = db::files::settingsDatabasePath(folder);
    db::writeSettingsDatabaseIfMissing(settingsPath, templateBytes(), keys.settings);

    session_.openPictureDatabase(db::files::pictureDatabasePath(folder), keys.picture);
    session_.AdodcCategories().setRecordSource(db::RecordSource::categories());
    session_.AdodcCategories().refresh();
    categories_->pLoadCategories();

    session_.AdodcForm1Options().setRecordSource(db::RecordSource::options());
    session_.AdodcForm1Options().refresh();

    session_.openSettingsDatabase(settingsPath, keys.settings);
    session_.AdodcOptions().setRecordSource(db::RecordSource::options());
    session_.AdodcOptions().refresh();

    applySettings();

    list_->CmdPictures_Click();
    services_.state.ExitOnUnload = true;
    QFile::remove(db::files::compactedCopyPath(folder));
    monthView1_->setSelectedDate(services_.clock.today());

    db::RecordSet& options = session_.AdodcForm1Options().recordset();
    options.setAbsolutePosition(1);
    if (options.absolutePosition() != 1)
        throw std::runtime_error("the picture database's Options table has no rows");
    return options.value(2).toString();
}

void Form1::showMainWindow() {
    show();
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        move(avail.center().x() - frameGeometry().width() / 2, avail.center().y() - frameGeometry().height() / 2);
    }
}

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
        checkCompress_->setChecked(true);
    const int width = settings.value(5).toString().trimmed().toInt();
    setWindowWidthTwips(width > 0 ? width : 6650);
}

void Form1::saveBeforeUnload() {
    if (!session_.Adodc3().isOpen())
        return;
    try {
        session_.Adodc3().recordset().update();
    } catch (const db::DbError& e) {
        // The record is saved in one piece, so a refused value takes the record's other edits with it:
        // say so rather than lose them unseen.
        services_.dialogs.message(this, refusalText(e));
    }
}

void Form1::selectListIndex(int index) { list_->setListIndex(index); }

void Form1::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!services_.state.ExitOnUnload)
        return;
    hide();
    // The window goes once this handler, and any command it interrupted, has returned.
    services_.commands.afterCommands([host = &host_] { host->unloadMainWindow(); });
}
