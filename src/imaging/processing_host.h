#pragma once
#include <QObject>
#include <QString>

#include <atomic>

namespace imaging {

// Stands for the hidden window that hosts the converter: whether it ran, and what it failed to open.
class ProcessingHost : public QObject {
    Q_OBJECT
  public:
    explicit ProcessingHost(QObject* parent = nullptr);

    // Marks the host as created; called before every Magick++ conversion, only the first counts.
    void ensureCreated();
    bool isCreated() const;

    // Emits loadFailed(path) in the host's own thread: at once when called there, queued when a
    // picture was decoded on another thread, so every receiver runs where the host lives.
    void reportLoadFailed(const QString& path);

    // What the program shows when loadFailed arrives.
    static QString loadFailedText();
    static QString loadFailedTitle();

  signals:
    // A Magick++ conversion could not open or decode the file at path.
    void loadFailed(const QString& path);

  private:
    // Thumbnails may be converted off the GUI thread.
    std::atomic<bool> created_{false};
};

} // namespace imaging
