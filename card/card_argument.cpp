/*
 * Turns a card name from a command line into a card or a one-line usage error, and builds the
 * messages that go with it. find_named_card looks the name up among the cards the loader gives
 * and, on a miss, offers the nearest known name. report_usage_error is the step that writes such
 * an error out.
 */
#include "card_argument.h"

#include <ostream>

#include "cards_paths.h"
#include "range.h"

namespace card {

std::variant<NamedCard, UsageError> find_named_card(std::string_view name, const CardsLoader& cards,
                                                    std::string_view expected) {
    // Without a loader the list is empty, so every name misses and the error still ends with
    // cards_searched().
    CardsResult loaded = cards ? cards() : CardsResult{std::vector<NamedCard>{}};
    if (const auto* error = std::get_if<CardsError>(&loaded)) return UsageError{error->message};
    const auto& known = std::get<std::vector<NamedCard>>(loaded);
    if (const NamedCard* found = find_card(known, name)) return *found;
    std::vector<std::string> names;
    for (const NamedCard& card : known) names.push_back(card.name);
    // nearest_name may give an empty string, and then the "did you mean" part is left out of the
    // message.
    const std::string near = nearest_name(name, names);
    return UsageError{"bad CARD " + quoted(name) + ": " + std::string(expected) +
                      (near.empty() ? "" : "; did you mean " + quoted(near) + "?") + "; " + cards_searched()};
}

std::string range_differs(const NamedCard& card, uint16_t channel, uint16_t given, uint16_t file) {
    return std::string("--range ") + range(given).name + " differs from " + card.name + " channel " +
           std::to_string(channel) + "'s " + range(file).name + " in " + card.file;
}

bool report_usage_error(const UsageError* error, std::string_view program, std::ostream& err) {
    if (error) err << program << ": " << error->message << '\n';
    // Returning whether there was an error lets a caller report and bail out in one test.
    return error != nullptr;
}

}  // namespace card
