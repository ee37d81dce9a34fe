#pragma once
// The side panel Picture3 that drops down from "File": its entries (icons Image2, captions Label7,
// highlight bars Shape2), the sort and compression options, the JPEG quality slider and the BMP box.
#include <QObject>
#include <array>

class JpegQualitySlider;
class QCheckBox;
class QLabel;
class QWidget;

class SidePanelPart : public QObject {
    Q_OBJECT
public:
    explicit SidePanelPart(QWidget& window);

    QWidget* panel() const { return panel_; }
    bool isOpen() const;
    // Opens the panel under "File" (nothing when it is open already); every bar is hidden first.
    void open();
    void close();

    QLabel* caption(int index) const { return captions_.at(size_t(index)); }
    QLabel* icon(int index) const { return icons_.at(size_t(index)); }
    QWidget* bar(int index) const { return bars_.at(size_t(index)); }
    // The lit bar, or -1.
    int litBar() const;

    QCheckBox* CheckSort() const { return checkSort_; }
    QCheckBox* CheckCompress() const { return checkCompress_; }
    QLabel* LabelSort() const { return labelSort_; }
    QLabel* LabelCompress() const { return labelCompress_; }
    QCheckBox* CheckBMP() const { return checkBmp_; }
    JpegQualitySlider& slider() const { return *slider_; }

    // Closes the panel when the pointer moves over w (and over the window's bare background).
    void closeOnPointerOver(QWidget* w);

signals:
    // A click on caption Label7(index).
    void entryClicked(int index);
    // A user's click on a check box or its caption (a check box set by the program raises nothing).
    void sortClicked();
    void compressClicked();
    // The pointer moved inside the panel: "File" returns to its resting colour.
    void pointerInPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void highlight(int index);
    void hideBars();
    int entryIndexOf(QObject* watched) const;

    QWidget& window_;
    QWidget* panel_;
    std::array<QLabel*, 6> captions_{};
    std::array<QLabel*, 6> icons_{};
    std::array<QWidget*, 8> bars_{};
    QCheckBox* checkSort_;
    QCheckBox* checkCompress_;
    QLabel* labelSort_;
    QLabel* labelCompress_;
    QCheckBox* checkBmp_;
    JpegQualitySlider* slider_;
};
