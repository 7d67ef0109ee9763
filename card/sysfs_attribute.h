// One line of a sysfs attribute, and a write to one: how the programs read
// and set the driver's state files (fail_safe, the IIO stream's files).
#ifndef K40X_CARD_SYSFS_ATTRIBUTE_H
#define K40X_CARD_SYSFS_ATTRIBUTE_H

#include <optional>
#include <string>

namespace card {

// The attribute's first line, without its newline and trailing blanks;
// nullopt when it cannot be opened or read.
std::optional<std::string> read_attribute(const std::string& path);

// Writes value in one write(2): 0, or the errno the kernel gave.
int write_attribute(const std::string& path, const std::string& value);

}  // namespace card

#endif
