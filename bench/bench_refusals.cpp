// Small files that declare huge pictures: how long each refusal takes and the process's peak memory
// while it runs, on every loading path, beside decoding the same kind of file a tenth as wide and
// high (which is accepted).
#include "imaging/picture_loader.h"
#include "imaging/processing_host.h"
#include "support/test_pictures.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

enum class Path { Bytes, File, Scaled, BytesScaled };
constexpr const char* kPathNames[] = {"loadBytes", "loadFile", "loadScaled", "loadBytesScaled"};
const QSize kThumbnailBox(200, 200);

// Linux keeps the process's peak resident memory in VmHWM, and resets it when 5 is written to
// clear_refs: the peak of one benchmark, without what ran before it.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

struct Fixture {
    explicit Fixture(const testpics::HugeDeclaration& declaration, const QSize& size)
        : name(QString::fromUtf8(declaration.name)), bytes(declaration.make(size)), file(dir.filePath(name)) {
        testpics::writeFile(file, bytes);
    }
    QImage load(Path path) {
        QSize natural;
        switch (path) {
        case Path::Bytes:
            return loader.loadBytes(bytes, name);
        case Path::File:
            return loader.loadFile(file);
        case Path::Scaled:
            return loader.loadScaled(file, kThumbnailBox, &natural);
        case Path::BytesScaled:
            return loader.loadBytesScaled(bytes, name, kThumbnailBox, &natural);
        }
        return {};
    }

    imaging::ProcessingHost host;
    imaging::PictureLoader loader{host};
    QTemporaryDir dir;
    QString name;
    QByteArray bytes;
    QString file;
};

void report(benchmark::State& state, const Fixture& fixture, const std::string& label) {
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["file_bytes"] = double(fixture.bytes.size());
    state.SetLabel(label);
}

void BM_Refusal(benchmark::State& state) {
    const testpics::HugeDeclaration declaration = testpics::hugeDeclarations().at(state.range(0));
    const auto path = Path(state.range(1));
    Fixture fixture(declaration, declaration.declared);
    if (!resetPeakMemory()) {
        state.SkipWithError("cannot reset the peak memory figure");
        return;
    }
    for (auto _ : state) {
        const QImage image = fixture.load(path);
        if (!image.isNull()) {
            state.SkipWithError("the picture was decoded");
            return;
        }
    }
    report(state, fixture, std::string(declaration.name) + " " + kPathNames[state.range(1)]);
}
BENCHMARK(BM_Refusal)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

// The floor beside each refusal: a tenth as wide and high, decoded whole from memory.
void BM_AcceptedTenthSize(benchmark::State& state) {
    const testpics::HugeDeclaration declaration = testpics::hugeDeclarations().at(state.range(0));
    const QSize size = declaration.declared / 10;
    Fixture fixture(declaration, size);
    if (!resetPeakMemory()) {
        state.SkipWithError("cannot reset the peak memory figure");
        return;
    }
    for (auto _ : state) {
        const QImage image = fixture.load(Path::Bytes);
        if (image.size() != size) {
            state.SkipWithError("the picture was not decoded");
            return;
        }
    }
    report(state, fixture,
           std::string(declaration.name) + " " + std::to_string(size.width()) + "x" +
               std::to_string(size.height()));
}
BENCHMARK(BM_AcceptedTenthSize)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
