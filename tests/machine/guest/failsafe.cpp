#include "failsafe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "calls.h"
#include "k406.h"
#include "k408.h"
#include "k40x.h"
#include "versioned_symbols.h"

namespace machine {
namespace {

// Longest wait for a trip: far past any heartbeat the scenarios set,
// reached only when the driver never trips.
constexpr int kWaitMs = 20'000;

std::string outcome(long result) {
    if (result == 0) return "0";
    const char* name = strerrorname_np(errno);
    return std::string("-1 ") + (name ? name : "unknown");
}

void say(const char* what, long result) {
    std::printf("%s = %s\n", what, outcome(result).c_str());
    std::fflush(stdout);
}

// /sys/class/k40x/k40x-2c0/device/fail_safe for /dev/k40x-2c0.
std::string fail_safe_of(const char* device) {
    const char* slash = std::strrchr(device, '/');
    return std::string("/sys/class/k40x/") + (slash ? slash + 1 : device) + "/device/fail_safe";
}

std::string read_line(int fd) {
    char text[128] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return {};
    std::string line(text, static_cast<size_t>(got));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
}

// Waits for the state's first word; prints the whole line once it is there.
bool wait_for_state(const std::string& file, const std::string& word) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::printf("open %s: %s\n", file.c_str(), std::strerror(errno)), false;
    const long long deadline = now_ms() + kWaitMs;
    std::string line = read_line(fd);
    while (line.compare(0, word.size() + 1, word + " ") != 0 && line != word) {
        const long long left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{fd, POLLPRI, 0};
        poll(&p, 1, static_cast<int>(left));
        line = read_line(fd);
    }
    close(fd);
    std::printf("fail_safe: %s\n", line.c_str());
    return line.compare(0, word.size(), word) == 0;
}

k40x_arm safe_state(std::initializer_list<std::pair<unsigned, unsigned>> codes, unsigned outputs,
                    unsigned heartbeat_ms) {
    k40x_arm arm{};
    for (unsigned& code : arm.safe_code) code = K40X_SAFE_KEEP;
    for (const auto& [channel, code] : codes) arm.safe_code[channel] = code;
    arm.safe_outputs = outputs;
    arm.heartbeat_ms = heartbeat_ms;
    return arm;
}

// One list: "W" accesses write (offset, value), "R" accesses read offset.
long transfer(int fd, std::initializer_list<k40x_access> accesses, k40x_transfer* out = nullptr) {
    k40x_transfer t{};
    for (const k40x_access& a : accesses) t.access[t.count++] = a;
    const long result = ioctl(fd, K40X_IOC_TRANSFER, &t);
    if (out) *out = t;
    return result;
}

k40x_access W(unsigned offset, unsigned value) {
    return {static_cast<uint8_t>(offset), K40X_WRITE, static_cast<uint8_t>(value), 0};
}
k40x_access R(unsigned offset) { return {static_cast<uint8_t>(offset), K40X_READ, 0, 0}; }

int open_device(const char* device, int flags = O_RDWR) {
    const int fd = open(device, flags | O_CLOEXEC);
    if (fd < 0) std::printf("open %s = %s\n", device, outcome(-1).c_str());
    return fd;
}

// A child that arms and writes, then tells the parent through `ready`.
struct Child {
    pid_t pid = -1;
    int ready[2]{-1, -1}, go[2]{-1, -1};
};

bool start_child(Child& child, const char* device, const k40x_arm& arm,
                 std::initializer_list<k40x_access> writes, void (*after_go)(int fd)) {
    if (pipe(child.ready) != 0 || pipe(child.go) != 0) return false;
    std::fflush(stdout);
    child.pid = fork();
    if (child.pid < 0) return false;
    if (child.pid == 0) {
        const int fd = open_device(device);
        if (fd < 0) _exit(1);
        say("arm", ioctl(fd, K40X_IOC_ARM, &arm));
        say("write", transfer(fd, writes));
        char byte = 'r';
        if (write(child.ready[1], &byte, 1) != 1) _exit(1);
        if (read(child.go[0], &byte, 1) != 1) _exit(1);
        after_go(fd);
        _exit(0);
    }
    char byte;
    return read(child.ready[0], &byte, 1) == 1;
}

// How the child ended: "exit N" or "signal N".
void reap(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return (void)std::printf("waitpid: %s\n", std::strerror(errno));
    if (WIFSIGNALED(status)) std::printf("child ended by signal %d\n", WTERMSIG(status));
    else std::printf("child exit %d\n", WEXITSTATUS(status));
}

void wait_forever(int) { pause(); }

// After SIGCONT: a write is refused, reads still work, arming is refused.
void try_while_tripped(int fd) {
    say("write while tripped", transfer(fd, {W(0, 0x01), W(1, 0x00)}));
    say("write and read while tripped", transfer(fd, {R(0x10), W(0, 0x01)}));
    k40x_transfer reads{};
    const long result = transfer(fd, {R(0x11), R(0x10)}, &reads);
    std::printf("reads while tripped = %s: %02x %02x\n", outcome(result).c_str(), reads.access[0].value,
                reads.access[1].value);
    const k40x_arm arm = safe_state({{0, 0}}, K40X_SAFE_KEEP, 0);
    say("arm while tripped", ioctl(fd, K40X_IOC_ARM, &arm));
    std::fflush(stdout);
}

volatile sig_atomic_t terminated = 0;
void on_term(int) { terminated = 1; }

}  // namespace

