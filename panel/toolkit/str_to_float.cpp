/*
 * Wraps text_to_float, using the default QLocale's decimal separator, and turns a failed
 * conversion into EConvertError.
 */
#include "str_to_float.h"

#include <QLocale>
#include <string>

#include "convert_error.h"
#include "text_to_float.h"

namespace toolkit {

char locale_decimal_separator() {
    const QString point = QLocale().decimalPoint();
    // text_to_float compares a single char, so a separator that is longer or not ASCII falls back
    // to '.'.
    if (point.size() == 1 && point.at(0).unicode() < 0x80) {
        return static_cast<char>(point.at(0).unicode());
    }
    return '.';
}

float str_to_float(std::string_view text) {
    float value = 0.0f;
    if (!text_to_float(text, locale_decimal_separator(), &value)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    }
    return value;
}

}  // namespace toolkit
