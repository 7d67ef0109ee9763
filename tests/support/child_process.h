// Runs a program as a child process with a chosen PORTIO_SIM, for tests
// that drive the built tools the way a shell script would.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace testenv {

struct RunResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args and PORTIO_SIM=sim_file, waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& sim_file);

// A child left running, its standard output readable line by line. Reading
// blocks until the child prints, so tests wait on output, not on time.
class Running {
public:
    Running(const std::string& program, const std::vector<std::string>& args,
            const std::string& sim_file);
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // The next line without its newline; empty at end of output.
    std::string read_line();
    // Waits for the child's exit; returns its status as in RunResult.
    int wait();

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string buffer_;
};

}  // namespace testenv

#endif
