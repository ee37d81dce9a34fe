// corvanta-help-pictures FOLDER: pictures of the program's windows for the help page, drawn from the
// windows as built now. The program runs headless on a scratch folder with a few pictures of its own;
// the windows are drawn with QWidget::grab and written to FOLDER as PNG files.
// resources/help/make_pictures.sh runs it; rebuild afterwards so the help page carries the new pictures.
#include "app/form1.h"
#include "app/module1.h"
#include "app/picture_list_part.h"
#include "pictures/browser_start.h"
#include "session/dialogs.h"
#include "viewers/thumbnails_window.h"
#include "viewers/viewers_part.h"

#include "db/file_store.h"
#include "db/database_files.h"
#include "db/db_error.h"
#include "db/keys.h"
#include "db/record_set.h"
#include "db/schema.h"
#include "db/settings_database.h"
#include "imaging/jpeg_writer.h"
#include "program_pictures.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

// Nothing on this run asks the user anything; should something do so, it is answered "no".
class SilentDialogs : public Dialogs {
  public:
    // Only a Yes/No question gets No; every other set of buttons gets Ok. Each text is still
    // printed to stderr, so a run that should ask nothing shows it did.
    MsgResult message(QWidget*, const QString& text, const QString&, MsgButtons buttons, MsgIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    // Each of these returns an empty string, so a prompt for text, a file to open or a file to
    // save always comes back with nothing.
    QString inputBox(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFile(QWidget*, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
    void beep() override {}
    // Every answer is the cancel answer already, and nothing waits to be closed.
    void dismissAll() override {}
};
// Opening a document or starting a program does nothing and reports failure with false.
class NoShell : public Shell {
  public:
    bool open(const QString&) override { return false; }
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
};
// A fixed day keeps anything the windows show from the clock the same from run to run; it is the
// same day the Date field gets in addPictures.
class FixedClock : public Clock {
  public:
    QDate today() const override { return {2026, 5, 17}; }
};
// Every draw gives 0.4, so anything the program picks at random comes out the same on each run.
class FixedRandom : public RandomSource {
  public:
    double next() override { return 0.4; }
};

// A landscape: sky, sun, hills and water, in the given colours.
QImage landscape(QColor sky, QColor ground, QColor sun, int hills) {
    // The sky gradient covers rows 0 to 299; hills start lower and the water band is painted last,
    // over the bottom 70 rows.
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, 300);
    air.setColorAt(0, sky.darker(140));
    air.setColorAt(1, sky.lighter(130));
    p.fillRect(0, 0, 640, 300, air);
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(470, 150), 55, 55);
    for (int i = 0; i < hills; ++i) {
        QPainterPath hill;
        // Each further hill starts 40 rows lower and is darker. With hills = 3, the bases are 260,
        // 300 and 340, with darker(100), darker(125) and darker(150); darker(100) leaves the
        // colour as it is.
        const int base = 260 + 40 * i;
        hill.moveTo(0, 480);
        hill.lineTo(0, base);
        hill.cubicTo(160 + 60 * i, base - 120, 380 - 40 * i, base + 60, 640, base - 30);
        hill.lineTo(640, 480);
        p.setBrush(ground.darker(100 + 25 * i));
        p.drawPath(hill);
    }
    QLinearGradient water(0, 400, 0, 480);
    water.setColorAt(0, QColor(40, 90, 150));
    water.setColorAt(1, QColor(10, 40, 90));
    p.fillRect(0, 410, 640, 70, water);
    return img;
}

// A fresh picture database is written in the scratch folder and then filled through a record set.
// It is opened with the same built-in key it was written with, or the open would fail.
void addPictures(const QString& folder) {
    // A collection as an earlier build made it, under the built-in keys: the pictures need no key file.
    const db::DatabaseKey key = db::DatabaseKey::passphrase(db::OlderKeys::builtInPictureKey());
    db::schema::writeNewDatabase(db::files::pictureDatabasePath(folder), key);
    db::RecordSet rs(db::FileStore::open(db::files::pictureDatabasePath(folder), key),
                     db::RecordSource::pictures(false));
    const struct {
        const char* name;
        const char* category;
        QImage picture;
    } pictures[] = {
        {"Harbour at sunset", "Travel",
         landscape(QColor(230, 120, 60), QColor(70, 60, 50), QColor(255, 220, 120), 2)},
        {"Mountain lake", "Travel",
         landscape(QColor(90, 150, 220), QColor(60, 110, 70), QColor(255, 250, 200), 3)},
        {"Garden in May", "Family",
         landscape(QColor(140, 190, 240), QColor(80, 160, 60), QColor(255, 240, 150), 1)},
        {"Winter morning", "Family",
         landscape(QColor(200, 210, 230), QColor(230, 235, 245), QColor(255, 255, 230), 2)},
        {"Desert road", "Travel",
         landscape(QColor(120, 170, 230), QColor(200, 160, 90), QColor(255, 250, 210), 2)},
        {"Evening fields", "Home",
         landscape(QColor(90, 70, 140), QColor(110, 120, 60), QColor(250, 190, 120), 3)},
        {"Coast path", "Travel",
         landscape(QColor(110, 180, 230), QColor(90, 140, 80), QColor(255, 255, 220), 1)},
        {"Autumn hills", "Home",
         landscape(QColor(170, 190, 220), QColor(170, 100, 40), QColor(255, 230, 170), 3)},
        {"Snow on the pass", "Travel",
         landscape(QColor(150, 180, 220), QColor(240, 240, 250), QColor(255, 255, 240), 3)},
        {"Picnic by the river", "Family",
         landscape(QColor(120, 190, 250), QColor(100, 170, 70), QColor(255, 245, 160), 2)},
        {"Storm coming", "Home",
         landscape(QColor(80, 90, 110), QColor(70, 90, 60), QColor(200, 200, 190), 2)},
        {"Lavender field", "Travel",
         landscape(QColor(160, 170, 230), QColor(130, 100, 170), QColor(255, 240, 200), 1)},
        {"First light", "Home",
         landscape(QColor(250, 170, 140), QColor(90, 80, 100), QColor(255, 230, 180), 3)},
        {"Dunes at noon", "Travel",
         landscape(QColor(100, 160, 240), QColor(220, 190, 120), QColor(255, 255, 230), 3)},
    };
    // Fourteen records are added, one per entry. PhotoSize holds the byte count of the JPEG that
    // appendChunk stores, so size and data agree. Each record is committed by update() before the
    // next addNew().
    for (const auto& p : pictures) {
        const QByteArray bytes = imaging::encodeJpeg(p.picture, 90);
        rs.addNew();
        rs.setValue(QStringLiteral("PhotoDescription"), QString::fromUtf8(p.name));
        rs.setValue(QStringLiteral("PhotoXtent"), QStringLiteral("JPG"));
        rs.setValue(QStringLiteral("PhotoSize"), QString::number(bytes.size()));
        rs.setValue(QStringLiteral("Category"), QString::fromUtf8(p.category));
        rs.setValue(QStringLiteral("Date"), QStringLiteral("17/05/2026"));
        rs.setValue(QStringLiteral("Location"), QStringLiteral("Near home"));
        rs.setValue(QStringLiteral("Description"), QStringLiteral("Taken on a walk"));
        rs.appendChunk(bytes);
        rs.update();
    }
}

// The window width stored in the settings (6650 narrow, 11500 wide).
void setWidth(const QString& folder, int twips) {
    // The settings database is made from the bundled template only when it is missing. The first
    // call creates it, and the second call, for the narrow pass, only rewrites the width.
    const QString path = db::files::settingsDatabasePath(folder);
    QFile templ(QStringLiteral(":/db/template.mdb"));
    templ.open(QIODevice::ReadOnly);
    const db::DatabaseKey key = db::DatabaseKey::passphrase(db::OlderKeys::builtInSettingsKey());
    db::writeSettingsDatabaseIfMissing(path, templ.readAll(), key);
    db::RecordSet rs(db::FileStore::open(path, key),
                     db::RecordSource::options());
    rs.setAbsolutePosition(1);
    // Field index 5 of the options record at position 1 holds the width; it is stored as text.
    rs.setValue(5, QString::number(twips));
    rs.update();
}

// Polls done() for at most 20 s. Between checks it handles events for up to 50 ms and sleeps 20
// ms. On timeout it just returns, and the caller grabs whatever is on screen by then.
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

bool save(QWidget* window, const QString& path) {
    // Pending events are handled first so layout and painting are up to date before grab(). A null
    // window gives false and a "cannot write" line.
    QCoreApplication::processEvents();
    const bool ok = window && window->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

// The icons of the tool bar and the side panel, so the help shows the buttons it names.
bool saveIcons(const QString& out) {
    using namespace programPictures;
    // Each name becomes a file "icon-<name>.png" in the output folder. For example, AddPicture is
    // written to out/icon-add.png.
    const std::pair<Command, const char*> commands[] = {
        {Command::AddPicture, "add"},
        {Command::PastePicture, "paste"},
        {Command::RenamePicture, "rename"},
        {Command::DeletePicture, "delete"},
        {Command::FullScreen, "full-screen"},
        {Command::SlideShow, "slide-show"},
        {Command::Thumbnails, "thumbnails"},
        {Command::ViewInEditor, "view-editor"},
        {Command::ViewInPaint, "view-paint"},
        {Command::ViewInBrowser, "view-browser"},
        {Command::Help, "help"},
    };
    const std::pair<PanelEntry, const char*> entries[] = {
        {PanelEntry::SaveToFile, "save-file"},    {PanelEntry::SaveToJpg, "save-jpg"},
        {PanelEntry::CopyToClipboard, "copy"},    {PanelEntry::ChangePassword, "change-password"},
        {PanelEntry::CompactDatabase, "compact"}, {PanelEntry::About, "about"},
    };
    const QSize size(32, 32);
    bool ok = true;
    // A failed icon sets ok to false, but the loops keep going, so every other icon is still
    // written.
    auto write = [&](const QIcon& icon, const char* name) {
        const QString path = out + QStringLiteral("/icon-") + QLatin1String(name) + QStringLiteral(".png");
        const bool written = icon.pixmap(size).save(path, "PNG");
        std::fprintf(stderr, "%s %s\n", written ? "wrote" : "cannot write", qPrintable(path));
        ok = written && ok;
    };
    for (const auto& [command, name] : commands)
        write(toolBarIcon(command), name);
    for (const auto& [entry, name] : entries)
        write(panelIcon(entry), name);
    const QString handle = out + QStringLiteral("/icon-width-handle.png");
    // The width handle comes from the picture set, not from a command or panel entry. Its file is
    // written without a stderr line.
    ok = pixmap(Picture::WidthHandle).save(handle, "PNG") && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    prepareBrowserPane();
    QApplication app(argc, argv);
    // This registers the db_template resource, which setWidth reads as :/db/template.mdb.
    Q_INIT_RESOURCE(db_template);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: corvanta-help-pictures FOLDER\n");
        return 2;
    }
    const QString out = QDir(app.arguments()[1]).absolutePath();
    QDir().mkpath(out);
    // The scratch folder and the collection made in it are removed when scratch goes out of scope
    // at the end of main.
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    SilentDialogs dialogs;
    NoShell shell;
    FixedClock clock;
    FixedRandom random;
    // Icons are written before any database work, so they exist even if a DbError ends the run.
    bool ok = saveIcons(out);
    try {
        addPictures(folder);
        // The wide pass comes first. Each pass stores its width and then builds a new Module1,
        // which reads the settings as they are now.
        for (const auto& [twips, name] :
             {std::pair{11500, "main-window-wide.png"}, {6650, "main-window-narrow.png"}}) {
            setWidth(folder, twips);
            Module1 module(folder, {dialogs, shell, clock, random}, [](int) {});
            module.Main();
            Form1* form = module.mainWindow();
            // Without a main window the run ends at once with status 1, and later pictures are not
            // made.
            if (!form) return 1;
            form->selectListIndex(1);
            ok = save(form, out + QLatin1Char('/') + QLatin1String(name)) && ok;
            // Only the wide pass goes on to open the thumbnails window, after selecting index 0 in
            // place of 1.
            if (twips != 11500) continue;
            form->selectListIndex(0);
            form->viewers().CmdPicturesXraysThumb_Click();
            // The grab waits until the thumbnails window exists and has finished filling, or until
            // waitFor times out.
            waitFor([&] { return module.thumbnailsWindow() && !module.thumbnailsWindow()->isFilling(); });
            ok = save(module.thumbnailsWindow(), out + QStringLiteral("/thumbnails.png")) && ok;
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "corvanta-help-pictures: %s\n", qPrintable(e.description()));
        return 1;
    }
    // Status 0 means every icon and every window picture was written.
    return ok ? 0 : 1;
}
