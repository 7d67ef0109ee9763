/*
 * Builds the argument tables of the ramp and play actions. Each row ties an option or positional
 * to a reader and to the settings member it fills; the reader turns the text into a typed value or
 * an Expected message. Both tables append the same timing options through with_timing_options.
 * Each table ends in a check that runs once the rows are read and enforces required options,
 * conflicts and per-channel ranges. Numeric bounds come from libk40x through within, so the limits
 * and their wording match the library's.
 */
#include "timed_args.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "args_values.h"
#include "k40x/k40x.h"
#include "numbers.h"

namespace k40x {
namespace {

// The bounds and their words are libk40x's, shared with the Python package.
template <class T>
Read<T> within(int limit, std::optional<T> value, const char* before = "") {
    // A failed parse and an out-of-bounds value give the same message, built from the limit's own
    // description with an optional prefix such as "auto or ".
    if (value && k40x_timed_limit_holds(limit, static_cast<double>(*value))) return *value;
    k40x_timed_limit l{};
    k40x_timed_limit_get(limit, &l);
    return Expected{std::string("expected ") + before + l.what};
}

Read<float> read_from_to(std::string_view text) {
    // No bound is applied here: check_ramp tests --from and --to against the channel's range once
    // that range is known.
    if (const auto volts = parse_volts(text)) return *volts;
    return Expected{"expected volts such as 2.5, -10 or 1e-3"};
}

Read<double> read_rate(std::string_view text) {
    // The rate is parsed with the volts grammar, so forms such as 2.5 or 1e-3 are read before the
    // limit check.
    const auto rate = parse_volts(text);
    return within<double>(K40X_LIMIT_RAMP_RATE, rate ? std::optional<double>(*rate) : std::nullopt);
}

Read<double> read_update_hz(std::string_view text) {
    const auto hz = parse_volts(text);
    return within<double>(K40X_LIMIT_UPDATE_HZ, hz ? std::optional<double>(*hz) : std::nullopt);
}

// "0,1,5": distinct decimal channels below the family's count (or, on a
// named card, their labels), in column order.
Read<std::vector<uint16_t>> read_channel_list(std::string_view text, const Command& command) {
    const uint16_t channels = card::info(command.family).channels;
    std::vector<uint16_t> list;
    for (size_t start = 0;;) {
        // When no comma is left, find returns npos, which is clamped to the end so that the last
        // item runs to the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        std::optional<uint64_t> channel;
        if (command.named) {
            // On a named card the item is looked up as a channel label; otherwise it must be a
            // decimal no larger than channels - 1.
            if (const auto found = command.named->find(card::LineKind::Channel, item)) channel = *found;
        } else {
            channel = parse_decimal(item, channels - 1u);
        }
        // One message covers both an unknown channel and a repeat such as 0,1,0, and it names the
        // card's channel span.
        if (!channel || std::find(list.begin(), list.end(), *channel) != list.end())
            return Expected{"expected distinct channels such as 0,1,5; " +
                            (command.named ? command.named->name : std::string(card::info(command.family).name)) +
                            " has channels 0.." + std::to_string(channels - 1) +
                            (command.named ? " (or their labels)" : "")};
        list.push_back(static_cast<uint16_t>(*channel));
        // The loop returns after the item that has no comma behind it, so "0,1,5" yields 0, 1 and
        // 5 in that order.
        if (comma == text.size()) return list;
        start = comma + 1;
    }
}

Read<std::optional<uint64_t>> read_loops(std::string_view text) {
    // An empty optional means the loop has no count limit.
    if (text == "forever") return std::optional<uint64_t>();
    const auto loops = parse_decimal(text, UINT64_MAX);
    if (!loops || *loops == 0) return Expected{"expected a count of 1 or more, or forever"};
    return loops;
}

Read<timing::RealtimeMode> read_realtime(std::string_view text) {
    // Empty text means --realtime was given without a value, which counts as require.
    if (text.empty() || text == "require") return timing::RealtimeMode::Require;
    if (text == "try") return timing::RealtimeMode::Try;
    return Expected{"expected --realtime, --realtime=require or --realtime=try"};
}

Read<std::optional<int64_t>> read_spin_ns(std::string_view text) {
    if (text == "auto") return std::optional<int64_t>();
    const Read<uint64_t> spin_us = within<uint64_t>(K40X_LIMIT_SPIN_US, parse_decimal(text, UINT64_MAX), "auto or ");
    if (const auto* expected = std::get_if<Expected>(&spin_us)) return *expected;
    // The limit applies to microseconds while the setting holds nanoseconds, so 50 becomes 50000.
    return std::optional<int64_t>(static_cast<int64_t>(std::get<uint64_t>(spin_us)) * 1000);
}

Read<std::string> read_stats_file(std::string_view text) {
    if (text.empty()) return Expected{"expected a file for the JSON report"};
    return std::string(text);
}

Read<Timing> read_timing(std::string_view text) {
    if (text == "auto") return Timing::Auto;
    if (text == "kernel") return Timing::Kernel;
    if (text == "process") return Timing::Process;
    return Expected{"expected kernel, process or auto"};
}

Read<StatsFormat> read_stats(std::string_view text) {
    if (text == "text") return StatsFormat::Text;
    if (text == "json") return StatsFormat::Json;
    return Expected{"expected text or json"};
}

// The options ramp and play share, into their settings S.
template <class S>
std::vector<ArgumentRow> with_timing_options(std::vector<ArgumentRow> rows) {
    // Each row writes into the TimedSettings members of S, so ramp and play parse these six
    // options alike.
    rows.insert(rows.end(), {row<S>("--hz", read_update_hz, &TimedSettings::hz),
                             row<S>("--realtime", read_realtime, &TimedSettings::realtime, Takes::OptionalValue),
                             row<S>("--spin-us", read_spin_ns, &TimedSettings::spin_ns),
                             row<S>("--stats", read_stats, &TimedSettings::stats),
                             row<S>("--stats-file", read_stats_file, &TimedSettings::stats_file),
                             row<S>("--timing", read_timing, &TimedSettings::timing)});
    return rows;
}

bool check_ramp(Checks& checks) {
    RampSettings& r = checks.settings<RampSettings>();
    if (checks.given("--hz") && checks.given("--update-hz"))
        return checks.fail("--hz and --update-hz are the same option: give one");
    // A missing option stops the check with its reason. need_range then resolves the channel's
    // range into r.range, so the dereferences below read values that are present.
    if (checks.missing("--from", "a card cannot tell what it puts out now") ||
        checks.missing("--to", "the volts to end on") || checks.missing("--rate", "volts per second") ||
        !checks.need_range(r.channel, r.range, r.range))
        return false;
    return checks.inside_range("--from", *r.from, *r.range) && checks.inside_range("--to", *r.to, *r.range);
}

bool check_play(Checks& checks) {
    PlaySettings& p = checks.settings<PlaySettings>();
    // Comparing the optional with 1 also rejects forever, because an empty optional never equals
    // 1.
    if (p.file == "-" && p.loops != uint64_t{1})
        return checks.fail("--loop needs a FILE (standard input is played once, as it comes)");
    if (checks.missing("--hz", "updates per second") ||
        checks.missing("--channels", "the channel of each column, such as 0,1"))
        return false;
    // Ranges are resolved in column order, so p.ranges[i] belongs to p.channels[i].
    for (const uint16_t channel : p.channels) {
        std::optional<uint16_t> range;
        if (!checks.need_range(channel, p.range, range)) return false;
        p.ranges.push_back(*range);
    }
    return true;
}

}  // namespace

Syntax ramp_syntax() {
    return {Action::Ramp, "ramp", RampSettings{},
            {family_row(), base_row(), row("CHANNEL", read_channel, &RampSettings::channel)}, 3,
            with_timing_options<RampSettings>({row("--from", read_from_to, &RampSettings::from),
                                               row("--to", read_from_to, &RampSettings::to),
                                               row("--rate", read_rate, &RampSettings::rate),
                                               row("--range", read_range, &RampSettings::range),
                                               row<RampSettings>("--update-hz", read_update_hz, &TimedSettings::hz)}),
            check_ramp};
}

Syntax play_syntax() {
    return {Action::Play, "play", PlaySettings{},
            {family_row(), base_row(), row("FILE", read_file, &PlaySettings::file)}, 3,
            with_timing_options<PlaySettings>({row("--range", read_range, &PlaySettings::range),
                                               row("--channels", read_channel_list, &PlaySettings::channels),
                                               row("--loop", read_loops, &PlaySettings::loops)}),
            check_play};
}

}  // namespace k40x
