// Handing the current picture to other programs: View in Editor, View in MSPaint, the browser pane
// (View in Browser) and the help page shown in it.
#include "support/scoped_environment.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "app/picture_display_part.h"
#include "app/picture_list_part.h"
#include "db/database_files.h"
#include "pictures/browser_pane.h"
#include "pictures/export_rules.h"
#include "pictures/external_viewers.h"
#include "pictures/paint_program.h"
#include "session/picture_navigator.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

// Under AddressSanitizer: Qt WebEngine's own Chromium code frees some of its objects through a type of
// another size, which the sanitizer reports inside that library. This binary alone runs the pane.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace {

const QImage kPicture = testpics::pattern(120, 90);

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Readable and writable by the user alone.
bool ownerOnly(const QString& path) {
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                      QFile::ExeOwner;
    return (p & (QFile::ReadOwner | QFile::WriteOwner)) == (QFile::ReadOwner | QFile::WriteOwner) &&
           !(p & others);
}

struct Pic {
    const char* name;
    QByteArray bytes;
    const char* xtent;
};

// A started program holding the pictures, the first one shown.
struct Viewers {
    explicit Viewers(const std::vector<Pic>& pics = {{"Garden", testpics::encode(kPicture, "png"), "PNG"},
                                                     {"Beach", testpics::encode(kPicture, "jpg"), "JPG"}}) {
        for (const Pic& p : pics)
            program.addPicture(QLatin1String(p.name), p.bytes, QLatin1String(p.xtent));
        program.start();
        if (!pics.empty()) program.form().pictureList().setListIndex(0);
        program.dialogs.clear();
    }
    Form1& form() { return program.form(); }
    ExternalViewers& viewers() { return form().externalViewers(); }
    BrowserPane& pane() { return form().browserPane(); }
    QWidget* picture() { return form().pictureDisplay().image(); }
    // What the program has written into its folder for other programs.
    QStringList writtenFiles() const {
        return QDir(program.folder())
            .entryList({QStringLiteral("TmpPic*"), QStringLiteral("Help.mht")}, QDir::Files);
    }
    QUrl paneAddress() {
        QWebEngineView* view = pane().WebBrowser1();
        return view ? view->url() : QUrl();
    }

    TestProgram program;
};

// One line of a table of the three viewers.
struct Viewer {
    const char* name;
    std::function<void(Viewers&)> run;
};
const Viewer kViewers[] = {
    {"View in Editor", [](Viewers& v) { v.viewers().CmdPicturesXraysEdit_Click(); }},
    {"View in MSPaint", [](Viewers& v) { v.viewers().ImagePicturesandXrays_DblClick(); }},
    {"View in Browser", [](Viewers& v) { v.pane().ImageBowse_Click(); }},
};

} // namespace

// ---- View in Editor ----

