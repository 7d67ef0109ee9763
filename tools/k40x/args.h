// Command-line parsing for k40x, kept apart from everything that acts: a
// pure function from the arguments to a Command or to one error line.
// Hand-written on purpose: scripts rely on its exact lines, on volts such
// as "-.5" being values, and on "--follow=yes" being refused, which a
// general option parser reads otherwise.
#ifndef TOOLS_K40X_ARGS_H
#define TOOLS_K40X_ARGS_H

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "card_argument.h"
#include "command.h"

namespace k40x {

using card::CardsLoader;
using card::UsageError;

using ParseResult = std::variant<Command, UsageError>;

// args are the arguments after the program name. Without a loader no card
// has a name.
ParseResult parse_args(const std::vector<std::string_view>& args, const CardsLoader& cards = {});

// Text in double quotes for an error line; control characters are escaped
// so that the message stays one line and cannot drive the terminal.
std::string quoted(std::string_view text);  // card::quoted()

// The subcommand's name as typed ("da", "trace"); "k40x" for Action::Help.
const char* action_name(Action action);

}  // namespace k40x

#endif
