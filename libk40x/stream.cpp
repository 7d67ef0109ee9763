// Kernel-timed output through the card model's stream, and its report.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "k40x/k40x.h"
#include "kernel_stream.h"
#include "range.h"
#include "report.h"
#include "status.h"

namespace {

// Converts the C counters to the timing core's own type, copying all five lateness histogram bins.
timing::KernelCounters as_counters(const k40x_stream_counters& c) {
    timing::KernelCounters k{c.scans, c.underruns, c.late, {}};
    std::copy(c.lateness, c.lateness + 5, k.lateness_bins);
    return k;
}

}  // namespace

extern "C" {

uint16_t k40x_volts_to_code(unsigned config, float volts) {
    // A range index at or above K40X_RANGE_COUNT gives code 0 rather than an error.
    return config < K40X_RANGE_COUNT ? card::volts_to_code(static_cast<uint16_t>(config), volts) : 0;
}

int k40x_kernel_timing_supported(uint16_t base) {
    // An empty refusal means the driver serves this card. Otherwise the refusal becomes this
    // thread's message and the result is 0.
    const std::string refusal = card::kernel_timing_refusal(base);
    if (refusal.empty()) return 1;
    libk40x::fail(K40X_ERR_NO_KERNEL_TIMING, refusal);
    return 0;
}

int k40x_stream_run(uint16_t base, const unsigned* channels, size_t count, unsigned hz, uint64_t updates,
                    const struct k40x_stream_steps* steps, volatile sig_atomic_t* stop,
                    struct k40x_stream_counters* out, int* stopped) {
    // Arguments are checked before kernel timing. A bad argument therefore gives K40X_ERR_ARGUMENT
    // even where no driver serves the card.
    if (!channels || count == 0 || count > K40X_MAX_CHANNELS || !steps || !steps->scan || !out || !stopped ||
        hz < card::kStreamMinHz || hz > card::kStreamMaxHz)
        return libk40x::fail(K40X_ERR_ARGUMENT, "a stream needs 1..8 channels, a scan and 1..20000 Hz");
    std::vector<uint16_t> list;
    for (size_t i = 0; i < count; ++i) {
        // std::count over the whole list finds repeats. For {1, 1}, channel 1 counts twice and the
        // list is refused. The list holds at most K40X_MAX_CHANNELS entries, so the repeated scans
        // stay short.
        if (channels[i] >= K40X_MAX_CHANNELS || std::count(channels, channels + count, channels[i]) > 1)
            return libk40x::fail(K40X_ERR_ARGUMENT, "channels are distinct, 0..7");
        list.push_back(static_cast<uint16_t>(channels[i]));
    }
    if (const std::string refusal = card::kernel_timing_refusal(base); !refusal.empty())
        return libk40x::fail(K40X_ERR_NO_KERNEL_TIMING, refusal);
    void* const context = steps->context;
    // Adapts the C scan callback with its context; a nonzero return becomes true.
    card::StreamSteps run_steps{[steps, context](uint64_t n, uint16_t* codes) { return steps->scan(context, n, codes) != 0; }};
    const card::StreamResult result = card::run_stream(base, list, hz, updates, run_steps, stop);
    *out = {result.counters.scans, result.counters.underruns, result.counters.late, {}};
    std::copy(result.counters.lateness.begin(), result.counters.lateness.end(), out->lateness);
    *stopped = result.stopped;
    if (result.error) {
        // The message is stored first, because storing it may disturb errno, and the run's own
        // error number is set afterwards.
        const int status = libk40x::fail(K40X_ERR_SYSTEM, result.message);
        errno = result.error;
        return status;
    }
    return K40X_OK;
}

void k40x_timing_report_of_stream(const struct k40x_stream_counters* counters, double hz, int stopped,
                                  struct k40x_timing_report* out) {
    const timing::Report r = timing::make_kernel_report(as_counters(*counters), hz, stopped != 0);
    *out = {r.updates, r.missed_deadlines, r.hz, 0, r.stopped,
            {r.lateness_us[0], r.lateness_us[1], r.lateness_us[2], r.lateness_us[3]}};
}

size_t k40x_stream_report_text(const struct k40x_stream_counters* counters, double hz, int stopped, char* buffer,
                               size_t size) {
    const std::string text =
        timing::report_text(timing::make_kernel_report(as_counters(*counters), hz, stopped != 0));
    if (buffer && size > 0) {
        // Keeps at most size - 1 characters plus a NUL and returns the full length, so a caller
        // can size a second buffer. A size of 8 keeps 7 characters.
        const size_t kept = std::min(text.size(), size - 1);
        text.copy(buffer, kept);
        buffer[kept] = '\0';
    }
    return text.size();
}

}  // extern "C"
