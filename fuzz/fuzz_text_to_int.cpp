// The panel's text-to-integer conversion against the reference grammar:
// any disagreement, in acceptance or in value, is a failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reference_grammar.h"
#include "text_to_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int32_t got = 0;
    const bool accepted = toolkit::text_to_int(text, &got);
    const std::optional<int32_t> expected = reference::integer(text);
    if (accepted != expected.has_value() || (accepted && got != *expected)) {
        std::fprintf(stderr, "'%s': toolkit %s %d, reference %s %d\n", std::string(text).c_str(),
                     accepted ? "accepts" : "refuses", got, expected ? "accepts" : "refuses",
                     expected.value_or(0));
        std::abort();
    }
    return 0;
}
