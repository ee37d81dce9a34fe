/*
 * Builds the drop-down side panel from fixed twip coordinates and drives its pointer behaviour
 * through a single event filter. The panel, its icons, captions, option rows and every widget
 * passed to closeOnPointerOver report to eventFilter. A move over an entry's icon or caption
 * lights that entry's bar, and a move over an option row hides all bars. A move over another
 * watched widget, or over the window's bare background, closes the panel. Releases over a caption
 * emit entryClicked, and releases over an option caption click its check box, which re-emits as
 * sortClicked or compressClicked.
 */
#include "side_panel_part.h"

#include "jpeg_quality_slider.h"

#include "look/look.h"
#include "look/twips.h"
#include "program_pictures.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kPanelWidth = 2700;
constexpr int kPanelHeight = 3330;
// Each bar, caption, icon and option box is centred in a band this many twips tall, starting at
// its barTop.
constexpr int kBarHeight = 360;

// One row of the panel. index is also its slot in captions_, icons_ and bars_, so entry i lights
// bars_[i].
struct Entry {
    int barTop;
    int index; // Label7, Image2 and Shape2 index
    const char* caption;
    const char* tooltip;
    programPictures::PanelEntry picture;
    const char* iconTooltip;
};

const Entry kEntries[] = {
    {90, 1, "Save to File", "Save to BMP Standard Pictures Format", programPictures::PanelEntry::SaveToFile, ""},
    {495, 5, "Save to JPG",
     "Save to JPG Compressed Pictures Format - Move the Slider to Change Compression Quality",
     programPictures::PanelEntry::SaveToJpg, ""},
    {900, 4, "Copy to Clipboard", "Copy Picture to Clipboard to be Pasted in any Application",
     programPictures::PanelEntry::CopyToClipboard, ""},
    {1290, 2, "Change Password", "Change DataBase Password", programPictures::PanelEntry::ChangePassword, ""},
    {1680, 3, "Compact DataBase", "Compact DataBase if you Delete many Records or get Errors",
     programPictures::PanelEntry::CompactDatabase, "Compact DataBase"},
    {2895, 0, "About Corvanta", "", programPictures::PanelEntry::About, ""},
};
constexpr int kSortBarTop = 2085;
constexpr int kCompressBarTop = 2490;

QWidget* filledRectangle(QWidget* parent, const QRect& geometry, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setGeometry(geometry);
    look::colour(w, colour, colour);
    return w;
}

QLabel* panelLabel(QWidget* parent, const QString& name, const QString& text, int left, int barTop) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(look::arial());
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, look::kSilver);
    label->setPalette(pal);
    label->adjustSize();
    // Centred vertically: with a bar H pixels tall and a label h tall, the label sits (H - h) / 2
    // below the bar's top.
    label->move(px(left), px(barTop) + (px(kBarHeight) - label->height()) / 2);
    label->setMouseTracking(true);
    return label;
}

QCheckBox* optionBox(QWidget* parent, const char* name, int barTop, const char* tooltip) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    // The box starts 60 twips down and is 240 tall, leaving 60 twips free above and below inside
    // the 360-twip bar.
    box->setGeometry(twRect(645, barTop + 60, 240, 240));
    box->setToolTip(QLatin1String(tooltip));
    box->setMouseTracking(true);
    return box;
}

} // namespace

