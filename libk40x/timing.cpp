// Timed output through the timing core: the schedule, its lateness and
// wake margin, the report, a ramp's steps and real-time mode.
#include <algorithm>
#include <csignal>
#include <new>
#include <sched.h>
#include <sys/mman.h>

#include "k40x/k40x.h"
#include "lateness.h"
#include "ramp_plan.h"
#include "realtime.h"
#include "report.h"
#include "schedule.h"
#include "status.h"
#include "wake_margin.h"

// The opaque handles wrap one recorder or one wake margin each; the _new functions return null
// when allocation fails.
struct k40x_lateness {
    timing::LatenessRecorder recorder;
};

struct k40x_wake_margin {
    timing::WakeMargin margin;
};

namespace {

void copy_summary(const timing::LatenessSummary& from, k40x_lateness_summary* to) {
    *to = {from.count, from.min_ns, from.median_ns, from.p99_ns, from.max_ns};
}

// The run's stop flag while SIGINT is caught; one run at a time per process.
volatile std::sig_atomic_t* sigint_flag = nullptr;

// Only stores to the sig_atomic_t flag. A SIGINT with no catching run leaves the flag pointer null
// and does nothing.
void on_sigint(int) {
    if (sigint_flag) *sigint_flag = 1;
}

// SIGINT sets the flag from here to the end of the scope, then the old
// handler is back.
class CatchSigint {
public:
    // Installs on_sigint with an empty mask and saves the previous action in before_. sa_flags
    // stays zero, so SA_RESTART is not set.
    CatchSigint(bool wanted, volatile std::sig_atomic_t* flag) : active_(wanted) {
        if (!active_) return;
        sigint_flag = flag;
        struct sigaction action {};
        action.sa_handler = on_sigint;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &before_);
    }
    // The flag may point at the run's own local flag, which ends with the run, so the pointer is
    // cleared once the old handler is back.
    ~CatchSigint() {
        if (!active_) return;
        sigaction(SIGINT, &before_, nullptr);
        sigint_flag = nullptr;
    }
    // A copy would restore the old handler a second time.
    CatchSigint(const CatchSigint&) = delete;
    CatchSigint& operator=(const CatchSigint&) = delete;

private:
    // When false, the constructor and destructor do nothing and SIGINT keeps its handler.
    bool active_;
    struct sigaction before_ {};
};

// The scheduling the process had before k40x_realtime_enter.
int policy_before = SCHED_OTHER;
sched_param param_before{};

}  // namespace

