// k40x on cards given by name, from the example cards file, and refusing
// every bad file of the shared table without touching a port.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "card_state.h"
#include "cli_fixture.h"
#include "sim_env.h"

namespace {

class CardsCli : public Cli {
protected:
    void SetUp() override { use(K40X_EXAMPLE_CARDS); }
    void TearDown() override {
        unsetenv("K40X_CARDS");
        unsetenv("K40X_DRIVER_HEADER_CARDS");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Only `path` is read: the user's own file is out of the way.
    void use(const std::string& path) {
        setenv("K40X_CARDS", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", testenv::fresh_path("config").c_str(), 1);
    }
};

TEST_F(CardsCli, CardsAndChannelsByNameAndLabelTakeTheFilesRanges) {
    const struct {
        const char* line;
        uint16_t base, channel, code;
    } cases[] = {
        {"da rig 3 5", 0x2C0, 3, 3071},        // -10..10 from [rig]
        {"da RIG heater 5", 0x2C0, 4, 2047},   // 0..10 from [rig.channel.4], any letter case
        {"da bench 0 2.5 --range 0..5", 0x300, 0, 2047},
        {"hex bench 5 abc", 0x300, 5, 0xABC},  // raw codes need no range
    };
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, 0) << c.line << ": " << r.err;
        EXPECT_EQ(card::written_code(sim, c.base, c.channel), c.code) << c.line;
    }
    EXPECT_EQ(k40x("da rig heater 5").out, "rig: K408 0x2C0 channel 4: code 2047 (0x7FF) = 4.9988 V in 0..10 V\n");
}

TEST_F(CardsCli, RangeOnTheCommandLineWinsWithAWarning) {
    const testenv::RunResult r = k40x("da rig heater 2.5 --range 0..5");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(card::written_code(sim, 0x2C0, 4), 2047);
    EXPECT_EQ(r.err, "k40x: da: warning: --range 0..5 differs from rig channel 4's 0..10 in " K40X_EXAMPLE_CARDS
                     "; using 0..5\n");
    EXPECT_EQ(k40x("da rig heater 2.5 --range 0..10").err, "");
}

TEST_F(CardsCli, AChannelWithoutARangeIsRefusedSayingHowToGiveOne) {
    const testenv::RunResult r = k40x("da bench 2 1");
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "k40x: da: bench channel 2 has no range: give --range R, or range = \"R\" under [bench] "
                     "or [bench.channel.2] in " K40X_EXAMPLE_CARDS "\n");
    EXPECT_EQ(k40x("play bench --hz 10 --channels 0 -").exit_status, 2);
    EXPECT_EQ(sim.access_count(), 0u);
}

TEST_F(CardsCli, DigitalLinesByLabel) {
    ASSERT_EQ(k40x("do rig pump").exit_status, 0);
    EXPECT_EQ(card::read_card(sim, card::Family::K408, 0x2C0).outputs, 0x0008);
    card::set_inputs(sim, card::Family::K408, 0x2C0, 0x0020);
    const std::string lines = k40x("di rig --format lines").out;
    EXPECT_NE(lines.find("in4 0\ndoor-closed 1\nin6 0\n"), std::string::npos) << lines;
    EXPECT_NE(k40x("watch rig --format lines --count 1").out.find("\ndoor-closed 1\n"), std::string::npos);
}

TEST_F(CardsCli, PlayGivesEachColumnItsChannelsRange) {
    const std::string rows = testenv::fresh_path("rows");
    std::ofstream(rows) << "5,5\n";
    const testenv::RunResult r = k40x("play rig --hz 1000 --channels heater,0 " + rows);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(card::written_code(sim, 0x2C0, 4), 2047);  // 0..10
    EXPECT_EQ(card::written_code(sim, 0x2C0, 0), 3071);  // -10..10
}

