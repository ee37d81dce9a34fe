/*
 * Builds a fixed-size window with 24 grid cells (outline, clickable picture, caption, hidden
 * frame) over a painted ramp background. load hides the main window and opens the window's own
 * record set over the picture store. CmdPicturesXraysThumb_Click lays out the page from
 * ThumbStartPosition, filling each cell through fillCell and letting events run between cells. A
 * generation counter and pForceUnld let a newer page or a close stop an older fill, and FillScope
 * keeps the wait cursor while fills run. closeEvent hands the clicked or remembered position back
 * to the host.
 */
#include "thumbnails_window.h"

#include "thumbnail_rules.h"

#include "imaging/picture_fitting.h"
#include "look/clickable_label.h"
#include "look/drawn_icons.h"
#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"
#include "session/collection_access.h"
#include "session/damage_report.h"
#include "session/logging.h"
#include "session/picture_thumbnails.h"
#include "session/services.h"
#include "session/window_host.h"

#include "session/server_access.h"

#include "db/file_store.h"
#include "db/server_store.h"
#include "db/data_control.h"
#include "db/database_files.h"
#include "db/db_error.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// The marker ThumbReturn holds after a thumbnail click; closeEvent compares against it to choose
// the clicked position over ReselectPosition.
const QString& moveForm1ToThumbnail() {
    static const QString text = QStringLiteral("MoveForm1ToThumbnail");
    return text;
}

// Shape1: the cell's outline, a thin line in the window-text colour; it takes no clicks.
class CellOutline : public QWidget {
  public:
    explicit CellOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Counts a running page layout and restores the pointer when it ends, unless the window is gone.
class FillScope {
  public:
    // The counter is shared by nested fills, because events run inside a fill can start another
    // page; the pointer comes back only when the count falls to 0.
    FillScope(QWidget* window, int& counter) : window_(window), counter_(counter) {
        ++counter_;
        window_->setCursor(Qt::WaitCursor);
    }
    ~FillScope() {
        // counter_ refers to a member of the window, so once the window is destroyed it is left
        // untouched.
        if (!window_) return;
        --counter_;
        if (counter_ == 0) window_->unsetCursor();
    }
    FillScope(const FillScope&) = delete;
    FillScope& operator=(const FillScope&) = delete;
    bool windowAlive() const { return !window_.isNull(); }

  private:
    QPointer<QWidget> window_;
    int& counter_;
};

// Both page buttons use the button face colour and a 14-sized arrow drawn on the panel colour.
QPushButton* pageButton(QWidget* parent, const char* name, ArrowIcon icon, const QRect& geometry) {
    return look::pictureButton(parent, QLatin1String(name), geometry, look::kButtonFace,
                               arrowIcon(icon, look::kPanel, 14));
}

} // namespace

