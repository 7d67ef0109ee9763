// Text to floating point with the user's locale's decimal separator,
// throwing on failure (the toolkit's StrToFloat).
#ifndef PANEL_TOOLKIT_STR_TO_FLOAT_H
#define PANEL_TOOLKIT_STR_TO_FLOAT_H

#include <string_view>

namespace toolkit {

// The locale's decimal separator; '.' when it is not a single ASCII character.
char locale_decimal_separator();

// text_to_float with locale_decimal_separator(); throws EConvertError
// "'<text>' is not a valid floating point value" when the text does not convert.
float str_to_float(std::string_view text);

}  // namespace toolkit

#endif
