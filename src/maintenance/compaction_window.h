#pragma once
// Form2: the small window that asks the user to wait while the picture database is compacted; it
// stands alone while the main window is gone and brings it back.
#include "db/compaction.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;
class WindowHost;
struct Services;

class Form2 : public QWidget {
    Q_OBJECT
  public:
    // probe: what tests inject into the compaction; the program passes none.
    Form2(Services& services, WindowHost& host, db::CompactionProbe probe = {});
    ~Form2() override;

    // Unloads the main window, compacts the picture database (a failure is reported) and starts
    // Timer1, whose tick brings the main window back. The main window must be free to go at once:
    // no command of it may be running.
    void CompactPictureDatabase();

    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    QTimer& Timer1() { return *timer1_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void compactAndReport();
    void Timer1_Timer();

    Services& services_;
    WindowHost& host_;
    db::CompactionProbe probe_;
    QPixmap surface_;
    QLabel* label1_;
    QLabel* label2_;
    QTimer* timer1_;
};
