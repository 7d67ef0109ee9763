// The card a command line names, for every program that takes one: a usage
// error as one line, a card found by its name in the cards file, and the
// warning when --range differs from the file's range.
#ifndef CARD_CARD_ARGUMENT_H
#define CARD_CARD_ARGUMENT_H

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

#include "cards_file.h"
#include "named_card.h"

namespace card {

// A usage error: one line naming the argument at fault, without the
// program name or a newline.
struct UsageError {
    std::string message;
};

// Gives the named cards; called only when a command line names a card, so
// the FAMILY BASE form never depends on the cards file.
using CardsLoader = std::function<CardsResult()>;

// The card named `name` (letter case aside) among those the loader gives;
// without a loader no card has a name. The error is the loader's own line,
// or `bad CARD "NAME": ` and then `expected`.
std::variant<NamedCard, UsageError> find_named_card(std::string_view name, const CardsLoader& cards,
                                                    std::string_view expected);

// "--range 0..5 differs from rig channel 4's 0..10 in FILE": given and
// file are config codes.
std::string range_differs(const NamedCard& card, uint16_t channel, uint16_t given, uint16_t file);

// Writes "PROGRAM: MESSAGE" to err when there is an error; whether there was.
bool report_usage_error(const UsageError* error, std::string_view program, std::ostream& err);

}  // namespace card

#endif
