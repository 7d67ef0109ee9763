#include "counting_malloc.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace counting_malloc {
namespace {
uint64_t count = 0;
inline void counted() { __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED); }
}  // namespace

uint64_t allocations() { return __atomic_load_n(&count, __ATOMIC_RELAXED); }

}  // namespace counting_malloc

extern "C" {

void* malloc(size_t size) {
    counting_malloc::counted();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    counting_malloc::counted();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    counting_malloc::counted();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
    counting_malloc::counted();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    counting_malloc::counted();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    counting_malloc::counted();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}

}  // extern "C"
