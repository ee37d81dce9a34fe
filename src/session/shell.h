#pragma once
// Opening files and links with the system's programs, and starting other programs.
#include <QString>
#include <QStringList>

class Shell {
public:
    virtual ~Shell() = default;
    // A web address, a mailto: address or a file path, opened by the program the system chooses.
    virtual bool open(const QString& target) = 0;
    // Starts program with an argument list, never through a shell, in workingDirectory (the
    // program's own current directory when empty).
    virtual bool start(const QString& program, const QStringList& arguments, const QString& workingDirectory) = 0;
};
