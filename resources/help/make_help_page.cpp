// Writes the help page: help.html and the pictures it names as "cid:NAME" packed into one MHTML
// document (multipart/related), the form the browser pane opens as a single file.
//   corvanta-help-page HTML PICTURE_FOLDER OUTPUT
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {

const QByteArray kBoundary = "----=_Corvanta_Help_Part";

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// Base64 in lines of 76 characters, as mail readers and browsers expect.
QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

QByteArray part(const QByteArray& headers, const QByteArray& body) {
    return "--" + kBoundary + "\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" +
           base64Lines(body);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: corvanta-help-page HTML PICTURE_FOLDER OUTPUT\n");
        return 2;
    }
    const QByteArray html = readAll(args[1]);

    // No date and no random boundary: the same sources always give the same page.
    QByteArray page = "From: <Saved by Corvanta>\r\n"
                      "Subject: Corvanta Help\r\n"
                      "MIME-Version: 1.0\r\n"
                      "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" +
                      kBoundary + "\"\r\n\r\n";
    page += part("Content-Type: text/html; charset=\"utf-8\"\r\n"
                 "Content-Location: file:///corvanta/help.html\r\n",
                 html);
    QStringList embedded;
    static const QRegularExpression cid(QStringLiteral("cid:([A-Za-z0-9._-]+)"));
    for (auto match = cid.globalMatch(QString::fromUtf8(html)); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (embedded.contains(name)) continue;
        embedded << name;
        page += part("Content-Type: image/png\r\nContent-ID: <" + name.toUtf8() + ">\r\n",
                     readAll(args[2] + QLatin1Char('/') + name));
    }
    page += "--" + kBoundary + "--\r\n";

    QSaveFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
