/*
 * Shows the current record's picture in a frame on the main window, with its natural size in a
 * label, or a "View File" field when it cannot be shown. For each record it uses, in order, a
 * picture handed over already decoded (takeDecoded), one the PicturePreparer made ready, or bytes
 * read fresh through Adodc1 and decoded at the frame's size; then it asks the preparer for the
 * next and previous records. Only the frame-sized picture is held at first: wholePending_ marks
 * that, and picture() or pictureFor() read shown_'s stored bytes again when a larger one is
 * needed.
 */
#include "picture_display_part.h"

#include "size_text.h"

#include "look/clickable_label.h"
#include "look/gradient_ramp.h"
#include "look/look.h"
#include "look/twips.h"
#include "session/damage_report.h"
#include "session/logging.h"
#include "session/picture_preparer.h"
#include "session/services.h"
#include "session/session.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "db/store.h"
#include "imaging/picture_fitting.h"
#include "imaging/picture_loader.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr QPoint kViewFileAt{2235, 1950};
constexpr int kLabelWHLeft = 5595;
constexpr int kRightColumnLeft = 6660; // where the captions of the right-hand column begin
// frameColourAt uses this same layout, so a colour picked for a row matches what the frame paints
// there.
constexpr ramp::Layout kFrameRamp{PictureDisplayPart::kFrameHeight, 1, ramp::Order::TopDown};

// The frame paints its ramp, brighter towards the bottom, from a kept image.
class PictureFrame : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        // The ramp is rendered again only when the frame's size has changed; other repaints reuse
        // the kept pixmap.
        if (kept_.size() != size())
            kept_ = ramp::render(size(), ramp::kPictureFrame, kFrameRamp, look::kWindow);
        QPainter(this).drawPixmap(0, 0, kept_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (onClick)
            onClick();
        QWidget::mousePressEvent(e);
    }

private:
    QPixmap kept_;
};

// A picture for an empty list.
QImage placeholderPicture() {
    // The placeholder is drawn at a fixed 160x120 and fitted like any picture; showPlaceholder
    // marks it, so no size label shows for it.
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(look::kPanelLight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look::kLightText, 3));
    p.drawRoundedRect(QRectF(30, 30, 100, 66), 8, 8);
    p.drawEllipse(QPointF(80, 63), 18, 18);
    p.drawRect(QRectF(45, 22, 24, 8));
    p.setPen(QPen(look::kSilver, 4));
    p.drawLine(QPointF(132, 20), QPointF(132, 44));
    p.drawLine(QPointF(120, 32), QPointF(144, 32));
    return img;
}

} // namespace

PictureDisplayPart::PictureDisplayPart(QWidget& window, Session& session, Services& services)
    : QObject(&window), session_(session), services_(services),
      preparer_(new PicturePreparer(session, services.loader, this)) {
    auto* frame = new PictureFrame(&window);
    frame->setObjectName(QStringLiteral("PicturePicturesAndXraysFrame"));
    frame->setGeometry(twRect(560, 1440, kFrameWidth, kFrameHeight));
    // Clicks on the bare frame and on the picture inside it both raise pictureClicked.
    frame->onClick = [this] { emit pictureClicked(); };
    frame_ = frame;

    auto* image = new ClickableLabel(frame_);
    image->setObjectName(QStringLiteral("ImagePicturesandXrays"));
    image->setScaledContents(true);
    connect(image, &ClickableLabel::clicked, this, &PictureDisplayPart::pictureClicked);
    image->hide();
    image_ = image;

    labelWH_ = new QLabel(&window);
    labelWH_->setObjectName(QStringLiteral("LabelWH"));
    labelWH_->setTextFormat(Qt::PlainText);
    labelWH_->setFrameShape(QFrame::Box);
    labelWH_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelWH_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192,192,192); background: transparent; "
                                           "border: 1px solid rgb(192,192,192); }"));
    labelWH_->move(px(kLabelWHLeft), px(6165));
    labelWH_->hide();

    viewFile_ = new QLineEdit(QStringLiteral("View File"), frame_);
    viewFile_->setObjectName(QStringLiteral("TextLabelField17"));
    viewFile_->setReadOnly(true);
    viewFile_->setFrame(false);
    viewFile_->setAlignment(Qt::AlignCenter);
    viewFile_->setCursor(Qt::PointingHandCursor);
    viewFile_->setGeometry(twRect(kViewFileAt.x(), kViewFileAt.y(), 1060, 270));
    // The picture, the size label and the field all start hidden; fitPicture and failDisplay show
    // them.
    viewFile_->hide();
}

