#pragma once
// The browser pane WebBrowser1, laid exactly over the picture frame: View in Browser shows the current
// picture's file in it (an animated GIF plays), Help shows the help page; each closes it when open.
// The pane is made the first time it is needed, never at start-up.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

class PictureNavigator;
class QUrl;
class QWebEngineProfile;
class QWidget;
class Session;
struct Services;

class BrowserPane : public QObject {
    Q_OBJECT
  public:
    BrowserPane(QWidget& window, Session& session, Services& services, PictureNavigator& navigator);
    ~BrowserPane() override;

    // View in Browser (the hidden ImageBowse): nothing without a record; failures are shown as their
    // description.
    void ImageBowse_Click();
    // Help: writes the help page to Help.mht and shows it, or closes the pane and removes the file.
    void help();
    // Hides the pane and shows the picture again: before most tool-bar commands and when a picture is
    // selected in the list.
    void hidePane();

    bool isPaneVisible() const;
    // The pane; null until first needed, or when it cannot be made here.
    QWebEngineView* WebBrowser1() const { return view_; }

    static QString helpFilePath(const QString& copiesFolder);
    static QString rendererEndedText() {
        return QStringLiteral(
            "The browser pane stopped working and was closed. Open it again to show the picture "
            "or the help.");
    }
    // The help page the program carries (an MHTML document).
    static QByteArray helpPage();

  private:
    void prepareWindowSurface();
    // Makes the pane on first use; null, told and logged, when this system cannot run it.
    QWebEngineView* pane();
    void navigate(const QUrl& address);
    void navigateBlank();
    void showOverFrame(const QUrl& address);
    void close();
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWebEngineView> view_;
};
