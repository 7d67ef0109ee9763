#include "kept_outputs.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "card_state.h"
#include "simcard.h"
#include "uapi/k40x.h"

namespace card {

std::optional<uint16_t> driver_outputs(uint16_t base) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/k40x-%x", unsigned{base});
    // Read-only: asking is no write, and a file opened here never arms the card.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    k40x_outputs kept{};
    int result;
    do result = ioctl(fd, K40X_IOC_OUTPUTS, &kept);
    while (result != 0 && errno == EINTR);
    close(fd);
    if (result != 0 || !kept.known || kept.word > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(kept.word);
}

std::optional<uint16_t> kept_outputs(const char* sim_path, Family family, uint16_t base) {
    // The driver keeps the word in the card's own line order; libK408's
    // word carries its bytes the other way round, so it is not used there.
    if (!sim_path || !*sim_path)
        return family == Family::K408Legacy ? std::nullopt : driver_outputs(base);
    const portsim::SimCard sim(sim_path, portsim::Create::No);
    if (!sim.is_open()) return std::nullopt;
    return read_card(sim, family, base).outputs;
}

}  // namespace card
