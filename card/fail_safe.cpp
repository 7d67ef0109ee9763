#include "fail_safe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "range.h"
#include "sysfs_attribute.h"
#include "uapi/k40x.h"

namespace card {
namespace {

static_assert(kSafeKeep == K40X_SAFE_KEEP);

// The attribute sits in the card's device directory; the class link's
// own directory is tried too, so either layout of the driver is read.
const char* const kStatusPaths[] = {"/sys/class/k40x/k40x-%x/device/fail_safe",
                                    "/sys/class/k40x/k40x-%x/fail_safe"};

}  // namespace

std::optional<SafeState> safe_state(const NamedCard& card) {
    if (!card.has_safe_state()) return std::nullopt;
    SafeState state{};
    state.codes.fill(kSafeKeep);
    for (uint16_t ch = 0; ch < info(card.family).channels; ++ch)
        if (card.channel_safe[ch])  // the file's reader made sure the channel has a range
            state.codes[ch] = volts_to_code(*card.channel_range(ch), *card.channel_safe[ch]);
    state.outputs = card.safe_outputs ? uint32_t{*card.safe_outputs} : kSafeKeep;
    return state;
}

int tripped_errno() { return K40X_TRIPPED_ERRNO; }

std::string device_path(uint16_t base) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/k40x-%x", unsigned{base});
    return path;
}

bool driver_serves(uint16_t base) {
    const char* sim = secure_getenv("PORTIO_SIM");
    if (sim && *sim) return false;
    return access(device_path(base).c_str(), F_OK) == 0;
}

int arm(uint16_t base, const SafeState& state, uint32_t heartbeat_ms) {
    const int fd = open(device_path(base).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -errno;
    k40x_arm request{};
    for (size_t ch = 0; ch < state.codes.size(); ++ch) request.safe_code[ch] = state.codes[ch];
    request.safe_outputs = state.outputs;
    request.heartbeat_ms = heartbeat_ms;
    if (ioctl(fd, K40X_IOC_ARM, &request) != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

int disarm(int fd) {
    const int result = ioctl(fd, K40X_IOC_DISARM) == 0 ? 0 : -errno;
    close(fd);
    return result;
}

int clear_trip(uint16_t base) {
    const int fd = open(device_path(base).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int result = ioctl(fd, K40X_IOC_CLEAR) == 0 ? 0 : -errno;
    close(fd);
    return result;
}

std::optional<FailSafeStatus> fail_safe_status(uint16_t base) {
    for (const char* pattern : kStatusPaths) {
        char path[64];
        std::snprintf(path, sizeof path, pattern, unsigned{base});
        const auto line = read_attribute(path);
        if (!line) continue;
        const std::string word = line->substr(0, line->find(' '));
        if (word == "disarmed") return FailSafeStatus{FailSafeWord::Disarmed, *line};
        if (word == "armed") return FailSafeStatus{FailSafeWord::Armed, *line};
        if (word == "tripped") return FailSafeStatus{FailSafeWord::Tripped, *line};
        return std::nullopt;
    }
    return std::nullopt;
}

uint32_t heartbeat_min_ms() { return K40X_HEARTBEAT_MIN_MS; }
uint32_t heartbeat_max_ms() { return K40X_HEARTBEAT_MAX_MS; }

std::string fail_safe_error_text(const std::string& name, uint16_t base, int error) {
    switch (error) {
        case EBUSY: return name + " is already armed by another program";
        case K40X_TRIPPED_ERRNO:
            return name + " is tripped: clear it first (k40x safe " + name + " --clear)";
        case EINVAL: return "the driver refuses " + name + "'s safe state or heartbeat";
        case ENOTTY: return "the loaded driver cannot arm a card (an older module)";
        default: return device_path(base) + ": " + std::strerror(error);
    }
}

std::string no_safe_state_message(const NamedCard& card) {
    return card.name + " has no safe state: give safe_outputs = 0x0000 under [" + card.name +
           "], or safe = VOLTS under [" + card.name + ".channel.N], in " + card.file;
}

}  // namespace card
