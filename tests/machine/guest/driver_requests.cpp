#include "driver_requests.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "k40x.h"

namespace machine {
namespace {

const char* errno_name(int error) {
    switch (error) {
        case EINVAL: return "EINVAL";
        case EFAULT: return "EFAULT";
        case ENOTTY: return "ENOTTY";
        case EAGAIN: return "EAGAIN";
        case EACCES: return "EACCES";
        case EPERM: return "EPERM";
        case ENOENT: return "ENOENT";
        case EBUSY: return "EBUSY";
        default: return strerrorname_np(error) ? strerrorname_np(error) : "unknown";
    }
}

// "= 0" or "= -1 ERRNO", as the host expects it.
std::string outcome(int result) {
    return result == 0 ? "= 0" : "= -1 " + std::string(errno_name(errno));
}

int open_device(const char* device) {
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0) std::printf("open %s = -1 %s\n", device, errno_name(errno));
    return fd;
}

k40x_access entry(uint8_t kind, unsigned offset, uint8_t value = 0) {
    return {static_cast<uint8_t>(offset), kind, value, 0};
}

k40x_transfer list(std::initializer_list<k40x_access> accesses) {
    k40x_transfer t{};
    for (const k40x_access& a : accesses) t.access[t.count++] = a;
    return t;
}

// Two pages, the second unmapped: an argument placed at the end of the
// first runs into it.
struct Pages {
    char* first = nullptr;
    long size = sysconf(_SC_PAGESIZE);
    Pages() {
        void* map = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) std::abort();
        first = static_cast<char*>(map);
        munmap(first + size, size);
    }
    ~Pages() { munmap(first, size); }
    char* unmapped() const { return first + size; }
    template <class T>
    T* at_end(const T& value) const {
        T* place = reinterpret_cast<T*>(first + size - sizeof(T));
        std::memcpy(place, &value, sizeof(T));
        return place;
    }
    template <class T>
    T* straddling(const T& value) const {
        char* place = first + size - sizeof(T) / 2;
        std::memcpy(place, &value, sizeof(T) / 2);
        return reinterpret_cast<T*>(place);
    }
};

struct BadRequest {
    const char* name;
    unsigned long request;
    std::function<void*(const Pages&)> argument;  // built afresh for each case
    int error;
};

}  // namespace

int driver_info(const char* device) {
    const int fd = open_device(device);
    if (fd < 0) return 1;
    k40x_info info{};
    const int result = ioctl(fd, K40X_IOC_INFO, &info);
    close(fd);
    if (result != 0) {
        std::printf("info %s\n", outcome(result).c_str());
        return 1;
    }
    std::printf("K%u at 0x%X, %u ports\n", info.family, info.base, info.window);
    return 0;
}

int driver_transfer(const char* device, char** accesses) {
    k40x_transfer t{};
    for (; *accesses && t.count < K40X_MAX_ACCESSES; ++accesses) {
        unsigned offset = 0, value = 0;
        if (std::sscanf(*accesses, "W:%x:%x", &offset, &value) == 2)
            t.access[t.count++] = entry(K40X_WRITE, offset, static_cast<uint8_t>(value));
        else if (std::sscanf(*accesses, "R:%x", &offset) == 1)
            t.access[t.count++] = entry(K40X_READ, offset);
        else
            return std::fprintf(stderr, "machine_guest: bad access %s\n", *accesses), 2;
    }
    const int fd = open_device(device);
    if (fd < 0) return 1;
    const int result = ioctl(fd, K40X_IOC_TRANSFER, &t);
    close(fd);
    std::printf("transfer %s", outcome(result).c_str());
    for (unsigned i = 0; result == 0 && i < t.count; ++i)
        if (t.access[i].kind == K40X_READ)
            std::printf(" R:%X=%02X", t.access[i].offset, t.access[i].value);
    std::printf("\n");
    return result == 0 ? 0 : 1;
}

