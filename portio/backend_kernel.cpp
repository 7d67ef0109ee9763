// The kernel-driver backend: each card the k40x driver serves is a device
// file /dev/k40x-<base>; a call's accesses to one card go to the driver in
// one transfer, which it runs under the card's lock.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "backend.h"
#include "kernel_cards.h"
#include "uapi/k40x.h"

namespace portio {
namespace {

using kernel::kMaxCards;

// A card's state, read and written with atomic builtins (which take integers).
enum State : uint8_t { Closed, Open, Unusable };

// One card's device file, opened on the process's first access near its
// base and kept open. fd and window are set before `state` is published
// (release), and read only after it is seen Open (acquire).
struct Card {
    uint8_t state = Closed;
    int fd = -1;
    uint16_t window = 0;
};

// Found once, when the backend is chosen, and never changed after.
uint16_t bases[kMaxCards];
int card_count = 0;

Card cards[kMaxCards];
pthread_mutex_t open_lock = PTHREAD_MUTEX_INITIALIZER;

void device_path(uint16_t base, char (&path)[32]) {
    std::snprintf(path, sizeof path, "/dev/k40x-%x", unsigned{base});
}

// The driver's own account of the window decides; a file that does not
// answer as a k40x card at the named base is not used.
void open_card(int i) {
    char path[32];
    device_path(bases[i], path);
    Card& card = cards[i];
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    k40x_info info{};
    if (fd >= 0 && ioctl(fd, K40X_IOC_INFO, &info) == 0 && info.base == bases[i] &&
        info.window > 0 && info.window <= 0x10000 - info.base) {
        card.fd = fd;
        card.window = static_cast<uint16_t>(info.window);
        __atomic_store_n(&card.state, Open, __ATOMIC_RELEASE);
        return;
    }
    if (fd >= 0) close(fd);
    __atomic_store_n(&card.state, Unusable, __ATOMIC_RELEASE);
}

const Card& opened(int i) {
    if (__builtin_expect(__atomic_load_n(&cards[i].state, __ATOMIC_ACQUIRE) == Closed, 0)) {
        pthread_mutex_lock(&open_lock);
        if (__atomic_load_n(&cards[i].state, __ATOMIC_ACQUIRE) == Closed) open_card(i);
        pthread_mutex_unlock(&open_lock);
    }
    return cards[i];
}

kernel::Route route(Word port) {
    const int i = kernel::candidate_card(bases, card_count, port);
    if (i < 0) return {};
    const Card& card = opened(i);
    if (__atomic_load_n(&card.state, __ATOMIC_ACQUIRE) != Open) return {};
    return kernel::route_in_window(i, bases[i], card.window, port);
}

// One request to the driver. A signal can end the wait for a busy card's
// lock before the request ran; it is made again, so no access is lost. A
// tripped card's refusal is final until someone clears it: not made again,
// but told through `refused`.
int run_transfer(int fd, k40x_transfer& request, bool& refused) {
    int result;
    do result = ioctl(fd, K40X_IOC_TRANSFER, &request);
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno == K40X_TRIPPED_ERRNO) refused = true;
    return result;
}

// Runs the pair's transfers in order. `bytes` holds the pair's bytes (the
// first in bits 8-15); reads replace theirs with what the driver returned,
// and a read the driver did not answer gives 0xFF.
Word transfer_split_pair(kernel::Route first, kernel::Route second, Word bytes, uint8_t kind, bool& refused) {
    const kernel::Plan plan = kernel::plan_pair(first, second);
    uint8_t value[2] = {static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes)};
    if (kind == K40X_READ) value[0] = value[1] = 0xFF;
    for (int t = 0; t < plan.count; ++t) {
        const kernel::Transfer& part = plan.transfer[t];
        k40x_transfer request{};
        request.count = static_cast<uint32_t>(part.count);
        for (int a = 0; a < part.count; ++a)
            request.access[a] = {part.offset[a], kind, value[part.index[a]], 0};
        if (run_transfer(cards[part.card].fd, request, refused) != 0 || kind != K40X_READ)
            continue;
        for (int a = 0; a < part.count; ++a) value[part.index[a]] = request.access[a].value;
    }
    return Word{value[0]} << 8 | value[1];
}

// Every call of the libraries on a card the driver serves has both its
// registers in that card's window: that case goes straight to one request.
inline Word transfer_pair(Word first_port, Word second_port, Word bytes, uint8_t kind, bool& refused) {
    const kernel::Route first = route(first_port), second = route(second_port);
    if (__builtin_expect(first.card < 0 || first.card != second.card, 0))
        return transfer_split_pair(first, second, bytes, kind, refused);
    k40x_transfer request{};
    request.count = 2;
    request.access[0] = {first.offset, kind, static_cast<uint8_t>(bytes >> 8), 0};
    request.access[1] = {second.offset, kind, static_cast<uint8_t>(bytes), 0};
    if (run_transfer(cards[first.card].fd, request, refused) != 0) return 0xFFFF;
    return Word{request.access[0].value} << 8 | request.access[1].value;
}

bool PORTIO_BACKEND_CALL kernel_write(Word first_port, Word second_port, Word bytes) {
    bool refused = false;
    transfer_pair(first_port, second_port, bytes, K40X_WRITE, refused);
    return !refused;
}

Word PORTIO_BACKEND_CALL kernel_read(Word first_port, Word second_port) {
    bool refused = false;  // reads are never refused
    return transfer_pair(first_port, second_port, 0, K40X_READ, refused);
}

}  // namespace

const Backend kernel_backend = {kernel_write, kernel_read, true, "kernel driver"};

bool open_kernel() noexcept {
    DIR* dev = opendir("/dev");
    if (!dev) return false;
    bool usable = false;
    while (const dirent* entry = readdir(dev)) {
        uint16_t base;
        if (card_count == kMaxCards || !kernel::parse_card_name(entry->d_name, &base)) continue;
        char path[32];
        device_path(base, path);
        // With the effective user and groups, as open() will check: a user
        // outside the driver's group falls through to the next backend.
        if (faccessat(AT_FDCWD, path, R_OK | W_OK, AT_EACCESS) == 0) usable = true;
        // Kept sorted by base, as the lookup needs.
        int at = card_count++;
        for (; at > 0 && bases[at - 1] > base; --at) bases[at] = bases[at - 1];
        bases[at] = base;
    }
    closedir(dev);
    return usable;
}

}  // namespace portio
