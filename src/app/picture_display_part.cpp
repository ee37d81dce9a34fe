#include "picture_display_part.h"

#include "form1.h"
#include "module1.h"
#include "clickable_label.h"
#include "picture_fitting.h"
#include "picture_list_part.h"
#include "size_text.h"
#include "twips.h"

#include "db/data_control.h"
#include "db/db_error.h"
#include "imaging/format_rule.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr QPoint kViewFileAt{2235, 1950};

// The frame paints its ramp: brighter towards the bottom.
class PictureFrame : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        for (int y = 0; y < height(); ++y) {
            p.setPen(PictureDisplayPart::frameColourAt(twips(y)));
            p.drawLine(0, y, width(), y);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (onClick)
            onClick();
        QWidget::mousePressEvent(e);
    }
};

// A picture for an empty list.
QImage placeholderPicture() {
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(QColor(106, 106, 128));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(227, 227, 251), 3));
    p.drawRoundedRect(QRectF(30, 30, 100, 66), 8, 8);
    p.drawEllipse(QPointF(80, 63), 18, 18);
    p.drawRect(QRectF(45, 22, 24, 8));
    p.setPen(QPen(QColor(192, 192, 192), 4));
    p.drawLine(QPointF(132, 20), QPointF(132, 44));
    p.drawLine(QPointF(120, 32), QPointF(144, 32));
    return img;
}

