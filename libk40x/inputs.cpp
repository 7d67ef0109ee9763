// Input events through the input watch: the C shape of its calls.
#include <cerrno>
#include <ctime>
#include <new>
#include <string>

#include "input_watch.h"
#include "k40x/k40x.h"
#include "status.h"

// Gives the C calls for input events over inputs::InputWatch. k40x_inputs_open checks the flags
// and the caller's poller, wraps its read and interval into the watch's Poller calls, and hands
// the watch back inside an opaque k40x_inputs. k40x_inputs_next turns each event into a
// k40x_input_event. A Failure from the watch sets errno and a status: EINVAL becomes
// K40X_ERR_ARGUMENT, anything else K40X_ERR_SYSTEM. Only k40x_inputs_close deletes the watch.
struct k40x_inputs {
    std::unique_ptr<inputs::InputWatch> watch;
};

namespace {

// Both bounds are inside the allowed range, so exactly 1 ms or exactly 60 s is accepted.
constexpr int64_t kShortestInterval = 1'000'000;       // 1 ms
constexpr int64_t kLongestInterval = 60'000'000'000;  // 60 s

int refuse(const inputs::Failure& failure) {
    errno = failure.error;
    return libk40x::fail(failure.error == EINVAL ? K40X_ERR_ARGUMENT : K40X_ERR_SYSTEM, failure.message);
}

// Sleeps one interval, or what is left before the caller's deadline if that is sooner.
void sleep_ns(int64_t interval_ns, int64_t left_ns) {
    // A negative left_ns means the caller has no deadline, so a whole interval is slept. With a 1
    // ms interval, left 300000 sleeps 300 µs and left -1 sleeps 1 ms.
    const int64_t ns = left_ns >= 0 && left_ns < interval_ns ? left_ns : interval_ns;
    timespec pause{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // nanosleep writes the time still to go back into pause, so a signal resumes only the rest of
    // the sleep instead of restarting it.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

extern "C" {

int k40x_inputs_open(uint16_t base, uint16_t mask, const struct k40x_input_poller* poller, unsigned flags,
                     k40x_inputs** out) {
    if (!out) return libk40x::fail(K40X_ERR_ARGUMENT, "no place for the watch");
    if (flags & ~unsigned{K40X_INPUTS_POLL_ONLY}) return libk40x::fail(K40X_ERR_ARGUMENT, "unknown flags");
    inputs::Poller calls;
    if (poller) {
        if (!poller->read) return libk40x::fail(K40X_ERR_ARGUMENT, "the poller has no read call");
        if (poller->interval_ns < kShortestInterval || poller->interval_ns > kLongestInterval)
            return libk40x::fail(K40X_ERR_ARGUMENT, "poll interval " + std::to_string(poller->interval_ns) +
                                                        " ns is outside 1 ms .. 60 s");
        // The poller is copied by value, so the lambdas do not depend on the caller's struct once
        // open returns.
        const k40x_input_poller given = *poller;
        calls.read = [given] { return given.read(given.context); };
        calls.pause = [interval = given.interval_ns](int64_t left) { sleep_ns(interval, left); };
    }
    inputs::Failure failure;
    auto watch = inputs::InputWatch::open(base, mask, std::move(calls), flags & K40X_INPUTS_POLL_ONLY, failure);
    if (!watch) return refuse(failure);
    *out = new (std::nothrow) k40x_inputs{std::move(watch)};
    if (!*out) return libk40x::fail(K40X_ERR_SYSTEM, "out of memory");
    return K40X_OK;
}

int k40x_inputs_next(k40x_inputs* watch, int64_t timeout_ns, struct k40x_input_event* out) {
    // Failures come back negated (here -1), which keeps them apart from 0 for a timeout and 1 for
    // an event.
    if (!watch || !out) return -libk40x::fail(K40X_ERR_ARGUMENT, "no watch or no place for the event");
    inputs::Event event;
    inputs::Failure failure;
    switch (watch->watch->next(timeout_ns, event, failure)) {
        case inputs::InputWatch::Result::Timeout:
            return 0;
        case inputs::InputWatch::Result::Failed:
            return -refuse(failure);
        case inputs::InputWatch::Result::Event:
            break;
    }
    *out = {event.line, event.rising, event.time_ns,
            event.source == inputs::Source::Kernel ? K40X_INPUTS_KERNEL : K40X_INPUTS_POLL};
    return 1;
}

int k40x_inputs_source(const k40x_inputs* watch) {
    return watch->watch->source() == inputs::Source::Kernel ? K40X_INPUTS_KERNEL : K40X_INPUTS_POLL;
}

// The string lives inside the watch, so the pointer stays valid until k40x_inputs_close.
const char* k40x_inputs_chip(const k40x_inputs* watch) { return watch->watch->chip().c_str(); }

uint16_t k40x_inputs_word(const k40x_inputs* watch) { return watch->watch->word(); }

void k40x_inputs_close(k40x_inputs* watch) { delete watch; }

}  // extern "C"
