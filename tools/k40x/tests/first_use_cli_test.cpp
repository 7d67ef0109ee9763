// What a new user meets on the example cards file: leftover arguments, names
// and labels not found, the help texts, the aliases and --version. One row
// per message or behaviour.
#include <cstdlib>
#include <fstream>

#include "cli_fixture.h"
#include "sim_env.h"

namespace {

class FirstUse : public Cli {
protected:
    void SetUp() override {
        setenv("K40X_CARDS", K40X_EXAMPLE_CARDS, 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("K40X_CARDS");
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string config = testenv::fresh_path("config");
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(FirstUse, EachMessageNamesWhatIsWrongAndWhatIsThere) {
    const struct {
        const char* line;
        int status;
        const char* out;  // a part of standard output ("" for none)
        const char* err;  // a part of standard error ("" for none)
    } cases[] = {
        {"do rig pump lamp", 2, "", "k40x: do: unexpected argument \"lamp\"\n"},
        {"do rig estop", 2, "", "or rig's output labels: pump\n"},
        {"do rig pmup", 2, "", "rig's output labels: pump (did you mean \"pump\"?)"},
        {"do bench pump", 2, "", "and bench has no output labels"},
        {"da rig heatr 1", 2, "", "rig's channel labels: heater (did you mean \"heater\"?)"},
        {"da rg 0 1", 2, "", "; did you mean \"rig\"?; looked in " K40X_EXAMPLE_CARDS " and "},
        {"--version", 0, "k40x " K40X_VERSION "\n", ""},
        {"ramp rig heater --from 0 --to 0.01 --rate 1000 --hz 10000", 0, "", "updates at 10000 Hz"},
        {"ramp rig 0 --from 0 --to 1 --rate 1 --hz 10 --update-hz 10", 2, "",
         "--hz and --update-hz are the same option"},
        {"do --help", 0, "output labels", ""},
        {"play --help", 0, "their labels", ""},
        {"da --help", 0, "k40x da CARD CHANNEL VOLTS [--range R]", ""},
        {"ramp --help", 0, "--realtime, --realtime=require", ""},
        {"help", 0, "k40x --version", ""},
        {"ramp rig heater --from 0 --to 1 --rate 1 --stats-file /nonexistent/report.json", 1, "",
         "k40x: ramp: --stats-file /nonexistent/report.json: No such file or directory, nothing written\n"},
        {"play --help", 0, "--stats-file FILE", ""},
        {"play --help", 0, "read\ntwice", ""},
        {"cards", 0, "  channel 4  0..10 V  heater\n  channel 5  -10..10 V\n", ""},
        {"cards", 0, "  output 3   pump\n  input 5    door-closed\n", ""},
        {"cards --json", 0, "{\"channel\":4,\"range\":\"0..10\",\"label\":\"heater\"}", ""},
        {"cards --json", 0, "\"outputs\":{\"pump\":3},\"inputs\":{\"door-closed\":5}}", ""},
        {"cards --json --check", 2, "", "--json lists the cards; it does not go with --check"},
        {"di rig --json", 0, "{\"word\":0,\"hex\":\"0x0000\",\"inputs\":{\"in0\":0,", ""},
        {"di rig --json", 0, "\"door-closed\":0,", ""},
        {"watch rig --json --format lines", 2, "", "--json and --format do not go together"},
        {"watch rig --count 1 --json", 0, "{\"time\":\"20", ""},
        {"watch rig --count 1 --timestamps", 0, "Z 0x0000\n", ""},
        {"doctor rig --json", 0,
         "\"card\":{\"name\":\"rig\",\"family\":\"K408\",\"base\":704,\"inputs\":\"0x0000\",\"simulated\":true},"
         "\"exit_status\":0}\n",
         ""},
    };
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, c.status) << c.line << ": " << r.err;
        EXPECT_TRUE(has(r.out, c.out)) << c.line << ": " << r.out;
        EXPECT_TRUE(has(r.err, c.err)) << c.line << ": " << r.err;
    }
    EXPECT_FALSE(has(k40x("ramp --help").out, "standard input"));
}

TEST_F(FirstUse, StatsFileHoldsTheJsonReportAloneWhateverElseIsSaid) {
    const std::string report = testenv::fresh_path("report") + ".json";
    std::ofstream(report) << "an older report, replaced\n";
    const std::string rows = testenv::fresh_path("rows") + ".csv";
    std::ofstream(rows) << "1\n2\n";
    for (const std::string& line :
         {"ramp rig heater --from 0 --to 0.01 --rate 1000 --hz 10000 --stats-file " + report,
          "play rig --channels heater --hz 10000 --loop 3 " + rows + " --stats json --stats-file " + report}) {
        const testenv::RunResult r = k40x(line);
        EXPECT_EQ(r.exit_status, 0) << line << ": " << r.err;
        std::ifstream in(report);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(json.rfind("{\"updates\":", 0), 0u) << line << ": " << json;
        EXPECT_EQ(json.find('\n'), json.size() - 1) << json;  // one line, nothing else
        EXPECT_TRUE(has(r.err, "updates at 10000 Hz") || has(r.out, json)) << line << ": " << r.err;
    }
    EXPECT_TRUE(has(k40x("play rig --channels heater --hz 10000 --loop 3 " + rows + " --stats-file " + report).err,
                    "k40x: play: 6 updates"));
}

TEST_F(FirstUse, CardsListsInColumnsThatLineUp) {
    const std::string path = testenv::fresh_path("cards") + ".toml";
    std::ofstream(path) << "[a]\nfamily = \"K406\"\nbase = 0x300\nrange = \"0..5\"\n"
                           "[a.channel.0]\nrange = \"-10..10\"\nlabel = \"fan\"\n"
                           "[a.channel.1]\nlabel = \"lamp\"\n"
                           "[a.output.12]\nlabel = \"horn\"\n[a.input.0]\nlabel = \"door\"\n";
    setenv("K40X_CARDS", path.c_str(), 1);
    EXPECT_EQ(k40x("cards").out, "a: K406 at 0x300..0x30F (" + path + ")\n"
                                 "  channel 0  -10..10 V  fan\n"
                                 "  channel 1  0..5 V     lamp\n"
                                 "  channel 2  0..5 V\n"
                                 "  channel 3  0..5 V\n"
                                 "  channel 4  0..5 V\n"
                                 "  channel 5  0..5 V\n"
                                 "  output 12  horn\n"
                                 "  input 0    door\n");
}

TEST_F(FirstUse, CardsWithoutAFileSaysWhereItLooked) {
    setenv("K40X_CARDS", (config + "-none.toml").c_str(), 1);  // named: missing is an error
    EXPECT_EQ(k40x("cards").exit_status, 2);
    unsetenv("K40X_CARDS");
    const testenv::RunResult r = k40x("cards");
    EXPECT_EQ(r.out, "");
    if (!std::ifstream("/etc/k40x/cards.toml")) {
        EXPECT_EQ(r.err, "k40x: cards: no named cards: looked in /etc/k40x/cards.toml (missing) and " + config +
                             "/k40x/cards.toml (missing)\n");
    }
}

TEST_F(FirstUse, ARangeMayEndInVAsOnTheCommandLine) {
    const std::string path = testenv::fresh_path("cards") + ".toml";
    std::ofstream(path) << "[v]\nfamily = \"K406\"\nbase = 0x300\nrange = \"0..10V\"\n";
    setenv("K40X_CARDS", path.c_str(), 1);
    const testenv::RunResult r = k40x("da v 0 5");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "in 0..10 V")) << r.out;
}

}  // namespace
