// Strict number parsing for command-line arguments: the whole text must be
// the number, with no blanks, no locale and no silent wrap-around.
#ifndef CARD_NUMBERS_H
#define CARD_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace k40x {

// Hexadecimal digits, with or without a "0x" prefix, up to max.
std::optional<uint32_t> parse_hex(std::string_view text, uint32_t max);

// Decimal digits only, up to max.
std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max);

// A finite single-precision number in the C locale's grammar: optional sign,
// digits with '.' as the decimal point, optional exponent ("-2.5", "1e-3").
// Rejects blanks, trailing text, "inf"/"nan" and values beyond float range.
std::optional<float> parse_volts(std::string_view text);

}  // namespace k40x

#endif
