// Each subcommand's arguments, and its checks of what needs more than one.
// ramp and play, which share their timing options, are in timed_args.cpp.
#include "args_table.h"

#include "args_values.h"
#include "timed_args.h"

namespace k40x {
namespace {

// a.range is passed both as the given range and as the output, so a cards-file range fills it when
// --range is absent. inside_range runs only after need_range succeeds, so *a.range is set when it
// is read.
bool check_da(Checks& checks) {
    AnalogSettings& a = checks.settings<AnalogSettings>();
    return checks.need_range(a.channel, a.range, a.range) && checks.inside_range("VOLTS", a.volts, *a.range);
}

// hex needs no range to write a code. Any range found only narrows the printed volts to that
// range; without one, every range is printed.
bool check_hex(Checks& checks) {
    AnalogSettings& a = checks.settings<AnalogSettings>();
    a.range = checks.channel_range(a.channel, a.range);
    return true;
}

// --json fixes its own layout, so --format beside it is refused whatever format it names.
bool check_inputs(Checks& checks) {
    if (checks.settings<InputSettings>().json && checks.given("--format"))
        return checks.fail("--json and --format do not go together: --json gives the word and every input");
    return true;
}

// Summing the bools counts the flags that are set. Example: --check with --modprobe sums to 2 and
// is refused.
bool check_cards(Checks& checks) {
    const CardsSettings& c = checks.settings<CardsSettings>();
    if (c.check + c.modprobe + c.driver_header > 1)
        return checks.fail("--check, --modprobe and --driver-header do not go together");
    // The message names the first of the three flags that was given, in the order check, modprobe,
    // driver-header.
    if (c.json && (c.check || c.modprobe || c.driver_header))
        return checks.fail(std::string("--json lists the cards; it does not go with ") +
                           (c.check ? "--check" : c.modprobe ? "--modprobe" : "--driver-header"));
    return true;
}

// These rows are shared by da and hex, which both fill AnalogSettings.
ArgumentRow channel_row() { return row("CHANNEL", read_channel, &AnalogSettings::channel); }
ArgumentRow range_row() { return row("--range", read_range, &AnalogSettings::range); }

}  // namespace

// Built once on the first call. Each entry gives the action, name, default settings, positional
// rows, how many are required, option rows and an optional check. trace and doctor require no
// positionals. arm and safe take one CARD row, and parse refuses a family word there.
const std::vector<Syntax>& syntaxes() {
    static const std::vector<Syntax> table = {
        {Action::Da, "da", AnalogSettings{},
         {family_row(), base_row(), channel_row(), row("VOLTS", read_volts, &AnalogSettings::volts)}, 4,
         {range_row()}, check_da},
        {Action::Hex, "hex", AnalogSettings{},
         {family_row(), base_row(), channel_row(), row("CODE", read_code, &AnalogSettings::code)}, 4,
         {range_row()}, check_hex},
        {Action::Do, "do", PatternSettings{},
         {family_row(), base_row(), row("PATTERN", read_pattern, &PatternSettings::pattern)}, 3, {}},
        {Action::Di, "di", InputSettings{}, {family_row(), base_row()}, 2,
         {row("--format", read_format, &InputSettings::format), flag("--json", &InputSettings::json)},
         check_inputs},
        {Action::Watch, "watch", InputSettings{}, {family_row(), base_row()}, 2,
         {row("--format", read_format, &InputSettings::format),
          row("--interval", read_interval_ms, &InputSettings::interval_ms),
          row("--count", read_count, &InputSettings::count), flag("--json", &InputSettings::json),
          flag("--timestamps", &InputSettings::timestamps), flag("--verbose", &InputSettings::verbose)},
         check_inputs},
        {Action::Trace, "trace", TraceSettings{}, {row("FILE", read_file, &TraceSettings::file)}, 0,
         {flag("--follow", &TraceSettings::follow), row("--interval", read_interval_ms, &TraceSettings::interval_ms),
          row("--count", read_count, &TraceSettings::count), row("--last", read_count, &TraceSettings::last)}},
        {Action::Doctor, "doctor", DoctorSettings{}, {family_row(), base_row()}, 0,
         {flag("--json", &DoctorSettings::json)}},
        ramp_syntax(),
        play_syntax(),
        {Action::Cards, "cards", CardsSettings{}, {}, 0,
         {flag("--check", &CardsSettings::check), flag("--modprobe", &CardsSettings::modprobe),
          flag("--driver-header", &CardsSettings::driver_header), flag("--json", &CardsSettings::json)},
         check_cards},
        {Action::Arm, "arm", ArmSettings{}, {card_row()}, 1,
         {row("--heartbeat", read_heartbeat_ms, &ArmSettings::heartbeat_ms)}},
        {Action::Safe, "safe", SafeSettings{}, {card_row()}, 1, {flag("--clear", &SafeSettings::clear)}},
    };
    return table;
}

}  // namespace k40x
