#include "picture_list_part.h"

#include "form1.h"
#include "module1.h"
#include "picture_display_part.h"
#include "twips.h"
#include "arrow_icons.h"

#include "db/data_control.h"
#include "db/db_error.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

QLineEdit* stripBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setGeometry(geometry);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(53,53,60); color: rgb(192,192,192); }"));
    return box;
}

} // namespace

PictureListPart::PictureListPart(Form1& form, PictureDisplayPart& display)
    : QObject(&form), form_(form), display_(display), combo_(new QComboBox(&form)), strip_(new QWidget(&form)),
      commandSetfocus_(new QPushButton(&form)) {
    combo_->setObjectName(QStringLiteral("ComboPictXrays"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(20);
    combo_->setGeometry(twRect(560, 1050, PictureDisplayPart::kFrameWidth, 345));
    // Many thousands of names: every row the same height keeps the list fast.
    if (auto* view = qobject_cast<QListView*>(combo_->view()))
        view->setUniformItemSizes(true);
    connect(combo_, &QComboBox::activated, this, [this] { ComboPictXrays_Click(); });
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboPictXrays_Change(); });

    strip_->setObjectName(QStringLiteral("NavigationStrip"));
    strip_->setGeometry(twRect(560, 1440 + PictureDisplayPart::kFrameHeight + 45, PictureDisplayPart::kFrameWidth, 270));
    strip_->setAutoFillBackground(true);
    QPalette sp = strip_->palette();
    sp.setColor(QPalette::Window, QColor(53, 53, 60));
    strip_->setPalette(sp);

    struct Move {
        int index;
        int left;
        const char* tip;
        ArrowIcon icon;
    };
    const Move moves[] = {{3, 0, "Move First", ArrowIcon::First},
                          {1, 270, "Move Previous", ArrowIcon::Previous},
                          {2, PictureDisplayPart::kFrameWidth - 540, "Move Next", ArrowIcon::Next},
                          {4, PictureDisplayPart::kFrameWidth - 270, "Move Last", ArrowIcon::Last}};
    for (const Move& m : moves) {
        auto* b = new QPushButton(strip_);
        b->setObjectName(QStringLiteral("ComdADOMove%1").arg(m.index));
        b->setToolTip(QLatin1String(m.tip));
        b->setGeometry(twRect(m.left, 0, 270, 270));
        b->setIcon(arrowIcon(m.icon, QColor(192, 192, 192)));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [this, i = m.index] { ComdADOMove_Click(i); });
    }
    text4_ = stripBox(strip_, "Text4", twRect(600, 0, 700, 270));
    text2_ = stripBox(strip_, "Text2", twRect(1400, 0, 1900, 270));
    text2_->setAlignment(Qt::AlignCenter);
    text1_ = stripBox(strip_, "Text1", twRect(3400, 0, 1400, 270));
    text1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    commandSetfocus_->setObjectName(QStringLiteral("CommandSetfocus"));
    commandSetfocus_->setGeometry(0, px(Form1::kDesignedHeightTwips) + 50, 10, 10);

    connect(&form_.Adodc3(), &db::DataControl::currentChanged, this, &PictureListPart::showExtent);
}

void PictureListPart::showExtent() {
    // Text4 is bound to PhotoXtent of the current record.
    QString extent;
    try {
        db::RecordSet& rs = form_.Adodc3().recordset();
        if (rs.hasCurrent())
            extent = rs.value(QStringLiteral("PhotoXtent")).toString();
    } catch (const db::DbError&) {
    }
    text4_->setText(extent);
}

void PictureListPart::stopSlideShow() { form_.Timer3().stop(); }

void PictureListPart::setPositionText(const QString& text) { text2_->setText(text); }
void PictureListPart::setSizeText(const QString& text) { text1_->setText(text); }
int PictureListPart::listIndex() const { return combo_->currentIndex(); }
QString PictureListPart::listText() const { return combo_->currentText(); }

