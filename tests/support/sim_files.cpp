#include "sim_files.h"

#include <filesystem>
#include <fstream>

#include "sim_env.h"
#include "simcard.h"

namespace testenv {

std::string make_foreign_file(const std::string& stem) {
    const std::string path = fresh_path(stem);
    std::ofstream out(path, std::ios::binary);
    std::string bytes(portsim::file_size(portsim::kDefaultCapacity), '\0');
    bytes.replace(0, 8, "NOTASIM!");
    out << bytes;
    return path;
}

std::string make_truncated_file(const std::string& stem) {
    const std::string path = fresh_path(stem);
    { portsim::SimCard created(path); }
    std::filesystem::resize_file(path, portsim::kInputOffset + 100);
    return path;
}

}  // namespace testenv
