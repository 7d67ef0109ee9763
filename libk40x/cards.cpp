// The cards file through the card model's reader; a card's strings live in
// the k40x_cards object that holds it.
#include <cstdlib>
#include <new>
#include <string>
#include <variant>

#include "cards_file.h"
#include "cards_handle.h"
#include "cards_paths.h"
#include "family_of.h"
#include "k40x/k40x.h"
#include "status.h"

namespace {

// "PATH:LINE: ...": the line a message names, 0 for "PATH: why".
unsigned line_of(const std::string& message, const std::string& path) {
    // Returns 0 unless the message begins with the path and a colon, and always for an empty path.
    // For path "cards.txt", "cards.txt:12: bad base" gives 12, while "cards.txt: cannot open"
    // gives 0, since strtoul finds no digits there.
    if (path.empty() || message.compare(0, path.size() + 1, path + ":") != 0) return 0;
    return static_cast<unsigned>(std::strtoul(message.c_str() + path.size() + 1, nullptr, 10));
}

// Turns the reader's result into a heap handle or a recorded failure. On failure *out is left
// untouched; on success the caller owns the handle and releases it with k40x_cards_free.
int hand_out(card::CardsResult&& result, const std::string& path, k40x_cards** out) {
    if (auto* error = std::get_if<card::CardsError>(&result)) {
        // Merged files name the file at fault first, whichever it is.
        std::string file = path;
        // With no path given, the file is taken from the message up to its first colon. A message
        // with no colon yields the whole message, and line_of then returns 0.
        if (file.empty()) file = error->message.substr(0, error->message.find(':'));
        const unsigned line = line_of(error->message, file);
        return libk40x::fail(K40X_ERR_CARDS_FILE, error->message, line);
    }
    *out = new k40x_cards{std::move(std::get<std::vector<card::NamedCard>>(result))};
    return K40X_OK;
}

}  // namespace

extern "C" {

int k40x_cards_load(k40x_cards** out) {
    if (!out) return K40X_ERR_ARGUMENT;
    try {
        // The reader is given no path, so hand_out takes the faulting file's name from the error
        // message itself.
        return hand_out(card::load_cards(), {}, out);
    } catch (const std::bad_alloc&) {
        return libk40x::fail(K40X_ERR_SYSTEM, "out of memory");
    }
}

int k40x_cards_read_file(const char* path, k40x_cards** out) {
    if (!path || !out) return K40X_ERR_ARGUMENT;
    try {
        // The caller's path is passed on, so line_of matches messages against exactly that prefix.
        return hand_out(card::read_cards_file(path), path, out);
    } catch (const std::bad_alloc&) {
        return libk40x::fail(K40X_ERR_SYSTEM, "out of memory");
    }
}

// A null handle counts as empty.
size_t k40x_cards_count(const k40x_cards* cards) { return cards ? cards->cards.size() : 0; }

// Every string pointer written to out borrows from the handle and stays valid only until
// k40x_cards_free.
int k40x_cards_get(const k40x_cards* cards, size_t index, struct k40x_named_card* out) {
    if (!cards || !out || index >= cards->cards.size()) return K40X_ERR_ARGUMENT;
    const card::NamedCard& c = cards->cards[index];
    out->name = c.name.c_str();
    out->family = c.family == card::Family::K406 ? K40X_K406 : K40X_K408;
    out->base = c.base;
    // Optional numbers the card does not set are reported as -1, here and for the channel ranges
    // and outputs below.
    out->range = c.range ? int{*c.range} : -1;
    for (size_t i = 0; i < c.channel_ranges.size(); ++i) {
        out->channel_ranges[i] = c.channel_ranges[i] ? int{*c.channel_ranges[i]} : -1;
        out->channel_labels[i] = c.channel_labels[i].c_str();
    }
    // One index fills both output and input labels.
    for (size_t i = 0; i < c.output_labels.size(); ++i) {
        out->output_labels[i] = c.output_labels[i].c_str();
        out->input_labels[i] = c.input_labels[i].c_str();
    }
    out->file = c.file.c_str();
    out->line = c.line;
    out->base_line = c.base_line;
    out->outputs = c.outputs ? int{*c.outputs} : -1;
    out->any_base = c.any_base ? 1 : 0;
    return K40X_OK;
}

// Rebuilds just enough of a card model from the C struct to reuse its label lookup. Returns -1 for
// null arguments, an unknown or legacy family, a kind outside the enum, no match, or lack of
// memory.
int k40x_named_card_find(const struct k40x_named_card* card, int kind, const char* text) {
    // This check keeps kind a valid index into kinds below.
    if (!card || !text || kind < K40X_CHANNEL || kind > K40X_INPUT) return -1;
    try {
        // The card model's lookup reads the family and the labels alone.
        card::NamedCard named;
        if (!libk40x::family_of(card->family, named.family) || named.family == card::Family::K408Legacy)
            return -1;
        // A null label is treated as an empty one.
        const auto label = [](const char* given) { return std::string(given ? given : ""); };
        for (size_t i = 0; i < named.channel_labels.size(); ++i)
            named.channel_labels[i] = label(card->channel_labels[i]);
        for (size_t i = 0; i < named.output_labels.size(); ++i) {
            named.output_labels[i] = label(card->output_labels[i]);
            named.input_labels[i] = label(card->input_labels[i]);
        }
        // In the order of enum k40x_line_kind.
        constexpr card::LineKind kinds[] = {card::LineKind::Channel, card::LineKind::Output,
                                            card::LineKind::Input};
        const auto number = named.find(kinds[kind], text);
        return number ? int{*number} : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Null on either side gives 0, never a match.
int k40x_same_name(const char* a, const char* b) { return a && b && card::same_name(a, b); }

void k40x_cards_free(k40x_cards* cards) { delete cards; }

}  // extern "C"