TEST_F(CardsCli, CardsListsChecksAndGivesTheModprobeLine) {
    const testenv::RunResult listed = k40x("cards");
    EXPECT_EQ(listed.exit_status, 0);
    EXPECT_EQ(listed.out.rfind("rig: K408 at 0x2C0..0x2D1 (" K40X_EXAMPLE_CARDS ")\n", 0), 0u) << listed.out;
    EXPECT_NE(listed.out.find("  channel 4  0..10 V  heater\n"), std::string::npos);
    EXPECT_NE(listed.out.find("bench: K406 at 0x300..0x30F"), std::string::npos);
    EXPECT_EQ(k40x("cards --check").out, "2 cards, no fault\n");
    const testenv::RunResult modprobe = k40x("cards --modprobe");
    EXPECT_EQ(modprobe.out, "options k40x base=0x2c0,0x300 family=K408,K406\n");
    EXPECT_NE(modprobe.err.find("range= left out: bench channel 0 has no range"), std::string::npos)
        << modprobe.err;
}

// The driver's ranges: one per card when its channels agree, else one per
// channel; every card's channels must have one.
TEST_F(CardsCli, TheModprobeLineCarriesTheRangesWhenEveryChannelHasOne) {
    const std::string ranged = testenv::fresh_path("ranged.toml");
    std::ofstream(ranged) << "[rig]\nfamily = \"K408\"\nbase = 0x2C0\nrange = \"-10..10\"\n"
                           "[rig.channel.4]\nrange = \"0..10\"\n"
                           "[bench]\nfamily = \"K406\"\nbase = 0x300\nrange = \"-5..5\"\n";
    use(ranged);
    const testenv::RunResult r = k40x("cards --modprobe");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "options k40x base=0x2c0,0x300 family=K408,K406 "
                     "range=-10..10:-10..10:-10..10:-10..10:0..10:-10..10:-10..10:-10..10,-5..5\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CardsCli, TheFamilyBaseFormIgnoresABadCardsFile) {
    use(std::string(K40X_CARDS_CASES) + "/windows-overlap.toml");
    EXPECT_EQ(k40x("da K408 2C0 0 1 --range 0..5").exit_status, 0);
}

