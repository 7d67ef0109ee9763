#include "sim_trip.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "sysfs_attribute.h"

namespace card {

std::string sim_trip_path(const std::string& file, uint16_t base) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%x.fail_safe", unsigned{base});
    return file + suffix;
}

int record_sim_trip(const std::string& file, uint16_t base, pid_t pid) {
    const std::string path = sim_trip_path(file, base);
    // Written whole under another name and renamed, so the window never
    // reads half a line.
    const std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "we");
    if (!out) return errno;
    std::fprintf(out, "tripped cause=exit pid=%d time=%lld\n", int{pid}, static_cast<long long>(std::time(nullptr)));
    if (std::fclose(out) != 0 || std::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(part.c_str());
        return error;
    }
    return 0;
}

std::optional<FailSafeStatus> sim_trip(const std::string& file, uint16_t base) {
    const auto line = read_attribute(sim_trip_path(file, base));
    if (!line || line->compare(0, 8, "tripped ") != 0) return std::nullopt;
    return FailSafeStatus{FailSafeWord::Tripped, *line};
}

int clear_sim_trip(const std::string& file, uint16_t base) {
    return unlink(sim_trip_path(file, base).c_str()) == 0 ? 0 : errno;
}

std::string fail_safe_field(const std::string& line, const std::string& key) {
    const std::string wanted = " " + key + "=";
    const size_t at = line.find(wanted);
    if (at == std::string::npos) return {};
    const size_t begin = at + wanted.size();
    return line.substr(begin, line.find(' ', begin) - begin);
}

}  // namespace card
