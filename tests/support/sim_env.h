// Every test process runs on its own simulated port space: the
// test main creates a fresh temporary directory, points PORTIO_SIM at a file
// in it before anything can touch a port, and removes the directory at exit.
#ifndef TESTS_SUPPORT_SIM_ENV_H
#define TESTS_SUPPORT_SIM_ENV_H

#include <string>

namespace testenv {

// The process's PORTIO_SIM file (not created yet until something opens it).
const std::string& sim_file();

// A new path inside the process's temporary directory, unique per call.
std::string fresh_path(const std::string& stem);

// Sets PORTIO_SIM and creates the temporary directory; called by the test
// mains before anything else.
void set_up_sim_env();

}  // namespace testenv

#endif
