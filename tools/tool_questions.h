#pragma once
// The two questions every tool answers when it is asked nothing else: --version (-v) and --help (-h).
#include <QString>
#include <QStringList>
#include <cstdio>

namespace tool_questions {

// When arguments are one of the questions alone: prints the answer on standard output (tool and
// version, or help) and returns true, and the tool ends successfully.
inline bool answered(const QStringList& arguments, const char* tool, const QString& help) {
    if (arguments.size() != 1) return false;
    const QString& asked = arguments[0];
    if (asked == QLatin1String("--version") || asked == QLatin1String("-v")) {
        std::printf("%s %s\n", tool, CORVANTA_VERSION);
        return true;
    }
    if (asked == QLatin1String("--help") || asked == QLatin1String("-h")) {
        const QByteArray text = help.toLocal8Bit();
        std::printf(text.endsWith('\n') ? "%s" : "%s\n", text.constData());
        return true;
    }
    return false;
}

} // namespace tool_questions
