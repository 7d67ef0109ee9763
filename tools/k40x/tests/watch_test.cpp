/*
 * Tests watch_inputs and utc_timestamp. watch_inputs reads a 16-bit input word, pauses between
 * reads, and prints the first value and then only values that differ, until count values are
 * printed. utc_timestamp formats a time in UTC to the millisecond. Reads come from a vector and a
 * pause only bumps a counter, so the tests need no hardware and never sleep.
 */
#include <gtest/gtest.h>

#include <cctype>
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
        // reads.at throws if watch_inputs asks for more words than the test supplied.
        watch_inputs([&] { return reads.at(next++); }, [&] { ++pauses; }, format, count, out);
        return out.str();
    }
};

TEST(Watch, PrintsFirstValueThenOnlyChanges) {
    FakeInputs in{{0x0001, 0x0001, 0x0001, 0x8001, 0x8001, 0x0000}};
    EXPECT_EQ(in.watch(Format::Hex, 3), "0x0001\n0x8001\n0x0000\n");
    EXPECT_EQ(in.next, 6u);
    // Six reads give three prints: a pause comes between two reads, and none comes after the last.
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
    // The first print lists every input. The later one lists only in0 (1 to 0) and in15 (0 to 1),
    // because in1 stays 1.
    EXPECT_NE(out.find("in15 0\nin0 0\nin15 1\n"), std::string::npos) << out;
}

TEST(Watch, EachLineOfAPrintCarriesTheTimeOfItsRead) {
    int reads = 0;
    // The clock reports how many reads have happened, so each stamp names the read that produced
    // the printed word.
    const auto clock = [&] { return "t" + std::to_string(reads); };
    const std::vector<uint16_t> words = {0x0003, 0x8002};
    const struct {
        WatchStyle style;
        const char* out;
    } cases[] = {
        {{Format::Hex, false, clock, {}}, "t1 0x0003\nt2 0x8002\n"},
        {{Format::Lines, false, clock, {}}, "t1 in15 0\nt2 in0 0\nt2 in15 1\n"},
        {{Format::Hex, true, clock, {}},
         "{\"time\":\"t2\",\"word\":32770,\"hex\":\"0x8002\",\"inputs\":{\"in0\":0,\"in1\":1,"},
        {{Format::Hex, true, clock, {}}, "\"in15\":1},\"changed\":[\"in0\",\"in15\"]}\n"},
        {{Format::Hex, true, {}, {}}, "{\"word\":3,\"hex\":\"0x0003\",\"inputs\":{\"in0\":1,\"in1\":1,\"in2\":0,"},
    };
    for (const auto& c : cases) {
        reads = 0;
        std::ostringstream out;
        watch_inputs([&] { return words.at(static_cast<size_t>(reads++)); }, [] {}, c.style, 2, out);
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    }
}

TEST(Watch, UtcTimestampToTheMillisecond) {
    // Compared by shape, a digit for each 9: std::regex trips GCC 12's
    // uninitialized-use warning under the sanitizers.
    const std::string stamp = utc_timestamp();
    // A 9 allows any digit. Every other digit is an upper bound, such as 5 for the tens of minutes
    // and 6 for seconds up to a leap second.
    const std::string shape = "2099-19-39T29:59:69.999Z";
    ASSERT_EQ(stamp.size(), shape.size()) << stamp;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
        else if (std::isdigit(static_cast<unsigned char>(shape[i])))
            EXPECT_LE(stamp[i], shape[i]) << stamp;
        else
            EXPECT_EQ(stamp[i], shape[i]) << stamp;
    }
}

// An event's own time (the kernel's stamp), truncated to the millisecond.
TEST(Watch, UtcTimestampOfAGivenTime) {
    EXPECT_EQ(utc_timestamp(0), "1970-01-01T00:00:00.000Z");
    // The fraction of 250'999'999 ns prints as .250, because it is truncated rather than rounded.
    EXPECT_EQ(utc_timestamp(1'797'382'309'250'999'999), "2026-12-16T00:51:49.250Z");
}

}  // namespace
}  // namespace k40x