// The shared table of bad files, and files that cannot be read: one line,
// status 2, not one port access, whichever subcommand names a card.
TEST_F(CardsCli, EveryBadCardsFileIsRefusedBeforeAnyPort) {
    std::vector<std::string> files = {"/nonexistent/cards.toml", K40X_CARDS_CASES};
    for (const auto& entry : std::filesystem::directory_iterator(K40X_CARDS_CASES))
        files.push_back(entry.path().string());
    for (const std::string& bad : files) {
        use(bad);
        for (const char* line : {"da rig 0 1", "do rig 1", "di rig", "ramp rig 0 --from 0 --to 1 --rate 1",
                                 "cards --check", "doctor rig"}) {
            const testenv::RunResult r = k40x(line);
            EXPECT_EQ(r.exit_status, 2) << bad << ": " << line;
            EXPECT_EQ(r.out, "") << bad << ": " << line;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << ": " << line << ": " << r.err;
            EXPECT_NE(r.err.find(bad + ":"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(sim.access_count(), 0u);
}

// The header the module is built with: every card of the file, in file
// order, with its range= entry (none when a channel lacks one), its known
// output word and its base override; never the file K40X_CARDS names.
TEST_F(CardsCli, TheDriverHeaderCarriesEachCardOfTheSystemFile) {
    const std::string head =
        "/* Generated by k40x cards --driver-header from /etc/k40x/cards.toml; rebuilt with the module. */\n"
        "#define K40X_BUILTIN_SOURCE \"/etc/k40x/cards.toml\"\n";
    const std::string table = "static const struct k40x_builtin_card k40x_builtin_cards[] = {\n";
    const struct {
        const char* file;
        std::string header;
    } cases[] = {
        {"[rig]\nfamily = \"K408\"\nbase = 0x2C0\nrange = \"0..10\"\n",
         head + "#define K40X_BUILTIN_SUMMARY \"rig=K408@0x2c0 range=0..10 outputs=-1\"\n" + table +
             "\t{ .name = \"rig\", .base = 0x2c0, .family = 408, .range = \"0..10\", .outputs = -1, "
             ".any_base = false },\n};\n"},
        // Channels that differ go one per channel; a card without ranges
        // gets NULL; a card below 0x100 only with its override.
        {"[b]\nfamily = \"K406\"\nbase = 0x300\nrange = \"-5..5\"\noutputs = 0x1234\n[b.channel.2]\n"
         "range = \"0..10\"\n[low]\nany_base = true\nfamily = \"K406\"\nbase = 0x90\n",
         head + "#define K40X_BUILTIN_SUMMARY \"b=K406@0x300 range=-5..5:-5..5:0..10:-5..5:-5..5:-5..5 "
                "outputs=0x1234; low=K406@0x90 range=- outputs=-1 any_base\"\n" + table +
             "\t{ .name = \"b\", .base = 0x300, .family = 406, .range = \"-5..5:-5..5:0..10:-5..5:-5..5:-5..5\", "
             ".outputs = 0x1234, .any_base = false },\n"
             "\t{ .name = \"low\", .base = 0x90, .family = 406, .range = NULL, .outputs = -1, "
             ".any_base = true },\n};\n"},
        // No cards file: a module without built-in cards, which takes base=.
        {nullptr, head + "#define K40X_BUILTIN_SUMMARY \"none\"\n" + table + "};\n"},
    };
    for (const auto& c : cases) {
        const std::string path = testenv::fresh_path("system.toml");
        if (c.file) std::ofstream(path) << c.file;
        setenv("K40X_DRIVER_HEADER_CARDS", path.c_str(), 1);
        const testenv::RunResult r = k40x("cards --driver-header");
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, c.header) << (c.file ? c.file : "no file");
        EXPECT_EQ(r.err, "");
    }
}

// A bad system file builds no module rather than one without its cards.
TEST_F(CardsCli, TheDriverHeaderRefusesABadFileAndABaseOutsideTheAddInRange) {
    // One card more than the driver serves: none may be dropped silently.
    std::string nine_cards;
    for (unsigned n = 0; n < 9; ++n)
        nine_cards += "[c" + std::to_string(n) + "]\nfamily = \"K408\"\nbase = 0x" +
                      std::to_string(1 + n / 4) + "048C"[n % 4] + "0\n";
    const struct {
        const char* file;
        const char* error;
    } cases[] = {
        {"[reset]\nfamily = \"K408\"\nbase = 0x90\n",
         ":3: reset.base: the window 0x90..0xA1 lies outside the add-in range 0x100..0x3FF: "
         "set any_base = true to use it anyway\n"},
        {"[high]\nfamily = \"K408\"\nbase = 0x3F0\nany_base = false\n",
         ":3: high.base: the window 0x3F0..0x401 lies outside the add-in range"},
        {"[rig]\nfamily = \"K408\"\nbase = 0x2C0\noutputs = -2\n",
         ":4: rig.outputs: -2 is not a 16-bit output word 0x0..0xFFFF\n"},
        {nine_cards.c_str(), " names 9 cards, but the driver serves at most 8\n"},
    };
    for (const auto& c : cases) {
        const std::string path = testenv::fresh_path("system.toml");
        std::ofstream(path) << c.file;
        setenv("K40X_DRIVER_HEADER_CARDS", path.c_str(), 1);
        const testenv::RunResult r = k40x("cards --driver-header");
        EXPECT_EQ(r.exit_status, 2) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(path + c.error), std::string::npos) << r.err;
    }
    // The file K40X_CARDS names, bad here, is not the module's source.
    unsetenv("K40X_DRIVER_HEADER_CARDS");
    use(std::string(K40X_CARDS_CASES) + "/windows-overlap.toml");
    const testenv::RunResult system = k40x("cards --driver-header");
    EXPECT_EQ(system.err.find("windows-overlap"), std::string::npos) << system.err;
    EXPECT_EQ(system.out.find("bench"), std::string::npos) << system.out;
}

}  // namespace
