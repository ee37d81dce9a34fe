// Hostile pictures: how long each refusal takes and the peak memory of the whole program while it
// runs (the program's own process and its decoding process), on every way a picture is decoded,
// beside decoding the same kind of file a tenth as wide and high (which is accepted).
#include "imaging/decoder_process.h"
#include "imaging/picture_loader.h"
#include "support/hostile_pictures.h"
#include "support/test_pictures.h"
#include "support/test_program.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// The ways a picture is decoded: whole (adding it, saving it), for the main window's frame, for a
// thumbnail.
enum class Route { Whole, Frame, Thumbnail };
constexpr const char* kRouteNames[] = {"whole", "frame", "thumbnail"};
const QSize kBoxes[] = {QSize(), QSize(360, 277), QSize(256, 256)};

// Linux keeps the process's peak resident memory in VmHWM, and resets it when 5 is written to
// clear_refs: the peak of one decode, without what ran before it.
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

// The started program, whose loader decodes; before each decode its decoding process is started
// afresh and warmed with a small picture, so its peak is that decode's.
class WholeProgram {
  public:
    WholeProgram() { program_.start(); }
    imaging::PictureLoader& loader() { return program_.module().pictureLoader(); }

    void prepare() {
        loader().decoder().restart();
        loader().loadBytes(testpics::encode(testpics::pattern(8, 8), "png"), QStringLiteral("png"));
        resetPeakMemory();
    }
    QImage decode(const QByteArray& bytes, const QString& name, Route route) {
        QSize natural;
        return route == Route::Whole ? loader().loadBytes(bytes, name)
                                     : loader().loadBytesScaled(bytes, name, kBoxes[int(route)], &natural);
    }
    void notePeaks() {
        programPeak_ = std::max(programPeak_, peakMemoryMb());
        decoderPeak_ = std::max(decoderPeak_, double(loader().decoder().peakMemory()) / (1 << 20));
    }
    void report(benchmark::State& state, qsizetype fileBytes, const std::string& label) const {
        state.counters["program_MB"] = programPeak_;
        state.counters["decoder_MB"] = decoderPeak_;
        state.counters["whole_MB"] = programPeak_ + decoderPeak_;
        state.counters["file_bytes"] = double(fileBytes);
        state.SetLabel(label);
    }

  private:
    TestProgram program_;
    double programPeak_ = 0;
    double decoderPeak_ = 0;
};

// Decodes bytes once per iteration, timed alone; false (the benchmark skipped) when the outcome is
// not the expected one.
bool run(benchmark::State& state, WholeProgram& program, const QByteArray& bytes, const QString& name, Route route,
         const QSize& expected) {
    for (auto _ : state) {
        state.PauseTiming();
        program.prepare();
        state.ResumeTiming();
        const QImage image = program.decode(bytes, name, route);
        state.PauseTiming();
        program.notePeaks();
        const bool asExpected = expected.isValid() ? !image.isNull() : image.isNull();
        state.ResumeTiming();
        if (!asExpected) {
            state.SkipWithError(expected.isValid() ? "the picture was not decoded" : "the picture was decoded");
            return false;
        }
    }
    return true;
}

void BM_HostilePicture(benchmark::State& state) {
    const testpics::HostilePicture picture = testpics::hostilePictures().at(state.range(0));
    const auto route = Route(state.range(1));
    WholeProgram program;
    if (run(state, program, picture.bytes, picture.name, route, picture.shownAs))
        program.report(state, picture.bytes.size(), picture.name.toStdString() + " " + kRouteNames[state.range(1)]);
}
BENCHMARK(BM_HostilePicture)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(testpics::hostilePictures().size()) - 1, 1), {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Small files that declare huge pictures (the cap refuses them from their header).
void BM_HugeDeclaration(benchmark::State& state) {
    const testpics::HugeDeclaration declaration = testpics::hugeDeclarations().at(state.range(0));
    const QByteArray bytes = declaration.make(declaration.declared);
    WholeProgram program;
    if (run(state, program, bytes, QString::fromUtf8(declaration.name), Route(state.range(1)), QSize()))
        program.report(state, bytes.size(), std::string(declaration.name) + " " + kRouteNames[state.range(1)]);
}
BENCHMARK(BM_HugeDeclaration)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Iterations(3)->Unit(benchmark::kMillisecond);

// The floor beside each: the same kind of file a tenth as wide and high, decoded whole.
void BM_AcceptedTenthSize(benchmark::State& state) {
    const testpics::HugeDeclaration declaration = testpics::hugeDeclarations().at(state.range(0));
    const QSize size = declaration.declared / 10;
    const QByteArray bytes = declaration.make(size);
    WholeProgram program;
    if (run(state, program, bytes, QString::fromUtf8(declaration.name), Route::Whole, size))
        program.report(state, bytes.size(),
                       std::string(declaration.name) + " " + std::to_string(size.width()) + "x" +
                           std::to_string(size.height()));
}
BENCHMARK(BM_AcceptedTenthSize)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
