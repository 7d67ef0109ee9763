// Both libraries export K408_DO and K408_DI. A binary linking both binds a
// plain name to one of them, so the tests reach each library's own entry
// through its symbol version node, as any caller that needs both can.
#ifndef TESTS_VERSIONED_SYMBOLS_H
#define TESTS_VERSIONED_SYMBOLS_H

#include <dlfcn.h>

#include "k406.h"

template <class Function>
Function versioned_symbol(const char* name, const char* version) {
    return reinterpret_cast<Function>(dlvsym(RTLD_DEFAULT, name, version));
}

inline void legacy_K408_DO(PortAddress base, OutputWord pattern) {
    static const auto f = versioned_symbol<void (*)(PortAddress, OutputWord)>("K408_DO", "K408");
    f(base, pattern);
}

inline InputWord legacy_K408_DI(PortAddress base) {
    static const auto f = versioned_symbol<InputWord (*)(PortAddress)>("K408_DI", "K408");
    return f(base);
}

inline void dual_K408_DO(PortAddress base, OutputWord pattern) {
    static const auto f = versioned_symbol<void (*)(PortAddress, OutputWord)>("K408_DO", "K406_X");
    f(base, pattern);
}

inline InputWord dual_K408_DI(PortAddress base) {
    static const auto f = versioned_symbol<InputWord (*)(PortAddress)>("K408_DI", "K406_X");
    return f(base);
}

#endif