// Every widget is made here once; later pages only fill, show and hide them.
Form28::Form28(Services& services, WindowHost& host)
    : services_(services), host_(host), adodc3_(new db::DataControl(this)), picture1_(new QWidget(this)) {
    setObjectName(QStringLiteral("Form28"));
    setWindowTitle(QStringLiteral("Thumbnails"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Fixed single border, no minimise or maximise button, no task-bar entry.
    setWindowFlags(Qt::Window | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(px(10644), px(7920));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look::kPanel);
    setPalette(pal);
    adodc3_->setObjectName(QStringLiteral("Adodc3"));

    // Previous sits at the left edge and Next at the right, above the grid.
    command2_ = pageButton(this, "Command2", ArrowIcon::Left, twRect(150, 45, 555, 255));
    command1_ = pageButton(this, "Command1", ArrowIcon::Right, twRect(9990, 45, 555, 255));
    connect(command1_, &QPushButton::clicked, this, &Form28::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form28::Command2_Click);

    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAutoFillBackground(true);
    QPalette gp = picture1_->palette();
    gp.setColor(QPalette::Window, look::kPanel);
    // The window's active text colour is copied so the cell outlines draw in it.
    gp.setColor(QPalette::WindowText, palette().color(QPalette::Active, QPalette::WindowText));
    picture1_->setPalette(gp);

    QFont labelFont(QStringLiteral("Times New Roman"));
    labelFont.setPointSizeF(8.4);
    int gridTop = 0;
    // gridTop ends as the last row's top: 200 + 1800 * 3 = 5600 twips.
    for (int k = 1; k <= thumbs::kCells; ++k) {
        Cell& c = cells_[k - 1];
        const QPoint at = thumbs::cellOrigin(k);
        gridTop = at.y();

        c.frame = new QWidget(picture1_);
        c.frame->setObjectName(QStringLiteral("PictureFrame%1").arg(k));
        c.frame->setGeometry(twRect(at.x(), at.y(), thumbs::kCellSize, thumbs::kCellSize));
        c.frame->hide();

        c.shape = new CellOutline(picture1_);
        c.shape->setObjectName(QStringLiteral("Shape1%1").arg(k));
        c.shape->setGeometry(twRect(at.x(), at.y(), thumbs::kCellSize, thumbs::kCellSize));

        auto* image = new ClickableLabel(picture1_);
        image->setObjectName(QStringLiteral("Image1%1").arg(k));
        image->setFrameShape(QFrame::Box);
        image->setLineWidth(1);
        image->setScaledContents(true);
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(QStringLiteral("Click to View Picture"));
        image->setGeometry(twRect(at.x(), at.y(), thumbs::kCellSize, thumbs::kCellSize));
        connect(image, &ClickableLabel::clicked, this, [this, k] { Image1_Click(k); });
        c.image = image;

        c.label = new QLabel(picture1_);
        c.label->setObjectName(QStringLiteral("Label1%1").arg(k));
        c.label->setFont(labelFont);
        c.label->setStyleSheet(
            QStringLiteral("QLabel { color: rgb(192,192,192); background: transparent; }"));
        c.label->setTextFormat(Qt::PlainText);
        // The caption is a 200-twip strip just under its cell.
        c.label->setGeometry(twRect(at.x(), at.y() + thumbs::kCellSize, thumbs::kCellSize, 200));
    }
    // Height 5600 + 1800 = 7400 twips, the same as gridHeight(4), which leaves room for the last
    // row's captions.
    picture1_->setGeometry(twRect(120, 315, 10425, gridTop + 1800));
}

Form28::~Form28() = default;

// Flags are set before the store opens, so a failed open still leaves the window marked open.
void Form28::load() {
    ProgramState& state = services_.state;
    state.ExitOnUnload = false;
    host_.unloadMainWindow();
    pForceUnld = false;
    state.bThumbnailsOpen = true;
    try {
        // A server store when a server is configured, otherwise the file store in the program
        // folder opened with the collection's picture key.
        adodc3_->setStore(services_.server
                              ? std::shared_ptr<db::Store>(services_.server->openStore())
                              : db::FileStore::open(db::files::pictureDatabasePath(services_.programFolder),
                                                    services_.collection.keys().picture));
        // Transparent parts of a picture show the grid's colour, in a kept thumbnail too.
        thumbnails_ = std::make_unique<PictureThumbnails>(adodc3_->store(), services_.loader, look::kPanel);
        adodc3_->setRecordSource(db::RecordSource::pictures(
            state.SortByName,
            state.FilterByCategory ? std::optional<QString>(state.FilterCategory) : std::nullopt));
        adodc3_->refresh();
    } catch (const db::DbError& e) {
        // The window stays open without pictures; closing it brings the main window back.
        qCWarning(lcViewers) << "the thumbnails cannot open the pictures:" << e.description();
    }
    // Cells are shown even when no records were read; their captions are still empty.
    for (Cell& c : cells_) {
        c.label->show();
        c.shape->show();
        c.image->show();
    }
}

// False once a close has begun or a newer page has taken a later generation.
bool Form28::stillWanted(unsigned generation) const {
    return !pForceUnld && generation == generation_;
}

// Outlines stay visible; only pictures, captions and frames are hidden.
void Form28::clearCells() {
    for (Cell& c : cells_) {
        c.image->clear();
        c.frame->hide();
        c.label->hide();
        c.image->hide();
    }
}

void Form28::CmdPicturesXraysThumb_Click() {
    ProgramState& state = services_.state;
    state.ExitOnUnload = false;
    state.bThumbPageReload = false;
    // Each layout takes a new generation, so an older one still running inside processEvents sees
    // the mismatch and returns.
    const unsigned generation = ++generation_;
    FillScope scope(this, filling_);
    clearCells();
    // Lets the cleared grid paint before the first cell is read; a close or another page may
    // arrive here.
    QCoreApplication::processEvents();
    if (!scope.windowAlive() || !stillWanted(generation)) return;
    try {
        db::RecordSet& rs = adodc3_->recordset();
        // A start of 0 or less is treated as 1.
        if (state.ThumbStartPosition <= 0) state.ThumbStartPosition = 1;
        const int start = state.ThumbStartPosition;
        // With 30 records from 1, Next is on (29 >= 24) and Previous is off.
        command1_->setEnabled(thumbs::nextEnabled(rs.recordCount(), start));
        command2_->setEnabled(thumbs::previousEnabled(start));
        rs.setAbsolutePosition(start);
        // k counts cells; the loop ends after 24 cells, at the end of the records, or when a check
        // returns early.
        for (int k = 1; rs.hasCurrent(); ++k) {
            if (pForceUnld) return;
            fillCell(k);
            // The record set keeps its place: moving on reads no other record and runs no query.
            rs.moveNext();
            if (rs.eof() || k == thumbs::kCells) break;
            QCoreApplication::processEvents();
            // A close or another page may have come in meanwhile; rs is not used after that.
            if (!scope.windowAlive() || !stillWanted(generation)) return;
        }
        // When the last moveNext left no valid position, the record set is put on its last record.
        if (rs.absolutePosition() <= 0) rs.moveLast();
    } catch (const db::DbError& e) {
        // No record set: the page stays empty.
        qCWarning(lcViewers) << "the thumbnails page stays empty:" << e.description();
    }
    // A page stopped early keeps its thumbnails at the next page or when the window goes.
    if (thumbnails_) thumbnails_->storeMade();
    // Reached only when the page ran to its end or its record set failed, never after an early
    // return.
    emit pageFilled();
}

void Form28::fillCell(int k) {
    Cell& c = cells_[k - 1];
    db::RecordSet& rs = adodc3_->recordset();
    // The record's absolute position becomes the number in the caption and, after a click, the
    // position handed back.
    const int position = rs.absolutePosition();
    QString name;
    QImage thumbnail;
    QSize natural;
    try {
        name = rs.value(QStringLiteral("PhotoDescription")).toString();
        // From the thumbnail store; the picture itself is decoded only when the store has none.
        if (thumbnails_) {
            PictureThumbnails::Thumbnail kept = thumbnails_->thumbnailFor(rs.currentId());
            thumbnail = std::move(kept.image);
            natural = kept.natural;
        }
    } catch (const db::DbError& e) {
        // If the name was not read yet, the report names the record by the record set's own name
        // for that position.
        reportUnreadablePicture(services_, this, name.isEmpty() ? rs.nameAt(position) : name, e);
        thumbnail = QImage();
    }

    // The natural size is turned into twips and fitted into the 1500-twip cell; a null thumbnail
    // or unknown natural size gives no fit.
    const QSize fitted = thumbnail.isNull() || !natural.isValid()
                             ? QSize()
                             : fitting::fit(QSize(twips(natural.width()), twips(natural.height())),
                                            {thumbs::kCellSize, thumbs::kCellSize});
    if (fitted.isEmpty()) {
        // A picture that cannot be read leaves an empty cell; its label and outline still show.
        c.image->clear();
        c.image->hide();
    } else {
        // The fitted box is centred in the cell, then turned into pixels.
        const QRect place = thumbs::thumbnailRect(k, fitted);
        const QRect pixels = twRect(place.x(), place.y(), place.width(), place.height());
        // The kept thumbnail is scaled only when its size differs from the pixel box.
        c.image->setPixmap(QPixmap::fromImage(
            thumbnail.size() == pixels.size()
                ? thumbnail
                : thumbnail.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        c.image->setGeometry(pixels);
        c.image->setToolTip(QStringLiteral("Click to View Picture"));
        c.image->show();
    }
    // The caption and outline are set for unreadable pictures too.
    c.label->setText(thumbs::cellLabel(position, name));
    c.label->show();
    c.shape->show();
}

void Form28::Command1_Click() {
    ProgramState& state = services_.state;
    // max guards a start of 0 or less; from 1 the next page starts at 25.
    state.ThumbStartPosition = thumbs::nextPageStart(std::max(state.ThumbStartPosition, 1));
    pReloadThumbPage();
}

void Form28::Command2_Click() {
    ProgramState& state = services_.state;
    // From 25 the previous page starts at 1, and from 10 also at 1.
    state.ThumbStartPosition = thumbs::previousPageStart(std::max(state.ThumbStartPosition, 1));
    pReloadThumbPage();
}

// bThumbPageReload is true while closeEvent would otherwise hand control back to the main window;
// the layout clears it again at its start.
void Form28::pReloadThumbPage() {
    // The window stays open; only the page is laid out again. A page still filling stops, because
    // the new layout takes its place. Nothing can change the records while the main window is gone,
    // so the record set is kept.
    ProgramState& state = services_.state;
    state.bThumbPageReload = true;
    pForceUnld = false;
    state.bThumbnailsOpen = true;
    CmdPicturesXraysThumb_Click();
}

void Form28::Image1_Click(int k) {
    Cell& c = cells_[k - 1];
    c.image->setCursor(Qt::WaitCursor);
    // A caption with no readable number gives 0.
    clickedPosition_ = thumbs::positionFromLabel(c.label->text()).value_or(0);
    ProgramState& state = services_.state;
    state.ThumbReturn = moveForm1ToThumbnail();
    // Cleared so closeEvent does hand the clicked position back.
    state.bThumbPageReload = false;
    close();
}

void Form28::closeEvent(QCloseEvent* event) {
    // Stops any fill at its next check, before the host is told anything.
    pForceUnld = true;
    ProgramState& state = services_.state;
    state.ExitOnUnload = false;
    if (!state.bThumbPageReload) {
        int position = 0;
        if (state.ThumbReturn == moveForm1ToThumbnail()) {
            position = clickedPosition_;
        } else {
            // The position remembered at opening is used once and then reset to 0.
            position = state.ReselectPosition;
            state.ReselectPosition = 0;
        }
        host_.returnFromThumbnails(position);
    }
    state.ThumbReturn.clear();
    state.bThumbnailsOpen = false;
    event->accept();
    // Destroyed by the controller once this handler (and any page still filling) has unwound.
    host_.releaseThumbnailsWindow();
}

void Form28::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_PageUp:
        // Page keys act only while the matching button is enabled, so the page limits hold for
        // keys too.
        if (command2_->isEnabled())
            Command2_Click();
        break;
    case Qt::Key_PageDown:
        if (command1_->isEnabled())
            Command1_Click();
        break;
    default:
        // Other keys go to the base handler and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Form28::paintEvent(QPaintEvent*) {
    // The ramp is rendered again only when the size changed; with a fixed size that is normally
    // once.
    if (background_.size() != size())
        background_ = ramp::render(size(), ramp::kThumbnailsWindow,
                                   {twips(height()), thumbs::kRampStep, ramp::Order::BottomUp}, look::kPanel);
    QPainter(this).drawPixmap(0, 0, background_);
}
