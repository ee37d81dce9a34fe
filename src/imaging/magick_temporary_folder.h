#pragma once
// The folder ImageMagick writes its temporary files into: private to this process, removed when
// the process ends normally, and removed by the next run when the process was ended at once.
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace imaging {

class MagickTemporaryFolder {
  public:
    // Creates a folder owned by this process in the system's temporary folder, after removing the
    // folders of earlier runs that are no longer running.
    MagickTemporaryFolder();

    bool isValid() const { return dir_->isValid(); }
    QString path() const { return dir_->path(); }

    // The name every such folder starts with, followed by the process id and a dash.
    static QString namePrefix();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace imaging
