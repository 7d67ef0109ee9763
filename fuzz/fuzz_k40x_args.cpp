// The k40x argument parser on arbitrary argument lists (the input split at
// NUL bytes): it must return a command or one error line, never crash, and
// a command it returns must hold only values the tool can act on.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "args.h"
#include "range.h"
#include "timed_limits.h"

namespace {

// ramp and play: a rate the tool keeps, channels the card has, volts in
// the range.
bool timed_output_ok(const k40x::Command& c) {
    if (c.action != k40x::Action::Ramp && c.action != k40x::Action::Play) return true;
    if (!c.range || !timing::kUpdateHz.holds(c.hz)) return false;
    const uint16_t channels = card::info(c.family).channels;
    if (c.action == k40x::Action::Play) {
        if (c.channels.empty() || (c.file == "-" && c.loops != uint64_t{1})) return false;
        for (size_t i = 0; i < c.channels.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (c.channels[i] >= channels || c.channels[i] == c.channels[j]) return false;
        return c.channels[0] < channels;
    }
    const card::Range& r = card::range(*c.range);
    return c.channel < channels && c.from && c.to && *c.from >= r.low && *c.from <= r.high &&
           *c.to >= r.low && *c.to <= r.high && timing::kRampRate.holds(c.rate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string_view> args;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\0') {
            args.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    const k40x::ParseResult result = k40x::parse_args(args);
    if (const auto* error = std::get_if<k40x::UsageError>(&result)) {
        // One line, whatever the arguments hold.
        if (error->message.empty() || error->message.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const auto& command = std::get<k40x::Command>(result);
    const bool bad = (command.range && *command.range > 3) || command.code > 0x0FFF ||
                     command.interval_ms == 0 || command.interval_ms > k40x::kMaxIntervalMs ||
                     ((command.action == k40x::Action::Da || command.action == k40x::Action::Hex) &&
                      command.channel >= card::info(command.family).channels);
    if (bad || !timed_output_ok(command)) std::abort();
    (void)k40x::action_name(command.action);
    return 0;
}