int driver_bad_requests(const char* device) {
    const int fd = open_device(device);
    if (fd < 0) return 1;
    k40x_info info{};
    if (ioctl(fd, K40X_IOC_INFO, &info) != 0) return std::printf("info %s\n", outcome(-1).c_str()), 1;
    const unsigned end = info.window;  // the first offset past the window
    static k40x_transfer scratch;
    static k40x_info info_scratch;
    // A valid list with writes and a read: refused only for where it lies.
    const k40x_transfer valid = list({entry(K40X_WRITE, 0, 0xEE), entry(K40X_READ, end - 1),
                                      entry(K40X_WRITE, 1, 0xEF)});
    auto in_scratch = [](k40x_transfer t) { return [t](const Pages&) { return (scratch = t, &scratch); }; };
    auto edit = [&](auto change) {
        return [valid, change](const Pages&) {
            scratch = valid;
            change(scratch);
            return &scratch;
        };
    };
    auto read_only = [](const auto& value) {
        return [value](const Pages& pages) {
            void* place = pages.at_end(value);
            mprotect(pages.first, pages.size, PROT_READ);
            return place;
        };
    };

    const std::vector<BadRequest> cases = {
        {"offset at the window's end", K40X_IOC_TRANSFER, in_scratch(list({entry(K40X_WRITE, end, 0x55)})), EINVAL},
        {"offset 0xFF", K40X_IOC_TRANSFER, in_scratch(list({entry(K40X_READ, 0xFF)})), EINVAL},
        {"empty list", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.count = 0; }), EINVAL},
        {"overlong list", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.count = K40X_MAX_ACCESSES + 1; }), EINVAL},
        {"count 0xFFFFFFFF", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.count = 0xFFFFFFFFu; }), EINVAL},
        {"unknown kind", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.access[1].kind = 2; }), EINVAL},
        {"reserved access field set", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.access[2].reserved = 1; }), EINVAL},
        {"reserved list field set", K40X_IOC_TRANSFER, edit([](k40x_transfer& t) { t.reserved = 1; }), EINVAL},
        {"list valid but for its last entry", K40X_IOC_TRANSFER,
         in_scratch(list({entry(K40X_WRITE, 0, 0x11), entry(K40X_WRITE, 1, 0x22), entry(K40X_READ, end - 1),
                          entry(K40X_WRITE, end, 0x33)})),
         EINVAL},
        {"unknown request", _IOWR(K40X_IOC_MAGIC, 3, k40x_transfer), in_scratch(valid), ENOTTY},
        {"transfer request of another size", _IOWR(K40X_IOC_MAGIC, 1, k40x_info), in_scratch(valid), ENOTTY},
        {"NULL list", K40X_IOC_TRANSFER, [](const Pages&) -> void* { return nullptr; }, EFAULT},
        {"unmapped list", K40X_IOC_TRANSFER, [](const Pages& p) -> void* { return p.unmapped(); }, EFAULT},
        {"list running into an unmapped page", K40X_IOC_TRANSFER,
         [valid](const Pages& p) -> void* { return p.straddling(valid); }, EFAULT},
        {"read-only list", K40X_IOC_TRANSFER, read_only(valid), EFAULT},
        {"info into NULL", K40X_IOC_INFO, [](const Pages&) -> void* { return nullptr; }, EFAULT},
        {"info into a read-only page", K40X_IOC_INFO, read_only(info_scratch), EFAULT},
    };
    int status = 0;
    for (const BadRequest& c : cases) {
        const Pages pages;
        errno = 0;
        const int result = ioctl(fd, c.request, c.argument(pages));
        std::printf("%s %s\n", c.name, outcome(result).c_str());
        if (result != -1 || errno != c.error) status = 1;
    }

    k40x_transfer good = list({entry(K40X_WRITE, 2, 0x04), entry(K40X_WRITE, 3, 0x56),
                               entry(K40X_READ, end - 2), entry(K40X_READ, end - 1)});
    const int result = ioctl(fd, K40X_IOC_TRANSFER, &good);
    std::printf("valid list %s: reads 0x%02X 0x%02X\n", outcome(result).c_str(), good.access[2].value,
                good.access[3].value);
    close(fd);
    return result == 0 ? status : 1;
}

int driver_hold_and_unload(const char* device) {
    const int fd = open_device(device);
    if (fd < 0) return 1;
    std::string refcount;
    std::getline(std::ifstream("/sys/module/k40x/refcnt"), refcount);
    std::printf("held: module reference count %s\n", refcount.c_str());
    // rmmod's own request: fail at once rather than wait for the holder.
    int result = static_cast<int>(syscall(SYS_delete_module, "k40x", O_NONBLOCK));
    std::printf("unload while held %s\n", outcome(result).c_str());

    k40x_info info{};
    ioctl(fd, K40X_IOC_INFO, &info);
    k40x_transfer t = list({entry(K40X_READ, info.window - 2), entry(K40X_READ, info.window - 1)});
    const int transfer = ioctl(fd, K40X_IOC_TRANSFER, &t);
    std::printf("holder's transfer %s: reads 0x%02X 0x%02X\n", outcome(transfer).c_str(), t.access[0].value,
                t.access[1].value);
    close(fd);

    result = static_cast<int>(syscall(SYS_delete_module, "k40x", O_NONBLOCK));
    std::printf("unload after close %s\n", outcome(result).c_str());
    const bool gone = access(device, F_OK) != 0;
    std::printf("%s %s\n", device, gone ? "gone" : "still there");
    return result == 0 && transfer == 0 && gone ? 0 : 1;
}

}  // namespace machine
