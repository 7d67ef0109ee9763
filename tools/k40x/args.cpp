#include "args.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "fail_safe.h"
#include "numbers.h"
#include "range.h"
#include "timed_args.h"

namespace k40x {
namespace {

// An option's value: none, a required one (--name V or --name=V), or an
// optional one given only as --name=V.
enum class Takes { Nothing, Value, OptionalValue };

struct OptionSyntax {
    std::string_view name;  // with the leading "--"
    Takes takes = Takes::Value;
};

struct Syntax {
    Action action;
    std::string_view name;
    std::vector<std::string_view> positionals;
    size_t required;  // the first `required` positionals must be present
    std::vector<OptionSyntax> options;
};

const std::vector<Syntax>& syntaxes() {
    static const std::vector<Syntax> table = {
        {Action::Da, "da", {"FAMILY", "BASE", "CHANNEL", "VOLTS"}, 4, {{"--range"}}},
        {Action::Hex, "hex", {"FAMILY", "BASE", "CHANNEL", "CODE"}, 4, {{"--range"}}},
        {Action::Do, "do", {"FAMILY", "BASE", "PATTERN"}, 3, {}},
        {Action::Di, "di", {"FAMILY", "BASE"}, 2, {{"--format"}, {"--json", Takes::Nothing}}},
        {Action::Watch, "watch", {"FAMILY", "BASE"}, 2,
         {{"--format"}, {"--interval"}, {"--count"}, {"--json", Takes::Nothing}, {"--timestamps", Takes::Nothing},
          {"--verbose", Takes::Nothing}}},
        {Action::Trace, "trace", {"FILE"}, 0,
         {{"--follow", Takes::Nothing}, {"--interval"}, {"--count"}, {"--last"}}},
        {Action::Doctor, "doctor", {"FAMILY", "BASE"}, 0, {{"--json", Takes::Nothing}}},
        {Action::Ramp, "ramp", {"FAMILY", "BASE", "CHANNEL"}, 3,
         {{"--from"}, {"--to"}, {"--rate"}, {"--range"}, {"--hz"}, {"--update-hz"},
          {"--realtime", Takes::OptionalValue}, {"--spin-us"}, {"--stats"}, {"--stats-file"}, {"--timing"}}},
        {Action::Play, "play", {"FAMILY", "BASE", "FILE"}, 3,
         {{"--range"}, {"--hz"}, {"--channels"}, {"--loop"}, {"--realtime", Takes::OptionalValue},
          {"--spin-us"}, {"--stats"}, {"--stats-file"}, {"--timing"}}},
        {Action::Cards, "cards", {}, 0,
         {{"--check", Takes::Nothing}, {"--modprobe", Takes::Nothing}, {"--driver-header", Takes::Nothing},
          {"--json", Takes::Nothing}}},
        {Action::Arm, "arm", {"CARD"}, 1, {{"--heartbeat"}}},
        {Action::Safe, "safe", {"CARD"}, 1, {{"--clear", Takes::Nothing}}},
    };
    return table;
}

const Syntax* find_syntax(std::string_view name) {
    for (const Syntax& s : syntaxes())
        if (s.name == name) return &s;
    return nullptr;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Builds the Command for one subcommand; the first fault ends the parse.
class Parser {
public:
    Parser(const Syntax& syntax, const CardsLoader& cards) : syntax_(syntax), cards_(cards) {
        command_.action = syntax.action;
    }

    ParseResult parse(const std::vector<std::string_view>& args) {
        if (!split(args)) return error_;
        if (syntax_.action == Action::Arm && !take_command_line()) return error_;
        // arm and safe take a name only: the safe state is the cards file's.
        if ((syntax_.action == Action::Arm || syntax_.action == Action::Safe) && !positionals_.empty() &&
            card::parse_family(positionals_[0])) {
            bad("CARD", positionals_[0], "expected the name of a card in the cards file, which gives its safe state");
            return error_;
        }
        // A word that is not a family in FAMILY's place is a card's name,
        // standing for FAMILY and BASE, when what follows fits that form.
        std::vector<std::string_view> names = syntax_.positionals;
        size_t required = syntax_.required;
        if (!positionals_.empty() && names.size() >= 2 && names[0] == "FAMILY" &&
            !card::parse_family(positionals_[0]) &&
            (positionals_.size() < names.size() || names_a_card(positionals_[0]))) {
            names.erase(names.begin(), names.begin() + 2);
            names.insert(names.begin(), "CARD");
            required = required ? required - 1 : 0;
        }
        if (positionals_.size() < required)
            return fail("missing " + std::string(names[positionals_.size()]));
        if (positionals_.size() > names.size())
            return fail("unexpected argument " + quoted(positionals_[names.size()]));
        if (syntax_.action == Action::Doctor && positionals_.size() == 1 && names[0] == "FAMILY")
            return fail("missing BASE (doctor takes FAMILY and BASE together, a card's name, or neither)");
        for (size_t i = 0; i < positionals_.size(); ++i)
            if (!take_positional(names[i], positionals_[i])) return error_;
        for (const auto& [name, value] : options_)
            if (!take_option(name, value)) return error_;
        if (!check_combination()) return error_;
        return command_;
    }

private:
    UsageError fail(const std::string& message) {
        error_ = UsageError{std::string(syntax_.name) + ": " + message};
        return error_;
    }

    bool bad(std::string_view what, std::string_view text, const std::string& expected) {
        fail("bad " + std::string(what) + " " + quoted(text) + ": " + expected);
        return false;
    }

    // Sorts the arguments into positionals and options; only "--name" (and
    // "-h") are options, so negative volts need no quoting.
    bool split(const std::vector<std::string_view>& args) {
        bool options_end = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string_view arg = args[i];
            if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
                positionals_.push_back(arg);
                continue;
            }
            if (arg == "--") {
                options_end = true;
                options_end_at_ = positionals_.size();
                continue;
            }
            const size_t eq = arg.find('=');
            const std::string_view name = arg.substr(0, eq);
            const auto option = std::find_if(syntax_.options.begin(), syntax_.options.end(),
                                             [&](const OptionSyntax& o) { return o.name == name; });
            if (option == syntax_.options.end()) {
                fail("unknown option " + quoted(name));
                return false;
            }
            if (options_.count(name)) {
                fail(std::string(name) + " given twice");
                return false;
            }
            std::string_view value;
            if (option->takes == Takes::Nothing) {
                if (eq != std::string_view::npos) {
                    fail(std::string(name) + " takes no value");
                    return false;
                }
            } else if (eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
            } else if (option->takes == Takes::OptionalValue) {
                // Only --name=V gives it a value; the next argument is not one.
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                fail(std::string(name) + " needs a value");
                return false;
            }
            options_.emplace(name, value);
        }
        return true;
    }

