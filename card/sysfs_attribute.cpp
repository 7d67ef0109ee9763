/*
 * Reads the first line of a sysfs attribute through stdio, and writes a value with a single raw
 * write(2) on an unbuffered descriptor, returning the errno instead of throwing or printing.
 */
#include "sysfs_attribute.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace card {

std::optional<std::string> read_attribute(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return std::nullopt;
    // fgets keeps at most 255 characters, so a longer first line comes back cut there.
    char text[256] = "";
    const bool got = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!got) return std::nullopt;
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

int write_attribute(const std::string& path, const std::string& value) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Only a negative return becomes an error, and errno is taken before close can change it; a
    // short write counts as done.
    const int error = write(fd, value.data(), value.size()) < 0 ? errno : 0;
    close(fd);
    return error;
}

}  // namespace card
