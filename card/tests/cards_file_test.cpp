/*
 * Checks the cards file reader. parse_cards turns TOML text into a list of NamedCard or one
 * CardsError, read_cards_file adds the file's own read errors, and merge_cards joins the lists of
 * several files. The tests go through range strings becoming config codes, labels and numbers
 * naming lines, the safe state built from per-card and per-channel keys, and one-line errors that
 * name the earliest faulty line. A table of bad files on disk, each naming its expected message,
 * is checked the same way.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "cards_file.h"
#include "fail_safe.h"
#include "range.h"

namespace card {
namespace {

// The card range "-10..10" becomes config code 3 and channel 4's "0..10" becomes 1, the codes of
// the library's range table; bench sets no range at all.
constexpr const char* kRig = R"(# two cards
[rig]
family = "K408"
base = 0x2C0
range = "-10..10"

[rig.channel.4]
range = "0..10"
label = "heater"

[rig.output.3]
label = "pump"

[rig.input.5]
label = "door-closed"

[bench]
family = "k406"
base = 0x300
)";

// Gives a readable text on success too, so a failed assertion still prints something.
std::string error_of(const CardsResult& result) {
    const auto* error = std::get_if<CardsError>(&result);
    return error ? error->message : "(no error)";
}

// find accepts a label or a plain channel number below the family's count: K408 takes "7" but not
// "8", and K406 does not take "6". find_card matches names without regard to case and never
// matches a family.
TEST(CardsFile, ReadsCardsInFileOrderWithRangesAndLabels) {
    const CardsResult result = parse_cards(kRig, "cards.toml");
    ASSERT_TRUE(std::holds_alternative<std::vector<NamedCard>>(result)) << error_of(result);
    const auto& cards = std::get<std::vector<NamedCard>>(result);
    ASSERT_EQ(cards.size(), 2u);
    const NamedCard& rig = cards[0];
    EXPECT_EQ(rig.name, "rig");
    EXPECT_EQ(rig.family, Family::K408);
    EXPECT_EQ(rig.base, 0x2C0);
    EXPECT_EQ(rig.channel_range(3), uint16_t{3});
    EXPECT_EQ(rig.channel_range(4), uint16_t{1});
    EXPECT_EQ(rig.find(LineKind::Channel, "heater"), uint16_t{4});
    EXPECT_EQ(rig.find(LineKind::Output, "pump"), uint16_t{3});
    EXPECT_EQ(rig.find(LineKind::Input, "door-closed"), uint16_t{5});
    EXPECT_EQ(rig.find(LineKind::Input, "pump"), std::nullopt);  // labels name one kind of line
    EXPECT_EQ(rig.find(LineKind::Channel, "7"), uint16_t{7});
    EXPECT_EQ(rig.find(LineKind::Channel, "8"), std::nullopt);
    const NamedCard& bench = cards[1];
    EXPECT_EQ(bench.family, Family::K406);
    EXPECT_EQ(bench.channel_range(0), std::nullopt);  // no range anywhere
    EXPECT_EQ(bench.find(LineKind::Channel, "6"), std::nullopt);
    EXPECT_EQ(find_card(cards, "BENCH"), &cards[1]);
    EXPECT_EQ(find_card(cards, "K406"), nullptr);
}

// Each file of the table names its own expected error on its first line,
// the same line Python and the programs are checked against; "..." stands
// for the TOML parser's own words, which differ between languages.
// The card's range comes after its channel's table in the file, and the
// -10..10 channel's 0 V is mid-scale: the codes come from the library's
// conversion in each channel's own range.
TEST(CardsFile, TheSafeStateGivesCodesInEachChannelsRangeAndKeepsTheRest) {
    // Channel 0's safe -10 V is converted in the card's range, code 3; channel 4's 2.5 V is
    // converted in its own range, code 1.
    const CardsResult result = parse_cards(R"([rig.channel.4]
range = "0..10"
safe = 2.5
[rig.channel.0]
safe = -10
[rig]
family = "K408"
base = 0x2C0
range = "-10..10"
safe_outputs = 0x0
[bench]
family = "K406"
base = 0x300
range = "0..5"
)",
                                           "cards.toml");
    ASSERT_TRUE(std::holds_alternative<std::vector<NamedCard>>(result)) << error_of(result);
    const auto& cards = std::get<std::vector<NamedCard>>(result);
    const NamedCard& rig = *find_card(cards, "rig");
    const auto state = safe_state(rig);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->codes[0], volts_to_code(3, -10.0f));
    EXPECT_EQ(state->codes[4], volts_to_code(1, 2.5f));
    EXPECT_NE(state->codes[4], volts_to_code(3, 2.5f));  // not the card's range
    // Channels with no safe key hold kSafeKeep and are left as they are.
    for (const size_t kept : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(state->codes[kept], kSafeKeep) << kept;
    EXPECT_EQ(state->outputs, 0u);
    // Neither key: no safe state, so the card cannot be armed.
    EXPECT_FALSE(safe_state(*find_card(cards, "bench")));
}

// 0x8001 switches outputs 0 and 15 on, while no channel has a safe voltage.
TEST(CardsFile, SafeOutputsAloneIsASafeStateThatKeepsEveryChannel) {
    const CardsResult result = parse_cards("[rig]\nfamily = \"K406\"\nbase = 0x300\nsafe_outputs = 0x8001\n", "c");
    ASSERT_TRUE(std::holds_alternative<std::vector<NamedCard>>(result)) << error_of(result);
    const auto state = safe_state(std::get<std::vector<NamedCard>>(result)[0]);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->outputs, 0x8001u);
    for (const uint32_t code : state->codes) EXPECT_EQ(code, kSafeKeep);
}

// Each case file's first line is "# " and then the message, with "{file}" (6 characters) replaced
// by the case's path. A message ending in " ..." is matched as a prefix up to and including that
// space. The count must reach 10, so an empty or wrong directory fails.
TEST(CardsFile, EveryBadFileOfTheTableGetsItsOneLineError) {
    size_t cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(K40X_CARDS_CASES)) {
        const std::string path = entry.path().string();
        std::ifstream in(path);
        std::string first;
        std::getline(in, first);
        std::string expected = first.substr(2);
        expected.replace(expected.find("{file}"), 6, path);
        const std::string got = error_of(read_cards_file(path));
        if (expected.ends_with(" ..."))
            EXPECT_TRUE(got.starts_with(expected.substr(0, expected.size() - 3))) << path << ": " << got;
        else
            EXPECT_EQ(got, expected) << path;
        EXPECT_EQ(got.find('\n'), std::string::npos);
        ++cases;
    }
    EXPECT_GE(cases, 10u);
}

// A file that cannot be read gives its path and the system's reason, for a missing file and for a
// directory alike.
TEST(CardsFile, AnUnreadableFileIsNamedWithTheReason) {
    EXPECT_EQ(error_of(read_cards_file("/nonexistent/cards.toml")),
              "/nonexistent/cards.toml: No such file or directory");
    EXPECT_EQ(error_of(read_cards_file(K40X_CARDS_CASES)), std::string(K40X_CARDS_CASES) + ": Is a directory");
}

TEST(CardsFile, OfSeveralFaultsTheEarliestLineIsReported) {
    EXPECT_EQ(error_of(parse_cards("[b]\nfamily = \"K406\"\nbase = -1\n[a]\nfamily = 3\nbase = 0\n", "f")),
              "f:3: b.base: -1 is not a port address 0x0..0xFFFF");
    // A card declared only through its channel's table is placed there.
    EXPECT_EQ(error_of(parse_cards("\n[rig.channel.1]\nlabel = \"x\"\n", "f")),
              "f:2: rig.base: missing (the card's base port address)");
}

// base_line 3 is the line that merge errors cite, as in "home:3:".
NamedCard card_at(std::string name, Family family, uint16_t base, std::string file) {
    NamedCard c;
    c.name = std::move(name);
    c.family = family;
    c.base = base;
    c.file = std::move(file);
    c.base_line = 3;
    return c;
}

// RIG from the user's file replaces the system's rig even though the case differs, and it comes
// after bench. A K406 at 0x2B4 spans 16 ports, up to 0x2C3, which overlaps the K408 at 0x2C0 with
// its 18 ports, up to 0x2D1.
TEST(CardsFile, AUsersCardReplacesTheSystemsAndWindowsAreCheckedAcrossFiles) {
    const std::vector<NamedCard> system = {card_at("rig", Family::K408, 0x2C0, "etc"),
                                           card_at("bench", Family::K406, 0x300, "etc")};
    const CardsResult merged = merge_cards({system, {card_at("RIG", Family::K406, 0x2D0, "home")}});
    ASSERT_TRUE(std::holds_alternative<std::vector<NamedCard>>(merged)) << error_of(merged);
    const auto& cards = std::get<std::vector<NamedCard>>(merged);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].name, "RIG");
    EXPECT_EQ(cards[1].base, 0x2D0);
    EXPECT_EQ(error_of(merge_cards({system, {card_at("other", Family::K406, 0x2B4, "home")}})),
              "home:3: other.base: the window 0x2B4..0x2C3 overlaps rig's 0x2C0..0x2D1");
}

}  // namespace
}  // namespace card
