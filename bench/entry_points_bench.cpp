// The cost of each hardware entry point of both libraries on the simulated
// card, and of the bare volts-to-code conversion.
#include <bit>

#include "conversion.h"
#include "k406.h"
#include "k408.h"
#include "sim_card_main.h"
#include "versioned_symbols.h"

namespace {

constexpr PortAddress kBase = 0x2C0;

// Times call(), an entry point with fixed valid arguments; calls into the
// shared library cannot be folded away.
template <class Call>
void bench_call(benchmark::State& state, Call call) {
    for (auto _ : state) benchmark::DoNotOptimize(call());
}

// K408_DO and K408_DI exist in both libraries: each is reached through its
// library's symbol version node.
const auto dual_DO = versioned_symbol<void (*)(PortAddress, OutputWord)>("K408_DO", "K406_X");
const auto dual_DI = versioned_symbol<InputWord (*)(PortAddress)>("K408_DI", "K406_X");
const auto legacy_DO = versioned_symbol<void (*)(PortAddress, OutputWord)>("K408_DO", "K408");
const auto legacy_DI = versioned_symbol<InputWord (*)(PortAddress)>("K408_DI", "K408");

BENCHMARK_CAPTURE(bench_call, K406_DaFloat, [] { return K406_DaFloat(kBase, 3, 2, 2.5f); });
BENCHMARK_CAPTURE(bench_call, K408_DaFloat, [] { return K408_DaFloat(kBase, 7, 2, 2.5f); });
BENCHMARK_CAPTURE(bench_call, K406_DaHex, [] { return K406_DaHex(kBase, 3, 0x0ABC); });
BENCHMARK_CAPTURE(bench_call, K408_DaHex, [] { return K408_DaHex(kBase, 7, 0x0ABC); });
BENCHMARK_CAPTURE(bench_call, K406_DO, [] { return K406_DO(kBase, 0x8001), 0; });
BENCHMARK_CAPTURE(bench_call, K408_DO, [] { return dual_DO(kBase, 0x8001), 0; });
BENCHMARK_CAPTURE(bench_call, K406_DI, [] { return K406_DI(kBase); });
BENCHMARK_CAPTURE(bench_call, K408_DI, [] { return dual_DI(kBase); });
BENCHMARK_CAPTURE(bench_call, legacy_K408_DA, [] { return K408_DA(kBase, 7, 0x0ABC), 0; });
BENCHMARK_CAPTURE(bench_call, legacy_K408_DO, [] { return legacy_DO(kBase, 0x8001), 0; });
BENCHMARK_CAPTURE(bench_call, legacy_K408_DI, [] { return legacy_DI(kBase); });

// The conversion alone, over varied inputs in every range.
void BM_volts_to_code(benchmark::State& state) {
    uint32_t bits = std::bit_cast<uint32_t>(2.5f);
    uint16_t config = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conversion::volts_to_code(config, std::bit_cast<float>(bits)));
        bits += 0x9E37;
        config = (config + 1) & 3;
    }
}
BENCHMARK(BM_volts_to_code);

}  // namespace

int main(int argc, char** argv) {
    const std::string created = use_simulated_card();
    if (K406_DriverInit() != ErrNone) return 2;  // chooses the backend: the simulated card
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!created.empty()) unlink(created.c_str());
    return 0;
}
