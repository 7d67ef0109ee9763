/*
 * Runs a command line as a child process and waits for it, the way a shell does. The argv strings
 * become a null-terminated char* array. TerminalKeysIgnored makes this process ignore SIGINT and
 * SIGQUIT while the spawn attributes reset both to their defaults in the child. The wait is then
 * mapped to a shell-style status. The keys object is built before the spawn and destroyed only
 * when run_child returns, so the whole child run is covered.
 */
#include "child_command.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace k40x {
namespace {

// The shell's codes: a command not found, a command that cannot be run, and the base added to the
// number of the signal that ended the child.
constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;
constexpr int kSignalBase = 128;

// While the child runs, the terminal's interrupt and quit keys are its
// business; the parent keeps its own dispositions for after.
class TerminalKeysIgnored {
public:
    TerminalKeysIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &interrupt_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~TerminalKeysIgnored() {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }
    TerminalKeysIgnored(const TerminalKeysIgnored&) = delete;
    TerminalKeysIgnored& operator=(const TerminalKeysIgnored&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

}  // namespace

int run_child(const std::vector<std::string>& argv, const std::string& who, std::ostream& err) {
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the spawn because the caller holds them.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    TerminalKeysIgnored keys;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigemptyset(&none);
    // An ignored disposition would pass through exec to the child, so SIGINT and SIGQUIT are reset
    // to default there. The empty mask leaves no signal blocked, so the keys can end the child.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        err << "k40x: " << who << ": " << argv[0] << ": " << std::strerror(error) << '\n';
        return error == ENOENT ? kNotFound : kCannotRun;
    }
    int status = 0;
    // A wait cut short by a signal is retried; any other failure gives 126.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return kCannotRun;
    // For example, a child ended by SIGINT (2) gives 130.
    if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace k40x
