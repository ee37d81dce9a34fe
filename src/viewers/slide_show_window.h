#pragma once
// Form27: the borderless window of the full-screen view and the slide show.
#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class Form27 : public QWidget {
    Q_OBJECT
  public:
    Form27();
    ~Form27() override;

    // Back to the window's first look: every control shown, the seconds box at "3".
    void resetControls();
    // Full screen shows the picture alone.
    void setControlsVisible(bool visible);
    // Covers the screen's working area and shows the window.
    void openWindow();

    void setCaption(const QString& text);
    // Shows a picture fitted to the window and centred; a null picture leaves the window empty. The
    // picture's own size decides the fitting when what is handed over was made smaller.
    void showPicture(const QImage& picture, const QSize& natural = {});
    void centreImage();

    // Next, Previous, Play and Stop.
    void Command1_Click() { emit nextRequested(); }
    void Command2_Click() { emit previousRequested(); }
    void Command3_Click() { emit playRequested(); }
    void Command4_Click() { emit stopRequested(); }
    // The seconds box: a number of 1 or more sets the timer's interval for this slide show.
    void Text1_Change();

    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QPushButton* Command3() const { return command3_; }
    QPushButton* Command4() const { return command4_; }
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }
    QLabel* Image1() const { return image1_; }

  signals:
    // Next and Previous stop the timer and step without wrapping; Play and Stop run the timer.
    void nextRequested();
    void previousRequested();
    void playRequested();
    void stopRequested();
    void intervalChosen(int milliseconds);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Escape leaves as a click does; Left and Right step as Previous and Next.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fitImage();

    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QPushButton* command4_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QLabel* image1_;
    QImage picture_;
    QSize natural_;
};
