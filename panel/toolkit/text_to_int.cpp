/*
 * Reads an optional sign, then an optional '$' that selects hexadecimal, then digits. The
 * magnitude is checked against the limit after every digit, and the sign is applied to it in
 * unsigned arithmetic. str_to_int adds only the exception on failure.
 */
#include "text_to_int.h"

#include <string>

#include "convert_error.h"

namespace toolkit {
namespace {

int digit_value(char ch, int radix) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    // A letter or digit outside the radix gives -1, so 'A' fails in decimal because 10 is not
    // below 10.
    return v < radix ? v : -1;
}

}  // namespace

bool text_to_int(std::string_view text, int32_t* out) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int radix = 10;
    if (!text.empty() && text.front() == '$') {
        radix = 16;
        text.remove_prefix(1);
    }
    // Fails on "", "-" and "$", where the sign or prefix leaves nothing to read.
    if (text.empty()) return false;
    // Hexadecimal takes the full 32 bits; decimal the signed range, whose
    // negative end is one further than its positive end.
    const uint64_t limit = radix == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t magnitude = 0;
    for (const char ch : text) {
        const int d = digit_value(ch, radix);
        if (d < 0) return false;
        magnitude = magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        // The check comes after each digit, so the magnitude never goes above limit times 16 plus
        // 15 and cannot wrap in 64 bits.
        if (magnitude > limit) return false;
    }
    const uint32_t bits = static_cast<uint32_t>(magnitude);
    *out = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

int32_t str_to_int(std::string_view text) {
    int32_t value = 0;
    if (!text_to_int(text, &value)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

}  // namespace toolkit
