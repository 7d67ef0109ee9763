// The panel's text-to-float conversion against the reference grammar: any
// disagreement, in acceptance or in the float's bits, is a failure. The
// first byte picks the decimal separator (the locale's: '.' or ',').
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reference_grammar.h"
#include "text_to_float.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char separator = data[0] & 1 ? ',' : '.';
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    float got = 0;
    const bool accepted = toolkit::text_to_float(text, separator, &got);
    const std::optional<float> expected = reference::floating(text, separator);
    if (accepted != expected.has_value() ||
        (accepted && std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(*expected))) {
        std::fprintf(stderr, "'%s' (separator '%c'): toolkit %s %a, reference %s %a\n",
                     std::string(text).c_str(), separator, accepted ? "accepts" : "refuses",
                     static_cast<double>(got), expected ? "accepts" : "refuses",
                     static_cast<double>(expected.value_or(0)));
        std::abort();
    }
    return 0;
}
