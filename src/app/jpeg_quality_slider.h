#pragma once
// The JPEG quality slider on the side panel: a track Frame1, a knob CommandJPGSlider dragged along
// it, tick marks LineJPG at 0, 50 and 100, and the read-out TextPGQuaL shown while dragging.
#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;

class JpegQualitySlider : public QObject {
    Q_OBJECT
public:
    // Places in twips inside the panel.
    static constexpr int kTrackLeft = 1825;
    static constexpr int kTrackWidth = 500;
    static constexpr int kKnobWidth = 100;
    static constexpr int kKnobStartLeft = 2275;

    explicit JpegQualitySlider(QWidget& panel);

    // The integer part of (knob left + knob width / 2 - track left) / 5: 0 at the track's left end,
    // 100 at its right end. Not clamped; the save clamps it.
    static int qualityAt(int knobLeftTwips);
    int quality() const;

    QPushButton* knob() const { return knob_; }
    QLineEdit* readOut() const { return readOut_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The knob stands at whole twips; its widget at the nearest pixel.
    void placeKnob(int leftTwips);
    void showQuality();

    QWidget& panel_;
    QWidget* track_;
    QPushButton* knob_;
    QLineEdit* readOut_;
    int knobLeft_ = kKnobStartLeft; // twips
    int grabX_ = 0;                 // SliderGrabX, in pixels inside the knob
};
