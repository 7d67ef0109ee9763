// Hardware entry points allocate nothing: many calls of every one of them,
// with the process's allocations counted around them.
#include <gtest/gtest.h>

#include "counting_malloc.h"
#include "entry_points.h"

namespace {

TEST(HotPath, EveryHardwareEntryPointRunsWithoutAnAllocation) {
    workload::round(1);  // the first access chooses and maps the backend
    const uint64_t before = counting_malloc::allocations();
    for (unsigned n = 0; n < 100000; ++n) workload::round(1 + n % 200);
    const uint64_t after = counting_malloc::allocations();
    EXPECT_EQ(after - before, 0u);
}

TEST(HotPath, TheCounterSeesAnAllocation) {
    const uint64_t before = counting_malloc::allocations();
    int* volatile p = new int(7);  // volatile: the pair may not be elided
    EXPECT_GT(counting_malloc::allocations(), before);
    delete p;
}

}  // namespace