extern "C" {

k40x_lateness* k40x_lateness_new(void) { return new (std::nothrow) k40x_lateness; }

void k40x_lateness_add(k40x_lateness* recorder, int64_t lateness_ns) {
    recorder->recorder.add(lateness_ns);
}

void k40x_lateness_summarize(const k40x_lateness* recorder, struct k40x_lateness_summary* out) {
    copy_summary(recorder->recorder.summary(), out);
}

void k40x_lateness_free(k40x_lateness* recorder) { delete recorder; }

k40x_wake_margin* k40x_wake_margin_new(int64_t fixed_ns, int64_t period_ns) {
    // fixed_ns of -1 means the margin is learned, and 0 or more fixes it. For example, (-1,
    // 1000000) learns and (200000, 1000000) is fixed. A period of 0 or less, or a fixed value
    // below -1, gives null.
    if (period_ns <= 0 || fixed_ns < -1) return nullptr;
    const std::optional<int64_t> fixed = fixed_ns < 0 ? std::nullopt : std::optional(fixed_ns);
    return new (std::nothrow) k40x_wake_margin{timing::WakeMargin(fixed, period_ns)};
}

int64_t k40x_wake_margin_ns(const k40x_wake_margin* margin) { return margin->margin.ns(); }

int k40x_wake_margin_learned(const k40x_wake_margin* margin) { return margin->margin.learned(); }

void k40x_wake_margin_woke(k40x_wake_margin* margin, int64_t target_ns, int64_t woke_ns) {
    margin->margin.woke(target_ns, woke_ns);
}

void k40x_wake_margin_period_done(k40x_wake_margin* margin, int processors_busy) {
    margin->margin.period_done(processors_busy != 0);
}

void k40x_wake_margin_free(k40x_wake_margin* margin) { delete margin; }

int64_t k40x_wake_margin_start_ns(void) { return timing::WakeMargin::kStartNs; }

int64_t k40x_wake_margin_longest_ns(void) { return timing::WakeMargin::kLongestLearnedNs; }

int64_t k40x_monotonic_ns(void) { return timing::monotonic_ns(); }

int64_t k40x_period_for_hz(double hz) { return timing::period_for_hz(hz); }

int k40x_run_at_deadlines(int64_t period_ns, uint64_t updates, const struct k40x_steps* steps,
                          volatile sig_atomic_t* stop, int64_t spin_ns, const struct k40x_clock* clock,
                          unsigned flags, struct k40x_run_result* out) {
    if (period_ns <= 0 || !steps || !steps->update || spin_ns < -1 || !out)
        return libk40x::fail(K40X_ERR_ARGUMENT, "a run needs a period above 0, an update and spin_ns >= -1");
    // Only bad_alloc is caught, since building the std::function wrappers may allocate and no
    // exception may cross the C boundary.
    try {
        timing::Steps run_steps;
        void* const context = steps->context;
        // prepare is optional; its nonzero return becomes true.
        if (steps->prepare)
            run_steps.prepare = [steps, context](uint64_t n) { return steps->prepare(context, n) != 0; };
        run_steps.update = [steps, context](uint64_t n) { steps->update(context, n); };
        timing::Clock run_clock;
        // A null clock, or a null function in it, leaves that member of run_clock empty.
        if (clock) {
            void* const c = clock->context;
            if (clock->now) run_clock.now = [clock, c] { return clock->now(c); };
            if (clock->sleep_until)
                run_clock.sleep_until = [clock, c](int64_t ns) { clock->sleep_until(c, ns); };
            if (clock->processors_busy)
                run_clock.processors_busy = [clock, c] { return clock->processors_busy(c) != 0; };
        }
        // own_flag gives the handler and the run a flag even when the caller passes no stop. It
        // lives until this call returns.
        volatile std::sig_atomic_t own_flag = 0;
        volatile std::sig_atomic_t* const flag = stop ? stop : &own_flag;
        // Made before the run and destroyed at the end of the try block, so the old handler is
        // back on return and also when bad_alloc unwinds the stack.
        const CatchSigint catching((flags & K40X_RUN_CATCH_SIGINT) != 0, flag);
        // spin_ns of -1 becomes no spin value.
        const std::optional<int64_t> spin = spin_ns < 0 ? std::nullopt : std::optional(spin_ns);
        const timing::RunResult result = timing::run_at_deadlines(period_ns, updates, run_steps, flag, spin, run_clock);
        copy_summary(result.lateness, &out->lateness);
        out->missed_deadlines = result.missed_deadlines;
        out->stopped = result.stopped;
        return K40X_OK;
    } catch (const std::bad_alloc&) {
        return libk40x::fail(K40X_ERR_SYSTEM, "out of memory");
    }
}

void k40x_timing_report_of_run(const struct k40x_run_result* run, double hz, int realtime,
                               struct k40x_timing_report* out) {
    const k40x_lateness_summary& l = run->lateness;
    // Rebuilds the run's result from the C summary so the core's report rules apply unchanged.
    timing::RunResult result;
    result.lateness = {l.count, l.min_ns, l.median_ns, l.p99_ns, l.max_ns};
    result.missed_deadlines = run->missed_deadlines;
    result.stopped = run->stopped != 0;
    const timing::Report r = timing::make_report(result, hz, realtime != 0);
    *out = {r.updates, r.missed_deadlines, r.hz, r.realtime, r.stopped,
            {r.lateness_us[0], r.lateness_us[1], r.lateness_us[2], r.lateness_us[3]}};
}

size_t k40x_timing_report_text(const struct k40x_timing_report* r, char* buffer, size_t size) {
    timing::Report report{r->updates, r->missed_deadlines, r->hz, r->realtime != 0, r->stopped != 0, {}};
    std::copy(r->lateness_us, r->lateness_us + 4, report.lateness_us);
    const std::string text = timing::report_text(report);
    if (buffer && size > 0) {
        // Cut like the stream report: at most size - 1 characters plus the NUL, and the return
        // value is the full length.
        const size_t kept = std::min(text.size(), size - 1);
        text.copy(buffer, kept);
        buffer[kept] = '\0';
    }
    return text.size();
}

void k40x_ramp_plan_make(float from, float to, double rate, double hz, struct k40x_ramp_plan* out) {
    const k40x::RampPlan plan = k40x::plan_ramp(from, to, rate, hz);
    *out = {plan.from, plan.to, plan.intervals};
}

float k40x_ramp_plan_volts(const struct k40x_ramp_plan* plan, uint64_t step) {
    // Rebuilds the plan from the C struct, so a plan made by k40x_ramp_plan_make gives the same
    // volts for each step.
    return k40x::RampPlan{plan->from, plan->to, plan->intervals}.volts(step);
}

int k40x_realtime_enter(void) {
    // The old scheduling is saved even when entry is refused. Calling leave without a successful
    // enter restores SCHED_OTHER with a zeroed priority.
    policy_before = sched_getscheduler(0);
    sched_getparam(0, &param_before);
    const timing::RealtimeResult result = timing::enter_realtime();
    if (!result.granted) return libk40x::fail(K40X_ERR_SYSTEM, result.refusal);
    return K40X_OK;
}

void k40x_realtime_leave(void) {
    // Undoes the memory locking and then restores the saved policy and priority.
    munlockall();
    sched_setscheduler(0, policy_before, &param_before);
}

}  // extern "C"
