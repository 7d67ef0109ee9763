/*
 * Value parsers and row builders for the k40x table. The CARD, FAMILY and BASE rows write straight
 * into the Command. The read_* functions return a value or an Expected message, which row() turns
 * into a refusal. Parsers that take a Command read the card already set by earlier positionals, so
 * a named card allows labels for channels and patterns, and refusals list that card's labels with
 * the nearest match.
 */
#include "args_values.h"

#include <map>
#include <optional>
#include <vector>

#include "args.h"
#include "fail_safe.h"
#include "numbers.h"
#include "range.h"

namespace k40x {
namespace {

// On a named card: its labels of that kind, and the nearest to `text`.
std::string label_choice(const Command& command, card::LineKind kind, std::string_view text) {
    // Empty for a FAMILY BASE card. The result is appended to another message, hence the leading
    // ", and" or ", or".
    if (!command.named) return "";
    const card::NamedCard& n = *command.named;
    const std::string labels = card::labels_of(n, kind);
    const char* what = kind == card::LineKind::Channel ? "channel" : "output";
    if (labels.empty()) return std::string(", and ") + n.name + " has no " + what + " labels";
    std::vector<std::string> names;
    // Gathers the labelled lines among indices 0..kDigitalLines-1 as candidates for the
    // nearest-name hint.
    for (uint16_t i = 0; i < card::kDigitalLines; ++i)
        if (!n.label(kind, i).empty()) names.push_back(n.label(kind, i));
    // Only the text before any comma is compared with the labels.
    const std::string near = card::nearest_name(text.substr(0, text.find(',')), names);
    return std::string(", or ") + n.name + "'s " + what + " labels: " + labels +
           (near.empty() ? "" : " (did you mean " + quoted(near) + "?)");
}

}  // namespace

ArgumentRow card_row() {
    return {"CARD", [](std::string_view text, Command& command, const CardsLoader& cards) -> std::optional<Refusal> {
                // A failure comes back whole, as the library's message, rather than in the bad
                // CARD "TEXT" form.
                auto found = card::find_named_card(
                    text, cards, "expected K406, K408 or the name of a card in the cards file (k40x cards lists them)");
                if (auto* error = std::get_if<UsageError>(&found)) return Refusal{std::move(error->message), true};
                // A named card sets family, base and has_card together, so later rows such as
                // CHANNEL see a complete card.
                command.named = std::move(std::get<card::NamedCard>(found));
                command.family = command.named->family;
                command.base = command.named->base;
                command.has_card = true;
                return std::nullopt;
            }};
}

ArgumentRow family_row() {
    return {"FAMILY", [](std::string_view text, Command& command, const CardsLoader&) -> std::optional<Refusal> {
                const auto family = card::parse_family(text);
                if (!family) return Refusal{"expected K406 or K408 (or a card's name for FAMILY BASE)"};
                command.family = *family;
                command.has_card = true;
                return std::nullopt;
            }};
}

ArgumentRow base_row() {
    return {"BASE", [](std::string_view text, Command& command, const CardsLoader&) -> std::optional<Refusal> {
                // parse_hex takes the upper bound, so any address from 0 to FFFF is accepted.
                const auto base = parse_hex(text, 0xFFFF);
                if (!base) return Refusal{"expected a hex port address 0..FFFF"};
                command.base = static_cast<uint16_t>(*base);
                return std::nullopt;
            }};
}

Read<uint16_t> read_channel(std::string_view text, const Command& command) {
    // Example: for a family with 8 channels an unnamed card accepts decimal 0..7, and 8 is refused
    // with "has channels 0..7". A named card goes through its own find, which may accept labels.
    const uint16_t channels = card::info(command.family).channels;
    if (command.named) {
        if (const auto channel = command.named->find(card::LineKind::Channel, text)) return *channel;
        return Expected{command.named->name + " has channels 0.." + std::to_string(channels - 1) +
                        label_choice(command, card::LineKind::Channel, text)};
    }
    if (const auto channel = parse_decimal(text, channels - 1u)) return static_cast<uint16_t>(*channel);
    return Expected{std::string(card::info(command.family).name) + " has channels 0.." + std::to_string(channels - 1)};
}

Read<float> read_volts(std::string_view text) {
    if (const auto volts = parse_volts(text)) return *volts;
    return Expected{"expected a number such as 2.5, -10 or 1e-3"};
}

Read<uint16_t> read_code(std::string_view text) {
    if (const auto code = parse_hex(text, 0xFFF)) return static_cast<uint16_t>(*code);
    return Expected{"expected a hex 12-bit code 0..FFF"};
}

Read<uint16_t> read_pattern(std::string_view text, const Command& command) {
    // Labels are tried before hex, so text that is both a label and a hex number means the label.
    if (command.named)
        if (const auto pattern = card::labels_pattern(*command.named, text)) return *pattern;
    if (const auto pattern = parse_hex(text, 0xFFFF)) return static_cast<uint16_t>(*pattern);
    return Expected{"expected a hex 16-bit pattern 0..FFFF" + label_choice(command, card::LineKind::Output, text)};
}

Read<std::string> read_file(std::string_view text) {
    // An empty name is refused.
    if (text.empty()) return Expected{"expected a file name"};
    return std::string(text);
}

Read<uint16_t> read_range(std::string_view text) {
    if (const auto range = card::parse_range(text)) return *range;
    return Expected{"expected " + card::range_names() + " (or config code 0..3)"};
}

Read<Format> read_format(std::string_view text) {
    static const std::map<std::string_view, Format> kFormats = {
        {"hex", Format::Hex}, {"bin", Format::Bin}, {"lines", Format::Lines}};
    const auto found = kFormats.find(text);
    if (found == kFormats.end()) return Expected{"expected hex, bin or lines"};
    return found->second;
}

Read<unsigned> read_interval_ms(std::string_view text) {
    // parse_decimal caps the value at kMaxIntervalMs, and 0 is refused here, so the accepted range
    // is 1..kMaxIntervalMs.
    const auto ms = parse_decimal(text, kMaxIntervalMs);
    if (!ms || *ms == 0) return Expected{"expected milliseconds 1.." + std::to_string(kMaxIntervalMs)};
    return static_cast<unsigned>(*ms);
}

Read<uint64_t> read_count(std::string_view text) {
    // The cap is UINT64_MAX and 0 is refused, so any count from 1 up is accepted.
    const auto count = parse_decimal(text, UINT64_MAX);
    if (!count || *count == 0) return Expected{"expected a count of 1 or more"};
    return *count;
}

Read<uint32_t> read_heartbeat_ms(std::string_view text) {
    // parse_decimal enforces the maximum, and the minimum is checked here. Both bounds come from
    // the card library, so the message quotes them as they are.
    const auto ms = parse_decimal(text, card::heartbeat_max_ms());
    if (!ms || *ms < card::heartbeat_min_ms())
        return Expected{"expected milliseconds " + std::to_string(card::heartbeat_min_ms()) + ".." +
                        std::to_string(card::heartbeat_max_ms())};
    return static_cast<uint32_t>(*ms);
}

}  // namespace k40x
