// Files that look like a simulated port space but are not usable: what the
// tools must refuse with a clear message.
#ifndef TESTS_SUPPORT_SIM_FILES_H
#define TESTS_SUPPORT_SIM_FILES_H

#include <string>

namespace testenv {

// Full size, but with another magic.
std::string make_foreign_file(const std::string& stem);

// A valid file cut short in its planes.
std::string make_truncated_file(const std::string& stem);

}  // namespace testenv

#endif
