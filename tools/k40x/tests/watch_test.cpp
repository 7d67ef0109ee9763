#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "watch.h"

namespace k40x {
namespace {

// Feeds watch_inputs a fixed sequence of reads; pauses are counted, not slept.
struct FakeInputs {
    std::vector<uint16_t> reads;
    size_t next = 0;
    int pauses = 0;

    std::string watch(Format format, uint64_t count) {
        std::ostringstream out;
        watch_inputs([&] { return reads.at(next++); }, [&] { ++pauses; }, format, count, out);
        return out.str();
    }
};

TEST(Watch, PrintsFirstValueThenOnlyChanges) {
    FakeInputs in{{0x0001, 0x0001, 0x0001, 0x8001, 0x8001, 0x0000}};
    EXPECT_EQ(in.watch(Format::Hex, 3), "0x0001\n0x8001\n0x0000\n");
    EXPECT_EQ(in.next, 6u);
    EXPECT_EQ(in.pauses, 5);
}

TEST(Watch, CountOfOneReadsOnce) {
    FakeInputs in{{0x1234}};
    EXPECT_EQ(in.watch(Format::Bin, 1), "0001001000110100\n");
    EXPECT_EQ(in.pauses, 0);
}

TEST(Watch, LinesListOnlyTheInputsThatChanged) {
    FakeInputs in{{0x0003, 0x8002}};
    const std::string out = in.watch(Format::Lines, 2);
    const std::string first = "in0 1\nin1 1\nin2 0\n";
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("in15 0\nin0 0\nin15 1\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace k40x
