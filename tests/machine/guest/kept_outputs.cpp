#include "kept_outputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <k40x/k40x.h>

namespace machine {

int kept_outputs_through_library(const char* base) {
    uint16_t word = 0;
    if (k40x_kept_outputs(nullptr, K40X_K408, static_cast<uint16_t>(std::strtoul(base, nullptr, 16)), &word))
        std::printf("library: kept 0x%04X\n", word);
    else
        std::printf("library: unknown\n");
    return 0;
}

}  // namespace machine
