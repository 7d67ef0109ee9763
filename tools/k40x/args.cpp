/*
 * Turns the arguments after the program name into a Command or a single UsageError. parse_args
 * first handles the help forms, then finds the subcommand's Syntax and scans for --help or -h
 * before "--". Otherwise a Parser splits the words into positionals and options and maps the
 * positionals onto rows, letting a card's name stand for FAMILY and BASE. It then runs each
 * positional's take, then each option's take, then the subcommand's check through a Checks view of
 * the same command, text map and error. Each step stops at the first fault, which fail records in
 * error_.
 */
#include "args.h"

#include <algorithm>
#include <map>
#include <optional>

#include "args_table.h"
#include "args_values.h"
#include "range.h"

namespace k40x {
namespace {

// Searches the table linearly by the name as typed. It returns null when nothing matches, and
// callers turn that into an unknown-subcommand error.
const Syntax* find_syntax(std::string_view name) {
    for (const Syntax& s : syntaxes())
        if (s.name == name) return &s;
    return nullptr;
}

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Builds the Command for one subcommand from its rows; the first fault
// ends the parse.
class Parser {
public:
    // Starts from the table's default settings, so an option that is not given keeps its default.
    // It also means std::get on the settings variant finds the subcommand's own alternative.
    Parser(const Syntax& syntax, const CardsLoader& cards) : syntax_(syntax), cards_(cards) {
        command_.action = syntax.action;
        command_.settings = syntax.settings;
    }

    ParseResult parse(const std::vector<std::string_view>& args) {
        if (!split(args)) return error_;
        // arm's command line is removed from the positionals before they are counted against rows,
        // so the command's words never count as arm's own arguments.
        if (syntax_.action == Action::Arm && !take_command_line()) return error_;
        // arm and safe take a name only: the safe state is the cards file's.
        if ((syntax_.action == Action::Arm || syntax_.action == Action::Safe) && !positionals_.empty() &&
            card::parse_family(positionals_[0])) {
            bad("CARD", positionals_[0], "expected the name of a card in the cards file, which gives its safe state");
            return error_;
        }
        // A word that is not a family in FAMILY's place is a card's name,
        // standing for FAMILY and BASE, when what follows fits that form.
        std::vector<const ArgumentRow*> rows;
        for (const ArgumentRow& row : syntax_.positionals) rows.push_back(&row);
        size_t required = syntax_.required;
        // Example: `da mybox 3 2.5` gives three positionals against four rows. mybox is no family
        // and 3 < 4, so the FAMILY and BASE rows give way to the CARD row and required drops from
        // 4 to 3. When the count already equals the rows, the word must name a card in the file,
        // so a mistyped family still gets the family error.
        if (!positionals_.empty() && rows.size() >= 2 && rows[0]->name == "FAMILY" &&
            !card::parse_family(positionals_[0]) &&
            (positionals_.size() < rows.size() || names_a_card(positionals_[0]))) {
            rows.erase(rows.begin(), rows.begin() + 2);
            rows.insert(rows.begin(), &card_row_);
            // The guard keeps required from wrapping below zero for subcommands that require
            // nothing, such as doctor.
            required = required ? required - 1 : 0;
        }
        // The message names the first positional that was not given.
        if (positionals_.size() < required)
            return fail("missing " + std::string(rows[positionals_.size()]->name));
        if (positionals_.size() > rows.size())
            return fail("unexpected argument " + quoted(positionals_[rows.size()]));
        // doctor's FAMILY and BASE are optional but only together. After a card's name has
        // replaced them, rows[0] is CARD, so `doctor NAME` passes this test.
        if (syntax_.action == Action::Doctor && positionals_.size() == 1 && rows[0]->name == "FAMILY")
            return fail("missing BASE (doctor takes FAMILY and BASE together, a card's name, or neither)");
        // Each text is stored under its row's name (CARD after a swap), so checks can quote it as
        // typed.
        for (size_t i = 0; i < positionals_.size(); ++i) {
            if (!take(*rows[i], positionals_[i])) return error_;
            arguments_.emplace(rows[i]->name, positionals_[i]);
        }
        // Options are taken after every positional, in the map's name order rather than as typed,
        // so an option's row sees the card and channel already in the command.
        for (const auto& [name, option] : options_)
            if (!take(*option.row, option.text)) return error_;
        // Checks holds references to command_, arguments_ and error_, so a check's fail lands in
        // the same error_ returned here.
        Checks checks(syntax_.name, command_, arguments_, error_);
        if (syntax_.check && !syntax_.check(checks)) return error_;
        return command_;
    }

private:
    struct GivenOption {
        const ArgumentRow* row;
        std::string_view text;
    };

