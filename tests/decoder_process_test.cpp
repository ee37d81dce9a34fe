// The decoding process: started alone and locked down, stopped and started afresh when a decode goes
// past its budget or crashes, and waited for without the windows freezing. The misbehaving decodes
// come from a stand-in for the process (decoder_double.cpp).
#include "imaging/decoder_budget.h"
#include "imaging/decoder_process.h"
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"
#include "support/scoped_environment.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

using imaging::DecoderProcess;
using imaging::PictureLoader;
using imaging::ProcessingHost;

namespace {

// What a started decoding process holds before any picture, with room; a sanitizer's shadow adds an
// eighth of all it holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStartedProcessMemory = imaging::budget::kDecodeMemory / 8 + (192 << 20);
#else
constexpr qint64 kStartedProcessMemory = 64 << 20;
#endif

QByteArray asPng(const QImage& img) {
    return testpics::encode(img, "png");
}

class DecoderProcessTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(testpics::writeFile(path, bytes));
        return path;
    }

    QTemporaryDir dir_;
    ProcessingHost host_;
    PictureLoader loader_{host_};
};

// With the stand-in that misbehaves on request.
class MisbehavingDecoderTest : public DecoderProcessTest {
  protected:
    PictureLoader misbehaving_{host_, QStringLiteral(DECODER_DOUBLE)};
};



// A file of the decoding process's in /proc.
QByteArray procFile(int pid, const QString& name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line of /proc/PID/limits for a limit, its words squeezed to single spaces.
QByteArray limitLine(const QByteArray& limits, const char* name) {
    for (const QByteArray& line : limits.split('\n'))
        if (line.startsWith(name)) return line.simplified();
    return {};
}

TEST_F(DecoderProcessTest, IsStartedAloneAndLockedDown) {
    // What the program holds that the decoder must never see: an environment variable and a
    // descriptor opened without close-on-exec.
    const ScopedEnvironment secret("CORVANTA_TEST_SECRET", "the program's own");
    const int leaked = ::open(QFile::encodeName(write("open.txt", "held by the program")).constData(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    ASSERT_FALSE(loader_.loadBytes(asPng(testpics::pattern(8, 8)), "png").isNull());
    const int pid = loader_.decoder().processId();
    ASSERT_GT(pid, 0);
    ASSERT_NE(pid, ::getpid());

    const QByteArray limits = procFile(pid, QStringLiteral("limits"));
    EXPECT_EQ(limitLine(limits, "Max file size"), "Max file size 0 0 bytes");
    EXPECT_EQ(limitLine(limits, "Max core file size"), "Max core file size 0 0 bytes");
    EXPECT_FALSE(limitLine(limits, "Max data size").contains("unlimited")) << limits.toStdString();
    EXPECT_FALSE(limitLine(limits, "Max cpu time").contains("unlimited")) << limits.toStdString();
    EXPECT_TRUE(procFile(pid, QStringLiteral("status")).contains("NoNewPrivs:\t1"));

    // A process that may not be dumped shows its descriptors, environment and program to root only.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    ::close(leaked);
    if (exe.isEmpty()) GTEST_SKIP() << "the decoder's descriptors can be read only as root";
    // Started from its own program file, not a copy of this process.
    EXPECT_EQ(QFileInfo(exe).fileName(), QStringLiteral("corvanta-decoder"));
    EXPECT_TRUE(procFile(pid, QStringLiteral("environ")).isEmpty());
    // The standard descriptors lead nowhere, 3 is the socket, and whatever else it holds it made
    // itself: no file of the program's is open in it.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        char target[256] = {};
        ASSERT_GT(::readlink(QFile::encodeName(fds.filePath(entry)).constData(), target, sizeof target - 1), 0);
        const QByteArray leadsTo(target);
        const int fd = entry.toInt();
        if (fd <= 2)
            EXPECT_EQ(leadsTo, "/dev/null");
        else if (fd == 3)
            EXPECT_TRUE(leadsTo.startsWith("socket:"));
        else
            EXPECT_TRUE(leadsTo.startsWith("anon_inode:") || leadsTo.startsWith("pipe:")) << leadsTo.toStdString();
    }
}


TEST_F(DecoderProcessTest, ReadsPicturesTheSystemsImageMagickPolicyWouldRefuse) {
    // Debian's policy file allows ImageMagick 256 MiB and a 16K side; these legal pictures need more
    // (or a reader of ours), and the decoding process sets its own limits.
    const QImage picture = testpics::ramp(5600, 5600);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"scan.png", asPng(picture)},
        {"scan.pcx", testpics::encodePcx(picture)},
        {"scan.sgi", testpics::encodeSgi(picture)},
        {"scan.psd", testpics::encodePsd(picture)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSize natural;
        const QImage thumbnail = loader_.loadBytesScaled(c.bytes, QString::fromLatin1(c.name), {256, 256}, &natural);
        EXPECT_EQ(natural, QSize(5600, 5600));
        ASSERT_EQ(thumbnail.size(), QSize(256, 256));
        const QImage expected = picture.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(testpics::maxChannelDifference(thumbnail, expected), 24);
    }
    // Whole, too, as a command that saves or copies it asks for.
    EXPECT_EQ(loader_.loadBytes(cases[1].bytes, QStringLiteral("pcx")).size(), QSize(5600, 5600));
}

TEST_F(MisbehavingDecoderTest, ADecodePastItsBudgetOrCrashingIsRefusedAndTheNextPictureDecodes) {
    const QByteArray picture = asPng(testpics::pattern(40, 30));
    // HANG: the wall clock stops it. SPIN: its processor time does. CRASH: it ends by itself. GREEDY:
    // its memory limit refuses it more, it gives up, and the process that kept the memory is
    // started afresh.
    for (const char* word : {"HANG", "SPIN", "CRASH", "GREEDY"}) {
        SCOPED_TRACE(word);
        const QByteArray bytes = QByteArray(word) + "tail";
        QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
        EXPECT_TRUE(misbehaving_.loadBytes(bytes, QStringLiteral("scan.png")).isNull());
        EXPECT_EQ(failures.size(), 1);
        EXPECT_EQ(misbehaving_.decoder().processId(), -1);
        // Whatever the decoder did, its memory stayed within the budget of one decode (and what the
        // process held before it).
        EXPECT_LT(misbehaving_.decoder().peakMemory(), imaging::budget::kDecodeMemory + kStartedProcessMemory);

        const QImage next = misbehaving_.loadBytes(picture, QStringLiteral("scan.png"));
        EXPECT_EQ(next.size(), QSize(40, 30));
        EXPECT_GT(misbehaving_.decoder().processId(), 0);
    }
}

TEST_F(MisbehavingDecoderTest, APictureStoppedOnceIsRefusedAtOnceAfterwards) {
    const QByteArray stuck = QByteArray("SPIN") + "the same bytes";
    const QSize box(64, 64);
    QSize natural;
    EXPECT_TRUE(misbehaving_.loadBytesScaled(stuck, QStringLiteral("JPG"), box, &natural).isNull());
    ASSERT_EQ(misbehaving_.decoder().processId(), -1);
    // Asked again, at its size or whole, no decoding process is started for it.
    EXPECT_TRUE(misbehaving_.loadBytesScaled(stuck, QStringLiteral("JPG"), box, &natural).isNull());
    EXPECT_TRUE(misbehaving_.loadBytes(stuck, QStringLiteral("JPG")).isNull());
    EXPECT_EQ(misbehaving_.decoder().processId(), -1);
    // Other bytes are decoded as ever.
    EXPECT_FALSE(misbehaving_.loadBytes(QByteArray("SLOW") + asPng(testpics::pattern(8, 8)), "png").isNull());
}

TEST_F(MisbehavingDecoderTest, APictureStoppedWholeMayStillBeDecodedSmaller) {
    const QByteArray bytes = QByteArray("SPIN") + "whole";
    EXPECT_TRUE(misbehaving_.loadBytes(bytes, QStringLiteral("JPG")).isNull());
    EXPECT_EQ(misbehaving_.decoder().processId(), -1);
    // At a reduced size it is tried again (and stopped again here).
    QSize natural;
    EXPECT_TRUE(misbehaving_.loadBytesScaled(bytes, QStringLiteral("JPG"), QSize(32, 32), &natural).isNull());
    EXPECT_EQ(misbehaving_.decoder().processId(), -1);
    EXPECT_TRUE(misbehaving_.loadBytesScaled(bytes, QStringLiteral("JPG"), QSize(32, 32), &natural).isNull());
}

// A window that counts its paints.
class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkBlue);
    }
};

