// The kernel backend's card lookup: which device names are cards, which
// card a port belongs to, and how a call's two accesses become transfers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_cards.h"
#include "uapi/k40x.h"

namespace portio::kernel {
namespace {

TEST(CardName, ReadsTheDriversSpellingOnly) {
    struct Case {
        const char* name;
        int base;  // -1: not a card
    };
    for (const Case& c : std::vector<Case>{
             {"k40x-2c0", 0x2C0}, {"k40x-300", 0x300}, {"k40x-0", 0}, {"k40x-ffff", 0xFFFF},
             {"k40x-a", 0xA},
             // Not how the driver names a card: each base has one name.
             {"k40x-2C0", -1}, {"k40x-02c0", -1}, {"k40x-0x2c0", -1}, {"k40x-", -1},
             {"k40x-10000", -1}, {"k40x-2c0 ", -1}, {"k40x-2g0", -1}, {"k40x", -1},
             {"k406-2c0", -1}, {"port", -1}, {"", -1}}) {
        uint16_t base = 0x1234;
        const bool card = parse_card_name(c.name, &base);
        EXPECT_EQ(card, c.base >= 0) << c.name;
        if (card) {
            EXPECT_EQ(base, c.base) << c.name;
        }
    }
}

// Two cards as the machine test loads them: a K408 at 0x2C0 (0x2C0..0x2D1)
// and a K406 at 0x300 (0x300..0x30F), looked up as the backend does.
Route lookup(Word port) {
    static const uint16_t bases[] = {0x2C0, 0x300};
    static const uint16_t windows[] = {K40X_WINDOW_K408, K40X_WINDOW_K406};
    const int card = candidate_card(bases, 2, port);
    return route_in_window(card, card < 0 ? 0 : bases[card], card < 0 ? 0 : windows[card], port);
}

TEST(CardLookup, APortBelongsToTheCardWhoseWindowHoldsIt) {
    struct Case {
        Word port;
        int card;
        int offset;
    };
    for (const Case& c : std::vector<Case>{
             {0x2C0, 0, 0x00}, {0x2CF, 0, 0x0F}, {0x2D1, 0, 0x11},  // the K408's edges
             {0x2D2, -1, 0}, {0x2FF, -1, 0},                        // between the windows
             {0x2BF, -1, 0}, {0x0000, -1, 0},                       // below every base
             {0x300, 1, 0x00}, {0x30F, 1, 0x0F}, {0x310, -1, 0},    // the K406's edges
             {0xFFFF, -1, 0}}) {
        const Route r = lookup(c.port);
        EXPECT_EQ(r.card, c.card) << std::hex << c.port;
        if (c.card >= 0) {
            EXPECT_EQ(r.offset, c.offset) << std::hex << c.port;
        }
    }
}

TEST(CardLookup, NoCardsOrAnUnopenedCardHoldsNothing) {
    const uint16_t bases[] = {0x2C0};
    EXPECT_EQ(candidate_card(bases, 0, 0x2C0), -1);
    EXPECT_EQ(route_in_window(0, 0x2C0, 0, 0x2C0).card, -1);  // window unknown: unusable card
    EXPECT_EQ(route_in_window(-1, 0, 0, 0x2C0).card, -1);
}

std::vector<std::string> describe(const Plan& plan) {
    std::vector<std::string> parts;
    for (int t = 0; t < plan.count; ++t) {
        const Transfer& x = plan.transfer[t];
        std::string part = "card " + std::to_string(x.card) + ":";
        for (int a = 0; a < x.count; ++a)
            part += " #" + std::to_string(x.index[a]) + "@" + std::to_string(x.offset[a]);
        parts.push_back(part);
    }
    return parts;
}

TEST(PairPlan, BothAccessesInOneCardAreOneTransferElseEachOnItsOwnInOrder) {
    struct Case {
        Word first, second;
        std::vector<std::string> transfers;
    };
    for (const Case& c : std::vector<Case>{
             {0x2C0, 0x2C1, {"card 0: #0@0 #1@1"}},
             {0x2D1, 0x2D0, {"card 0: #0@17 #1@16"}},  // descending order kept
             {0x30D, 0x30C, {"card 1: #0@13 #1@12"}},
             // Registers of one call past the end of one card and into the next.
             {0x2D1, 0x300, {"card 0: #0@17", "card 1: #1@0"}},
             {0x300, 0x2D1, {"card 1: #0@0", "card 0: #1@17"}},
             // One access outside every card: only the other reaches a card.
             {0x2D1, 0x2D2, {"card 0: #0@17"}},
             {0x2FF, 0x300, {"card 1: #1@0"}},
             {0xFFFF, 0x0000, {}}}) {
        EXPECT_EQ(describe(plan_pair(lookup(c.first), lookup(c.second))), c.transfers)
            << std::hex << c.first << ", " << c.second;
    }
}

}  // namespace
}  // namespace portio::kernel
