#include <cerrno>
#include <sys/io.h>
#include <sys/stat.h>

#include "card_state.h"
#include "cli_fixture.h"
#include "sim_files.h"

namespace {

bool has(const std::string& text, const std::string& words) {
    return text.find(words) != std::string::npos;
}

// What this test process itself finds, so the test holds on any machine.
struct Observed {
    int ioperm_errno = ioperm(0, 65536, 1) == 0 ? 0 : errno;
    bool devport_missing = [] {
        struct stat st {};
        return stat("/dev/port", &st) != 0;
    }();
};

TEST_F(Cli, DoctorNamesTheRealReasonsOnThisMachine) {
    const Observed seen;
    const testenv::RunResult r = k40x("doctor");
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Simulated card: in use: PORTIO_SIM names " + file)) << r.out;
    EXPECT_TRUE(has(r.out, "Result: this process can reach the ports through the simulated card"))
        << r.out;
    EXPECT_EQ(has(r.out, "this kernel has no port-permission support (ioperm: ENOSYS)"),
              seen.ioperm_errno == ENOSYS)
        << r.out;
    EXPECT_EQ(has(r.out, "port instructions: allowed"), seen.ioperm_errno == 0) << r.out;
    EXPECT_EQ(has(r.out, "/dev/port: does not exist on this machine"), seen.devport_missing)
        << r.out;
    EXPECT_EQ(sim.access_count(), 0u) << "probing touched a port";
}

// On the simulated card no card answers: the file gives its input plane at
// every base, so doctor says so rather than "something answers there" (the
// machine test covers that, and the empty bus, on real ports). No driver
// advice either while the simulated card is in use.
TEST_F(Cli, DoctorSaysTheSimulatedCardAnswersAtEveryBase) {
    for (const uint16_t inputs : {uint16_t{0xFFFF}, uint16_t{0x00F0}}) {
        card::set_inputs(sim, card::Family::K408, 0x2C0, inputs);
        const testenv::RunResult r = k40x("doctor K408 2C0");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_TRUE(has(r.out, "inputs read 0x" + std::string(inputs == 0xFFFF ? "FFFF" : "00F0") +
                                   " from the simulated card, which answers at every base.\n"))
            << r.out;
        EXPECT_FALSE(has(r.out, "answers there")) << r.out;
        EXPECT_FALSE(has(r.out, "install the k40x-dkms")) << r.out;
    }
    EXPECT_EQ(sim.access_count(), 4u) << "only the two input reads of each run";
    const testenv::RunResult nowhere = k40x("doctor", testenv::fresh_path("gone") + "/card.portsim");
    EXPECT_EQ(nowhere.exit_status, 1);
    EXPECT_FALSE(has(nowhere.out, "created on the first port access")) << nowhere.out;
    EXPECT_TRUE(has(nowhere.out, "which cannot be created: its folder does not exist")) << nowhere.out;
}

TEST_F(Cli, DoctorExplainsAnUnusableSimFile) {
    const std::string foreign = testenv::make_foreign_file("foreign");
    const testenv::RunResult r = k40x("doctor K408 2C0", foreign);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(has(r.out, "Result: this process has no port access: PORTIO_SIM names " + foreign +
                               ", which cannot be used: not a simulated port space"))
        << r.out;
    EXPECT_FALSE(has(r.out, "inputs read")) << r.out;
}

}  // namespace
