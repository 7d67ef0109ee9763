// A fully parsed k40x command line: what to do, on which card, with which
// values. Produced by parse_args() only when every argument is valid, so
// nothing acts on a half-understood command.
#ifndef TOOLS_K40X_COMMAND_H
#define TOOLS_K40X_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "family.h"
#include "named_card.h"
#include "realtime.h"

namespace k40x {

enum class Action { Help, Da, Hex, Do, Di, Watch, Trace, Doctor, Ramp, Play, Cards, Arm, Safe };

// How di and watch print the input word.
enum class Format { Hex, Bin, Lines };

inline constexpr unsigned kDefaultIntervalMs = 100;
inline constexpr unsigned kMaxIntervalMs = 60000;

// Timed output: the ramp's default rate (the bounds are in timed_limits.h).
inline constexpr double kDefaultRampHz = 100;

// Who keeps the time of ramp and play: the kernel driver's timer where it
// serves the card (Auto's first choice), or this process.
enum class Timing { Auto, Kernel, Process };

// How ramp and play report their timing.
enum class StatsFormat { Text, Json };

// help, --help: the subcommand, or Help for all.
struct HelpSettings {
    Action topic = Action::Help;
};

// da and hex.
struct AnalogSettings {
    uint16_t channel = 0;
    float volts = 0;                // da
    uint16_t code = 0;              // hex
    std::optional<uint16_t> range;  // config code 0..3: --range, else the cards file's
};

// do.
struct PatternSettings {
    uint16_t pattern = 0;
};

// di and watch.
struct InputSettings {
    Format format = Format::Hex;
    bool json = false;  // JSON on standard output
    unsigned interval_ms = kDefaultIntervalMs;  // watch: between two polls
    std::optional<uint64_t> count;              // watch: stop after this many prints
    bool timestamps = false;  // watch: each print starts with the time it was read
    bool verbose = false;     // watch: say whether the changes come from the kernel or a poll
};

struct TraceSettings {
    std::string file;  // the port space; "": PORTIO_SIM's
    bool follow = false;
    unsigned interval_ms = kDefaultIntervalMs;
    std::optional<uint64_t> count;  // stop after this many lines
    std::optional<uint64_t> last;   // start with the newest this many accesses
};

struct DoctorSettings {
    bool json = false;
};

// What ramp and play share: the pace of the updates and who keeps it.
struct TimedSettings {
    double hz = kDefaultRampHz;  // updates per second
    timing::RealtimeMode realtime = timing::RealtimeMode::Off;
    std::optional<int64_t> spin_ns;  // waited out on the clock before each deadline; none: learned
    StatsFormat stats = StatsFormat::Text;
    Timing timing = Timing::Auto;
    std::string stats_file;  // --stats-file: the report as JSON there too ("": none)
};

struct RampSettings : TimedSettings {
    uint16_t channel = 0;
    std::optional<float> from, to;  // volts
    double rate = 0;                // V/s
    std::optional<uint16_t> range;  // config code: --range, else the cards file's
};

struct PlaySettings : TimedSettings {
    std::string file;                // the rows, "-" for standard input
    std::vector<uint16_t> channels;  // one column per channel, in order
    std::optional<uint16_t> range;   // --range: every column's
    std::vector<uint16_t> ranges;    // each column's config code
    std::optional<uint64_t> loops = 1;  // times through the rows; none: until interrupted
};

struct CardsSettings {
    bool check = false;          // --check: only validate the files
    bool modprobe = false;       // --modprobe: the kernel driver's options line
    bool driver_header = false;  // --driver-header: the cards built into the module
    bool json = false;
};

struct ArmSettings {
    uint32_t heartbeat_ms = 0;              // --heartbeat: 0 for none
    std::vector<std::string> command_line;  // COMMAND and its ARGS
};

struct SafeSettings {
    bool clear = false;
};

// One subcommand's own settings; the action says which.
using Settings = std::variant<HelpSettings, AnalogSettings, PatternSettings, InputSettings, TraceSettings,
                              DoctorSettings, RampSettings, PlaySettings, CardsSettings, ArmSettings, SafeSettings>;

struct Command {
    Action action = Action::Help;
    card::Family family = card::Family::K406;
    uint16_t base = 0;
    bool has_card = false;  // doctor: FAMILY and BASE, or a card's name, were given
    std::optional<card::NamedCard> named;  // the card was given by its name in the cards file
    std::vector<std::string> warnings;     // one line each, printed before anything is done
    Settings settings;
};

}  // namespace k40x

#endif
