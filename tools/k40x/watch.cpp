#include "watch.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "input_format.h"

namespace k40x {
namespace {

std::string styled(uint16_t word, std::optional<uint16_t> changed, const WatchStyle& style,
                   const card::NamedCard* card) {
    const std::string time = style.clock ? style.clock() : "";
    if (style.json) return inputs_json(word, card, time, changed);
    const std::string text = format_inputs(word, style.format, changed.value_or(0xFFFF), card);
    if (time.empty()) return text;
    std::string stamped;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start) + 1;
        stamped += time + ' ' + text.substr(start, end - start);
        start = end;
    }
    return stamped;
}

}  // namespace

void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  const WatchStyle& style, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card) {
    uint16_t last = read();
    out << styled(last, std::nullopt, style, card) << std::flush;
    for (uint64_t printed = 1; !count || printed < *count;) {
        pause();
        const uint16_t now = read();
        if (now == last) continue;
        out << styled(now, static_cast<uint16_t>(now ^ last), style, card) << std::flush;
        last = now;
        ++printed;
    }
}

std::string utc_timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(ms));
    return text;
}

}  // namespace k40x