void PictureListPart::CmdPictures_Click() {
    ProgramState& state = form_.module().state();
    try {
        display_.clearPicture();
        db::RecordSet& settings = form_.AdodcOptions().recordset();
        settings.setAbsolutePosition(1);
        const bool sort = settings.value(3).toString() == QLatin1String("Sort");
        const std::optional<QString> category =
            state.FilterByCategory ? std::optional<QString>(state.FilterCategory) : std::nullopt;
        if (sort) {
            form_.CheckSort().setChecked(true);
            state.SortByName = true;
        } else {
            state.SortByName = false;
        }
        form_.Adodc3().setRecordSource(db::RecordSource::pictures(sort, category));
        form_.Adodc3().refresh();
        form_.Adodc1().setRecordSource(db::RecordSource::pictures(sort, category));
        form_.Adodc1().refresh();
        if (state.FilterByCategory)
            emit filterShown(state.FilterCategory, !form_.isVisible());

        db::RecordSet& rs = form_.Adodc3().recordset();
        if (rs.recordCount() == 0) {
            const QSignalBlocker block(combo_);
            combo_->clear();
            text1_->clear();
            text4_->clear();
            text2_->clear();
            combo_->setEditText(emptyPrompt());
            display_.showPlaceholder();
            return;
        }
        display_.image()->show();
        QStringList names;
        names.reserve(rs.recordCount());
        for (int p = 1; p <= rs.recordCount(); ++p)
            names << rs.nameAt(p);
        {
            const QSignalBlocker block(combo_);
            combo_->clear();
            combo_->addItems(names);
            combo_->setCurrentIndex(-1);
            combo_->setEditText(findPrompt());
        }
        rs.moveFirst();
        display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, e.description());
    }
    QApplication::restoreOverrideCursor();
}

bool PictureListPart::savePendingEdits(const QString& prefix) {
    db::DataControl& adodc3 = form_.Adodc3();
    if (!adodc3.isOpen() || !adodc3.recordset().isEditing())
        return true;
    try {
        adodc3.recordset().update();
        return true;
    } catch (const db::DbError& e) {
        // Moving on would have to drop every edit of the record, not only the refused one.
        form_.module().dialogs().message(&form_, prefix + e.description());
        return false;
    }
}

void PictureListPart::setListIndex(int index) {
    {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(index);
    }
    ComboPictXrays_Click();
}

void PictureListPart::ComboPictXrays_Click() {
    db::DataControl& adodc3 = form_.Adodc3();
    if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0)
        return;
    if (!savePendingEdits(QStringLiteral("Error#7: "))) {
        const QSignalBlocker block(combo_);
        combo_->setCurrentIndex(adodc3.recordset().absolutePosition() - 1);
        return;
    }
    emit pictureSelected();
    try {
        const int position = combo_->currentIndex() + 1;
        adodc3.recordset().setAbsolutePosition(position);
        form_.module().state().ThumbStartPosition = position;
        display_.pShowCurrentPicture();
    } catch (const db::DbError& e) {
        form_.module().dialogs().message(&form_, QStringLiteral("Error#7: ") + e.description());
        try {
            adodc3.refresh();
        } catch (const db::DbError&) {
        }
    }
}

void PictureListPart::ComboPictXrays_Change() {
    if (!form_.isVisible())
        return;
    const QString typed = combo_->currentText();
    if (typed.size() <= 2)
        return;
    if (!savePendingEdits({}))
        return;
    display_.clearPicture();
    text1_->clear();
    text2_->clear();
    db::DataControl& adodc3 = form_.Adodc3();
    if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0)
        return;
    try {
        db::RecordSet& rs = adodc3.recordset();
        if (rs.absolutePosition() <= 0)
            rs.moveFirst();
        rs.find(db::Criterion::nameContains(typed));
        display_.pShowCurrentPicture();
    } catch (const db::DbError&) {
        display_.clearPicture();
        text1_->clear();
        text2_->clear();
    }
}

void PictureListPart::ComdADOMove_Click(int index) {
    commandSetfocus_->setFocus();
    db::DataControl& adodc3 = form_.Adodc3();
    if (!adodc3.isOpen() || adodc3.recordset().recordCount() == 0)
        return;
    if (!savePendingEdits({}))
        return;
    try {
        db::RecordSet& rs = adodc3.recordset();
        switch (index) {
        case 3:
            rs.moveFirst();
            break;
        case 4:
            rs.moveLast();
            break;
        case 1:
            stopSlideShow();
            if (rs.absolutePosition() == 1)
                return;
            rs.movePrevious();
            if (rs.absolutePosition() <= 0)
                rs.setAbsolutePosition(1);
            break;
        case 2:
            stopSlideShow();
            if (rs.absolutePosition() == rs.recordCount())
                return;
            rs.moveNext();
            if (rs.absolutePosition() <= 0)
                rs.moveLast();
            break;
        default:
            return;
        }
        if (rs.absolutePosition() - 1 > -1)
            setListIndex(rs.absolutePosition() - 1);
    } catch (const db::DbError&) {
        // The navigation buttons show no message.
    }
}