int failsafe_outputs(const char* device) {
    const int fd = open_device(device, O_RDONLY);
    if (fd < 0) return 1;
    k40x_outputs out{};
    const long result = ioctl(fd, K40X_IOC_OUTPUTS, &out);
    close(fd);
    if (result != 0) return say("outputs", result), 1;
    if (out.known) std::printf("outputs = 0 word 0x%04X\n", out.word);
    else std::printf("outputs = 0 unknown\n");
    return 0;
}

int failsafe_kill(const char* device) {
    Child child;
    const k40x_arm arm = safe_state({{1, 0x123}, {6, 0xFED}}, 0x5AC3, 0);
    if (!start_child(child, device, arm, {W(2, 0x0F), W(3, 0xFF), W(0x10, 0xFF), W(0x11, 0xFF)}, wait_forever))
        return std::printf("cannot start the child\n"), 1;
    std::printf("child pid %d\n", child.pid);
    kill(child.pid, SIGKILL);
    reap(child.pid);
    return wait_for_state(fail_safe_of(device), "tripped") ? 0 : 1;
}

int failsafe_stop(const char* device) {
    Child child;
    const k40x_arm arm = safe_state({{0, 0}}, K40X_SAFE_KEEP, 200);
    if (!start_child(child, device, arm, {W(0, 0x08), W(1, 0x00)}, try_while_tripped))
        return std::printf("cannot start the child\n"), 1;
    std::printf("child pid %d\n", child.pid);
    kill(child.pid, SIGSTOP);
    const bool tripped = wait_for_state(fail_safe_of(device), "tripped");
    kill(child.pid, SIGCONT);
    char byte = 'g';
    if (write(child.go[1], &byte, 1) != 1) std::printf("cannot wake the child\n");
    reap(child.pid);
    return tripped ? 0 : 1;
}

int failsafe_arm_and_exit(const char* device) {
    const int fd = open_device(device);
    if (fd < 0) return 1;
    const k40x_arm arm = safe_state({}, 0, 0);
    say("arm", ioctl(fd, K40X_IOC_ARM, &arm));
    return 0;
}

int failsafe_clear(const char* device) {
    for (const int flags : {O_RDONLY, O_RDWR}) {
        const int fd = open_device(device, flags);
        if (fd < 0) return 1;
        say(flags == O_RDONLY ? "clear read-only" : "clear", ioctl(fd, K40X_IOC_CLEAR));
        close(fd);
    }
    return 0;
}

int failsafe_busy(const char* device) {
    const int first = open_device(device), second = open_device(device);
    if (first < 0 || second < 0) return 1;
    struct Malformed {
        const char* name;
        k40x_arm arm;
    };
    k40x_arm reserved = safe_state({}, 0, 0);
    reserved.reserved[1] = 1;
    const Malformed malformed[] = {
        {"arm keeping everything", safe_state({}, K40X_SAFE_KEEP, 0)},
        {"arm code 4096", safe_state({{0, 4096}}, K40X_SAFE_KEEP, 0)},
        {"arm code on channel 6", safe_state({{6, 0}}, K40X_SAFE_KEEP, 0)},
        {"arm outputs 0x10000", safe_state({}, 0x10000, 0)},
        {"arm heartbeat 9 ms", safe_state({}, 0, 9)},
        {"arm heartbeat 60001 ms", safe_state({}, 0, 60001)},
        {"arm reserved", reserved},
    };
    for (const Malformed& m : malformed) say(m.name, ioctl(first, K40X_IOC_ARM, &m.arm));
    const k40x_arm arm = safe_state({{0, 0x800}, {5, 0}}, 0, 10);
    const k40x_arm longest = safe_state({{0, 0x800}}, K40X_SAFE_KEEP, 60000);
    say("arm first", ioctl(first, K40X_IOC_ARM, &longest));
    say("arm second", ioctl(second, K40X_IOC_ARM, &arm));
    say("disarm second", ioctl(second, K40X_IOC_DISARM));
    say("disarm first", ioctl(first, K40X_IOC_DISARM));
    say("disarm first again", ioctl(first, K40X_IOC_DISARM));
    close(second);
    close(first);
    return 0;
}

int failsafe_hold(const char* device, const char* heartbeat_ms) {
    struct sigaction action{};
    action.sa_handler = on_term;
    sigaction(SIGTERM, &action, nullptr);
    // Held blocked but while waiting, so that no SIGTERM slips in before the wait.
    sigset_t term, none;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int fd = open_device(device);
    if (fd < 0) return 1;
    const k40x_arm arm = safe_state({}, 0, static_cast<unsigned>(std::atoi(heartbeat_ms)));
    say("arm", ioctl(fd, K40X_IOC_ARM, &arm));
    sigemptyset(&none);
    while (!terminated) sigsuspend(&none);
    say("disarm", ioctl(fd, K40X_IOC_DISARM));
    close(fd);
    return 0;
}

int failsafe_library_calls() {
    SHOW_RESULT(K408_DriverInit());
    SHOW_RESULT(K408_DaHex(0x2C0, 0, 0x123));
    SHOW_RESULT(K408_DaFloat(0x2C0, 1, 0, 1.0f));
    SHOW_RESULT(K408_DaHex(0x2C0, 8, 0x123));
    SHOW_RESULT(K406_DaHex(0x300, 0, 0x123));
    SHOW_DONE(dual_K408_DO(0x2C0, 0x1234));
    SHOW_DONE(K408_DA(0x2C0, 2, 0x0FFF));
    SHOW_DONE(legacy_K408_DO(0x2C0, 0x1234));
    SHOW_WORD(dual_K408_DI(0x2C0));
    return 0;
}

int failsafe_wait(const char* file, const char* word) { return wait_for_state(file, word) ? 0 : 1; }

}  // namespace machine
