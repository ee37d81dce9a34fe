#include "pictures/temporary_files.h"

#include "session/logging.h"

#include <QDir>
#include <QFile>

namespace temporary_files {

bool writePrivate(const QString& path, const QByteArray& bytes, QString* whyNot) {
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        qCWarning(lcPictures) << "cannot create" << path << ":" << file.errorString();
        if (whyNot)
            *whyNot = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcPictures) << "cannot write" << path << ":" << file.errorString();
        if (whyNot)
            *whyNot = file.errorString();
        file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

void removeAll(const QString& programFolder) {
    const QDir dir(programFolder);
    QStringList names = dir.entryList({QStringLiteral("TmpPic*.*")}, QDir::Files | QDir::Hidden);
    names << QStringLiteral("Help.mht");
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcPictures) << "cannot remove" << path;
    }
}

} // namespace temporary_files
