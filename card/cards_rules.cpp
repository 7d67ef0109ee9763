#include "cards_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "named_card.h"
#include "numbers.h"
#include "range.h"

namespace card {
namespace {

constexpr KeyRule kRules[] = {
    {Level::Card, "family", Kind::Family, "K406 or K408"},
    {Level::Card, "base", Kind::Base, "the card's base port address"},
    {Level::Card, "range", Kind::Range, ""},
    {Level::Card, "channel", Kind::Channels, ""},
    {Level::Card, "output", Kind::Lines, ""},
    {Level::Card, "input", Kind::Lines, ""},
    {Level::Card, "outputs", Kind::Word, ""},
    {Level::Card, "any_base", Kind::Flag, ""},
    {Level::Card, "safe_outputs", Kind::Word, ""},
    {Level::Channel, "range", Kind::Range, ""},
    {Level::Channel, "label", Kind::Label, ""},
    {Level::Channel, "safe", Kind::Volts, ""},
    {Level::Line, "label", Kind::Label, ""},
};
constexpr const KeyRule* kEnd = kRules + sizeof kRules / sizeof kRules[0];

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

bool all_word_chars(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!is_word_char(c)) return false;
    return true;
}

std::string hex(int64_t value) {
    char text[32];
    if (value < 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

const KeyRule* find_rule(Level level, std::string_view key) {
    for (const KeyRule* r = kRules; r != kEnd; ++r)
        if (r->level == level && r->key == key) return r;
    return nullptr;
}

const KeyRule* rules_of(Level level) {
    for (const KeyRule* r = kRules; r != kEnd; ++r)
        if (r->level == level) return r;
    return kEnd;
}

std::string keys_of(Level level) {
    std::string text;
    size_t count = 0;
    for (const KeyRule* r = kRules; r != kEnd; ++r) count += r->level == level;
    size_t i = 0;
    for (const KeyRule* r = kRules; r != kEnd; ++r) {
        if (r->level != level) continue;
        text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(r->key);
        ++i;
    }
    return text;
}

std::optional<std::string> check_name(std::string_view name) {
    if (!all_word_chars(name) || name[0] == '-')
        return quoted(name) + " is not a card name: expected letters, digits, - and _, not starting with -";
    if (parse_family(name))
        return "a card is never named " + quoted(name) + ": FAMILY BASE keeps that word";
    return std::nullopt;
}

std::optional<std::string> check_label(std::string_view label) {
    if (!all_word_chars(label) || !is_letter(label[0]))
        return quoted(label) + " is not a label: expected letters, digits, - and _, starting with a letter";
    return std::nullopt;
}

std::optional<std::string> check_family(std::string_view text, Family& family) {
    const auto found = parse_family(text);
    if (!found) return quoted(text) + " is not a family: expected K406 or K408";
    family = *found;
    return std::nullopt;
}

std::optional<std::string> check_range(std::string_view text, uint16_t& config) {
    // "0..10V" as on the command line; a config code is no name, though.
    const std::string_view name =
        text.ends_with('V') || text.ends_with('v') ? text.substr(0, text.size() - 1) : text;
    for (uint16_t c = 0; c < kRangeCount; ++c)
        if (name == range(c).name) {
            config = c;
            return std::nullopt;
        }
    return quoted(text) + " is not a range: expected " + range_names();
}

namespace {

bool is_hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// 0x and hex digits, single underscores between them, as TOML writes them.
bool is_toml_hex(std::string_view text) {
    if (text.size() < 3 || !text.starts_with("0x")) return false;
    text.remove_prefix(2);
    if (!is_hex_digit(text.front()) || !is_hex_digit(text.back())) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!is_hex_digit(text[i]) && !(text[i] == '_' && is_hex_digit(text[i + 1]))) return false;
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> check_base_form(std::string_view written) {
    const std::string text(written);
    // A negative number is no address in any form; check_base says so.
    if (is_toml_hex(text) || text.starts_with('-')) return std::nullopt;
    std::string digits = text;
    if (digits.size() >= 2 && (digits[0] == '"' || digits[0] == '\'') && digits.back() == digits[0])
        digits = digits.substr(1, digits.size() - 2);
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), is_hex_digit))
        return text + " is not hexadecimal: write the base with 0x, such as base = 0x300";
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text + " is not hexadecimal: write base = 0x" + digits;
}

std::optional<std::string> written_base(std::string_view line) {
    for (size_t at = line.find("base"); at != std::string_view::npos; at = line.find("base", at + 1)) {
        if (at > 0 && !is_space(line[at - 1]) && line[at - 1] != '{' && line[at - 1] != ',') continue;
        size_t i = at + 4;
        while (i < line.size() && is_space(line[i])) ++i;
        if (i == line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && is_space(line[i])) ++i;
        if (i == line.size()) continue;
        if (line[i] == '"' || line[i] == '\'') {
            const size_t close = line.find(line[i], i + 1);
            if (close == std::string_view::npos) continue;
            return std::string(line.substr(i, close - i + 1));
        }
        size_t end = i;
        while (end < line.size() && !is_space(line[end]) && line[end] != ',' && line[end] != '}' &&
               line[end] != '#' && line[end] != '\r' && line[end] != '\n')
            ++end;
        if (end > i) return std::string(line.substr(i, end - i));
    }
    return std::nullopt;
}

std::optional<std::string> check_base(int64_t value, const std::optional<Family>& family) {
    if (value < 0 || value > 0xFFFF) return hex(value) + " is not a port address 0x0..0xFFFF";
    if (family && value + info(*family).window - 1 > 0xFFFF)
        return std::string("the ") + info(*family).name + "'s " + std::to_string(info(*family).window) +
               " ports from " + hex(value) + " go past 0xFFFF";
    return std::nullopt;
}

std::optional<std::string> check_word(int64_t value, uint16_t& word) {
    if (value < 0 || value > 0xFFFF) return hex(value) + " is not a 16-bit output word 0x0..0xFFFF";
    word = static_cast<uint16_t>(value);
    return std::nullopt;
}

std::optional<std::string> check_safe(double volts, const std::optional<uint16_t>& config,
                                      const std::string& card, uint16_t channel) {
    char text[48];
    std::snprintf(text, sizeof text, "%g V", volts);
    const std::string number = std::to_string(channel);
    if (!config)
        return std::string("a safe value needs the channel's range: give range = \"R\" under [") + card +
               "] or [" + card + ".channel." + number + "]";
    // As the library will get it: the single-precision value.
    const float single = static_cast<float>(volts);
    const Range& r = range(*config);
    if (single >= r.low && single <= r.high) return std::nullopt;
    return std::string(text) + " is outside the channel's range " + r.name + " V";
}

std::optional<std::string> check_add_in(uint16_t base, Family family, bool any_base) {
    const unsigned last = base + info(family).window - 1u;
    if (any_base || (base >= kAddInFirst && last <= kAddInLast)) return std::nullopt;
    return "the window " + window_text(family, base) + " lies outside the add-in range 0x100..0x3FF: " +
           "set any_base = true to use it anyway";
}

std::optional<std::string> check_number(std::string_view text, Kind kind,
                                        const std::optional<Family>& family, uint16_t& number) {
    const bool lines = kind == Kind::Lines;
    if (!lines && !family) return std::nullopt;  // the family's own error says what is wrong
    const uint16_t count = lines ? kDigitalLines : info(*family).channels;
    const auto value = k40x::parse_decimal(text, count - 1u);
    if (!value || (text.size() > 1 && text[0] == '0')) {
        if (lines) return quoted(text) + " is not a line: lines are 0..15";
        return quoted(text) + " is not a channel: the " + info(*family).name + " has channels 0.." +
               std::to_string(count - 1);
    }
    number = static_cast<uint16_t>(*value);
    return std::nullopt;
}

}  // namespace card
