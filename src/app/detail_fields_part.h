#pragma once
// The record detail boxes beside and below the picture: bound to the current record of Adodc3,
// their captions, the Date box's calendar, the "Link" caption and the drop shadows.
#include <QObject>
#include <array>

class QComboBox;
class QDate;
class QLineEdit;
class QWidget;
class BoundField;
class CalendarPopup;
class PictureDisplayPart;
class PictureNavigator;
class QCalendarWidget;
class Session;
struct Services;

class DetailFieldsPart : public QObject {
    Q_OBJECT
public:
    DetailFieldsPart(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                     PictureDisplayPart& display, QCalendarWidget& monthView);

    // TextField(index): a QLineEdit or, for the multi-line boxes, a QPlainTextEdit; null for 18 and 19.
    QWidget* textField(int index) const;
    QString fieldText(int index) const;
    // TextLabelField(index), the captions; 17 is the "View File" box of the picture display.
    QLineEdit* textLabelField(int index) const;
    QComboBox* comboGender() const { return comboGender_; }
    QComboBox* comboMartStaus() const { return comboMartStaus_; }
    QLineEdit* text6() const { return text6_; }
    CalendarPopup& calendar() const { return *calendar_; }

    // Puts text into a box as if the user had typed it, so it goes into the record.
    void enterText(int index, const QString& text);
    // The start's last step: one black shadow behind every box except the hidden ID box.
    void createShadows();
    // At a resize: every caption takes the colours of the "Date" caption, every box and the three
    // combos those of the Date box.
    void takeDateColours();

    void TextField_Click(int index);
    void TextField_DblClick(int index);
    void TextLabelField_MouseDown(int index);
    void MonthView1_DateClick(const QDate& date);

signals:
    // A double-click on the Category box or a press on its caption.
    void categoryEntryRequested();
    // A press on "View File": View in Editor.
    void viewFileRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBoxes();
    void buildCombos();
    void buildCaption(int index, const QString& field, const QRect& boxTwips);
    void watch(QWidget* w);
    int boxIndexOf(QObject* watched) const;
    int captionIndexOf(QObject* watched) const;

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    PictureDisplayPart& display_;
    std::array<QWidget*, 21> boxes_{};
    std::array<BoundField*, 21> bindings_{};
    std::array<QLineEdit*, 21> captions_{};
    QComboBox* comboGender_ = nullptr;
    QComboBox* comboMartStaus_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QWidget* shadowTemplate_ = nullptr;
    CalendarPopup* calendar_ = nullptr;
    bool shadowsCreated_ = false;
};
