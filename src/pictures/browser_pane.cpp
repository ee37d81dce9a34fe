#include "pictures/browser_pane.h"

#include "pictures/command_error.h"
#include "pictures/export_rules.h"
#include "pictures/temporary_files.h"
#include "pictures/viewer_file.h"

#include "look/clickable_label.h"
#include "session/command_tracker.h"
#include "session/logging.h"
#include "session/picture_navigator.h"
#include "session/services.h"
#include "session/session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

// The help page lives in a static library: its resource is registered by hand.
static void registerHelpPage() {
    Q_INIT_RESOURCE(help);
}

namespace {

const QUrl kBlank(QStringLiteral("about:blank"));

// Qt WebEngine renders in a helper program of its own; without it the pane cannot be made at all.
QString missingBrowserHelper() {
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper =
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo file(helper);
    if (file.isFile() && file.isExecutable()) return {};
    return QStringLiteral("The browser pane cannot be shown on this system: Qt WebEngine's helper program %1 "
                          "is missing.")
        .arg(helper);
}

// Repaint only: a click now would run another command inside this one.
void letWindowRepaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

BrowserPane::BrowserPane(QWidget& window, Session& session, Services& services, PictureNavigator& navigator)
    : QObject(&window), window_(window), session_(session), services_(services), navigator_(navigator) {
    registerHelpPage();
    // The hidden image that owns View in Browser; the tool bar calls its handler directly.
    auto* image = new ClickableLabel(&window);
    image->setObjectName(QStringLiteral("ImageBowse"));
    image->hide();
    connect(image, &ClickableLabel::clicked, this, &BrowserPane::ImageBowse_Click);
    prepareWindowSurface();
}

// Qt WebEngine draws the pane through OpenGL. A window made without an OpenGL surface is made anew
// when the pane first appears in it: a new native window, a flicker, and a close asked for meanwhile
// lost. A hidden OpenGL widget in the window from the start has the window made with that surface.
void BrowserPane::prepareWindowSurface() {
    if (!missingBrowserHelper().isEmpty())
        return;
    QOpenGLContext probe;
    if (!probe.create())
        return; // no OpenGL here: the pane draws without it and the window keeps its surface
    auto* surface = new QOpenGLWidget(&window_);
    surface->setObjectName(QStringLiteral("BrowserSurface"));
    surface->hide();
}

// The pages go before the profile they were made in.
BrowserPane::~BrowserPane() {
    delete view_.data();
}

QString BrowserPane::helpFilePath(const QString& copiesFolder) {
    return copiesFolder + QStringLiteral("/Help.mht");
}

QByteArray BrowserPane::helpPage() {
    QFile page(QStringLiteral(":/help/help.mht"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

bool BrowserPane::isPaneVisible() const {
    return view_ && !view_->isHidden();
}

QWebEngineView* BrowserPane::pane() {
    if (view_) return view_;
    if (const QString problem = missingBrowserHelper(); !problem.isEmpty()) {
        qCWarning(lcPictures) << problem;
        services_.dialogs.message(&window_, problem, {}, MsgButtons::Ok, MsgIcon::Exclamation);
        return nullptr;
    }
    // Off the record: no cache, history or cookie of a picture or of the help ever reaches the disk.
    if (!profile_) profile_ = new QWebEngineProfile(this);
    profile_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    auto* view = new QWebEngineView(&window_);
    view->setObjectName(QStringLiteral("WebBrowser1"));
    view->setPage(new QWebEnginePage(profile_, view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->hide();
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &BrowserPane::rendererEnded);
    view_ = view;
    return view_;
}

// The pane would stay blank without a word: it closes and says so; the next opening starts afresh.
void BrowserPane::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    qCWarning(lcPictures) << "the browser pane's renderer ended:" << status << "exit code" << exitCode;
    if (!isPaneVisible()) return;
    const CommandScope command(services_.commands);
    close();
    services_.dialogs.message(&window_, rendererEndedText(), {}, MsgButtons::Ok, MsgIcon::Exclamation);
}

void BrowserPane::navigate(const QUrl& address) {
    if (view_) view_->setUrl(address);
}

void BrowserPane::navigateBlank() {
    navigate(kBlank);
}

void BrowserPane::showOverFrame(const QUrl& address) {
    view_->setGeometry(navigator_.pictureFrameGeometry());
    navigate(address);
    navigator_.setPictureShown(false);
    view_->show();
    view_->raise();
    letWindowRepaint();
}

void BrowserPane::close() {
    view_->hide();
    navigateBlank();
    navigator_.setPictureShown(true);
}

void BrowserPane::hidePane() {
    if (isPaneVisible()) close();
}

void BrowserPane::ImageBowse_Click() {
    const CommandScope command(services_.commands);
    if (session_.pictureCount() == 0) return;
    navigator_.stopSlideShow();
    navigateBlank();
    letWindowRepaint();
    if (isPaneVisible()) {
        close();
        return;
    }
    if (!pane()) return;
    try {
        const auto name = viewer_file::write(session_, navigator_.currentPicture(), services_.copiesFolder);
        if (!name) {
            services_.dialogs.message(&window_, export_rules::diskOnlyText());
            return;
        }
        // The pane shows the file itself, so an animated picture plays.
        showOverFrame(QUrl::fromLocalFile(services_.copiesFolder + QLatin1Char('/') + *name));
    } catch (const CommandError& e) {
        services_.dialogs.message(&window_, e.description());
    }
}

void BrowserPane::help() {
    const CommandScope command(services_.commands);
    navigator_.stopSlideShow();
    const QString path = helpFilePath(services_.copiesFolder);
    QString why;
    if (!temporary_files::writePrivate(path, helpPage(), &why)) {
        services_.dialogs.message(
            &window_, QStringLiteral("The help page could not be written to %1: %2").arg(path, why));
        return;
    }
    if (isPaneVisible()) {
        close();
        QFile::remove(path);
        return;
    }
    if (!pane()) {
        QFile::remove(path);
        return;
    }
    showOverFrame(QUrl::fromLocalFile(path));
}