// The stored file byte for byte, or a BMP record's displayed picture, opened by the system's program;
// the hidden button runs it too, and the slide show stops.
TEST(ViewInEditor, WritesTheFileOwnerOnlyAndOpensIt) {
    const QByteArray png = testpics::encode(kPicture, "png");
    const QByteArray gif = testpics::encodeGif(testpics::blocks(40, 30));
    const struct {
        Pic pic;
        const char* file;
        bool storedBytes;
    } rows[] = {
        {{"Garden", png, "PNG"}, "TmpPic.png", true},
        {{"Animated", gif, "GIF"}, "TmpPic.gif", true},
        {{"Scan", testpics::encode(kPicture, "bmp"), "BMP"}, "TmpPic.bmp", false},
        {{"Odd", png, "P/G"}, "TmpPic.p_g", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        Viewers v({r.pic});
        auto* button = v.form().findChild<QPushButton*>(QStringLiteral("CmdPicturesXraysEdit"));
        ASSERT_NE(button, nullptr);
        v.form().Timer3().start();
        button->click();

        EXPECT_TRUE(button->isHidden());
        EXPECT_FALSE(v.form().Timer3().isActive());
        const QString path = v.program.path(QLatin1String(r.file));
        EXPECT_EQ(v.program.shell.opened, std::vector<QString>{path});
        EXPECT_EQ(v.writtenFiles(), QStringList{QLatin1String(r.file)});
        EXPECT_TRUE(ownerOnly(path));
        if (r.storedBytes)
            EXPECT_EQ(readFile(path), r.pic.bytes);
        else
            EXPECT_EQ(testpics::maxChannelDifference(QImage::fromData(readFile(path), "BMP"), kPicture), 0);
        EXPECT_TRUE(v.program.dialogs.messages.empty());
    }
}

// ---- the three viewers alike ----

TEST(Viewers, IconsAndCursorsAreNeverHandedOver) {
    for (const Viewer& viewer : kViewers) {
        for (const char* xtent : {"ICO", "CUR"}) {
            SCOPED_TRACE(std::string(viewer.name) + " " + xtent);
            Viewers v({{"Icon", testpics::encode(testpics::blocks(32, 32), "png"), xtent}});
            viewer.run(v);
            EXPECT_EQ(v.program.dialogs.messageTexts(), QStringList{export_rules::diskOnlyText()});
            EXPECT_TRUE(v.writtenFiles().isEmpty());
            EXPECT_TRUE(v.program.shell.opened.empty());
            EXPECT_TRUE(v.program.shell.started.empty());
            EXPECT_FALSE(v.pane().isPaneVisible());
        }
    }
}

// With no picture: the editor ends quietly, the paint program beeps, the browser does nothing.
TEST(Viewers, AnEmptyDatabase) {
    const int beeps[] = {0, 1, 0};
    for (size_t i = 0; i < std::size(kViewers); ++i) {
        SCOPED_TRACE(kViewers[i].name);
        Viewers v(std::vector<Pic>{});
        kViewers[i].run(v);
        EXPECT_EQ(v.program.dialogs.beeps, beeps[i]);
        EXPECT_TRUE(v.program.dialogs.messages.empty());
        EXPECT_TRUE(v.writtenFiles().isEmpty());
        EXPECT_TRUE(v.program.shell.opened.empty() && v.program.shell.started.empty());
        EXPECT_EQ(v.pane().WebBrowser1(), nullptr);
    }
}

// ---- View in MSPaint ----

// A double click on the picture starts the paint program the user's own configuration names, else
// the first installed of the list, on the file named relative to the copies' folder, which is its
// working folder. The collection's Corvanta.ini names no program: a folder handed over could name sh.
TEST(ViewInPaint, StartsThePaintProgramTheUsersConfigurationNames) {
    QTemporaryDir bin, config;
    auto install = [&bin](const char* name) {
        const QString path = bin.path() + QLatin1Char('/') + QLatin1String(name);
        testpics::writeFile(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QString mtpaint = install("mtpaint");
    const QString gimp = install("gimp");
    const QString ownPaint = install("own-paint");
    const QString sh = install("sh");
    const ScopedEnvironment path("PATH", bin.path().toLocal8Bit());
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString configFile = config.path() + QStringLiteral("/Corvanta/Corvanta.conf");
    ASSERT_EQ(paint_program::configurationPath(), configFile);

    const struct {
        const char* label;
        QString userSetting;   // [Programs] Paint= in the user's configuration; null: none
        QString folderSetting; // the same in the collection's Corvanta.ini; null: none
        QString started;       // empty: none, and the user is told
        const char* told;
    } rows[] = {
        {"the first installed of the list", {}, {}, mtpaint, nullptr},
        {"a program named by path", ownPaint, {}, ownPaint, nullptr},
        {"a program named on the PATH", QStringLiteral("own-paint"), {}, ownPaint, nullptr},
        {"a named program that is missing", QStringLiteral("/opt/none/paint"), {}, {}, "/opt/none/paint"},
        {"the collection names sh", {}, sh, mtpaint, nullptr},
        {"the collection and the user name one each", ownPaint, sh, ownPaint, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        QFile::remove(configFile);
        if (!r.userSetting.isNull())
            QSettings(configFile, QSettings::IniFormat)
                .setValue(QStringLiteral("Programs/Paint"), r.userSetting);
        Viewers v;
        if (!r.folderSetting.isNull())
            QSettings(db::files::keySettingsPath(v.program.folder()), QSettings::IniFormat)
                .setValue(QStringLiteral("Programs/Paint"), r.folderSetting);
        QTest::mouseDClick(v.picture(), Qt::LeftButton, {}, v.picture()->rect().center());

        EXPECT_EQ(readFile(v.program.path(QStringLiteral("TmpPic.png"))), testpics::encode(kPicture, "png"));
        if (r.started.isEmpty()) {
            EXPECT_TRUE(v.program.shell.started.empty());
            ASSERT_EQ(v.program.dialogs.messages.size(), 1u);
            EXPECT_TRUE(v.program.dialogs.messages[0].text.contains(QLatin1String(r.told)));
            EXPECT_TRUE(v.program.dialogs.messages[0].text.contains(configFile));
            continue;
        }
        ASSERT_EQ(v.program.shell.started.size(), 1u);
        EXPECT_EQ(v.program.shell.started[0].program, r.started);
        EXPECT_EQ(v.program.shell.started[0].arguments, QStringList{QStringLiteral("TmpPic.png")});
        EXPECT_EQ(v.program.shell.started[0].workingDirectory, v.program.module().copiesFolder());
        EXPECT_TRUE(v.program.dialogs.messages.empty());
    }

    // Nothing installed and nothing named: a message that says what to do and where.
    QFile::remove(configFile);
    QFile::remove(mtpaint);
    QFile::remove(gimp);
    Viewers v;
    v.viewers().ImagePicturesandXrays_DblClick();
    EXPECT_TRUE(v.program.shell.started.empty());
    ASSERT_EQ(v.program.dialogs.messages.size(), 1u);
    EXPECT_TRUE(
        v.program.dialogs.messages[0].text.contains(QStringLiteral("kolourpaint, pinta, mtpaint, gimp")));
    EXPECT_TRUE(v.program.dialogs.messages[0].text.contains(QStringLiteral("Paint=")));
    EXPECT_TRUE(v.program.dialogs.messages[0].text.contains(configFile));
}

// The collection's Corvanta.ini naming programs is logged once, at the start of the run.
TEST(ViewInPaint, ProgramsTheCollectionNamesAreLoggedOnceAtStart) {
    TestProgram program;
    program.addPicture(QStringLiteral("Garden"), testpics::encode(kPicture, "png"), QStringLiteral("PNG"));
    QSettings(db::files::keySettingsPath(program.folder()), QSettings::IniFormat)
        .setValue(QStringLiteral("Programs/Paint"), QStringLiteral("sh"));
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg) warnings << m;
        });
    program.start();
    // The main window brought back as after compaction, and a double click on the picture.
    program.module().state().ExitOnUnload = false;
    program.module().unloadMainWindow();
    program.module().Main();
    program.form().externalViewers().ImagePicturesandXrays_DblClick();
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings.filter(QStringLiteral("they are not started")).size(), 1)
        << warnings.join('\n').toStdString();
}