TEST_F(MisbehavingDecoderTest, TheWindowsPaintWhileAPictureDecodesAndEscapeGivesItUp) {
    PaintCounter window;
    window.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Next"), &window);
    bool clicked = false;
    QObject::connect(button, &QPushButton::clicked, [&] { clicked = true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy failures(&host_, &ProcessingHost::loadFailed);
    int paintsWhileDecoding = -1;
    // While the decode waits: the window asks to be painted, a click comes (it must start nothing),
    // and at last Escape.
    QTimer::singleShot(100, &window, [&] { window.update(); });
    QTimer::singleShot(300, &window, [&] {
        paintsWhileDecoding = window.paints;
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QTimer::singleShot(400, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    const int paintsBefore = window.paints;
    const QImage image = misbehaving_.loadBytes(QByteArray("HANG"), QStringLiteral("scan.png"));
    EXPECT_TRUE(image.isNull());
    EXPECT_GT(paintsWhileDecoding, paintsBefore);
    // Given up by the user: nothing is reported, and the process that hung is gone.
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(misbehaving_.decoder().processId(), -1);
    // Escape and the click went to the wait, not to the window.
    EXPECT_FALSE(clicked);
    // The next picture is decoded by a fresh process; a decode given up is not remembered as refused.
    EXPECT_FALSE(misbehaving_.loadBytes(asPng(testpics::pattern(8, 8)), QStringLiteral("png")).isNull());
}

TEST_F(MisbehavingDecoderTest, AnotherThreadWaitsForTheProcessWithoutEscapingIt) {
    // The process serves one picture at a time: a thread that asks while the window's thread waits
    // gets its picture after it.
    QImage fromThread;
    std::thread other([&] {
        QThread::msleep(100);
        fromThread = misbehaving_.loadBytes(asPng(testpics::pattern(16, 16)), QStringLiteral("png"));
    });
    const QImage slow = misbehaving_.loadBytes(QByteArray("SLOW") + asPng(testpics::pattern(24, 24)), "png");
    other.join();
    EXPECT_EQ(slow.size(), QSize(24, 24));
    EXPECT_EQ(fromThread.size(), QSize(16, 16));
}

} // namespace
