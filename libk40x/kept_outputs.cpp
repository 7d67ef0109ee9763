// The output word a card holds, from a simulated card or the kernel driver.
#include "family_of.h"
#include "k40x/k40x.h"
#include "kept_outputs.h"

extern "C" {

int k40x_kept_outputs(const char* sim_path, int family, uint16_t base, uint16_t* word) {
    card::Family f;
    if (!word || !libk40x::family_of(family, f)) return 0;
    const auto kept = card::kept_outputs(sim_path, f, base);
    if (!kept) return 0;
    *word = *kept;
    return 1;
}

}  // extern "C"
