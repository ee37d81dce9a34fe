#pragma once
// Form28: the thumbnails window, pages of 24 pictures of the main list in a 6 x 4 grid.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class PictureThumbnails;
class QPushButton;
class WindowHost;
struct Services;

namespace db {
class DataControl;
}

class Form28 : public QWidget {
    Q_OBJECT
  public:
    Form28(Services& services, WindowHost& host);
    ~Form28() override;

    // Opening: the main window goes away, and the window's own record set opens the main list's records.
    void load();
    // Lays out the page that starts at ThumbStartPosition, cell by cell.
    void CmdPicturesXraysThumb_Click();
    // Next and previous page.
    void Command1_Click();
    void Command2_Click();
    // A click on thumbnail k returns to the main window at that picture.
    void Image1_Click(int k);

    // Set while the window closes: a page still filling stops at its next cell.
    bool pForceUnld = false;

    db::DataControl& Adodc3() { return *adodc3_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }
    QWidget* Picture1() const { return picture1_; }
    QLabel* Image1(int k) const { return cells_.at(k - 1).image; }
    QLabel* Label1(int k) const { return cells_.at(k - 1).label; }
    QWidget* Shape1(int k) const { return cells_.at(k - 1).shape; }
    // True while a page is being laid out.
    bool isFilling() const { return filling_ > 0; }

  signals:
    // A page was laid out to its end (not when a close or another page stopped it).
    void pageFilled();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Escape closes as the window's close does; Page Up and Page Down turn the page as the buttons do.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Cell {
        QWidget* frame = nullptr;
        QWidget* shape = nullptr;
        QLabel* image = nullptr;
        QLabel* label = nullptr;
    };
    void pReloadThumbPage();
    void fillCell(int k);
    void clearCells();
    bool stillWanted(unsigned generation) const;

    Services& services_;
    WindowHost& host_;
    db::DataControl* adodc3_;
    std::unique_ptr<PictureThumbnails> thumbnails_;
    QPixmap background_;
    QPushButton* command1_;
    QPushButton* command2_;
    QWidget* picture1_;
    std::array<Cell, 24> cells_;
    unsigned generation_ = 0;
    int filling_ = 0;
    int clickedPosition_ = 0;
};
