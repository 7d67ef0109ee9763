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

namespace k40x {

// How each print looks: `format`, or one JSON object a line (input_format.h)
// when `json`; with `clock`, each line starts with the time it gives (in
// JSON, as "time").
struct WatchStyle {
    Format format = Format::Hex;
    bool json = false;
    std::function<std::string()> clock;  // empty: no time
};

// Prints the word read first, then each word that differs from the last
// one printed (with Format::Lines only the inputs that changed, by their
// labels on `card`), flushing
// each print. Calls pause() between two reads. Stops after `count` prints,
// or never.
void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  const WatchStyle& style, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card = nullptr);
inline void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                         Format format, std::optional<uint64_t> count, std::ostream& out,
                         const card::NamedCard* card = nullptr) {
    watch_inputs(read, pause, WatchStyle{format, false, {}}, count, out, card);
}

// Now on the wall clock, in UTC to the millisecond: 2026-12-16T00:31:45.123Z.
std::string utc_timestamp();

}  // namespace k40x

#endif
