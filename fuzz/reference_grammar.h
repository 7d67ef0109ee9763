// Reference readings of the panel's number texts, written from the rules
// alone, for the fuzz targets to hold the toolkit's conversions against.
//   integer: [+|-] ( digits | "$" hexdigits ), nothing else; decimal within
//            the signed 32-bit range, hexadecimal within 32 bits, read as
//            two's complement and then negated for "-".
//   float:   blanks* [+|-] digits* [sep digits*] [(e|E) [+|-] digits+] blanks*
//            with at least one digit or the separator before the exponent;
//            rounded to extended precision, then to single precision; fails
//            when the extended value's magnitude exceeds the largest float.
#ifndef FUZZ_REFERENCE_GRAMMAR_H
#define FUZZ_REFERENCE_GRAMMAR_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

std::optional<int32_t> integer(std::string_view text);

std::optional<float> floating(std::string_view text, char separator);

}  // namespace reference

#endif
