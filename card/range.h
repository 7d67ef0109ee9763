// The four analog output ranges (config codes 0..3): their names and the
// voltage a 12-bit code stands for, from the card's range table. Scales and
// offsets come from the driver's own conversion, so the two cannot disagree.
#ifndef CARD_RANGE_H
#define CARD_RANGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uapi/k40x_card.h"

namespace card {

inline constexpr uint16_t kRangeCount = K40X_RANGE_COUNT;

struct Range {
    const char* name;  // "LOW..HIGH" in volts
    double low;        // volts at code 0
    double high;       // volts at code 4095
};

// config must be below kRangeCount.
const Range& range(uint16_t config);

// A range by name (optionally with a trailing "V") or by config code as
// one digit.
std::optional<uint16_t> parse_range(std::string_view text);

// "A, B, C or D": every range's name, for help and error texts.
const std::string& range_names();

// code / scale - offset: the voltage a channel in that range puts out.
double code_to_volts(uint16_t config, uint16_t code);

// The code the library writes for `volts` in that range (config below
// kRangeCount), by the library's own conversion.
uint16_t volts_to_code(uint16_t config, float volts);

}  // namespace card

#endif