QColor PictureDisplayPart::frameColourAt(int row) {
    return ramp::rowColour(ramp::kPictureFrame, kFrameRamp, row).value_or(look::kWindow);
}

void PictureDisplayPart::showPlaceholder() { setPicture(placeholderPicture(), true); }

void PictureDisplayPart::setPicture(const QImage& image, bool placeholder) { putWhole(image, placeholder); }

void PictureDisplayPart::setFittedPicture(const QImage& fitted, const QSize& natural) { putFitted(fitted, natural); }

void PictureDisplayPart::takeDecoded(qint64 id, const QImage& picture, const QSize& natural) {
    // A null picture sets takenId_ to 0 and drops the image, which ends the hand-over.
    takenId_ = picture.isNull() ? 0 : id;
    taken_ = takenId_ == 0 ? QImage() : picture;
    takenNatural_ = natural;
}

QImage PictureDisplayPart::putWhole(const QImage& image, bool placeholder) {
    // A null image never counts as the placeholder, so clearing the display also clears the mark.
    placeholder_ = placeholder && !image.isNull();
    return putFitted(image, image.size());
}

QImage PictureDisplayPart::putFitted(const QImage& fitted, const QSize& natural) {
    picture_ = fitted;
    // Whatever is put here is held whole, so no lazy decode stays pending, and shown_ is reset
    // because the image is no longer tied to a stored record.
    wholePending_ = false;
    shown_ = {};
    natural_ = natural;
    return fitPicture(fitted);
}

const QImage& PictureDisplayPart::picture() const {
    // The whole picture is decoded on first use and kept. A failed decode leaves a null image and
    // is not retried, because wholePending_ is already false.
    if (wholePending_) {
        wholePending_ = false;
        picture_ = decodeWhole();
    }
    return picture_;
}

std::optional<db::StoredPicture> PictureDisplayPart::readShown() const {
    const std::shared_ptr<db::Store>& store = session_.Adodc3().store();
    std::optional<db::StoredPicture> stored = store ? store->readStoredPicture(shown_.id) : std::nullopt;
    // An empty byte field counts as missing, the same as no store or no row: a warning is logged
    // and the caller gets no picture.
    if (!stored || stored->bytes.isEmpty()) {
        qCWarning(lcApp) << "the shown picture" << shown_.name << "is no longer stored";
        return std::nullopt;
    }
    return stored;
}

QImage PictureDisplayPart::decodeWhole() const {
    try {
        if (const auto stored = readShown()) return services_.loader.loadBytes(stored->bytes, stored->type);
    } catch (const db::DbError& e) {
        // A database error is reported against the shown record's name, and the result is a null
        // image.
        reportUnreadablePicture(services_, frame_->window(), shown_.name, e);
    }
    return {};
}

// Order of choice: the whole picture if it is held; otherwise a prepared one that serves the
// current boxes; otherwise the stored bytes decoded at this box. If that decode fails, the result
// falls back to the whole picture. A successful scaled decode is written back into the prepared
// entry, so the next call with this box finds it there.
QImage PictureDisplayPart::pictureFor(const QSize& box, QSize* natural) {
    const bool newBox = box != screenBox_;
    screenBox_ = box;
    QImage made;
    if (!wholePending_) {
        made = picture_;
    } else if (const PreparedPicture* prepared = preparer_->find(shown_.id);
               prepared && prepared->serves(boxes())) {
        made = prepared->forScreen;
    } else {
        // Made now at the size the box needs; kept with the shown picture.
        try {
            if (const auto stored = readShown())
                made = services_.loader.loadBytesScaled(stored->bytes, stored->type, box, nullptr);
        } catch (const db::DbError& e) {
            reportUnreadablePicture(services_, frame_->window(), shown_.name, e);
        }
        if (made.isNull()) {
            made = picture();
        } else if (prepared) {
            PreparedPicture updated = *prepared;
            updated.screenBox = box;
            updated.forScreen = made;
            preparer_->keep(std::move(updated));
        }
    }
    // natural gets the size recorded for the shown picture, or an empty size when nothing could be
    // made.
    if (natural) *natural = made.isNull() ? QSize() : natural_;
    // The pictures around it are made for the box too.
    db::DataControl& adodc3 = session_.Adodc3();
    // Neighbours are prepared again only when the box changed and the data control still stands on
    // the shown record, so repeated calls with the same box do not restart the preparer.
    if (newBox && shown_.id != 0 && adodc3.isOpen() && adodc3.recordset().currentId() == shown_.id)
        prepareAround(adodc3.recordset(), adodc3.recordset().absolutePosition());
    return made;
}