// A program that does not start, or a type no program opens, is told rather than passed over.
TEST(Viewers, AProgramThatDoesNotStartIsTold) {
    QTemporaryDir bin;
    const QString paint = bin.path() + QStringLiteral("/mtpaint");
    testpics::writeFile(paint, "#!/bin/sh\n");
    QFile::setPermissions(paint, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment path("PATH", bin.path().toLocal8Bit());
    const QTemporaryDir config;
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const struct {
        const char* viewer;
        std::function<void(Viewers&)> run;
        QString told;
    } rows[] = {
        {"View in Editor", [](Viewers& v) { v.viewers().CmdPicturesXraysEdit_Click(); },
         QStringLiteral("No program on this computer opens .png files.")},
        {"View in MSPaint", [](Viewers& v) { v.viewers().ImagePicturesandXrays_DblClick(); },
         paint_program::notStartedText(paint)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.viewer);
        Viewers v;
        v.program.shell.opens = false;
        v.program.shell.starts = false;
        r.run(v);
        ASSERT_EQ(v.program.dialogs.messages.size(), 1u);
        EXPECT_EQ(v.program.dialogs.messages[0].text, r.told);
        EXPECT_EQ(v.program.dialogs.messages[0].icon, MsgIcon::Exclamation);
    }
}

// ---- the browser pane and the help page ----

// View in Browser twice: the picture's own file in a pane laid exactly over the frame, then the
// picture again. The pane is made on first use only.
TEST(BrowserPane, ViewInBrowserTogglesThePaneOverTheFrame) {
    const QByteArray gif = testpics::encodeGif(testpics::blocks(40, 30));
    Viewers v({{"Animated", gif, "GIF"}});
    EXPECT_EQ(v.form().findChild<QWebEngineView*>(QStringLiteral("WebBrowser1")), nullptr);
    v.form().Timer3().start();

    v.pane().ImageBowse_Click();
    QWebEngineView* view = v.form().findChild<QWebEngineView*>(QStringLiteral("WebBrowser1"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view, v.pane().WebBrowser1());
    const QString file = v.program.path(QStringLiteral("TmpPic.gif"));
    EXPECT_TRUE(v.pane().isPaneVisible());
    EXPECT_EQ(view->geometry(), v.form().navigator().pictureFrameGeometry());
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(file));
    EXPECT_EQ(readFile(file), gif);
    EXPECT_TRUE(ownerOnly(file));
    EXPECT_FALSE(v.picture()->isVisible());
    EXPECT_FALSE(v.form().Timer3().isActive());

    v.pane().ImageBowse_Click();
    EXPECT_FALSE(v.pane().isPaneVisible());
    EXPECT_TRUE(v.picture()->isVisible());
    EXPECT_EQ(view->url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_TRUE(v.program.dialogs.messages.empty());
}

// Help closes the pane whatever it shows; pressed again it opens the help page, written owner-only
// to Help.mht, which goes again when the help is closed.
TEST(BrowserPane, HelpTogglesThePaneAndItsFile) {
    Viewers v;
    const QString help = BrowserPane::helpFilePath(v.program.folder());
    const struct {
        const char* step;
        std::function<void()> press;
        bool visible;
        QUrl address;
        bool helpFile;
    } steps[] = {
        {"picture in the pane", [&] { v.pane().ImageBowse_Click(); }, true,
         QUrl::fromLocalFile(v.program.path(QStringLiteral("TmpPic.png"))), false},
        {"help closes it", [&] { v.pane().help(); }, false, QUrl(QStringLiteral("about:blank")), false},
        {"help opens the help", [&] { v.pane().help(); }, true, QUrl::fromLocalFile(help), true},
        {"help closes it again", [&] { v.pane().help(); }, false, QUrl(QStringLiteral("about:blank")), false},
        {"help opens it again", [&] { v.pane().help(); }, true, QUrl::fromLocalFile(help), true},
        {"View in Browser closes the help", [&] { v.pane().ImageBowse_Click(); }, false,
         QUrl(QStringLiteral("about:blank")), true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.press();
        EXPECT_EQ(v.pane().isPaneVisible(), s.visible);
        EXPECT_EQ(v.picture()->isVisible(), !s.visible);
        EXPECT_EQ(v.paneAddress(), s.address);
        EXPECT_EQ(QFile::exists(help), s.helpFile);
        if (s.helpFile) {
            EXPECT_EQ(readFile(help), BrowserPane::helpPage());
            EXPECT_TRUE(ownerOnly(help));
        }
    }
    EXPECT_TRUE(v.program.dialogs.messages.empty());
}

// Selecting a picture in the list hides the pane and shows the picture.
TEST(BrowserPane, SelectingAPictureHidesThePane) {
    Viewers v;
    v.pane().help();
    ASSERT_TRUE(v.pane().isPaneVisible());
    v.form().pictureList().setListIndex(1);
    EXPECT_FALSE(v.pane().isPaneVisible());
    EXPECT_TRUE(v.picture()->isVisible());
    EXPECT_EQ(v.paneAddress(), QUrl(QStringLiteral("about:blank")));
}

// The help page really renders in the pane: the document and its pictures come out of the one file.
TEST(BrowserPane, TheHelpPageLoadsWithItsPictures) {
    Viewers v;
    v.pane().help();
    QWebEngineView* view = v.pane().WebBrowser1();
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_EQ(view->title(), QStringLiteral("Corvanta Help"));
}

// Where Qt WebEngine cannot run, the program goes on: asking for the pane says why, and nothing is left.
TEST(BrowserPane, APaneThatCannotBeMadeIsReported) {
    const ScopedEnvironment helper("QTWEBENGINEPROCESS_PATH", "/no/such/QtWebEngineProcess");
    Viewers v;
    for (const auto& [label, press] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"View in Browser", [&] { v.pane().ImageBowse_Click(); }}, {"Help", [&] { v.pane().help(); }}}) {
        SCOPED_TRACE(label);
        v.program.dialogs.clear();
        press();
        EXPECT_EQ(v.pane().WebBrowser1(), nullptr);
        ASSERT_EQ(v.program.dialogs.messages.size(), 1u);
        EXPECT_TRUE(
            v.program.dialogs.messages[0].text.contains(QStringLiteral("/no/such/QtWebEngineProcess")));
        EXPECT_EQ(v.program.dialogs.messages[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(v.picture()->isVisible());
        EXPECT_TRUE(v.writtenFiles().isEmpty());
    }
}

// A pane whose renderer dies does not stay blank without a word: it closes, says so, and opens again.
TEST(BrowserPane, ARendererThatDiesClosesThePaneAndSaysSo) {
    Viewers v;
    v.pane().help();
    QWebEngineView* view = v.pane().WebBrowser1();
    ASSERT_NE(view, nullptr);
    QSignalSpy ended(view->page(), &QWebEnginePage::renderProcessTerminated);
    view->setUrl(QUrl(QStringLiteral("chrome://kill")));
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_FALSE(v.pane().isPaneVisible());
    EXPECT_TRUE(v.picture()->isVisible());
    EXPECT_EQ(v.program.dialogs.messageTexts(), QStringList{BrowserPane::rendererEndedText()});

    v.pane().help();
    EXPECT_TRUE(v.pane().isPaneVisible());
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->title() == QStringLiteral("Corvanta Help"); }, 30000));
}

