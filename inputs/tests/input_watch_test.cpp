/*
 * Tests InputWatch's polling path with ScriptedInputs, a fake card whose reads follow a script and
 * whose pauses return at once. Each test checks the events next() hands out, word(), and the
 * counts of reads and pauses the script records.
 */
#include "input_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace inputs {
namespace {

// A card whose input word takes the given values, one per read; the last
// one stays. Pauses are counted, not slept.
struct ScriptedInputs {
    std::vector<uint16_t> words;
    size_t reads = 0;
    int pauses = 0;

    Poller poller() {
        // reads grows on every read, but the index stops at the last word, which then repeats.
        return {[this] { return words.at(std::min(reads++, words.size() - 1)); }, [this](int64_t) { ++pauses; }};
    }
};

std::vector<std::pair<unsigned, bool>> edges_of(InputWatch& watch, size_t count) {
    std::vector<std::pair<unsigned, bool>> edges;
    Event event;
    Failure failure;
    // The timeout is infinite: asking for more edges than the script holds would loop forever once
    // its last word repeats.
    while (edges.size() < count && watch.next(-1, event, failure) == InputWatch::Result::Event) {
        EXPECT_EQ(event.source, Source::Poll);
        edges.emplace_back(event.line, event.rising);
    }
    return edges;
}

TEST(InputWatch, EachChangedLineOfAPollIsOneEdgeInLineOrder) {
    ScriptedInputs card{{0x0001, 0x0001, 0x8002, 0x8002, 0x0000}};
    auto watch = InputWatch::polling(0xFFFF, card.poller());
    EXPECT_EQ(watch->word(), 0x0001);
    const auto edges = edges_of(*watch, 5);
    EXPECT_EQ(edges, (std::vector<std::pair<unsigned, bool>>{{0, false}, {1, true}, {15, true}, {1, false}, {15, false}}));
    EXPECT_EQ(watch->word(), 0x0000);
    EXPECT_EQ(card.pauses, 4) << "one pause before each read after the first";
}

TEST(InputWatch, ChangesOutsideTheMaskAreNoEvents) {
    ScriptedInputs card{{0x0000, 0x00F0, 0x00F4}};
    auto watch = InputWatch::polling(0x0004, card.poller());
    Event event;
    Failure failure;
    ASSERT_EQ(watch->next(-1, event, failure), InputWatch::Result::Event);
    EXPECT_EQ(event.line, 2u);
    EXPECT_TRUE(event.rising);
    EXPECT_EQ(watch->word(), 0x0004) << "bits outside the mask stay 0";
}

TEST(InputWatch, TheChangesOfOneReadAreQueuedTogetherWithOneTime) {
    ScriptedInputs card{{0x0000, 0x0003}};
    auto watch = InputWatch::polling(0xFFFF, card.poller());
    Event first;
    Failure failure;
    ASSERT_EQ(watch->next(-1, first, failure), InputWatch::Result::Event);
    ASSERT_EQ(watch->queued(), 1u);
    EXPECT_EQ(watch->front().time_ns, first.time_ns);
    EXPECT_EQ(watch->word(), 0x0001) << "the word follows the changes handed out";
}

TEST(InputWatch, NoChangeWithinTheTimeoutIsATimeout) {
    ScriptedInputs card{{0x0005}};
    auto watch = InputWatch::polling(0xFFFF, card.poller());
    Event event;
    Failure failure;
    EXPECT_EQ(watch->next(0, event, failure), InputWatch::Result::Timeout);
    EXPECT_EQ(card.reads, 1u) << "a zero timeout hands out only what was seen";
    // Pauses are not slept, so this loops reading the unchanging word until 2 ms of real time
    // pass.
    EXPECT_EQ(watch->next(2'000'000, event, failure), InputWatch::Result::Timeout);
    EXPECT_GT(card.reads, 1u);
}

TEST(InputWatch, WithoutTheDriverItPollsOrSaysItCannot) {
    // No driver serves a card here (tests never reach the real ports).
    ScriptedInputs card{{0x0000}};
    Failure failure;
    // With no driver serving base 0x2C0, card_gpio_chip gives "" and open takes the polling path.
    auto watch = InputWatch::open(0x2C0, 0xFFFF, card.poller(), false, failure);
    ASSERT_TRUE(watch) << failure.message;
    EXPECT_EQ(watch->source(), Source::Poll);
    EXPECT_EQ(watch->chip(), "");
    // {} is a Poller with neither call, so the polling fallback is refused.
    EXPECT_FALSE(InputWatch::open(0x2C0, 0xFFFF, {}, false, failure));
    EXPECT_NE(failure.message.find("no driver"), std::string::npos) << failure.message;
    // The mask is checked before anything else, so even poll_only with a full poller fails on mask
    // 0.
    EXPECT_FALSE(InputWatch::open(0x2C0, 0, card.poller(), true, failure));
    EXPECT_NE(failure.message.find("mask is 0"), std::string::npos) << failure.message;
}

}  // namespace
}  // namespace inputs
