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
bool timed_output_ok(const k40x::Command& command) {
    const uint16_t channels = card::info(command.family).channels;
    if (const auto* c = std::get_if<k40x::PlaySettings>(&command.settings)) {
        if (!c->range || !timing::kUpdateHz.holds(c->hz)) return false;
        if (c->channels.empty() || (c->file == "-" && c->loops != uint64_t{1})) return false;
        if (c->ranges.size() != c->channels.size()) return false;
        for (size_t i = 0; i < c->channels.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (c->channels[i] >= channels || c->channels[i] == c->channels[j]) return false;
        return c->channels[0] < channels;
    }
    const auto* c = std::get_if<k40x::RampSettings>(&command.settings);
    if (!c) return true;
    if (!c->range || !timing::kUpdateHz.holds(c->hz)) return false;
    const card::Range& r = card::range(*c->range);
    return c->channel < channels && c->from && c->to && *c->from >= r.low && *c->from <= r.high &&
           *c->to >= r.low && *c->to <= r.high && timing::kRampRate.holds(c->rate);
}

// Each action comes with the settings it reads, so a subcommand never
// meets another's.
bool settings_fit(const k40x::Command& c) {
    using k40x::Action;
    switch (c.action) {
        case Action::Help: return std::holds_alternative<k40x::HelpSettings>(c.settings);
        case Action::Da:
        case Action::Hex: return std::holds_alternative<k40x::AnalogSettings>(c.settings);
        case Action::Do: return std::holds_alternative<k40x::PatternSettings>(c.settings);
        case Action::Di:
        case Action::Watch: return std::holds_alternative<k40x::InputSettings>(c.settings);
        case Action::Trace: return std::holds_alternative<k40x::TraceSettings>(c.settings);
        case Action::Doctor: return std::holds_alternative<k40x::DoctorSettings>(c.settings);
        case Action::Ramp: return std::holds_alternative<k40x::RampSettings>(c.settings);
        case Action::Play: return std::holds_alternative<k40x::PlaySettings>(c.settings);
        case Action::Cards: return std::holds_alternative<k40x::CardsSettings>(c.settings);
        case Action::Arm: return std::holds_alternative<k40x::ArmSettings>(c.settings);
        case Action::Safe: return std::holds_alternative<k40x::SafeSettings>(c.settings);
    }
    return false;
}

bool interval_ok(unsigned ms) { return ms != 0 && ms <= k40x::kMaxIntervalMs; }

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
    bool bad = !settings_fit(command);
    if (const auto* a = std::get_if<k40x::AnalogSettings>(&command.settings))
        bad = bad || (a->range && *a->range > 3) || a->code > 0x0FFF ||
              a->channel >= card::info(command.family).channels;
    if (const auto* i = std::get_if<k40x::InputSettings>(&command.settings)) bad = bad || !interval_ok(i->interval_ms);
    if (const auto* t = std::get_if<k40x::TraceSettings>(&command.settings)) bad = bad || !interval_ok(t->interval_ms);
    if (bad || !timed_output_ok(command)) std::abort();
    (void)k40x::action_name(command.action);
    return 0;
}
