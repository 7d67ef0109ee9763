#include "named_card.h"

#include <cstdio>

#include "numbers.h"

namespace card {
namespace {

uint16_t count(const NamedCard& card, LineKind kind) {
    return kind == LineKind::Channel ? info(card.family).channels : kDigitalLines;
}

}  // namespace

std::string no_range_message(const NamedCard& card, uint16_t channel) {
    const std::string number = std::to_string(channel);
    return card.name + " channel " + number + " has no range: give --range R, or range = \"R\" under [" +
           card.name + "] or [" + card.name + ".channel." + number + "] in " + card.file;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<uint16_t> NamedCard::channel_range(uint16_t channel) const {
    if (channel < channel_ranges.size() && channel_ranges[channel]) return channel_ranges[channel];
    return range;
}

const std::string& NamedCard::label(LineKind kind, uint16_t number) const {
    static const std::string kNone;
    switch (kind) {
        case LineKind::Channel: return number < channel_labels.size() ? channel_labels[number] : kNone;
        case LineKind::Output: return number < kDigitalLines ? output_labels[number] : kNone;
        case LineKind::Input: return number < kDigitalLines ? input_labels[number] : kNone;
    }
    return kNone;
}

std::optional<uint16_t> NamedCard::find(LineKind kind, std::string_view text) const {
    const uint16_t n = count(*this, kind);
    if (const auto number = k40x::parse_decimal(text, n - 1u)) return static_cast<uint16_t>(*number);
    if (text.empty()) return std::nullopt;
    for (uint16_t i = 0; i < n; ++i)
        if (label(kind, i) == text) return i;
    return std::nullopt;
}

std::string window_text(Family family, uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X..0x%X", unsigned{base},
                  unsigned{base} + info(family).window - 1u);
    return text;
}

const NamedCard* find_card(const std::vector<NamedCard>& cards, std::string_view name) {
    for (const NamedCard& c : cards)
        if (same_name(c.name, name)) return &c;
    return nullptr;
}

std::string quoted(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace card