    // arm's COMMAND [ARGS...]: everything after "--", which is required so
    // that the command's own options are never taken for arm's.
    bool take_command_line() {
        if (!options_end_at_) {
            fail("missing -- COMMAND (k40x arm CARD [--heartbeat MS] -- COMMAND [ARGS...])");
            return false;
        }
        const auto first = positionals_.begin() + static_cast<std::ptrdiff_t>(*options_end_at_);
        if (first == positionals_.end()) {
            fail("missing COMMAND after --");
            return false;
        }
        command_.command_line.assign(first, positionals_.end());
        positionals_.erase(first, positionals_.end());
        return true;
    }

    // Whether the cards file has a card of that name (a bad file: no).
    bool names_a_card(std::string_view text) const {
        if (!cards_) return false;
        const card::CardsResult loaded = cards_();
        const auto* cards = std::get_if<std::vector<card::NamedCard>>(&loaded);
        return cards && card::find_card(*cards, text);
    }

    bool take_card(std::string_view text) {
        auto found = card::find_named_card(
            text, cards_, "expected K406, K408 or the name of a card in the cards file (k40x cards lists them)");
        if (const auto* error = std::get_if<UsageError>(&found)) {
            fail(error->message);
            return false;
        }
        command_.named = std::move(std::get<card::NamedCard>(found));
        command_.family = command_.named->family;
        command_.base = command_.named->base;
        command_.has_card = true;
        return true;
    }

