#pragma once
// Stands for the hidden window hosting the converter: records whether it ever ran and reports
// files it could not open.
#include <QObject>
#include <QString>

#include <atomic>

namespace imaging {

class ProcessingHost : public QObject {
    Q_OBJECT
public:
    explicit ProcessingHost(QObject* parent = nullptr);

    // Marks the host as created; called before every Magick++ conversion, only the first counts.
    void ensureCreated();
    bool isCreated() const;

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
