// Waiting for the next change of some of a card's 16 inputs. Where the
// kernel driver serves the card, the driver's poll timer finds the edges
// and the GPIO character device hands them over with the kernel's
// timestamps; this process then reads no port at all. Elsewhere (the
// simulated card, direct port access) it polls through the caller's reader.
#ifndef INPUTS_INPUT_WATCH_H
#define INPUTS_INPUT_WATCH_H

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace inputs {

enum class Source { Kernel, Poll };

struct Event {
    unsigned line = 0;    // input 0..15
    bool rising = false;  // went high; else went low
    int64_t time_ns = 0;  // CLOCK_REALTIME: the kernel's time of the edge, or of the read that saw it
    Source source = Source::Poll;
};

// How to poll: `read` gives the 16-bit input word (the family's DI); `pause`
// waits one interval, and is called with the time left before the
// caller's deadline (-1: none), which it should not overrun.
struct Poller {
    std::function<uint16_t()> read;
    std::function<void(int64_t left_ns)> pause;
};

// A failed step: the message, and errno where the system refused.
struct Failure {
    std::string message;
    int error = 0;
};

class InputWatch {
public:
    // Watches the inputs in `mask` (nonzero) of the card at `base`: through
    // the kernel's events when the driver serves the card and `poll_only`
    // is false, else through `poller` (which must then have both calls).
    // On failure returns null and fills `failure`.
    static std::unique_ptr<InputWatch> open(uint16_t base, uint16_t mask, Poller poller, bool poll_only,
                                            Failure& failure);
    // Polls through `poller`, never asking the kernel.
    static std::unique_ptr<InputWatch> polling(uint16_t mask, Poller poller);
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    enum class Result { Event, Timeout, Failed };
    // The next change, oldest first: waits up to timeout_ns (< 0: for
    // good; 0: only a change already seen). Failed fills `failure`.
    Result next(int64_t timeout_ns, Event& out, Failure& failure);
    // Changes seen but not yet handed out by next(): changes of one poll, or
    // kernel events read together.
    size_t queued() const { return queued_.size(); }
    const Event& front() const { return queued_.front(); }

    Source source() const { return line_fd_ >= 0 ? Source::Kernel : Source::Poll; }
    // The GPIO chip's device file ("/dev/gpiochip3") for Source::Kernel, else "".
    const std::string& chip() const { return chip_; }
    uint16_t mask() const { return mask_; }
    // The watched inputs as of the last change handed out (at first: as
    // read when the watch began); the other bits 0.
    uint16_t word() const { return word_; }

private:
    InputWatch(uint16_t mask, Poller poller) : mask_(mask), poller_(std::move(poller)) {}
    bool wait_kernel(int64_t timeout_ns, Failure& failure);
    bool wait_poll(int64_t timeout_ns);

    uint16_t mask_;
    Poller poller_;
    int line_fd_ = -1;
    std::string chip_;
    uint16_t word_ = 0;    // handed out
    uint16_t polled_ = 0;  // as last read by a poll
    std::deque<Event> queued_;
};

}  // namespace inputs

#endif
