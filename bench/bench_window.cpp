// The main window's ramps at its wide width: the background (redrawn every seven seconds and at every
// resize, over the window's picture) and the bars (redrawn at every resize).
#include "bench_support.h"

#include "support/test_program.h"

#include "app/form1.h"
#include "app/menu_bar_part.h"
#include "app/tool_bar_part.h"
#include "app/window_layout_part.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// A started program at the wide width.
TestProgram& wideProgram() {
    static TestProgram* program = [] {
        auto* p = new TestProgram;
        p->start();
        p->setSetting(5, QStringLiteral("11500"));
        p->module().state().ExitOnUnload = false;
        p->module().ReloadMainWindow();
        return p;
    }();
    return *program;
}

void BM_WindowBackgroundWide(benchmark::State& state) {
    Form1& form = wideProgram().form();
    for (auto _ : state) {
        form.layout().paintBackground();
        form.repaint(); // the window shows the new shade at once
    }
    state.SetLabel(QStringLiteral("%1 x %2 pixels").arg(form.width()).arg(form.height()).toStdString());
}
BENCHMARK(BM_WindowBackgroundWide)->Unit(benchmark::kMillisecond);

void BM_BarRampsWide(benchmark::State& state) {
    Form1& form = wideProgram().form();
    for (auto _ : state) {
        form.menuBar().followWidth(form.width());
        form.toolBar().followWidth(form.width());
    }
}
BENCHMARK(BM_BarRampsWide)->Unit(benchmark::kMillisecond);

} // namespace
