#include "maintenance/compaction_window.h"

#include "maintenance/small_window_surface.h"

#include "look/look.h"
#include "look/twips.h"
#include "session/collection_access.h"
#include "session/server_access.h"
#include "session/services.h"
#include "session/window_host.h"

#include "db/db_error.h"

#include "program_pictures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

QLabel* waitLabel(QWidget* panel, const char* name, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, panel);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    QFont f = look::arial(9);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setStyleSheet(QStringLiteral("QLabel { color: rgb(38,38,43); background: transparent; }"));
    l->setGeometry(geometry);
    return l;
}

QString failureText(const QString& description) {
    return QStringLiteral("Error - It is Recommanded to Compact the DataBase on Startup to Avoid Errors.\n") +
           description;
}

} // namespace

Form2::Form2(Services& services, WindowHost& host, db::CompactionProbe probe)
    : QWidget(nullptr, Qt::Window | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(services), host_(host), probe_(std::move(probe)), timer1_(new QTimer(this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Compacting DataBase ..."));
    setFixedSize(px(5292), px(2964));
    setFont(look::smallWindowFont());

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setGeometry(twRect(300, 315, 4680, 2340));
    look::colour(panel, look::kPanelLight, look::kPanel);

    auto* logo = new QLabel(panel);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(twRect(288, 360, 960, 972));
    logo->setScaledContents(true);
    logo->setPixmap(programPictures::pixmap(programPictures::Picture::Logo, devicePixelRatioF()));

    label1_ = waitLabel(panel, "Label1", QStringLiteral("Compacting DataBase"), twRect(2080, 690, 2260, 300));
    label2_ = waitLabel(panel, "Label2", QStringLiteral("Please Wait ..."), twRect(2080, 1200, 2260, 300));

    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);
    timer1_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, &Form2::Timer1_Timer);

    look::centreOnScreen(*this);
}

Form2::~Form2() = default;

void Form2::CompactPictureDatabase() {
    services_.state.ExitOnUnload = false;
    setCursor(Qt::WaitCursor);
    // Shown and painted before the work holds the thread; no click or key is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    compactAndReport();
    services_.state.SlideTimeFrom.clear();
    timer1_->start();
}

void Form2::compactAndReport() {
    try {
        // With no command running the main window goes here and now, and its files close with it.
        host_.unloadMainWindow();
        // On a server the server compacts its own tables; other desks go on working meanwhile.
        if (services_.server)
            services_.server->compact();
        else
            db::compactPictureDatabase(services_.programFolder, services_.collection.keys().picture, probe_);
        return;
    } catch (const db::DbError& e) {
        if (e.kind() == db::DbError::Kind::NotEnoughSpace) {
            // Nothing was written: the database only needs room beside it, not compacting at start-up.
            services_.dialogs.message(this, e.description(), {}, MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
        services_.dialogs.message(this, failureText(e.description()), {}, MsgButtons::Ok, MsgIcon::Critical);
    } catch (const std::exception& e) {
        services_.dialogs.message(this, failureText(QString::fromLocal8Bit(e.what())), {}, MsgButtons::Ok,
                                  MsgIcon::Critical);
    }
}

void Form2::Timer1_Timer() {
    unsetCursor();
    host_.Main();
    host_.releaseCompactionWindow();
}

void Form2::paintEvent(QPaintEvent*) {
    if (surface_.size() != size()) surface_ = smallWindowSurface(size(), look::kPanel);
    QPainter(this).drawPixmap(0, 0, surface_);
}

// Keys do nothing here: the window only asks the user to wait.
void Form2::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

// The window has no close button; it goes when the main window is back.
void Form2::closeEvent(QCloseEvent* event) {
    event->ignore();
}
