#include "slide_show_window.h"

#include "slide_show_rules.h"
#include "viewers_part.h"

#include "app/arrow_icons.h"
#include "app/form1.h"
#include "app/module1.h"
#include "app/twips.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/clickable_label.h"

namespace {

QPushButton* pictureButton(QWidget* parent, const char* name, const char* tip, ArrowIcon icon,
                           const QColor& background, const QColor& ink, const QRect& geometry) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(tip));
    b->setGeometry(geometry);
    b->setIcon(arrowIcon(icon, ink, 14));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgb(128,128,128); }")
                         .arg(background.name()));
    return b;
}

} // namespace

Form27::Form27(ViewersPart& owner) : owner_(owner) {
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Slide Show"));
    // No border and no task-bar entry.
    setWindowFlags(Qt::Window | Qt::Tool | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(53, 53, 60));
    setPalette(pal);
    setAutoFillBackground(true);

    command2_ = pictureButton(this, "Command2", "Previous Picture", ArrowIcon::Left, QColor(227, 237, 242),
                              QColor(53, 53, 60), twRect(0, 30, 555, 255));
    command3_ = pictureButton(this, "Command3", "Play", ArrowIcon::Play, QColor(0, 0, 64),
                              QColor(227, 237, 242), twRect(630, 20, 255, 255));
    command4_ = pictureButton(this, "Command4", "Stop", ArrowIcon::Stop, QColor(128, 0, 0),
                              QColor(227, 237, 242), twRect(910, 10, 255, 255));
    command1_ = pictureButton(this, "Command1", "Next Picture", ArrowIcon::Right, QColor(227, 237, 242),
                              QColor(53, 53, 60), twRect(1570, 30, 555, 255));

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
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    text2_->setFont(f);
    text2_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(53,53,60); color: white; }"));

    auto* image = new ClickableLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setScaledContents(true);
    image->setFrameShape(QFrame::Box);
    image->setLineWidth(1);
    image->setCursor(Qt::PointingHandCursor);
    connect(image, &ClickableLabel::clicked, this, &QWidget::close);
    image->hide();
    image1_ = image;

    connect(command1_, &QPushButton::clicked, this, &Form27::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form27::Command2_Click);
    connect(command3_, &QPushButton::clicked, this, &Form27::Command3_Click);
    connect(command4_, &QPushButton::clicked, this, &Form27::Command4_Click);
    connect(text1_, &QLineEdit::textEdited, this, &Form27::Text1_Change);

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
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    show();
    raise();
    activateWindow();
    centreImage();
}

void Form27::setCaption(const QString& text) {
    text2_->setText(text);
}

void Form27::showPicture(const QImage& picture) {
    image1_->hide();
    picture_ = picture;
    fitImage();
}

void Form27::fitImage() {
    if (picture_.isNull()) {
        image1_->clear();
        image1_->resize(0, 0);
        return;
    }
    const QSize fitted = slideshow::fitToWindow(picture_.size(), size());
    // Scaled once here rather than on every paint: large pictures would make repainting slow.
    image1_->setPixmap(
        QPixmap::fromImage(fitted == picture_.size()
                               ? picture_
                               : picture_.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    image1_->setGeometry(slideshow::centredIn(fitted, size()));
    image1_->show();
    image1_->lower();
}

void Form27::centreImage() {
    if (!image1_->pixmap().isNull()) image1_->move(slideshow::centredIn(image1_->size(), size()).topLeft());
}

void Form27::Command1_Click() {
    Form1& form = owner_.form();
    if (form.Timer3().isActive()) form.Timer3().stop();
    try {
        db::RecordSet& rs = form.Adodc3().recordset();
        const auto next = slideshow::nextPosition(rs.absolutePosition(), rs.recordCount());
        if (!next) return;
        rs.moveNext();
        owner_.PSlideShowP();
    } catch (const db::DbError& e) {
        form.module().dialogs().message(this, e.description());
    }
}

void Form27::Command2_Click() {
    Form1& form = owner_.form();
    if (form.Timer3().isActive()) form.Timer3().stop();
    try {
        db::RecordSet& rs = form.Adodc3().recordset();
        const auto previous = slideshow::previousPosition(rs.absolutePosition());
        if (!previous) return;
        rs.setAbsolutePosition(*previous);
        owner_.PSlideShowP();
    } catch (const db::DbError& e) {
        form.module().dialogs().message(this, e.description());
    }
}

void Form27::Command3_Click() {
    owner_.form().Timer3().start();
}

void Form27::Command4_Click() {
    owner_.form().Timer3().stop();
}

void Form27::Text1_Change() {
    const auto interval = slideshow::secondsBoxInterval(text1_->text());
    if (!interval) return;
    owner_.form().module().state().SlideTimeFrom = slideshow::timeFromForm27();
    owner_.form().Timer3().setInterval(*interval);
}

void Form27::mousePressEvent(QMouseEvent* event) {
    event->accept();
    close();
}

void Form27::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) centreImage();
    QWidget::changeEvent(event);
}
