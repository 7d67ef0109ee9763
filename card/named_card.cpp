#include "named_card.h"

#include <algorithm>
#include <cstdio>

#include "numbers.h"

namespace card {
namespace {

uint16_t count(const NamedCard& card, LineKind kind) {
    return kind == LineKind::Channel ? info(card.family).channels : kDigitalLines;
}

}  // namespace

bool NamedCard::has_safe_state() const {
    return safe_outputs || std::any_of(channel_safe.begin(), channel_safe.end(),
                                       [](const std::optional<float>& v) { return v.has_value(); });
}

std::string no_range_message(const NamedCard& card, uint16_t channel) {
    const std::string number = std::to_string(channel);
    return card.name + " channel " + number + " has no range: give --range R, or range = \"R\" under [" +
           card.name + "] or [" + card.name + ".channel." + number + "] in " + card.file;
}

std::optional<uint16_t> labels_pattern(const NamedCard& card, std::string_view text) {
    uint16_t pattern = 0;
    for (size_t start = 0;;) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const auto line = card.find(LineKind::Output, item);
        if (!line || card.label(LineKind::Output, *line) != item) return std::nullopt;
        pattern = static_cast<uint16_t>(pattern | 1u << *line);
        if (comma == text.size()) return pattern;
        start = comma + 1;
    }
}

std::string labels_of(const NamedCard& card, LineKind kind) {
    std::string text;
    for (uint16_t n = 0; n < count(card, kind); ++n)
        if (const std::string& label = card.label(kind, n); !label.empty())
            text += (text.empty() ? "" : ", ") + label;
    return text;
}

std::string nearest_name(std::string_view text, const std::vector<std::string>& names) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // Edit distance, one row at a time.
    const auto distance = [&](std::string_view a, std::string_view b) {
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i) {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j) {
                const size_t above = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) != lower(b[j - 1]))});
                diagonal = above;
            }
        }
        return row[b.size()];
    };
    std::string best;
    size_t best_distance = 3;
    for (const std::string& name : names)
        if (const size_t d = distance(text, name); d < best_distance && d < name.size()) {
            best = name;
            best_distance = d;
        }
    return best;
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
