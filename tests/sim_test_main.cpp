// Test main for processes that drive a simulated card: points PORTIO_SIM at
// a fresh file in a private temporary directory before any library call, so
// the process can never reach real ports, and removes it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char dir_template[] = "/tmp/k40x-test-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) return 2;
    const std::string path = std::string(dir) + "/card.portsim";
    setenv("PORTIO_SIM", path.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(dir);
    return result;
}