    // On a named card: its labels of that kind, and the nearest to `text`.
    std::string label_choice(card::LineKind kind, std::string_view text) const {
        if (!command_.named) return "";
        const card::NamedCard& n = *command_.named;
        const std::string labels = card::labels_of(n, kind);
        const char* what = kind == card::LineKind::Channel ? "channel" : "output";
        if (labels.empty()) return std::string(", and ") + n.name + " has no " + what + " labels";
        std::vector<std::string> names;
        for (uint16_t i = 0; i < card::kDigitalLines; ++i)
            if (!n.label(kind, i).empty()) names.push_back(n.label(kind, i));
        const std::string near = card::nearest_name(text.substr(0, text.find(',')), names);
        return std::string(", or ") + n.name + "'s " + what + " labels: " + labels +
               (near.empty() ? "" : " (did you mean " + quoted(near) + "?)");
    }

    // A hex pattern, or on a named card, output labels joined by commas:
    // those outputs on, the others off. A label wins over the same hex.
    std::optional<uint16_t> parse_pattern(std::string_view text) {
        if (command_.named)
            if (const auto pattern = card::labels_pattern(*command_.named, text)) return pattern;
        const auto pattern = parse_hex(text, 0xFFFF);
        if (!pattern) return std::nullopt;
        return static_cast<uint16_t>(*pattern);
    }

    bool take_positional(std::string_view name, std::string_view text) {
        if (name == "CARD") {
            return take_card(text);
        } else if (name == "FAMILY") {
            const auto family = card::parse_family(text);
            if (!family) return bad(name, text, "expected K406 or K408 (or a card's name for FAMILY BASE)");
            command_.family = *family;
            command_.has_card = true;
        } else if (name == "BASE") {
            const auto base = parse_hex(text, 0xFFFF);
            if (!base) return bad(name, text, "expected a hex port address 0..FFFF");
            command_.base = static_cast<uint16_t>(*base);
        } else if (name == "CHANNEL" && command_.named) {
            const auto channel = command_.named->find(card::LineKind::Channel, text);
            if (!channel)
                return bad(name, text,
                           command_.named->name + " has channels 0.." +
                               std::to_string(card::info(command_.family).channels - 1) +
                               label_choice(card::LineKind::Channel, text));
            command_.channel = *channel;
        } else if (name == "CHANNEL") {
            const uint16_t channels = card::info(command_.family).channels;
            const auto channel = parse_decimal(text, channels - 1u);
            if (!channel)
                return bad(name, text,
                           std::string(card::info(command_.family).name) + " has channels 0.." +
                               std::to_string(channels - 1));
            command_.channel = static_cast<uint16_t>(*channel);
        } else if (name == "VOLTS") {
            const auto volts = parse_volts(text);
            if (!volts) return bad(name, text, "expected a number such as 2.5, -10 or 1e-3");
            command_.volts = *volts;
            volts_text_ = text;
        } else if (name == "CODE") {
            const auto code = parse_hex(text, 0xFFF);
            if (!code) return bad(name, text, "expected a hex 12-bit code 0..FFF");
            command_.code = static_cast<uint16_t>(*code);
        } else if (name == "PATTERN") {
            const auto pattern = parse_pattern(text);
            if (!pattern)
                return bad(name, text, "expected a hex 16-bit pattern 0..FFFF" + label_choice(card::LineKind::Output, text));
            command_.pattern = *pattern;
        } else if (name == "FILE") {
            if (text.empty()) return bad(name, text, "expected a file name");
            command_.file = std::string(text);
        }
        return true;
    }