    // Returns the error it records, so callers can write `return fail(...)` as a ParseResult.
    UsageError fail(const std::string& message) {
        error_ = UsageError{std::string(syntax_.name) + ": " + message};
        return error_;
    }

    bool bad(std::string_view what, std::string_view text, const std::string& expected) {
        fail("bad " + std::string(what) + " " + quoted(text) + ": " + expected);
        return false;
    }

    // A whole refusal, such as the CARD row's, is reported as the message itself. Any other
    // refusal is wrapped as bad NAME "TEXT": EXPECTED.
    bool take(const ArgumentRow& row, std::string_view text) {
        const std::optional<Refusal> refused = row.take(text, command_, cards_);
        if (!refused) return true;
        if (refused->whole) {
            fail(refused->text);
            return false;
        }
        return bad(row.name, text, refused->text);
    }

    // Sorts the arguments into positionals and options; only "--name" (and
    // "-h") are options, so negative volts need no quoting.
    bool split(const std::vector<std::string_view>& args) {
        bool options_end = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string_view arg = args[i];
            // Single-dash words such as -5, -.5 or -h are positionals here, and so is every word
            // after "--".
            if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
                positionals_.push_back(arg);
                continue;
            }
            if (arg == "--") {
                options_end = true;
                // Records how many positionals came before "--", so arm can take the rest as its
                // command line. A second "--" falls into the branch above and is an ordinary
                // positional.
                options_end_at_ = positionals_.size();
                continue;
            }
            // The name is the text before the first '=', so --range=X looks up --range. Without
            // '=', npos makes the whole word the name.
            const size_t eq = arg.find('=');
            const std::string_view name = arg.substr(0, eq);
            const auto option = std::find_if(syntax_.options.begin(), syntax_.options.end(),
                                             [&](const ArgumentRow& o) { return o.name == name; });
            if (option == syntax_.options.end()) {
                fail("unknown option " + quoted(name));
                return false;
            }
            // A repeated option is refused even when both values agree.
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
            // Both maps key on views into args, so the arguments must outlive the parse.
            options_.emplace(name, GivenOption{&*option, value});
            arguments_.emplace(name, value);
        }
        return true;
    }

    // arm's COMMAND [ARGS...]: everything after "--", which is required so
    // that the command's own options are never taken for arm's.
    bool take_command_line() {
        // options_end_at_ is set only when "--" appeared.
        if (!options_end_at_) {
            fail("missing -- COMMAND (k40x arm CARD [--heartbeat MS] -- COMMAND [ARGS...])");
            return false;
        }
        const auto first = positionals_.begin() + static_cast<std::ptrdiff_t>(*options_end_at_);
        if (first == positionals_.end()) {
            fail("missing COMMAND after --");
            return false;
        }
        // The words after "--" move into ArmSettings and leave the positionals, so only CARD
        // remains to be matched to rows.
        std::get<ArmSettings>(command_.settings).command_line.assign(first, positionals_.end());
        positionals_.erase(first, positionals_.end());
        return true;
    }

    // Whether the cards file has a card of that name (a bad file: no).
    bool names_a_card(std::string_view text) const {
        // Calls the loader on each use. A load that yields an error instead of cards counts as no
        // match.
        if (!cards_) return false;
        const card::CardsResult loaded = cards_();
        const auto* cards = std::get_if<std::vector<card::NamedCard>>(&loaded);
        return cards && card::find_card(*cards, text);
    }

