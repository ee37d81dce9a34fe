#pragma once
// Binds one text box or combo box to a field of the current record of a data control: a move fills
// it, and what the user types goes into the record as a pending edit.
#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace db {
class DataControl;
}

class BoundField : public QObject {
    Q_OBJECT
public:
    BoundField(db::DataControl& control, QString field, QLineEdit* box);
    BoundField(db::DataControl& control, QString field, QPlainTextEdit* box);
    BoundField(db::DataControl& control, QString field, QComboBox* box);

    // Shows the field of the current record (empty when there is none); not an edit.
    void fill();
    // Puts text into the box as if the user had typed it, so it goes into the record.
    void setUserText(const QString& text);
    QString text() const;
    QWidget* widget() const { return widget_; }
    const QString& field() const { return field_; }

private:
    void connectControl();
    void showText(const QString& text);
    void store();

    db::DataControl& control_;
    QString field_;
    QWidget* widget_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QComboBox* combo_ = nullptr;
    bool filling_ = false;
};
