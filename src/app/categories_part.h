#pragma once
// The category combo and its add, delete and filter buttons at the top of the right-hand column.
#include <QObject>
#include <QString>

class QComboBox;
class QPushButton;
class QWidget;
class DetailFieldsPart;
class PictureNavigator;
class Session;
struct Services;

class CategoriesPart : public QObject {
    Q_OBJECT
public:
    CategoriesPart(QWidget& window, Session& session, Services& services, PictureNavigator& navigator,
                   DetailFieldsPart& details);

    // Refills ComboCategory from AdodcCategories; an empty table leaves the combo as it is.
    void pLoadCategories();
    // Reads the categories again (another desk changed them), leaving the text typed in the combo.
    void reloadKeepingText();
    void CmdADDCateg_Click();
    void CmdDeleteCateg_Click();
    // Runs after the filter box changed state (a click).
    void CheckFilterByCategory_Click();
    // Writes the combo's text into the record's Category box, as the user would.
    void enterSelectedCategory();
    // The list was built with the filter on: the combo shows its category, and the box is checked
    // when checkBox is set (the window's start).
    void showFilter(const QString& category, bool checkBox);

    QComboBox* combo() const { return combo_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* filterBox() const { return filter_; }

    static QString prompt() { return QStringLiteral("Categories"); }
    // The prompt and the empty text both mean that no category is chosen.
    static bool isNoCategory(const QString& text) { return text.isEmpty() || text == prompt(); }

private:
    void reloadAfterError();
    void insertSorted(const QString& name);

    QWidget& window_;
    Session& session_;
    Services& services_;
    PictureNavigator& navigator_;
    DetailFieldsPart& details_;
    QComboBox* combo_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* filter_;
};
