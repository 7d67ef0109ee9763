/*
 * Reads the panel's number texts by the grammar in reference_grammar.h, separately from the
 * toolkit, so the fuzz targets can compare results bit for bit. Both readers walk the text with a
 * Cursor, one grammar rule per step, and refuse with nullopt unless the cursor ends exactly at the
 * text's end. integer builds a capped magnitude and range-checks it. floating rewrites the text as
 * a C-syntax number with '.', reads it at extended precision with std::from_chars, and settles
 * out-of-range results itself.
 */
#include "reference_grammar.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace reference {
namespace {

// A tiny cursor over the text, so each grammar rule reads as one line.
struct Cursor {
    std::string_view text;
    size_t at = 0;

    bool done() const { return at == text.size(); }
    char peek() const { return done() ? '\0' : text[at]; }
    bool take(char ch) {
        // The done() test keeps take('\0') from matching at the end, where peek() gives '\0'.
        if (peek() != ch || done()) return false;
        ++at;
        return true;
    }
    bool take_any_of(std::string_view set) {
        if (done() || set.find(text[at]) == std::string_view::npos) return false;
        ++at;
        return true;
    }
};

constexpr std::string_view kDecimal = "0123456789";
constexpr std::string_view kHex = "0123456789abcdefABCDEF";

// Only called on characters from kDecimal or kHex; '| 0x20' folds 'A'..'F' onto 'a'..'f'.
int hex_value(char ch) {
    if (ch <= '9') return ch - '0';
    return (ch | 0x20) - 'a' + 10;
}

}  // namespace

std::optional<int32_t> integer(std::string_view text) {
    Cursor c{text};
    const bool minus = c.take('-');
    if (!minus) c.take('+');
    const bool hex = c.take('$');
    const std::string_view digits = hex ? kHex : kDecimal;
    // Values are tracked as a magnitude capped just past every limit.
    uint64_t magnitude = 0;
    size_t count = 0;
    while (c.take_any_of(digits)) {
        const char ch = text[c.at - 1];
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(hex_value(ch));
        // The cap 2^33 lies above both 0xFFFFFFFF and INT32_MAX, so a capped value is always
        // refused, and long digit runs cannot overflow uint64 and wrap back into range.
        if (magnitude > (uint64_t{1} << 33)) magnitude = uint64_t{1} << 33;
        ++count;
    }
    if (count == 0 || !c.done()) return std::nullopt;
    if (hex) {
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        // Example: "-$80000000" gives 0x80000000, read as INT32_MIN, negated in 64 bits to 2^31
        // and wrapped back to INT32_MIN; "-$FFFFFFFF" reads as -1 and gives 1.
        const auto twos = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
        // Negating the most negative value wraps, as 32-bit arithmetic does.
        return static_cast<int32_t>(static_cast<uint32_t>(minus ? -twos : twos));
    }
    const int64_t value = minus ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<float> floating(std::string_view text, char separator) {
    Cursor c{text};
    while (c.take(' ')) {
    }
    std::string number;  // the same number in C syntax
    if (c.peek() == '+' || c.peek() == '-') number.push_back(text[c.at++]);
    std::string integer_digits, fraction_digits;
    while (c.take_any_of(kDecimal)) integer_digits.push_back(text[c.at - 1]);
    const bool has_separator = c.take(separator);
    if (has_separator)
        while (c.take_any_of(kDecimal)) fraction_digits.push_back(text[c.at - 1]);
    if (integer_digits.empty() && fraction_digits.empty() && !has_separator) return std::nullopt;
    // The leading "0" and trailing "0" give from_chars a digit on each side of '.', whatever the
    // separator; "-,5" with separator ',' becomes "-0.50", and "5," becomes "5.0".
    number += (integer_digits.empty() ? "0" : integer_digits) + "." + fraction_digits + "0";
    std::string exponent;
    if (c.take('e') || c.take('E')) {
        if (c.peek() == '+' || c.peek() == '-') exponent.push_back(text[c.at++]);
        const size_t first = c.at;
        while (c.take_any_of(kDecimal)) exponent.push_back(text[c.at - 1]);
        // An e with no digits after it ("5e", "5e+") is refused, not read as 5.
        if (c.at == first) return std::nullopt;
        number += "e" + exponent;
    }
    while (c.take(' ')) {
    }
    if (!c.done()) return std::nullopt;

    long double value = 0;
    const char* first = number.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    if (end != number.data() + number.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Beyond extended precision, thousands of decades out: which way
        // follows from the first significant digit's decade.
        const std::string all_digits = integer_digits + fraction_digits;
        const size_t first_significant = all_digits.find_first_not_of('0');
        int64_t decade = 0;
        if (first_significant != std::string::npos) {
            int64_t e = 0;
            // Accumulation stops once e passes 10^9, enough to settle the direction without
            // overflowing int64.
            for (size_t i = exponent[0] == '-' || exponent[0] == '+' ? 1 : 0; i < exponent.size(); ++i)
                e = e > 1000000000 ? e : e * 10 + (exponent[i] - '0');
            if (exponent[0] == '-') e = -e;
            // decade is the power of ten of the first nonzero digit: "0,001e-5000" has all_digits
            // "0001" and first_significant 3, so 1 - 3 - 1 - 5000 = -5003, an underflow;
            // "123e4900" gives 3 - 0 - 1 + 4900 = 4902, refused.
            decade = static_cast<int64_t>(integer_digits.size()) -
                     static_cast<int64_t>(first_significant) - 1 + e;
        }
        if (decade > 0) return std::nullopt;  // too large
        // Underflow becomes a zero with the text's sign; -0.0 and 0.0 differ in the bits the float
        // target compares.
        value = number[0] == '-' ? -0.0L : 0.0L;
    }
    // The limit is checked on the extended value before rounding to float, and the negated form
    // refuses a NaN as well.
    if (!(std::fabs(value) <= static_cast<long double>(FLT_MAX))) return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace reference
