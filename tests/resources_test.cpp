// The program's own pictures: the resources hold exactly the pictures the header names, and each
// one draws, at the size it is meant for, to something visible.
#include "program_pictures.h"

#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace programPictures;

namespace {

constexpr Command kCommands[] = {
    Command::AddPicture,  Command::PastePicture,  Command::RenamePicture, Command::DeletePicture,
    Command::FullScreen,  Command::SlideShow,     Command::Thumbnails,    Command::ViewInEditor,
    Command::ViewInPaint, Command::ViewInBrowser, Command::Help,
};
constexpr PanelEntry kPanelEntries[] = {
    PanelEntry::SaveToFile,     PanelEntry::SaveToJpg,       PanelEntry::CopyToClipboard,
    PanelEntry::ChangePassword, PanelEntry::CompactDatabase, PanelEntry::About,
};
constexpr Picture kPictures[] = {Picture::WidthHandle, Picture::Password, Picture::Logo, Picture::Background};

// Fails unless a tenth or more of the picture has some opacity.
void expectVisible(const QImage& image, const QString& what) {
    ASSERT_FALSE(image.isNull()) << what.toStdString();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qsizetype visible = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0) ++visible;
    EXPECT_GE(visible * 10, qsizetype(argb.width()) * argb.height()) << what.toStdString();
}

} // namespace

TEST(ProgramPictures, ResourcesHoldExactlyTheNamedPictures) {
    QStringList named;
    for (const PictureResource& picture : allPictures())
        named.append(picture.path);
    QStringList held;
    QDirIterator files(QStringLiteral(":/pictures"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        held.append(files.next());
    named.sort();
    held.sort();
    EXPECT_EQ(held.join(u' ').toStdString(), named.join(u' ').toStdString());
}

TEST(ProgramPictures, EveryPictureReadsAtItsSize) {
    for (const PictureResource& picture : allPictures()) {
        QImageReader reader(picture.path);
        if (reader.format() == "svg") reader.setScaledSize(picture.size);
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), picture.size)
            << picture.path.toStdString() << ": " << reader.errorString().toStdString();
        expectVisible(image, picture.path);
    }
}

TEST(ProgramPictures, ToolBarAndPanelIconsDrawAtTheirSizeAndDifferFromEachOther) {
    std::vector<std::pair<QString, QImage>> drawn;
    for (Command command : kCommands)
        drawn.emplace_back(resource(command).path,
                           toolBarIcon(command).pixmap(resource(command).size).toImage());
    for (PanelEntry entry : kPanelEntries)
        drawn.emplace_back(resource(entry).path, panelIcon(entry).pixmap(resource(entry).size).toImage());

    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto& [path, image] = drawn[i];
        EXPECT_EQ(image.size(), QSize(19, 19)) << path.toStdString();
        expectVisible(image, path);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(image, drawn[j].second)
                << path.toStdString() << " looks like " << drawn[j].first.toStdString();
    }
}

TEST(ProgramPictures, StandAlonePicturesDrawAtTheirSizeOnOrdinaryAndDenseScreens) {
    for (Picture picture : kPictures) {
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap drawn = pixmap(picture, ratio);
            const QString what = resource(picture).path + QStringLiteral(" at ratio %1").arg(ratio);
            EXPECT_EQ(drawn.deviceIndependentSize().toSize(), resource(picture).size) << what.toStdString();
            expectVisible(drawn.toImage(), what);
        }
    }
}

TEST(ProgramPictures, ApplicationIconDrawsAtEveryDesktopSize) {
    const QIcon icon = applicationIcon();
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage drawn = icon.pixmap(QSize(side, side)).toImage();
        EXPECT_EQ(drawn.size(), QSize(side, side)) << side;
        expectVisible(drawn, QStringLiteral("application icon at %1").arg(side));
    }
}