PreparedPicture::Boxes PictureDisplayPart::boxes() const {
    // The frame's box in pixels plus the last screen box asked for; prepared pictures are made
    // for, and checked against, this pair.
    return {QSize(px(kFrameWidth), px(kFrameHeight)), screenBox_};
}

QImage PictureDisplayPart::fitPicture(const QImage& source) {
    image_->hide();
    if (source.isNull()) {
        image_->clear();
        image_->resize(0, 0);
        labelWH_->hide();
        return {};
    }
    // The natural size is converted with twips() into the frame's units before fitting, and the
    // fitted size is converted back with px().
    const QSize natural(twips(natural_.width()), twips(natural_.height()));
    const QSize fitted = fitting::fit(natural, {kFrameWidth, kFrameHeight}, {kFrameWidth + 5, kFrameHeight});
    const QSize size(px(fitted.width()), px(fitted.height()));
    // Scaled once here, not on every paint.
    QImage drawn = imaging::scaledDown(source, size);
    image_->setPixmap(QPixmap::fromImage(drawn));
    image_->setGeometry(px(fitting::centred(kFrameWidth, fitted.width())),
                        px(fitting::centred(kFrameHeight, fitted.height())), size.width(), size.height());
    image_->show();
    labelWH_->hide();
    // The label shows the natural pixel size, for example " 1600 x 1200 ", but never for the
    // placeholder.
    if (!placeholder_) {
        labelWH_->setText(QStringLiteral(" %1 x %2 ").arg(natural_.width()).arg(natural_.height()));
        labelWH_->adjustSize();
        placeLabelWH();
        labelWH_->show();
    }
    return drawn;
}

void PictureDisplayPart::placeLabelWH() {
    const QWidget* window = labelWH_->parentWidget();
    // The label's right edge is kept inside both the window and the right-hand column. For
    // example, with a window 400 px wide that is narrower than px(kRightColumnLeft), rightEdge is
    // 399, and an 80 px label moves to x at most 319.
    const int rightEdge = std::min(window->width(), px(kRightColumnLeft)) - 1;
    labelWH_->move(std::min(px(kLabelWHLeft), rightEdge - labelWH_->width()), labelWH_->y());
}

void PictureDisplayPart::failDisplay() {
    setPicture(QImage());
    QPalette pal = viewFile_->palette();
    // The field's background takes the ramp's colour at the field's own top row, so it blends with
    // the frame painted behind it.
    pal.setColor(QPalette::Base, frameColourAt(px(kViewFileAt.y())));
    pal.setColor(QPalette::Text, look::kBoxText);
    viewFile_->setPalette(pal);
    viewFile_->show();
    labelWH_->hide();
}

void PictureDisplayPart::pShowCurrentPicture() {
    viewFile_->hide();
    db::DataControl& adodc3 = session_.Adodc3();
    db::RecordSet* rs3 = adodc3.isOpen() ? &adodc3.recordset() : nullptr;
    // With no open recordset, an empty list or no current position, the method returns early and
    // the previous picture stays on display.
    if (!rs3 || rs3->recordCount() == 0 || rs3->absolutePosition() < 1)
        return;
    const int position = rs3->absolutePosition();
    const qint64 id = rs3->currentId();
    // A hand-over for this record wins over everything else. It is shown, the neighbours are
    // queued, and then it is kept in the preparer for later visits.
    if (id == takenId_) {
        PreparedPicture drawn = showTaken(*rs3, position);
        prepareAround(*rs3, position);
        preparer_->keep(std::move(drawn));
        return;
    }
    if (const PreparedPicture* prepared = preparer_->find(id)) {
        showPrepared(*prepared, {id, rs3->nameAt(position), prepared->type});
        emit shown(QStringLiteral("%1 / %2").arg(position).arg(rs3->recordCount()),
                   size_text::kilobytes(prepared->size.trimmed().toLongLong()));
        prepareAround(*rs3, position);
        return;
    }
    // The worker leaves the processor to this display, and then starts on the pictures around it.
    preparer_->dropWork();
    std::optional<PreparedPicture> drawn = showDecoded(*rs3, position);
    prepareAround(*rs3, position);
    if (drawn)
        preparer_->keep(std::move(*drawn));
}

