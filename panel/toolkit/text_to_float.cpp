/*
 * Rewrites the accepted grammar into C-locale syntax, then parses it with strtold_l under a C
 * locale made once. The process's own locale therefore cannot change how the separator is read.
 * The long double result is range-checked before it is narrowed to float, so the value is rounded
 * only once.
 */
#include "text_to_float.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace toolkit {
namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads the accepted grammar into C-locale number syntax; false when the
// text does not match it.
bool normalise(std::string_view text, char separator, std::string* number) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) number->push_back(text[i++]);
    bool digits = false;
    bool seen_separator = false;
    for (; i < n; ++i) {
        if (is_digit(text[i])) {
            digits = true;
            number->push_back(text[i]);
        } else if (text[i] == separator && !seen_separator) {
            seen_separator = true;
            number->push_back('.');
        } else {
            break;
        }
    }
    if (!digits && !seen_separator) return false;
    // Given ",", the number becomes "0."; given "-,", it becomes "-.0", which reads as negative
    // zero.
    if (!digits) number->push_back('0');  // a lone separator reads as zero
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        number->push_back('e');
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) number->push_back(text[i++]);
        const size_t first_digit = i;
        while (i < n && is_digit(text[i])) number->push_back(text[i++]);
        // An exponent marker without digits fails, as in "1e" or "1e+".
        if (i == first_digit) return false;
    }
    while (i < n && text[i] == ' ') ++i;
    // Any character left after the trailing blanks makes the conversion fail.
    return i == n;
}

locale_t c_locale() {
    // The locale is created on the first call and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

bool text_to_float(std::string_view text, char decimal_separator, float* out) {
    std::string number;
    if (!normalise(text, decimal_separator, &number)) return false;
    const long double value = strtold_l(number.c_str(), nullptr, c_locale());
    // The negated test also rejects NaN. "1e39" fails here because its magnitude is above FLT_MAX,
    // which is about 3.4e38.
    if (!(std::fabs(value) <= static_cast<long double>(FLT_MAX))) return false;
    *out = static_cast<float>(value);
    return true;
}

}  // namespace toolkit
