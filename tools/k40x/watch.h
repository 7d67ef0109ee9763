// The loop of k40x watch, apart from the ports and the clock so that it can
// be tested step by step.
#ifndef TOOLS_K40X_WATCH_H
#define TOOLS_K40X_WATCH_H

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "command.h"
#include "input_watch.h"

namespace k40x {

// How each print looks: `format`, or one JSON object a line (input_format.h)
// when `json`; with a clock, each line starts with a time (in JSON, as
// "time"): `event_clock`'s for the time of the change (CLOCK_REALTIME ns),
// else `clock`'s.
struct WatchStyle {
    Format format = Format::Hex;
    bool json = false;
    std::function<std::string()> clock;  // empty: no time
    std::function<std::string(int64_t realtime_ns)> event_clock;
};

// Prints the watched word, then the word again after each change the watch
// hands out (with Format::Lines only the inputs that changed, by their
// labels on `card`), flushing each print: the changes one poll saw in one
// print, each of the kernel's events in its own. Stops after `count`
// prints, or never; returns false with `failure` filled if the watch fails.
bool watch_changes(inputs::InputWatch& watch, const WatchStyle& style, std::optional<uint64_t> count,
                   std::ostream& out, inputs::Failure& failure, const card::NamedCard* card = nullptr);

// watch_changes() on a poll of all 16 inputs: read() gives the word,
// pause() is called between two reads.
void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  const WatchStyle& style, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card = nullptr);
inline void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                         Format format, std::optional<uint64_t> count, std::ostream& out,
                         const card::NamedCard* card = nullptr) {
    watch_inputs(read, pause, WatchStyle{format, false, {}, {}}, count, out, card);
}

// Now on the wall clock, in UTC to the millisecond: 2026-12-16T00:31:45.123Z.
std::string utc_timestamp();
// The same for a time in ns since the epoch (CLOCK_REALTIME).
std::string utc_timestamp(int64_t realtime_ns);

}  // namespace k40x

#endif
