/*
 * Implements InputWatch: open chooses between a kernel GPIO line request and polling through the
 * caller's Poller, and next hands out one queued change at a time. When the queue is empty, next
 * refills it: wait_kernel by poll() on the line descriptor and reading its events, wait_poll by
 * pausing, reading and comparing with the last word read. word_ follows only the events handed
 * out, while polled_ follows the last poll read, so the two differ while events are queued.
 */
#include "input_watch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "gpio_events.h"

namespace inputs {
namespace {

int64_t clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// What poll() takes: whole milliseconds, rounded up so a wait never ends early.
int poll_timeout_ms(int64_t left_ns) {
    // Example: -1 stays -1, poll's wait without end; 1 ns gives 1 ms and 2,000,001 ns gives 3 ms;
    // the cap keeps the result within int.
    if (left_ns < 0) return -1;
    const int64_t ms = (left_ns + 999'999) / 1'000'000;
    return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

// The simulated port space stands in for every card of a process that names one.
bool cards_simulated() {
    // secure_getenv gives NULL in a secure-execution (setuid) process, so there the variable
    // counts as unset, as does an empty value.
    const char* sim = secure_getenv("PORTIO_SIM");
    return sim && *sim;
}

}  // namespace

std::unique_ptr<InputWatch> InputWatch::open(uint16_t base, uint16_t mask, Poller poller, bool poll_only,
                                             Failure& failure) {
    if (mask == 0) {
        failure = {"no input to watch: the mask is 0", EINVAL};
        return nullptr;
    }
    // An empty chip means polling: asked for, simulated, or no driver found for base.
    const std::string chip = poll_only || cards_simulated() ? "" : card_gpio_chip(base);
    if (chip.empty()) {
        if (!poller.read || !poller.pause) {
            failure = {"no driver serves the card, and no way to poll it was given", EINVAL};
            return nullptr;
        }
        return polling(mask, std::move(poller));
    }
    std::unique_ptr<InputWatch> watch(new InputWatch(mask, std::move(poller)));
    watch->line_fd_ = request_input_edges(chip, mask, &watch->word_, failure);
    // On failure line_fd_ is -1, so freeing the watch here closes nothing.
    if (watch->line_fd_ < 0) return nullptr;
    watch->chip_ = chip;
    return watch;
}

std::unique_ptr<InputWatch> InputWatch::polling(uint16_t mask, Poller poller) {
    std::unique_ptr<InputWatch> watch(new InputWatch(mask, std::move(poller)));
    watch->polled_ = watch->word_ = watch->poller_.read() & mask;
    return watch;
}

InputWatch::~InputWatch() {
    if (line_fd_ >= 0) close(line_fd_);
}

InputWatch::Result InputWatch::next(int64_t timeout_ns, Event& out, Failure& failure) {
    if (queued_.empty()) {
        // wait_kernel returns false both on timeout and on failure; only a nonzero failure.error
        // tells them apart, so a read that brings no events counts as a timeout.
        if (line_fd_ >= 0 && !wait_kernel(timeout_ns, failure)) return failure.error ? Result::Failed : Result::Timeout;
        if (line_fd_ < 0 && !wait_poll(timeout_ns)) return Result::Timeout;
    }
    out = queued_.front();
    queued_.pop_front();
    const uint16_t bit = static_cast<uint16_t>(1u << out.line);
    word_ = out.rising ? word_ | bit : word_ & ~bit;
    return Result::Event;
}

bool InputWatch::wait_kernel(int64_t timeout_ns, Failure& failure) {
    // Cleared first so that next() does not take an earlier error for this call's failure.
    failure = {};
    pollfd ready{line_fd_, POLLIN, 0};
    const int64_t deadline = timeout_ns < 0 ? -1 : clock_ns(CLOCK_MONOTONIC) + timeout_ns;
    for (;;) {
        // The deadline is fixed once: after EINTR the poll resumes with what is left, clamped to 0
        // so a passed deadline becomes one check without waiting.
        const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - clock_ns(CLOCK_MONOTONIC), 0);
        const int got = poll(&ready, 1, poll_timeout_ms(left));
        if (got > 0) break;
        if (got == 0) return false;
        if (errno != EINTR) {
            failure = {std::string("waiting for input events: ") + std::strerror(errno), errno};
            return false;
        }
    }
    std::vector<Event> events;
    if (!read_input_edges(line_fd_, events, failure)) return false;
    queued_.insert(queued_.end(), events.begin(), events.end());
    return !queued_.empty();
}

bool InputWatch::wait_poll(int64_t timeout_ns) {
    const int64_t deadline = timeout_ns < 0 ? -1 : clock_ns(CLOCK_MONOTONIC) + timeout_ns;
    for (;;) {
        const int64_t left = deadline < 0 ? -1 : deadline - clock_ns(CLOCK_MONOTONIC);
        // A zero timeout ends here before any pause or read, so only changes already queued are
        // handed out.
        if (deadline >= 0 && left <= 0) return false;
        poller_.pause(left);
        const uint16_t now = poller_.read() & mask_;
        // The realtime clock matches the kernel's event stamps; every change found by this read
        // shares the one stamp.
        const int64_t read_at = clock_ns(CLOCK_REALTIME);
        const uint16_t changed = now ^ polled_;
        polled_ = now;
        for (unsigned line = 0; line < 16; ++line)
            if (changed >> line & 1) queued_.push_back({line, bool(now >> line & 1), read_at, Source::Poll});
        if (changed) return true;
    }
}

}  // namespace inputs