PreparedPicture PictureDisplayPart::showTaken(const db::RecordSet& rs3, int position) {
    const QString type = rs3.value(QStringLiteral("PhotoXtent")).toString();
    const QString size = rs3.value(QStringLiteral("PhotoSize")).toString();
    PreparedPicture drawn{takenId_, type, size, takenNatural_, taken_, {}, {}};
    ShownRecord record{takenId_, rs3.nameAt(position), type};
    // A whole picture is held as the full-size one; one fitted into the frame is shown as those made
    // ready ahead are, and the whole picture decoded when a command asks for it.
    if (taken_.size() == takenNatural_) {
        drawn.forFrame = putWhole(taken_, false);
        shown_ = std::move(record);
    } else {
        drawn.forFrame = showPrepared(drawn, std::move(record));
    }
    emit shown(QStringLiteral("%1 / %2").arg(position).arg(rs3.recordCount()),
               size_text::kilobytes(size.trimmed().toLongLong()));
    return drawn;
}

QImage PictureDisplayPart::showPrepared(const PreparedPicture& prepared, ShownRecord record) {
    placeholder_ = false;
    natural_ = prepared.natural;
    QImage drawn = fitPicture(prepared.forFrame);
    // picture_ is emptied and wholePending_ set only after fitting, so the frame shows the fitted
    // image while the whole picture is left to be decoded later from shown_'s bytes.
    picture_ = QImage();
    shown_ = std::move(record);
    wholePending_ = true;
    return drawn;
}

void PictureDisplayPart::prepareAround(const db::RecordSet& rs3, int position) {
    const int count = rs3.recordCount();
    if (position < 1 || position > count)
        return;
    // The next picture, which is also the slide show's next (after the last it shows the first),
    // then the previous one.
    std::vector<qint64> ahead;
    if (count > 1)
        ahead.push_back(rs3.idAt(position < count ? position + 1 : 1));
    if (position > 1)
        ahead.push_back(rs3.idAt(position - 1));
    // A picture decoded already is shown from what was decoded.
    std::erase(ahead, takenId_);
    preparer_->prepareAround(rs3.idAt(position), ahead, boxes());
}

std::optional<PreparedPicture> PictureDisplayPart::showDecoded(db::RecordSet& rs3, int position) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<PreparedPicture> drawn;
    QString photoSize;
    QString positionText = QStringLiteral("%1 / %2").arg(position).arg(rs3.recordCount());
    try {
        // The bytes are read fresh through the second data control, positioned on the same record.
        db::DataControl& adodc1 = session_.Adodc1();
        // Adodc1 is refreshed only when its source, count or name at this position differs from
        // Adodc3's; setAbsolutePosition below relies on both listing the records in the same
        // order.
        if (!adodc1.isOpen() || adodc1.recordSource() != session_.Adodc3().recordSource() ||
            adodc1.recordset().recordCount() != rs3.recordCount() ||
            adodc1.recordset().nameAt(position) != rs3.nameAt(position)) {
            adodc1.setRecordSource(session_.Adodc3().recordSource());
            adodc1.refresh();
        }
        db::RecordSet& rs1 = adodc1.recordset();
        rs1.setAbsolutePosition(position);
        photoSize = rs1.value(QStringLiteral("PhotoSize")).toString();
        const QString extent = rs1.value(QStringLiteral("PhotoXtent")).toString();
        // The byte count is the trimmed PhotoSize text parsed as a number; text that does not
        // parse gives 0.
        const QByteArray bytes = rs1.getChunk(photoSize.trimmed().toLongLong());
        // Decoded in memory at the frame's size: the stored type decides the reader, no decrypted
        // copy is written, and the whole picture is decoded only when a command asks for it.
        QSize natural;
        const QImage img =
            bytes.isEmpty() ? QImage() : services_.loader.loadBytesScaled(bytes, extent, boxes().frame, &natural);
        // An empty or undecodable picture shows the View File field and yields no PreparedPicture,
        // so nothing is kept and the next visit decodes again.
        if (img.isNull()) {
            failDisplay();
        } else {
            drawn = PreparedPicture{rs1.currentId(), extent, photoSize, natural, img, {}, {}};
            drawn->forFrame = showPrepared(*drawn, {rs1.currentId(), rs3.nameAt(position), extent});
        }
        // The position text is taken again from rs1 after the read; after a database error the
        // text built from rs3 stays.
        positionText = QStringLiteral("%1 / %2").arg(rs1.absolutePosition()).arg(rs1.recordCount());
    } catch (const db::DbError& e) {
        failDisplay();
        reportUnreadablePicture(services_, frame_->window(), rs3.nameAt(position), e);
    }
    // The signal is sent both on success and after a caught database error. The kilobytes then
    // come from whatever PhotoSize was read, which is empty if the failure came first.
    emit shown(positionText, size_text::kilobytes(photoSize.trimmed().toLongLong()));
    QApplication::restoreOverrideCursor();
    return drawn;
}
