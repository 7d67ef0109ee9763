#include "timed_args.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "k40x/k40x.h"
#include "numbers.h"

namespace k40x {
namespace {

// The bounds and their words are libk40x's, shared with the Python package.
std::optional<std::string> outside(int limit, double value, const char* before = "") {
    if (k40x_timed_limit_holds(limit, value)) return std::nullopt;
    k40x_timed_limit l{};
    k40x_timed_limit_get(limit, &l);
    return std::string("expected ") + before + l.what;
}

// "0,1,5": distinct decimal channels below `channels` (or, on a named
// card, their labels), in column order.
std::optional<std::vector<uint16_t>> parse_channel_list(std::string_view text, const Command& command) {
    const uint16_t channels = card::info(command.family).channels;
    std::vector<uint16_t> list;
    for (size_t start = 0;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        std::optional<uint64_t> channel;
        if (command.named) {
            if (const auto found = command.named->find(card::LineKind::Channel, item)) channel = *found;
        } else {
            channel = parse_decimal(item, channels - 1u);
        }
        if (!channel || std::find(list.begin(), list.end(), *channel) != list.end())
            return std::nullopt;
        list.push_back(static_cast<uint16_t>(*channel));
        if (comma == text.size()) return list;
        start = comma + 1;
    }
}

}  // namespace

std::optional<std::string> take_timed_option(std::string_view name, std::string_view value, Command& command) {
    if (name == "--from" || name == "--to") {
        const auto volts = parse_volts(value);
        if (!volts) return "expected volts such as 2.5, -10 or 1e-3";
        (name == "--from" ? command.from : command.to) = *volts;
    } else if (name == "--rate") {
        const auto rate = parse_volts(value);
        if (!rate) return outside(K40X_LIMIT_RAMP_RATE, NAN);
        if (auto refused = outside(K40X_LIMIT_RAMP_RATE, *rate)) return refused;
        command.rate = *rate;
    } else if (name == "--update-hz" || name == "--hz") {
        const auto hz = parse_volts(value);
        if (!hz) return outside(K40X_LIMIT_UPDATE_HZ, NAN);
        if (auto refused = outside(K40X_LIMIT_UPDATE_HZ, *hz)) return refused;
        command.hz = *hz;
    } else if (name == "--channels") {
        const auto list = parse_channel_list(value, command);
        if (!list)
            return "expected distinct channels such as 0,1,5; " +
                   (command.named ? command.named->name : std::string(card::info(command.family).name)) +
                   " has channels 0.." + std::to_string(card::info(command.family).channels - 1) +
                   (command.named ? " (or their labels)" : "");
        command.channels = *list;
    } else if (name == "--loop") {
        if (value == "forever") {
            command.loops.reset();
        } else {
            const auto loops = parse_decimal(value, UINT64_MAX);
            if (!loops || *loops == 0) return "expected a count of 1 or more, or forever";
            command.loops = *loops;
        }
    } else if (name == "--realtime") {
        if (value.empty() || value == "require")
            command.realtime = timing::RealtimeMode::Require;
        else if (value == "try")
            command.realtime = timing::RealtimeMode::Try;
        else
            return "expected --realtime, --realtime=require or --realtime=try";
    } else if (name == "--spin-us") {
        if (value == "auto") {
            command.spin_ns.reset();
        } else {
            const auto spin_us = parse_decimal(value, UINT64_MAX);
            if (!spin_us) return outside(K40X_LIMIT_SPIN_US, NAN, "auto or ");
            if (auto refused = outside(K40X_LIMIT_SPIN_US, static_cast<double>(*spin_us), "auto or ")) return refused;
            command.spin_ns = static_cast<int64_t>(*spin_us) * 1000;
        }
    } else if (name == "--stats-file") {
        if (value.empty()) return "expected a file for the JSON report";
        command.stats_file = value;
    } else if (name == "--timing") {
        if (value == "auto")
            command.timing = Timing::Auto;
        else if (value == "kernel")
            command.timing = Timing::Kernel;
        else if (value == "process")
            command.timing = Timing::Process;
        else
            return "expected kernel, process or auto";
    } else if (name == "--stats") {
        if (value == "text")
            command.stats = StatsFormat::Text;
        else if (value == "json")
            command.stats = StatsFormat::Json;
        else
            return "expected text or json";
    }
    return std::nullopt;
}

}  // namespace k40x