// After the program ends no file written for another program remains in its folder.
TEST(BrowserPane, NothingIsLeftWhenTheProgramEnds) {
    Viewers v;
    v.viewers().CmdPicturesXraysEdit_Click();
    v.pane().help();
    ASSERT_EQ(v.writtenFiles(), (QStringList{QStringLiteral("Help.mht"), QStringLiteral("TmpPic.png")}));
    v.form().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.program.exitCodes().empty(); }, 10000));
    EXPECT_TRUE(v.writtenFiles().isEmpty());
}

// The help page is one MHTML document: an HTML part and every picture it names, embedded.
TEST(HelpPage, IsOneDocumentHoldingEveryPictureItNames) {
    const QByteArray page = BrowserPane::helpPage();
    ASSERT_TRUE(page.contains("Content-Type: multipart/related"));
    const QRegularExpression boundaryRule(QStringLiteral("boundary=\"([^\"]+)\""));
    const QString boundary = boundaryRule.match(QString::fromLatin1(page)).captured(1);
    ASSERT_FALSE(boundary.isEmpty());
    // Each part: its headers, a blank line, then base64.
    QString html;
    QStringList embedded;
    const QStringList sections = QString::fromLatin1(page)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                     .split(QStringLiteral("--") + boundary);
    for (const QString& section : sections.mid(1)) {
        const qsizetype blank = section.indexOf(QStringLiteral("\n\n"));
        if (blank < 0) continue;
        const QString headers = section.left(blank);
        const QByteArray body = QByteArray::fromBase64(section.mid(blank + 2).toLatin1());
        if (headers.contains(QStringLiteral("Content-Type: text/html"))) {
            html = QString::fromUtf8(body);
        } else if (headers.contains(QStringLiteral("Content-Type: image/png"))) {
            const QString id =
                QRegularExpression(QStringLiteral("Content-ID: <([^>]+)>")).match(headers).captured(1);
            EXPECT_FALSE(QImage::fromData(body, "PNG").isNull()) << id.toStdString();
            embedded << id;
        }
    }
    ASSERT_FALSE(html.isEmpty());
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Corvanta Help</title>")));
    QStringList named;
    for (auto m = QRegularExpression(QStringLiteral("cid:([A-Za-z0-9._-]+)")).globalMatch(html);
         m.hasNext();) {
        const QString name = m.next().captured(1);
        if (!named.contains(name)) named << name;
    }
    EXPECT_FALSE(named.isEmpty());
    EXPECT_EQ(named, embedded);

    // It explains every button of the tool bar and every entry of the side panel by its caption.
    for (const char* caption : {"Add Picture",
                                "Paste Picture from Clipboard",
                                "Rename Picture",
                                "Delete Picture",
                                "Full Screen",
                                "Slide Show",
                                "Thumbnails",
                                "View in Editor",
                                "View in MSPaint",
                                "View in Browser",
                                "Help",
                                "Save to File",
                                "Save to JPG",
                                "Copy to Clipboard",
                                "Change Password",
                                "Compact DataBase",
                                "Sort Option",
                                "BMP Compression",
                                "About",
                                "Corvanta.mdb",
                                "Settings.mdb",
                                "Corvanta.ini"})
        EXPECT_TRUE(html.contains(QLatin1String(caption))) << caption;
    // It says where the pictures are and how to keep them safe.
    for (const char* words : {"--folder", "portable", "~/.local/share/Corvanta", "--show-folder", "corvanta-newdb",
                              "corvanta-check FOLDER", "Back up", "Restore"})
        EXPECT_TRUE(html.contains(QLatin1String(words))) << words;
    // It names today's formats of phones, cameras and scanners.
    for (const char* ending : {".jpeg", ".heic", ".heif", ".webp", ".avif", ".tiff"})
        EXPECT_TRUE(html.contains(QLatin1String(ending))) << ending;
}