    const Syntax& syntax_;
    const CardsLoader& cards_;
    // Built once per parser, so the rows vector can point at it after a swap.
    const ArgumentRow card_row_ = card_row();
    Command command_;
    UsageError error_;
    std::vector<std::string_view> positionals_;
    std::map<std::string_view, GivenOption> options_;  // taken in this order, after the positionals
    std::map<std::string_view, std::string_view> arguments_;  // every argument's text, by its name
    std::optional<size_t> options_end_at_;  // where "--" stood among the positionals
};

}  // namespace

std::string_view Checks::text(std::string_view name) const {
    const auto found = arguments_.find(name);
    return found == arguments_.end() ? std::string_view() : found->second;
}

bool Checks::fail(const std::string& message) {
    error_ = UsageError{std::string(subcommand_) + ": " + message};
    return false;
}

// Note the sense: this returns true when it has reported the option as missing, so callers write
// !missing(...) for success.
bool Checks::missing(std::string_view option, std::string_view why) {
    if (given(option)) return false;
    fail("missing " + std::string(option) + " (" + std::string(why) + ")");
    return true;
}

// When --range and the cards file disagree, a warning is queued on the command and --range is
// used. With no named card there is no file range, so the result is --range or nothing.
std::optional<uint16_t> Checks::channel_range(uint16_t channel, std::optional<uint16_t> given) {
    const auto file = command_.named ? command_.named->channel_range(channel) : std::nullopt;
    if (given && file && *file != *given)
        command_.warnings.push_back(std::string(subcommand_) + ": warning: " +
                                    card::range_differs(*command_.named, channel, *given, *file) + "; using " +
                                    card::range(*given).name);
    return given ? given : file;
}

// Succeeds once a range is known. Otherwise a FAMILY BASE card is told to give --range, with the
// range names listed, and a named card gets the library's message that its file entry has no
// range.
bool Checks::need_range(uint16_t channel, std::optional<uint16_t> given, std::optional<uint16_t>& range) {
    range = channel_range(channel, given);
    if (range) return true;
    if (!command_.named) return !missing("--range", "the channel's output range: " + card::range_names());
    return fail(card::no_range_message(*command_.named, channel));
}

// Both bounds are inclusive. The refusal quotes the argument as typed, found by its name in the
// text map.
bool Checks::inside_range(std::string_view what, float volts, uint16_t range) {
    const card::Range& r = card::range(range);
    if (volts >= r.low && volts <= r.high) return true;
    return fail("bad " + std::string(what) + " " + quoted(text(what)) + ": outside the range " + r.name + " V");
}

std::string quoted(std::string_view text) { return card::quoted(text); }

const char* action_name(Action action) {
    for (const Syntax& s : syntaxes())
        if (s.action == action) return s.name.data();
    // Actions without a table row, such as Help, fall back to "k40x".
    return "k40x";
}

ParseResult parse_args(const std::vector<std::string_view>& args, const CardsLoader& cards) {
    // Help comes before the subcommand: a bare --help or -h, or help with at most one known topic.
    if (args.empty()) return UsageError{"missing subcommand (see k40x --help)"};
    Command help;
    if (is_help(args[0])) return help;
    if (args[0] == "help") {
        if (args.size() > 2) return UsageError{"help: unexpected argument " + quoted(args[2])};
        if (args.size() == 2) {
            const Syntax* topic = find_syntax(args[1]);
            if (!topic) return UsageError{"help: unknown subcommand " + quoted(args[1])};
            // The help Command carries HelpSettings only when a topic was named.
            help.settings = HelpSettings{topic->action};
        }
        return help;
    }
    const Syntax* syntax = find_syntax(args[0]);
    if (!syntax) return UsageError{"unknown subcommand " + quoted(args[0]) + " (see k40x --help)"};
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    // Help wins over everything else on the line, even over a bad argument.
    for (const std::string_view arg : rest) {
        // A --help after "--" belongs to arm's command, so the scan stops there.
        if (arg == "--") break;
        if (is_help(arg)) {
            help.settings = HelpSettings{syntax->action};
            return help;
        }
    }
    return Parser(*syntax, cards).parse(rest);
}

}  // namespace k40x
