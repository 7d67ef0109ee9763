#include "timed_output.h"

#include <csignal>

#include "args.h"
#include "help.h"
#include "realtime.h"
#include "timing_report.h"

namespace k40x {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

// Without SA_RESTART, so a sleep or a read of standard input returns at
// once and the run stops before its next update.
void catch_interrupt() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

const volatile std::sig_atomic_t* interrupt_flag() { return &interrupted; }

int run_timed(const Command& c, uint64_t updates, const timing::Steps& steps, const bool* failed,
              std::ostream& err) {
    const char* name = action_name(c.action);
    bool realtime = false;
    if (c.realtime != timing::RealtimeMode::Off) {
        const timing::RealtimeResult granted = timing::enter_realtime();
        realtime = granted.granted;
        if (!realtime && c.realtime == timing::RealtimeMode::Require) {
            err << "k40x: " << name << ": real-time mode refused, nothing written: " << granted.refusal
                << ". With --realtime=try the run goes on at normal priority.\n";
            return kExitFailure;
        }
        if (!realtime)
            err << "k40x: " << name << ": real-time mode refused, going on at normal priority: "
                << granted.refusal << '\n';
    }
    catch_interrupt();
    const timing::RunResult run =
        timing::run_at_deadlines(timing::period_for_hz(c.hz), updates, steps, &interrupted, c.spin_ns);
    err << format_report(c.action, {run, c.hz, realtime}, c.stats) << std::flush;
    if (run.stopped) return kExitInterrupted;
    return failed && *failed ? kExitUsage : kExitOk;
}

}  // namespace k40x
