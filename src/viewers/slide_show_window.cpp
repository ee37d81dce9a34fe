/*
 * Form27 is a borderless slide show window covering the screen. It has four picture buttons, a
 * two-character seconds box, a read-only caption line and a clickable picture label. The owner
 * hands it pictures through showPicture and captions through setCaption, and it hears interval
 * changes through intervalChosen. The picture is fitted by its natural size, scaled once and
 * centred beneath the controls. A click anywhere, or Escape, closes the window, and Left and Right
 * run the same handlers as Previous and Next.
 */
#include "slide_show_window.h"

#include "slide_show_rules.h"

#include "imaging/picture_fitting.h"
#include "look/clickable_label.h"
#include "look/drawn_icons.h"
#include "look/look.h"
#include "look/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

Form27::Form27() {
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Slide Show"));
    // No border and no task-bar entry.
    setWindowFlags(Qt::Window | Qt::Tool | Qt::FramelessWindowHint);
    look::colour(this, look::kPanel, look::kSilver);

    // Left to right by their x positions, the row is Previous, Play, Stop, the seconds box, Next,
    // then the caption.
    command2_ = look::pictureButton(this, QStringLiteral("Command2"), twRect(0, 30, 555, 255), look::kButtonFace,
                                    arrowIcon(ArrowIcon::Left, look::kPanel, 14), QStringLiteral("Previous Picture"));
    command3_ = look::pictureButton(this, QStringLiteral("Command3"), twRect(630, 20, 255, 255), look::kWindow,
                                    arrowIcon(ArrowIcon::Play, look::kButtonFace, 14), QStringLiteral("Play"));
    command4_ = look::pictureButton(this, QStringLiteral("Command4"), twRect(910, 10, 255, 255), QColor(128, 0, 0),
                                    arrowIcon(ArrowIcon::Stop, look::kButtonFace, 14), QStringLiteral("Stop"));
    command1_ = look::pictureButton(this, QStringLiteral("Command1"), twRect(1570, 30, 555, 255), look::kButtonFace,
                                    arrowIcon(ArrowIcon::Right, look::kPanel, 14), QStringLiteral("Next Picture"));

    // Starts at "3", matching kDefaultIntervalMs of 3000; two characters allow up to 99 seconds.
    text1_ = new QLineEdit(QStringLiteral("3"), this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setToolTip(QStringLiteral("Timer (Seconds)"));
    text1_->setMaxLength(2);
    text1_->setGeometry(twRect(1230, 0, 275, 255));

    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setReadOnly(true);
    text2_->setFrame(false);
    text2_->setFocusPolicy(Qt::NoFocus);
    text2_->setGeometry(twRect(2220, 0, 4965, 285));
    text2_->setFont(look::arial());
    text2_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(53,53,60); color: white; }"));

    auto* image = new ClickableLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setScaledContents(true);
    image->setFrameShape(QFrame::Box);
    image->setLineWidth(1);
    image->setCursor(Qt::PointingHandCursor);
    // A click on the picture closes the whole window, like a click anywhere else.
    connect(image, &ClickableLabel::clicked, this, &QWidget::close);
    image->hide();
    image1_ = image;

    connect(command1_, &QPushButton::clicked, this, &Form27::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form27::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &Form27::Command3_Click);
    connect(command4_, &QPushButton::clicked, this, &Form27::Command4_Click);
    // textEdited fires only when the user types, so the "3" that resetControls sets emits no
    // intervalChosen.
    connect(text1_, &QLineEdit::textEdited, this, &Form27::Text1_Change);

    // Covers the primary screen's available area from the start; openWindow looks up the screen
    // again.
    if (const QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());
}

Form27::~Form27() = default;

void Form27::resetControls() {
    text1_->setText(QStringLiteral("3"));
    setControlsVisible(true);
}

void Form27::setControlsVisible(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(command1_), static_cast<QWidget*>(command2_),
                       static_cast<QWidget*>(command3_), static_cast<QWidget*>(command4_),
                       static_cast<QWidget*>(text1_), static_cast<QWidget*>(text2_)})
        w->setVisible(visible);
}

void Form27::openWindow() {
    // The window's own screen comes first, so a move to another monitor is kept; without one, the
    // primary screen is used.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    show();
    raise();
    activateWindow();
    // Recentred after the geometry change, since the label kept its old place.
    centreImage();
}

void Form27::setCaption(const QString& text) {
    text2_->setText(text);
}

void Form27::showPicture(const QImage& picture, const QSize& natural) {
    image1_->hide();
    picture_ = picture;
    // An invalid natural size, such as a default QSize, falls back to the image's own size.
    natural_ = natural.isValid() ? natural : picture.size();
    fitImage();
}

void Form27::fitImage() {
    if (picture_.isNull()) {
        // A null picture leaves an empty, zero-sized label, which centreImage then skips.
        image1_->clear();
        image1_->resize(0, 0);
        return;
    }
    // Fitted by the picture's own size: what was handed over may be made smaller already.
    const QSize fitted = fitting::fit(natural_, size());
    // Scaled once here rather than on every paint: large pictures would make repainting slow.
    image1_->setPixmap(
        QPixmap::fromImage(fitted == picture_.size()
                               ? picture_
                               : picture_.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // For example, a 1000x500 fit in a 1920x1080 window lands at (460, 290).
    image1_->setGeometry(slideshow::centredIn(fitted, size()));
    image1_->show();
    // Lowered so the buttons, seconds box and caption stay drawn above the picture.
    image1_->lower();
}

void Form27::centreImage() {
    // Skipped when no picture is set; it only moves the label and keeps the fitted size.
    if (!image1_->pixmap().isNull()) image1_->move(slideshow::centredIn(image1_->size(), size()).topLeft());
}

void Form27::Text1_Change() {
    // Empty, zero or non-numeric text leaves the interval unchanged.
    if (const auto interval = slideshow::secondsBoxInterval(text1_->text())) emit intervalChosen(*interval);
}

void Form27::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Left:
        Command2_Click();
        break;
    case Qt::Key_Right:
        Command1_Click();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Form27::mousePressEvent(QMouseEvent* event) {
    // Any press on the window's background closes it, as a click on the picture does.
    event->accept();
    close();
}

void Form27::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) centreImage();
    QWidget::changeEvent(event);
}
