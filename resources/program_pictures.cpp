/*
 * Maps each program picture, named by an enum value, to a Qt resource path and a drawing size, and
 * makes pictures and icons from them. Three constant tables hold one row per enum value in enum
 * order, and compile-time checks enforce that order, so a lookup is a direct index. Every path
 * passes through fromTable, which registers the resource bundle before the path is used. Raster
 * files load as they are; SVG files are rendered at the ratio-scaled size. Icons are built
 * straight from the path.
 */
#include "program_pictures.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

// Its own category: the session library already defines lcPictures, and a program links both.
namespace {
Q_LOGGING_CATEGORY(lcProgramPictures, "corvanta.resources")
}

// A static library's resources are registered only when asked for; Q_INIT_RESOURCE must stand
// outside any namespace.
static void registerPictures() {
    // The static local runs the lambda once, on the first call, so the resources are registered
    // once however many pictures are asked for.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace programPictures {

namespace {

// A picture's row: which it is, its name among the resources, and its size in pixels.
template <typename Enum> struct Named {
    Enum which;
    const char* alias;
    int width;
    int height;
};

// Tool-bar and side-panel icons: 288 and 280 twips, both about 19 pixels.
constexpr int kIconSide = 19;

constexpr std::array<Named<Command>, 11> kCommands{{
    {Command::AddPicture, "add.svg", kIconSide, kIconSide},
    {Command::PastePicture, "paste.svg", kIconSide, kIconSide},
    {Command::RenamePicture, "rename.svg", kIconSide, kIconSide},
    {Command::DeletePicture, "delete.svg", kIconSide, kIconSide},
    {Command::FullScreen, "full-screen.svg", kIconSide, kIconSide},
    {Command::SlideShow, "slide-show.svg", kIconSide, kIconSide},
    {Command::Thumbnails, "thumbnails.svg", kIconSide, kIconSide},
    {Command::ViewInEditor, "view-editor.svg", kIconSide, kIconSide},
    {Command::ViewInPaint, "view-paint.svg", kIconSide, kIconSide},
    {Command::ViewInBrowser, "view-browser.svg", kIconSide, kIconSide},
    {Command::Help, "help.svg", kIconSide, kIconSide},
}};

constexpr std::array<Named<PanelEntry>, 6> kPanelEntries{{
    {PanelEntry::SaveToFile, "save-file.svg", kIconSide, kIconSide},
    {PanelEntry::SaveToJpg, "save-jpg.svg", kIconSide, kIconSide},
    {PanelEntry::CopyToClipboard, "copy.svg", kIconSide, kIconSide},
    {PanelEntry::ChangePassword, "change-password.svg", kIconSide, kIconSide},
    {PanelEntry::CompactDatabase, "compact.svg", kIconSide, kIconSide},
    {PanelEntry::About, "about.svg", kIconSide, kIconSide},
}};

constexpr std::array<Named<Picture>, 4> kPictures{{
    {Picture::WidthHandle, "width-handle.svg", 14, 24}, // 216 x 360 twips
    {Picture::Password, "password.svg", 40, 40},
    {Picture::Logo, "logo.svg", 64, 65},               // 960 x 972 twips on the compaction window
    {Picture::Background, "background.png", 768, 546}, // the main window at its wide width
}};

// Row i is the enum's value i, and every value has its row, so a lookup is an index.
template <typename Enum, std::size_t N>
constexpr bool coversInOrder(const std::array<Named<Enum>, N>& table, Enum last) {
    // Fails at the first row out of place; then the last enum value plus one must equal the row
    // count, so a value added to the enum without a row stops the build. For kPictures, Background
    // is 3, so exactly 4 rows pass.
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].which != static_cast<Enum>(i)) return false;
    return static_cast<std::size_t>(last) + 1 == N;
}
static_assert(coversInOrder(kCommands, Command::Help));
static_assert(coversInOrder(kPanelEntries, PanelEntry::About));
static_assert(coversInOrder(kPictures, Picture::Background));

template <typename Enum> PictureResource fromTable(const Named<Enum>& named) {
    registerPictures();
    return {QStringLiteral(":/pictures/") + QLatin1String(named.alias), QSize(named.width, named.height)};
}

template <typename Enum, std::size_t N>
PictureResource lookUp(const std::array<Named<Enum>, N>& table, Enum which) {
    // at() throws std::out_of_range for a value cast from outside the enum, rather than reading
    // past the table.
    return fromTable(table.at(static_cast<std::size_t>(which)));
}

template <typename Enum, std::size_t N>
void appendAll(QList<PictureResource>& list, const std::array<Named<Enum>, N>& table) {
    for (const auto& named : table)
        list.append(fromTable(named));
}

// Renders the whole SVG, keeping its aspect ratio, into a transparent image of the picture's size
// times the ratio. The image is then marked with the ratio so it lays out at the unscaled size; a
// 40 x 40 padlock at ratio 2 is drawn on 80 x 80 pixels.
QPixmap drawSvg(const PictureResource& picture, qreal devicePixelRatio) {
    QSvgRenderer renderer(picture.path);
    if (!renderer.isValid()) {
        qCWarning(lcProgramPictures) << "cannot draw" << picture.path;
        return {};
    }
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QImage image(picture.size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

} // namespace

PictureResource resource(Command command) {
    return lookUp(kCommands, command);
}
PictureResource resource(PanelEntry entry) {
    return lookUp(kPanelEntries, entry);
}
PictureResource resource(Picture picture) {
    return lookUp(kPictures, picture);
}

QList<PictureResource> allPictures() {
    QList<PictureResource> list;
    appendAll(list, kCommands);
    appendAll(list, kPanelEntries);
    appendAll(list, kPictures);
    return list;
}

QIcon toolBarIcon(Command command) {
    return QIcon(resource(command).path);
}
QIcon panelIcon(PanelEntry entry) {
    return QIcon(resource(entry).path);
}

QPixmap pixmap(Picture picture, qreal devicePixelRatio) {
    const PictureResource found = resource(picture);
    // Of the pictures, only the background is not SVG; it loads at its file's own pixel size and
    // ignores the ratio.
    if (!found.path.endsWith(QLatin1String(".svg"))) {
        QPixmap loaded(found.path);
        if (loaded.isNull()) qCWarning(lcProgramPictures) << "cannot load" << found.path;
        return loaded;
    }
    return drawSvg(found, devicePixelRatio);
}

QIcon applicationIcon() {
    return QIcon(resource(Picture::Logo).path);
}

} // namespace programPictures