    bool take_option(std::string_view name, std::string_view value) {
        if (name == "--range") {
            const auto range = card::parse_range(value);
            if (!range)
                return bad(name, value, "expected " + card::range_names() + " (or config code 0..3)");
            command_.range = *range;
        } else if (name == "--format") {
            static const std::map<std::string_view, Format> kFormats = {
                {"hex", Format::Hex}, {"bin", Format::Bin}, {"lines", Format::Lines}};
            const auto found = kFormats.find(value);
            if (found == kFormats.end()) return bad(name, value, "expected hex, bin or lines");
            command_.format = found->second;
        } else if (name == "--interval") {
            const auto ms = parse_decimal(value, kMaxIntervalMs);
            if (!ms || *ms == 0)
                return bad(name, value,
                           "expected milliseconds 1.." + std::to_string(kMaxIntervalMs));
            command_.interval_ms = static_cast<unsigned>(*ms);
        } else if (name == "--count") {
            const auto count = parse_decimal(value, UINT64_MAX);
            if (!count || *count == 0) return bad(name, value, "expected a count of 1 or more");
            command_.count = *count;
        } else if (name == "--last") {
            const auto last = parse_decimal(value, UINT64_MAX);
            if (!last || *last == 0) return bad(name, value, "expected a count of 1 or more");
            command_.last = *last;
        } else if (name == "--follow") {
            command_.follow = true;
        } else if (name == "--check") {
            command_.check = true;
        } else if (name == "--modprobe") {
            command_.modprobe = true;
        } else if (name == "--driver-header") {
            command_.driver_header = true;
        } else if (name == "--json") {
            command_.json = true;
        } else if (name == "--heartbeat") {
            const auto ms = parse_decimal(value, card::heartbeat_max_ms());
            if (!ms || *ms < card::heartbeat_min_ms())
                return bad(name, value,
                           "expected milliseconds " + std::to_string(card::heartbeat_min_ms()) + ".." +
                               std::to_string(card::heartbeat_max_ms()));
            command_.heartbeat_ms = static_cast<uint32_t>(*ms);
        } else if (name == "--clear") {
            command_.clear = true;
        } else if (name == "--timestamps") {
            command_.timestamps = true;
        } else if (name == "--verbose") {
            command_.verbose = true;
        } else if (const auto expected = take_timed_option(name, value, command_)) {
            return bad(name, value, *expected);
        }
        return true;
    }

    bool missing(std::string_view option, std::string_view why) {
        if (options_.count(option)) return false;
        fail("missing " + std::string(option) + " (" + std::string(why) + ")");
        return true;
    }

    // The library wraps codes outside the range around (5.002 V in 0..5
    // gives code 0); a script asking for that is mistaken, so refuse it.
    bool inside_range(std::string_view what, std::string_view text, float volts) {
        const card::Range& r = card::range(*command_.range);
        if (volts >= r.low && volts <= r.high) return true;
        return bad(what, text, std::string("outside the range ") + r.name + " V");
    }

    // A channel's range: --range, else the cards file's; none for a card
    // given as FAMILY BASE without --range. --range wins with a warning
    // when the file says otherwise.
    std::optional<uint16_t> channel_range(uint16_t channel) {
        const auto file = command_.named ? command_.named->channel_range(channel) : std::nullopt;
        if (command_.range && file && *file != *command_.range)
            command_.warnings.push_back(std::string(syntax_.name) + ": warning: " +
                                        card::range_differs(*command_.named, channel, *command_.range, *file) +
                                        "; using " + card::range(*command_.range).name);
        return command_.range ? command_.range : file;
    }

