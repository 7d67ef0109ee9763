/*
 * Runs the timed loop shared by ramp and play and turns its outcome into a report and an exit
 * code. run_timed first decides whether the card's driver streams the updates on its own timer or
 * this process paces them to deadlines, and refuses --timing kernel when the driver cannot. It
 * then opens the stats file, asks for real-time priority when the process keeps the time, installs
 * the SIGINT and SIGTERM handler, and draws an optional status line on a terminal. The signal
 * number lands in one shared flag, which both run paths receive and which interrupt_flag exposes.
 */
#include "timed_output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "args.h"
#include "help.h"
#include "kernel_stream.h"
#include "realtime.h"
#include "status_line.h"
#include "timing_report.h"

namespace k40x {
namespace {

// Holds the number of the last signal caught and stays zero until one arrives; its value tells
// Ctrl-C from SIGTERM in the report and in the exit code.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int signal) { interrupted = signal; }

// Without SA_RESTART, so a sleep or a read of standard input returns at
// once and the run stops before its next update.
void catch_interrupt() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

timing::KernelCounters kernel_counters(const card::StreamCounters& s) {
    timing::KernelCounters k{s.scans, s.underruns, s.late, {}};
    // The driver's lateness histogram is copied bin for bin into the report's counters.
    std::copy(s.lateness.begin(), s.lateness.end(), k.lateness_bins);
    return k;
}

bool whole_hz(double hz) {
    // Only a whole number within the stream's bounds passes: 1000.0 does, and 999.5 does not
    // because the cast drops its fraction.
    return hz >= card::kStreamMinHz && hz <= card::kStreamMaxHz && hz == static_cast<double>(static_cast<uint32_t>(hz));
}

// Whether the kernel keeps the time; a refusal of --timing kernel in *refused.
bool kernel_keeps_time(const Command& c, const TimedSettings& t, const KernelScans& kernel,
                       std::string* refused) {
    if (t.timing == Timing::Process) return false;
    // When kernel.as_they_come is set, auto mode leaves the timing to this process.
    if (t.timing == Timing::Auto && kernel.as_they_come) return false;
    std::string why = card::kernel_timing_refusal(c.base);
    if (why.empty() && !whole_hz(t.hz)) why = "the driver's timer takes a whole number of Hz";
    if (why.empty()) return true;
    // Only an explicit --timing kernel reports why it was refused; auto falls back to process
    // timing without a message.
    if (t.timing == Timing::Kernel) *refused = why;
    return false;
}

}  // namespace

const volatile std::sig_atomic_t* interrupt_flag() { return &interrupted; }

int run_timed(const Command& c, const TimedSettings& t, uint64_t updates, const timing::Steps& steps, const KernelScans& kernel,
              const bool* failed, std::ostream& out, std::ostream& err,
              const std::function<std::string(uint64_t)>& volts_now) {
    const char* name = action_name(c.action);
    std::string refused;
    const bool by_kernel = kernel_keeps_time(c, t, kernel, &refused);
    if (!refused.empty()) {
        err << "k40x: " << name << ": --timing kernel refused, nothing written: " << refused
            << ". --timing process (or auto) times the updates in this process.\n";
        return kExitUsage;
    }
    // Opened before anything is written, so a file that cannot be written
    // stops the run before it starts rather than losing its report.
    std::ofstream stats_file;
    if (!t.stats_file.empty()) {
        stats_file.open(t.stats_file, std::ios::trunc);
        if (!stats_file) {
            err << "k40x: " << name << ": --stats-file " << t.stats_file << ": " << std::strerror(errno)
                << ", nothing written\n";
            return kExitFailure;
        }
    }
    bool realtime = false;
    // Real-time priority is asked for only when this process paces the updates; under kernel
    // timing the driver's timer does that work.
    if (t.realtime != timing::RealtimeMode::Off && !by_kernel) {
        const timing::RealtimeResult granted = timing::enter_realtime();
        realtime = granted.granted;
        if (!realtime && t.realtime == timing::RealtimeMode::Require) {
            err << "k40x: " << name << ": real-time mode refused, nothing written: " << granted.refusal
                << ". With --realtime=try the run goes on at normal priority.\n";
            return kExitFailure;
        }
        if (!realtime)
            err << "k40x: " << name << ": real-time mode refused, going on at normal priority: "
                << granted.refusal << '\n';
    }
    catch_interrupt();
    timing::Steps shown = steps;
    bool status_shown = false;
    if (volts_now && isatty(STDERR_FILENO)) {
        const bool bounded = updates != std::numeric_limits<uint64_t>::max();
        shown.progress = [&, bounded](const timing::Progress& p) {
            const std::optional<double> left =
                bounded ? std::optional<double>(static_cast<double>(updates - p.updates) / t.hz) : std::nullopt;
            const std::string line = status_text(p, volts_now(p.updates - 1), left);
            // One write, straight to the terminal: no stream buffer between.
            status_shown = write(STDERR_FILENO, line.data(), line.size()) > 0 || status_shown;
        };
    }
    timing::RunResult run;
    card::StreamResult stream;
    if (by_kernel) {
        card::StreamSteps stream_steps{kernel.scan, {}};
        if (shown.progress)
            stream_steps.progress = [&](const card::StreamProgress& p) {
                const timing::KernelCounters k = kernel_counters(p.counters);
                // The kernel counters are mapped onto process progress: misses are underruns plus
                // late scans, and lateness is the 99th-percentile estimate.
                shown.progress({k.scans, k.underruns + k.late, p.elapsed_ns, timing::kernel_lateness_ns(k, 0.99)});
            };
        stream = card::run_stream(c.base, kernel.channels, static_cast<uint32_t>(t.hz), updates, stream_steps,
                                  &interrupted);
        run.stopped = stream.stopped;
    } else {
        run = timing::run_at_deadlines(timing::period_for_hz(t.hz), updates, shown, &interrupted, t.spin_ns);
    }
    if (status_shown) err << kStatusErase;
    // A stream that failed before its first scan wrote nothing, so no report is printed.
    if (by_kernel && stream.error && stream.counters.scans == 0) {
        err << "k40x: " << name << ": " << stream.message << ", nothing written\n";
        return kExitFailure;
    }
    const bool terminated = interrupted == SIGTERM;
    const TimingReport report{run, t.hz, realtime, terminated ? "SIGTERM" : "Ctrl-C", by_kernel,
                              kernel_counters(stream.counters)};
    // A JSON report goes to standard output, and a text report goes to standard error.
    std::ostream& report_to = t.stats == StatsFormat::Json ? out : err;
    report_to << format_report(c.action, report, t.stats) << std::flush;
    if (stats_file.is_open()) {
        // The file always receives JSON, whatever --stats says.
        stats_file << format_report(c.action, report, StatsFormat::Json) << std::flush;
        if (!stats_file) {
            err << "k40x: " << name << ": --stats-file " << t.stats_file << ": " << std::strerror(errno) << '\n';
            // After an interrupt, the interrupt's exit code is kept even when writing the file
            // failed.
            if (!run.stopped) return kExitFailure;
        }
    }
    // A stream error that comes after some scans still has its report printed first, and the run
    // then fails.
    if (by_kernel && stream.error) {
        err << "k40x: " << name << ": " << stream.message << '\n';
        return kExitFailure;
    }
    if (run.stopped) return terminated ? kExitTerminated : kExitInterrupted;
    // failed may be null; when it is given and set, the run ends with the usage exit code.
    return failed && *failed ? kExitUsage : kExitOk;
}

}  // namespace k40x
