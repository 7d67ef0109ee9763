// A process without port access: PORTIO_SIM names a file the library cannot
// use, so it must report ErrPortAccess from init, keep every call harmless
// (writes go nowhere, reads give 0xFF) and leave the file as it found it.
//   no_port_access_test MODE   with MODE foreign | truncated | uncreatable
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "k406.h"
#include "k408.h"

namespace {

std::string sim_path;
std::string original_contents;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(NoPortAccess, InitReportsItAndCallsStayHarmless) {
    EXPECT_EQ(K406_DriverInit(), ErrPortAccess);
    EXPECT_EQ(K408_DriverInit(), ErrPortAccess);

    EXPECT_EQ(K406_DaHex(0x2C0, 0, 0x123), ErrNone);
    EXPECT_EQ(K408_DaFloat(0x2C0, 7, 3, 1.0f), ErrNone);
    EXPECT_EQ(K408_DaFloat(0x2C0, 8, 0, 1.0f), ErrChannel);  // checks still hold
    EXPECT_EQ(K406_DaFloat(0x2C0, 0, 4, 1.0f), ErrConfigCode);
    K406_DO(0x2C0, 0xFFFF);
    K408_DO(0x2C0, 0xFFFF);
    K408_DA(0x2C0, 1, 0x456);
    EXPECT_EQ(K406_DI(0x2C0), 0xFFFF);  // what an empty bus gives
    EXPECT_EQ(K408_DI(0x2C0), 0xFFFF);
    K406_DriverClose();
    K408_DriverClose();

    EXPECT_EQ(read_file(sim_path), original_contents);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    char dir_template[] = "/tmp/k40x-noaccess-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    sim_path = dir + "/card.portsim";
    if (mode == "foreign") {
        original_contents = "these are not the bytes of a simulated port space\n";
    } else if (mode == "truncated") {
        original_contents = std::string("PORTSIM1\x01\0\0\0\0\0\x01\0", 16) + std::string(100, '\0');
    } else if (mode == "uncreatable") {
        sim_path = dir + "/missing-directory/card.portsim";
    } else {
        fprintf(stderr, "usage: %s foreign|truncated|uncreatable\n", argv[0]);
        return 2;
    }
    if (mode != "uncreatable") std::ofstream(sim_path, std::ios::binary) << original_contents;
    setenv("PORTIO_SIM", sim_path.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(dir);
    return result;
}
