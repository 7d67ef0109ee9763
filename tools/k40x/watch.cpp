#include "watch.h"

#include "input_format.h"

namespace k40x {

void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  Format format, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card) {
    uint16_t last = read();
    out << format_inputs(last, format, 0xFFFF, card) << std::flush;
    for (uint64_t printed = 1; !count || printed < *count;) {
        pause();
        const uint16_t now = read();
        if (now == last) continue;
        out << format_inputs(now, format, static_cast<uint16_t>(now ^ last), card) << std::flush;
        last = now;
        ++printed;
    }
}

}  // namespace k40x
