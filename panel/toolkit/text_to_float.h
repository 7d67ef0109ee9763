// Text to floating point, as the window toolkit converts it. Accepted, in
// this order and nothing else: optional blanks, an optional sign (+ or -),
// decimal digits with at most one decimal separator, an optional exponent
// (E or e, an optional sign, one or more digits), optional blanks. At least
// one digit or the separator must be present ("." alone reads as 0). The
// value is rounded once, from extended precision, to single precision; a
// magnitude above the largest single-precision value fails.
#ifndef PANEL_TOOLKIT_TEXT_TO_FLOAT_H
#define PANEL_TOOLKIT_TEXT_TO_FLOAT_H

#include <string_view>

namespace toolkit {

// Pure: true and *out set when the whole text converts with the given
// decimal separator, else false and *out left alone.
bool text_to_float(std::string_view text, char decimal_separator, float* out);

}  // namespace toolkit

#endif
