#pragma once
// The menu bar Picture2 with its one label "File" (Label3), which opens the side panel.
#include <QObject>

class QLabel;
class QWidget;

class MenuBarPart : public QObject {
    Q_OBJECT
public:
    explicit MenuBarPart(QWidget& window);

    QWidget* menuBar() const { return bar_; }
    QLabel* fileLabel() const { return label3_; }
    void followWidth(int width);
    // "File" back to its resting colour.
    void restFileLabel();

signals:
    void fileClicked();
    // The pointer moved over the bar itself (the side panel closes).
    void pointerOverBar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFileLook(const QColor& colour, bool bold);
    void repaintRamp();

    QWidget* bar_;
    QLabel* rampView_;
    QLabel* label3_;
};