SidePanelPart::SidePanelPart(QWidget& window) : QObject(&window), window_(window) {
    auto* frame = new QFrame(&window);
    frame->setObjectName(QStringLiteral("Picture3"));
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    frame->setGeometry(twRect(50, 315, kPanelWidth, kPanelHeight));
    look::colour(frame, look::kPanel, look::kSilver);
    frame->setMouseTracking(true);
    // Filtered so that moves over the panel's empty area emit pointerInPanel.
    frame->installEventFilter(this);
    frame->hide();
    panel_ = frame;

    // The icon strip down the left side, then the highlight bars beneath the entries.
    filledRectangle(panel_, {0, 0, px(555), panel_->height()}, look::kPanelLight)->setAttribute(
        Qt::WA_TransparentForMouseEvents);
    // Ordered by entry index: barTops[i] is the barTop of the entry whose index is i (index 0,
    // About, at 2895; index 1, Save to File, at 90). Bars 6 and 7 lie under the sort and
    // compression rows.
    const int barTops[] = {2895, 90, 1290, 1680, 900, 495, kSortBarTop, kCompressBarTop};
    for (int i = 0; i < 8; ++i) {
        // Every bar starts hidden; highlight shows one at a time.
        QWidget* bar = filledRectangle(panel_, twRect(30, barTops[i], 2620, kBarHeight), look::kPanelLight);
        bar->setObjectName(QStringLiteral("Shape2_%1").arg(i));
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->hide();
        bars_[size_t(i)] = bar;
    }
    for (int y : {1260, 2055, 2880}) {
        QWidget* line = filledRectangle(panel_, {px(600), px(y), px(2435) - px(600), 1}, look::kPanelLight);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    for (const Entry& e : kEntries) {
        auto* icon = new QLabel(panel_);
        icon->setObjectName(QStringLiteral("Image2_%1").arg(e.index));
        // The 280-twip icon sits 40 twips into its bar, leaving 40 twips below it.
        icon->setGeometry(twRect(105, e.barTop + 40, 280, 280));
        icon->setScaledContents(true);
        icon->setPixmap(programPictures::panelIcon(e.picture).pixmap(icon->size()));
        icon->setToolTip(QLatin1String(e.iconTooltip));
        icon->setMouseTracking(true);
        // The icon is watched for moves only. The release case clicks captions alone, so releasing
        // over an icon emits nothing.
        icon->installEventFilter(this);
        icons_[size_t(e.index)] = icon;

        QLabel* caption = panelLabel(panel_, QStringLiteral("Label7_%1").arg(e.index), QLatin1String(e.caption),
                                     645, e.barTop);
        caption->setToolTip(QLatin1String(e.tooltip));
        caption->setCursor(Qt::PointingHandCursor);
        caption->installEventFilter(this);
        captions_[size_t(e.index)] = caption;
    }

    checkSort_ = optionBox(panel_, "CheckSort", kSortBarTop,
                           "AutoSort Option. Uncheck this Option for Faster Performance.");
    labelSort_ = panelLabel(panel_, QStringLiteral("LabelSort"), QStringLiteral("Sort Option"), 945, kSortBarTop);
    // The caption shares its check box's tip and, through eventFilter, its click.
    labelSort_->setToolTip(checkSort_->toolTip());
    checkCompress_ = optionBox(
        panel_, "CheckCompress", kCompressBarTop,
        "Auto Compress BMP to JPG Format before Loading to the DataBase. Check this option for large BMP files.");
    labelCompress_ = panelLabel(panel_, QStringLiteral("LabelCompress"), QStringLiteral("BMP Compression"), 945,
                                kCompressBarTop);
    labelCompress_->setToolTip(checkCompress_->toolTip());
    for (QWidget* w : {static_cast<QWidget*>(checkSort_), static_cast<QWidget*>(labelSort_),
                       static_cast<QWidget*>(checkCompress_), static_cast<QWidget*>(labelCompress_)})
        w->installEventFilter(this);
    connect(checkSort_, &QCheckBox::clicked, this, &SidePanelPart::sortClicked);
    connect(checkCompress_, &QCheckBox::clicked, this, &SidePanelPart::compressClicked);

    // The BMP box beside "Save to File"; read by the save, stored nowhere.
    checkBmp_ = new QCheckBox(panel_);
    checkBmp_->setObjectName(QStringLiteral("CheckBMP"));
    checkBmp_->setGeometry(twRect(2000, 150, 240, 240));
    // No filter is installed on this label, so clicking it does not toggle CheckBMP.
    panelLabel(panel_, QStringLiteral("LabelBMP"), QStringLiteral("BMP"), 2250, 90);

    // The slider builds itself inside the panel; this part keeps only a pointer to it.
    slider_ = new JpegQualitySlider(*panel_);
}

bool SidePanelPart::isOpen() const { return panel_->isVisible(); }

void SidePanelPart::open() {
    if (isOpen())
        return;
    hideBars();
    // Its top overlaps the menu bar's lowest 45 twips: the pointer passes from "File" straight in.
    panel_->move(px(50), px(315));
    panel_->show();
    panel_->raise();
}

void SidePanelPart::close() { panel_->hide(); }

// highlight, open and the option rows leave at most one bar visible, so the first visible bar is
// the lit one.
int SidePanelPart::litBar() const {
    for (int i = 0; i < int(bars_.size()); ++i)
        if (bars_[size_t(i)]->isVisible())
            return i;
    return -1;
}

void SidePanelPart::hideBars() {
    for (QWidget* bar : bars_)
        bar->hide();
}

void SidePanelPart::highlight(int index) {
    QWidget* bar = bars_[size_t(index)];
    // A bar that is already lit is left as it is, so repeated moves over the same entry don't hide
    // and reshow it.
    if (!bar->isVisible()) {
        hideBars();
        bar->show();
    }
    // Emitted on every move over an entry, whether or not its bar was already lit.
    emit pointerInPanel();
}

int SidePanelPart::entryIndexOf(QObject* watched) const {
    // Six entries, indices 0 to 5, one for each slot of captions_ and icons_.
    for (int i = 0; i < 6; ++i)
        if (watched == captions_[size_t(i)] || watched == icons_[size_t(i)])
            return i;
    return -1;
}

// The move case of eventFilter closes the panel for any watched widget it does not otherwise
// recognise, which is every widget registered here.
void SidePanelPart::closeOnPointerOver(QWidget* w) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

bool SidePanelPart::eventFilter(QObject* watched, QEvent* event) {
    // -1 for anything but an entry's caption or icon.
    const int entry = entryIndexOf(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (entry >= 0) {
            highlight(entry);
        } else if (watched == checkSort_ || watched == labelSort_ || watched == checkCompress_ ||
                   watched == labelCompress_) {
            hideBars(); // the option rows are never lit
        } else if (watched == panel_) {
            emit pointerInPanel();
        } else if (watched == &window_) {
            // Moves that a control leaves unhandled reach the window too; only the bare background counts.
            if (!window_.childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
                close();
        } else {
            // Widgets passed to closeOnPointerOver end up here.
            close();
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* w = static_cast<QWidget*>(watched);
        // A release outside the widget, after the pointer was dragged off it, is not a click.
        if (!w->rect().contains(mouse->position().toPoint()))
            break;
        if (entry >= 0 && watched == captions_[size_t(entry)])
            emit entryClicked(entry);
        else if (watched == labelSort_)
            checkSort_->click();
        else if (watched == labelCompress_)
            checkCompress_->click();
        break;
    }
    default:
        break;
    }
    // Never consumes an event, so the watched widgets still handle their own.
    return false;
}
