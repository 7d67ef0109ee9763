// Counts the process's heap allocations: this test binary replaces malloc,
// calloc, realloc and aligned allocation (operator new goes through them)
// with counting wrappers around the C library's own allocator.
#ifndef TESTS_STRESS_COUNTING_MALLOC_H
#define TESTS_STRESS_COUNTING_MALLOC_H

#include <cstdint>

namespace counting_malloc {

// Allocations made by any thread since the process started.
uint64_t allocations();

}  // namespace counting_malloc

#endif
