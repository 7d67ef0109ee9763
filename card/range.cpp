#include "range.h"

#include "conversion.h"

namespace card {

const Range& range(uint16_t config) {
    static constexpr Range kRanges[kRangeCount] = {
        {"0..5", 0.0, 5.0}, {"0..10", 0.0, 10.0}, {"-5..5", -5.0, 5.0}, {"-10..10", -10.0, 10.0}};
    return kRanges[config];
}

std::optional<uint16_t> parse_range(std::string_view text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kRangeCount)
        return static_cast<uint16_t>(text[0] - '0');
    if (!text.empty() && (text.back() == 'V' || text.back() == 'v')) text.remove_suffix(1);
    for (uint16_t config = 0; config < kRangeCount; ++config)
        if (text == range(config).name) return config;
    return std::nullopt;
}

uint16_t volts_to_code(uint16_t config, float volts) { return conversion::volts_to_code(config, volts); }

std::string range_names() {
    std::string names;
    for (uint16_t config = 0; config < kRangeCount; ++config)
        names += std::string(config == 0 ? "" : config + 1 < kRangeCount ? ", " : " or ") + range(config).name;
    return names;
}

double code_to_volts(uint16_t config, uint16_t code) {
    return code / conversion::kScale[config] - conversion::kOffset[config];
}

}  // namespace card