    // The range a channel must have to be set in volts.
    bool need_range(uint16_t channel, std::optional<uint16_t>& range) {
        range = channel_range(channel);
        if (range) return true;
        if (!command_.named) return !missing("--range", "the channel's output range: " + card::range_names());
        const card::NamedCard& n = *command_.named;
        fail(card::no_range_message(n, channel));
        return false;
    }

    // Checks that need more than one argument.
    bool check_combination() {
        switch (syntax_.action) {
            case Action::Da:
                if (!need_range(command_.channel, command_.range)) return false;
                return inside_range("VOLTS", volts_text_, command_.volts);
            case Action::Hex:
                command_.range = channel_range(command_.channel);
                return true;
            case Action::Ramp:
                if (options_.count("--hz") && options_.count("--update-hz")) {
                    fail("--hz and --update-hz are the same option: give one");
                    return false;
                }
                if (missing("--from", "a card cannot tell what it puts out now") ||
                    missing("--to", "the volts to end on") || missing("--rate", "volts per second") ||
                    !need_range(command_.channel, command_.range))
                    return false;
                return inside_range("--from", options_["--from"], *command_.from) &&
                       inside_range("--to", options_["--to"], *command_.to);
            case Action::Play:
                if (command_.file == "-" && command_.loops != uint64_t{1}) {
                    fail("--loop needs a FILE (standard input is played once, as it comes)");
                    return false;
                }
                if (missing("--hz", "updates per second") ||
                    missing("--channels", "the channel of each column, such as 0,1"))
                    return false;
                for (const uint16_t channel : command_.channels) {
                    std::optional<uint16_t> range;
                    if (!need_range(channel, range)) return false;
                    command_.ranges.push_back(*range);
                }
                return true;
            case Action::Cards:
                if (command_.check + command_.modprobe + command_.driver_header > 1) {
                    fail("--check, --modprobe and --driver-header do not go together");
                    return false;
                }
                if (command_.json && (command_.check || command_.modprobe || command_.driver_header)) {
                    fail(std::string("--json lists the cards; it does not go with ") +
                         (command_.check ? "--check" : command_.modprobe ? "--modprobe" : "--driver-header"));
                    return false;
                }
                return true;
            case Action::Di:
            case Action::Watch:
                if (command_.json && options_.count("--format")) {
                    fail("--json and --format do not go together: --json gives the word and every input");
                    return false;
                }
                return true;
            default:
                return true;
        }
    }

    const Syntax& syntax_;
    const CardsLoader& cards_;
    Command command_;
    UsageError error_;
    std::vector<std::string_view> positionals_;
    std::map<std::string_view, std::string_view> options_;
    std::string_view volts_text_;
    std::optional<size_t> options_end_at_;  // where "--" stood among the positionals
};

}  // namespace

std::string quoted(std::string_view text) { return card::quoted(text); }

const char* action_name(Action action) {
    for (const Syntax& s : syntaxes())
        if (s.action == action) return s.name.data();
    return "k40x";
}

ParseResult parse_args(const std::vector<std::string_view>& args, const CardsLoader& cards) {
    if (args.empty()) return UsageError{"missing subcommand (see k40x --help)"};
    Command help;
    if (is_help(args[0])) return help;
    if (args[0] == "help") {
        if (args.size() > 2) return UsageError{"help: unexpected argument " + quoted(args[2])};
        if (args.size() == 2) {
            const Syntax* topic = find_syntax(args[1]);
            if (!topic) return UsageError{"help: unknown subcommand " + quoted(args[1])};
            help.help_topic = topic->action;
        }
        return help;
    }
    const Syntax* syntax = find_syntax(args[0]);
    if (!syntax) return UsageError{"unknown subcommand " + quoted(args[0]) + " (see k40x --help)"};
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    // Help wins over everything else on the line, even over a bad argument.
    for (const std::string_view arg : rest) {
        if (arg == "--") break;
        if (is_help(arg)) {
            help.help_topic = syntax->action;
            return help;
        }
    }
    return Parser(*syntax, cards).parse(rest);
}

}  // namespace k40x
