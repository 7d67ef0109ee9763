// The table k40x's parser reads: for each subcommand its positionals and
// options, each with the parser of its value and the setting it fills, and
// the check of what needs more than one argument. Adding an option is
// adding its row.
#ifndef TOOLS_K40X_ARGS_TABLE_H
#define TOOLS_K40X_ARGS_TABLE_H

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "card_argument.h"
#include "command.h"

namespace k40x {

// An option's value: none, a required one (--name V or --name=V), or an
// optional one given only as --name=V.
enum class Takes { Nothing, Value, OptionalValue };

// What was expected in place of a value that is not one ("expected hex,
// bin or lines").
struct Expected {
    std::string text;
};

// A value parser's result.
template <class T>
using Read = std::variant<T, Expected>;

// Why an argument was refused: what was expected, reported as `bad NAME
// "TEXT": EXPECTED`, or, when `whole`, the message as it stands.
struct Refusal {
    std::string text;
    bool whole = false;
};

// Puts an argument's text into the command, or refuses it. `cards` gives
// the named cards, for the one argument that may name one.
using Take = std::function<std::optional<Refusal>(std::string_view text, Command& command,
                                                  const card::CardsLoader& cards)>;

// A positional (by its name in the usage, "CHANNEL") or an option ("--hz").
struct ArgumentRow {
    std::string_view name;
    Take take;
    Takes takes = Takes::Value;  // options only
};

namespace rows {

// A value parser's call: with the command when it reads the card too.
template <class Parse>
auto read_with(const Parse& parse, std::string_view text, const Command& command) {
    if constexpr (std::is_invocable_v<Parse, std::string_view, const Command&>)
        return parse(text, command);
    else
        return parse(text);
}

}  // namespace rows

// A row whose value `parse` reads (from the text, and the card where it
// needs one) into `target` of the subcommand's settings. The settings are
// `Settings` where the target belongs to a part it inherits, else the
// target's own class.
template <class Settings = void, class T, class Owner, class Parse>
ArgumentRow row(std::string_view name, Parse parse, T Owner::*target, Takes takes = Takes::Value) {
    using S = std::conditional_t<std::is_void_v<Settings>, Owner, Settings>;
    return {name,
            [parse, target](std::string_view text, Command& command,
                            const card::CardsLoader&) -> std::optional<Refusal> {
                auto read = rows::read_with(parse, text, command);
                if (auto* expected = std::get_if<Expected>(&read)) return Refusal{std::move(expected->text)};
                std::get<S>(command.settings).*target = std::move(std::get<0>(read));
                return std::nullopt;
            },
            takes};
}

// An option that takes no value and sets `target`.
template <class Owner>
ArgumentRow flag(std::string_view name, bool Owner::*target) {
    return {name,
            [target](std::string_view, Command& command, const card::CardsLoader&) -> std::optional<Refusal> {
                std::get<Owner>(command.settings).*target = true;
                return std::nullopt;
            },
            Takes::Nothing};
}

// The parse so far, as a subcommand's check sees it: the command with
// every argument taken, and each argument's text by its name (args.cpp).
class Checks {
public:
    Checks(std::string_view subcommand, Command& command,
           const std::map<std::string_view, std::string_view>& arguments, card::UsageError& error)
        : subcommand_(subcommand), command_(command), arguments_(arguments), error_(error) {}

    Command& command() { return command_; }
    template <class S>
    S& settings() {
        return std::get<S>(command_.settings);
    }

    bool given(std::string_view name) const { return arguments_.count(name) != 0; }
    // The argument as typed; "" when it was not given.
    std::string_view text(std::string_view name) const;

    // Reports the error; returns false, so that a check can return it.
    bool fail(const std::string& message);
    // Reports `option` as missing when it was not given; returns whether it was missing.
    bool missing(std::string_view option, std::string_view why);

    // A channel's range: `given` (--range), else the cards file's; none for a
    // card given as FAMILY BASE without --range. --range wins with a warning
    // when the file says otherwise.
    std::optional<uint16_t> channel_range(uint16_t channel, std::optional<uint16_t> given);
    // The range a channel must have to be set in volts, into `range`.
    bool need_range(uint16_t channel, std::optional<uint16_t> given, std::optional<uint16_t>& range);
    // The library wraps codes outside the range around (5.002 V in 0..5
    // gives code 0); a script asking for that is mistaken, so refuse it.
    // `what` names the argument that gave the volts.
    bool inside_range(std::string_view what, float volts, uint16_t range);

private:
    std::string_view subcommand_;
    Command& command_;
    const std::map<std::string_view, std::string_view>& arguments_;
    card::UsageError& error_;
};

struct Syntax {
    Action action;
    std::string_view name;
    Settings settings;  // the subcommand's, as they are when no option is given
    std::vector<ArgumentRow> positionals;
    size_t required;  // the first `required` positionals must be present
    std::vector<ArgumentRow> options;
    bool (*check)(Checks&) = nullptr;  // what needs more than one argument
};

// Every subcommand's syntax (args_table.cpp).
const std::vector<Syntax>& syntaxes();

}  // namespace k40x

#endif
