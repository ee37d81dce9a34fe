#include "form1.h"

#include "categories_part.h"
#include "detail_fields_part.h"
#include "form3.h"
#include "temporary_tool_bar.h"
#include "module1.h"
#include "picture_display_part.h"
#include "picture_list_part.h"
#include "pictures/add_sequence.h"
#include "pictures/picture_commands.h"
#include "viewers/viewers_part.h"
#include "twips.h"

#include "db/connection.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/settings_database.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

QByteArray templateBytes() {
    QFile f(QStringLiteral(":/db/template.mdb"));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("The database template is missing."));
    return f.readAll();
}

// A failure of the load handler that is not a database error.
struct LoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

Form1::Form1(Module1& module)
    : module_(module), adodc3_(new db::DataControl(this)), adodc1_(new db::DataControl(this)),
      adodcCategories_(new db::DataControl(this)), adodcForm1Options_(new db::DataControl(this)),
      adodcOptions_(new db::DataControl(this)), timer3_(new QTimer(this)), checkSort_(new QCheckBox(this)),
      checkCompress_(new QCheckBox(this)), monthView1_(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Corvanta"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 64));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    setFont(f);

    adodc3_->setObjectName(QStringLiteral("Adodc3"));
    adodc1_->setObjectName(QStringLiteral("Adodc1"));
    adodcCategories_->setObjectName(QStringLiteral("AdodcCategories"));
    adodcForm1Options_->setObjectName(QStringLiteral("AdodcForm1Options"));
    adodcOptions_->setObjectName(QStringLiteral("AdodcOptions"));

    timer3_->setObjectName(QStringLiteral("Timer3"));
    timer3_->setInterval(3000);

    checkSort_->setObjectName(QStringLiteral("CheckSort"));
    checkCompress_->setObjectName(QStringLiteral("CheckCompress"));
    checkSort_->hide();
    checkCompress_->hide();

    monthView1_->setObjectName(QStringLiteral("MonthView1"));
    monthView1_->setGeometry(0, 0, px(2832), px(2256));
    monthView1_->hide();

    display_ = new PictureDisplayPart(*this);
    list_ = new PictureListPart(*this, *display_);
    addSequence_ = new AddSequence(*this);
    pictureCommands_ = new PictureCommands(*this);
    viewers_ = new ViewersPart(*this);
    addTemporaryToolBar(*this);
    details_ = new DetailFieldsPart(*this, *display_);
    categories_ = new CategoriesPart(*this, *list_, *details_);

    setFixedSize(clientWidthFor(6650), px(kDesignedHeightTwips));
}

Form1::~Form1() = default;

int Form1::clientWidthFor(int outerTwips) { return px(outerTwips) - 6; }

void Form1::setWindowWidthTwips(int twips) { setFixedSize(clientWidthFor(twips), height()); }

bool Form1::load() {
    try {
        runLoadSteps();
        return true;
    } catch (const db::DbError&) {
    } catch (const std::exception&) {
    }
    return false;
}

void Form1::runLoadSteps() {
    ProgramState& state = module_.state();
    const QString folder = module_.programFolder();
    const db::DatabaseKeys& keys = module_.keys();

    // The settings file is made before any database is opened.
    const QString settingsPath = db::files::settingsDatabasePath(folder);
    db::writeSettingsDatabaseIfMissing(settingsPath, templateBytes(), keys.settings);

    pictureDb_ = db::Connection::open(db::files::pictureDatabasePath(folder), keys.picture);
    adodcCategories_->setConnection(pictureDb_);
    adodcCategories_->setRecordSource(db::RecordSource::categories());
    adodcCategories_->refresh();
    categories_->pLoadCategories();

    adodc3_->setConnection(pictureDb_);
    adodc1_->setConnection(pictureDb_);

    adodcForm1Options_->setConnection(pictureDb_);
    adodcForm1Options_->setRecordSource(db::RecordSource::options());
    adodcForm1Options_->refresh();

    settingsDb_ = db::Connection::open(settingsPath, keys.settings);
    adodcOptions_->setConnection(settingsDb_);
    adodcOptions_->setRecordSource(db::RecordSource::options());
    adodcOptions_->refresh();

    applySettings();

    list_->CmdPictures_Click();
    state.ExitOnUnload = true;
    QFile::remove(db::files::compactedCopyPath(folder));
    monthView1_->setSelectedDate(module_.services().clock.today());

    db::RecordSet& options = adodcForm1Options_->recordset();
    options.setAbsolutePosition(1);
    if (options.absolutePosition() != 1)
        throw LoadFailure("the Options table has no rows");
    const QString stored = options.value(2).toString();
    if (!stored.isEmpty() && state.SessionPassword.isEmpty())
        module_.showPasswordPrompt();
    else if (!state.bThumbnailsOpen)
        showMainWindow();
    if (!stored.isEmpty())
        state.SessionPassword = stored;
    details_->createShadows();
}

void Form1::showMainWindow() {
    show();
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        move(avail.center().x() - frameGeometry().width() / 2, avail.center().y() - frameGeometry().height() / 2);
    }
}

void Form1::applySettings() {
    db::RecordSet& settings = adodcOptions_->recordset();
    settings.setAbsolutePosition(1);
    if (settings.absolutePosition() != 1)
        throw LoadFailure("the settings have no rows");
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
    if (!adodc3_->isOpen())
        return;
    try {
        adodc3_->recordset().update();
    } catch (const db::DbError& e) {
        // The record is saved in one piece, so a refused value takes the record's other edits with it:
        // say so rather than lose them unseen.
        module_.dialogs().message(this, e.description());
    }
}

void Form1::selectListIndex(int index) { list_->setListIndex(index); }

void Form1::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!module_.state().ExitOnUnload)
        return;
    hide();
    // The window is destroyed by the controller, after this handler has returned.
    QMetaObject::invokeMethod(&module_, [m = &module_] { m->unloadMainWindow(); }, Qt::QueuedConnection);
}
