// The loop of k40x watch, apart from the ports and the clock so that it can
// be tested step by step.
#ifndef TOOLS_K40X_WATCH_H
#define TOOLS_K40X_WATCH_H

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

#include "command.h"

namespace k40x {

// Prints the word read first, then each word that differs from the last
// one printed (with Format::Lines only the inputs that changed, by their
// labels on `card`), flushing
// each print. Calls pause() between two reads. Stops after `count` prints,
// or never.
void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  Format format, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card = nullptr);

}  // namespace k40x

#endif
