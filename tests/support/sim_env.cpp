#include "sim_env.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testenv {
namespace {

std::string temp_dir;
std::string sim_path;

void remove_temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir, ignored);
}

}  // namespace

void set_up_sim_env() {
    std::string pattern = (std::filesystem::temp_directory_path() / "k40x-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    temp_dir = pattern;
    std::atexit(remove_temp_dir);
    sim_path = temp_dir + "/ports.portsim";
    setenv("PORTIO_SIM", sim_path.c_str(), 1);
}

const std::string& sim_file() { return sim_path; }

std::string fresh_path(const std::string& stem) {
    static std::atomic<int> counter{0};
    return temp_dir + "/" + stem + "-" + std::to_string(counter++);
}

}  // namespace testenv