// Scaled once here, not on every paint. A large picture is first thinned out cheaply to twice the
// target size, so the smooth pass works on a few hundred thousand pixels instead of millions.
QImage scaledForDisplay(const QImage& picture, const QSize& size) {
    if (size == picture.size() || size.isEmpty())
        return picture;
    const QSize twice = size * 2;
    const QImage source = picture.width() > 2 * twice.width() && picture.height() > 2 * twice.height()
                              ? picture.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              : picture;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

PictureDisplayPart::PictureDisplayPart(Form1& form) : QObject(&form), form_(form) {
    auto* frame = new PictureFrame(&form);
    frame->setObjectName(QStringLiteral("PicturePicturesAndXraysFrame"));
    frame->setGeometry(twRect(560, 1440, kFrameWidth, kFrameHeight));
    frame->onClick = [this] { emit pictureClicked(); };
    frame_ = frame;

    auto* image = new ClickableLabel(frame_);
    image->setObjectName(QStringLiteral("ImagePicturesandXrays"));
    image->setScaledContents(true);
    connect(image, &ClickableLabel::clicked, this, &PictureDisplayPart::pictureClicked);
    image->hide();
    image_ = image;

    labelWH_ = new QLabel(&form);
    labelWH_->setObjectName(QStringLiteral("LabelWH"));
    labelWH_->setFrameShape(QFrame::Box);
    labelWH_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelWH_->setStyleSheet(QStringLiteral("QLabel { color: rgb(192,192,192); background: transparent; "
                                           "border: 1px solid rgb(192,192,192); }"));
    labelWH_->move(px(5595), px(6165));
    labelWH_->hide();

    viewFile_ = new QLineEdit(QStringLiteral("View File"), frame_);
    viewFile_->setObjectName(QStringLiteral("TextLabelField17"));
    viewFile_->setReadOnly(true);
    viewFile_->setFrame(false);
    viewFile_->setAlignment(Qt::AlignCenter);
    viewFile_->setCursor(Qt::PointingHandCursor);
    viewFile_->setGeometry(twRect(kViewFileAt.x(), kViewFileAt.y(), 1060, 270));
    viewFile_->hide();
}

QColor PictureDisplayPart::frameColourAt(int yTwips) {
    // One line per twip from the top, each 0.015 brighter than the one above.
    const double c = 50 + (yTwips + 1) * 0.015;
    const auto r = [](double v) { return int(std::nearbyint(v)); };
    return {r(0.65 * c), r(0.65 * c), r(0.85 * c)};
}

QString PictureDisplayPart::temporaryFileName(const QString& photoXtent) {
    if (imaging::isDecodedByMagick(photoXtent))
        return QStringLiteral("/TmpPic1.") + photoXtent.right(3).toLower();
    return QStringLiteral("/TmpPic1.bmp");
}

void PictureDisplayPart::showPlaceholder() { setPicture(placeholderPicture(), true); }

void PictureDisplayPart::setPicture(const QImage& image, bool placeholder) {
    picture_ = image;
    placeholder_ = placeholder && !image.isNull();
    fitPicture();
}

void PictureDisplayPart::fitPicture() {
    image_->hide();
    if (picture_.isNull()) {
        image_->clear();
        image_->resize(0, 0);
        labelWH_->hide();
        return;
    }
    const QSize natural(twips(picture_.width()), twips(picture_.height()));
    const QSize fitted = fitting::fitIntoFrame(natural, {kFrameWidth, kFrameHeight}, {kFrameWidth + 5, kFrameHeight});
    const QSize size(px(fitted.width()), px(fitted.height()));
    image_->setPixmap(QPixmap::fromImage(scaledForDisplay(picture_, size)));
    image_->setGeometry(px(fitting::centred(kFrameWidth, fitted.width())),
                        px(fitting::centred(kFrameHeight, fitted.height())), size.width(), size.height());
    image_->show();
    labelWH_->hide();
    if (!placeholder_) {
        labelWH_->setText(QStringLiteral(" %1 x %2 ").arg(picture_.width()).arg(picture_.height()));
        labelWH_->adjustSize();
        labelWH_->show();
    }
}

void PictureDisplayPart::failDisplay() {
    setPicture(QImage());
    QPalette pal = viewFile_->palette();
    pal.setColor(QPalette::Base, frameColourAt(kViewFileAt.y()));
    pal.setColor(QPalette::Text, QColor(240, 240, 255));
    viewFile_->setPalette(pal);
    viewFile_->show();
    labelWH_->hide();
}

void PictureDisplayPart::pShowCurrentPicture() {
    viewFile_->hide();
    db::RecordSet* rs3 = form_.Adodc3().isOpen() ? &form_.Adodc3().recordset() : nullptr;
    if (!rs3 || rs3->recordCount() == 0 || rs3->absolutePosition() < 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int position = rs3->absolutePosition();
    QString photoSize;
    try {
        // The bytes are read fresh through the second data control, positioned on the same record.
        db::DataControl& adodc1 = form_.Adodc1();
        if (!adodc1.isOpen() || adodc1.recordSource() != form_.Adodc3().recordSource() ||
            adodc1.recordset().recordCount() != rs3->recordCount() ||
            adodc1.recordset().nameAt(position) != rs3->nameAt(position)) {
            adodc1.setRecordSource(form_.Adodc3().recordSource());
            adodc1.refresh();
        }
        db::RecordSet& rs1 = adodc1.recordset();
        rs1.setAbsolutePosition(position);
        photoSize = rs1.value(QStringLiteral("PhotoSize")).toString();
        const QString extent = rs1.value(QStringLiteral("PhotoXtent")).toString();
        const QString path = form_.module().programFolder() + temporaryFileName(extent);
        const QByteArray bytes = rs1.getChunk(photoSize.trimmed().toLongLong());
        QFile::remove(path);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the temporary picture");
        out.close();
        // Decoded from the bytes in hand; the stored type decides the reader, as the file's name would.
        const QImage img = bytes.isEmpty() ? QImage() : form_.module().pictureLoader().loadBytes(bytes, extent);
        if (img.isNull())
            failDisplay();
        else
            setPicture(img);
        form_.pictureList().setPositionText(
            QStringLiteral("%1 / %2").arg(rs1.absolutePosition()).arg(rs1.recordCount()));
    } catch (const std::exception&) {
        failDisplay();
        form_.pictureList().setPositionText(QStringLiteral("%1 / %2").arg(position).arg(rs3->recordCount()));
    }
    form_.pictureList().setSizeText(size_text::kilobytes(photoSize.trimmed().toLongLong()));
    QApplication::restoreOverrideCursor();
}
