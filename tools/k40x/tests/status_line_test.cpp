#include <gtest/gtest.h>

#include "status_line.h"

namespace k40x {
namespace {

TEST(StatusLine, OneLineThatOverwritesItselfAndSaysWhatIsLeft) {
    const timing::Progress p{321, 2, 3'210'000'000, 52'400};
    EXPECT_EQ(status_text(p, "2.500", 6.79),
              "\r2.500 V | 3.2 s done, 6.8 s left | 321 updates, 2 missed | p99 52 us\x1b[K");
    EXPECT_EQ(status_text(p, "1.000, 2.000", std::nullopt),
              "\r1.000, 2.000 V | 3.2 s done, until stopped | 321 updates, 2 missed | p99 52 us\x1b[K");
}

}  // namespace
}  // namespace k40x
