#include "range.h"

#include "conversion.h"

namespace card {

const Range& range(uint16_t config) {
#define K40X_RANGE_ENTRY(config, name, low_mv, high_mv) {name, (low_mv) / 1000.0, (high_mv) / 1000.0},
    static constexpr Range kRanges[kRangeCount] = {K40X_RANGES(K40X_RANGE_ENTRY)};
#undef K40X_RANGE_ENTRY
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

const std::string& range_names() {
    static const std::string names = [] {
        std::string text;
        for (uint16_t config = 0; config < kRangeCount; ++config) {
            if (config > 0) text += config + 1 == kRangeCount ? " or " : ", ";
            text += range(config).name;
        }
        return text;
    }();
    return names;
}

double code_to_volts(uint16_t config, uint16_t code) {
    return code / conversion::kScale[config] - conversion::kOffset[config];
}

}  // namespace card
