#include "watch.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "input_format.h"

namespace k40x {
namespace {

std::string styled(uint16_t word, std::optional<uint16_t> changed, const WatchStyle& style,
                   const card::NamedCard* card, int64_t realtime_ns) {
    const std::string time = style.event_clock ? style.event_clock(realtime_ns) : style.clock ? style.clock() : "";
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

int64_t realtime_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint16_t bit(unsigned line) { return static_cast<uint16_t>(1u << line); }

}  // namespace

bool watch_changes(inputs::InputWatch& watch, const WatchStyle& style, std::optional<uint64_t> count,
                   std::ostream& out, inputs::Failure& failure, const card::NamedCard* card) {
    out << styled(watch.word(), std::nullopt, style, card, realtime_now_ns()) << std::flush;
    for (uint64_t printed = 1; !count || printed < *count; ++printed) {
        inputs::Event event;
        if (watch.next(-1, event, failure) != inputs::InputWatch::Result::Event) return false;
        uint16_t changed = bit(event.line);
        // A poll's changes share their read's time; the kernel stamps each edge.
        inputs::Event same_read;
        while (event.source == inputs::Source::Poll && watch.queued() && watch.front().time_ns == event.time_ns &&
               watch.next(0, same_read, failure) == inputs::InputWatch::Result::Event)
            changed |= bit(same_read.line);
        out << styled(watch.word(), changed, style, card, event.time_ns) << std::flush;
    }
    return true;
}

void watch_inputs(const std::function<uint16_t()>& read, const std::function<void()>& pause,
                  const WatchStyle& style, std::optional<uint64_t> count, std::ostream& out,
                  const card::NamedCard* card) {
    auto watch = inputs::InputWatch::polling(0xFFFF, {read, [&pause](int64_t) { pause(); }});
    inputs::Failure failure;
    watch_changes(*watch, style, count, out, failure, card);
}

std::string utc_timestamp() { return utc_timestamp(realtime_now_ns()); }

std::string utc_timestamp(int64_t realtime_ns) {
    const std::time_t seconds = static_cast<std::time_t>(realtime_ns / 1'000'000'000);
    const auto ms = realtime_ns / 1'000'000 % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(ms));
    return text;
}

}  // namespace k40x
