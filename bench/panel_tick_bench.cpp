// The CPU cost of one polling tick of an active panel (offscreen), built
// once per variant: 2 port reads, 2 * N writes, 16 + 2 * N control
// look-ups, colour changes, and the tick's own message pumping.
#include "Unit1.h"
#include "sim_card_main.h"
#include "toolkit/application.h"

namespace {

void BM_Timer1Timer(benchmark::State& state) {
    TForm1& form = *Form1;
    for (auto _ : state) form.Timer1Timer(form.Timer1);
    state.SetLabel(std::to_string(panel_variant.channels) + " channels");
}
BENCHMARK(BM_Timer1Timer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const std::string created = use_simulated_card();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    toolkit::Application application(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    form.BaseAddr->setText("2C0");
    form.Button1Click(form.Button1);  // active: the timer would now tick
    form.Timer1->stop();              // the benchmark ticks instead
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!created.empty()) unlink(created.c_str());
    return 0;
}
