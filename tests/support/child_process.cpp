/*
 * Starts test programs as child processes with PORTIO_SIM set to a given simulated card file. run
 * waits for the program to finish and captures its stdout and stderr; Running keeps the program
 * alive and reads its stdout line by line. Both go through spawn, which points the child's output
 * at pipe write ends. The parent then closes its copies of those ends, so end of file arrives when
 * the child exits. Running's destructor sends SIGTERM and reaps the child, unless wait has already
 * reaped it.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace testenv {
namespace {

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& sim_file, int out_fd, int err_fd) {
    // argv points into the caller's strings, which stay alive until execv; the trailing nullptr
    // ends the list as execv requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        setenv("PORTIO_SIM", sim_file.c_str(), 1);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; 127 reports that, and _exit skips the parent's atexit
        // handlers and stdio flushes.
        _exit(127);
    }
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1 instead of an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drains both pipes together, so a child filling one cannot block.
void drain(int out_fd, int err_fd, std::string* out, std::string* err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& sim_file) {
    int out[2], err[2];
    // O_CLOEXEC keeps these pipe ends out of the executed program; the copies dup2 makes onto
    // stdout and stderr do not carry the flag, so they survive.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = spawn(program, args, sim_file, out[1], err[1]);
    // Until the parent closes its write ends, drain would never see end of file.
    close(out[1]);
    close(err[1]);
    RunResult result;
    // Draining comes before waiting, because a child blocked on a full pipe would never exit.
    drain(out[0], err[0], &result.out, &result.err);
    result.exit_status = wait_status(pid);
    return result;
}

Running::Running(const std::string& program, const std::vector<std::string>& args,
                 const std::string& sim_file) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // stderr is inherited rather than captured, so it reaches the test's own output.
    pid_ = spawn(program, args, sim_file, out[1], STDERR_FILENO);
    close(out[1]);
    out_fd_ = out[0];
}

Running::~Running() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait_status(pid_);
    }
    if (out_fd_ >= 0) close(out_fd_);
}

std::string Running::read_line() {
    for (;;) {
        if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        char chunk[256];
        const ssize_t n = read(out_fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // On end of file or error, any text left without a newline is returned, or an empty string
        // once nothing is left.
        if (n <= 0) return std::exchange(buffer_, std::string());
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

int Running::wait() {
    const int status = wait_status(pid_);
    pid_ = -1;
    return status;
}

}  // namespace testenv
