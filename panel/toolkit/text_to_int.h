// Text to integer, as the window toolkit converts it: an optional sign, then
// either decimal digits or "$" and hexadecimal digits in either case, and
// nothing else (no blanks). A decimal value must fit in a signed 32-bit
// integer; a hexadecimal one in 32 bits, and reads as their two's complement
// (so "$FFFFFFFF" is -1).
#ifndef PANEL_TOOLKIT_TEXT_TO_INT_H
#define PANEL_TOOLKIT_TEXT_TO_INT_H

#include <cstdint>
#include <string_view>

namespace toolkit {

// Pure: true and *out set when the whole text converts, else false and *out
// left alone.
bool text_to_int(std::string_view text, int32_t* out);

// Throws EConvertError "'<text>' is not a valid integer value" when the text
// does not convert.
int32_t str_to_int(std::string_view text);

}  // namespace toolkit

#endif
