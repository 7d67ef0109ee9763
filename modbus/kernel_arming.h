// The server's card armed in the k40x kernel driver for as long as the
// server runs, so that a crash of the server (or SIGKILL) trips the card:
// the driver writes the safe state and refuses writes until the trip is
// cleared. Without the driver this does nothing but say so once.
#ifndef MODBUS_KERNEL_ARMING_H
#define MODBUS_KERNEL_ARMING_H

#include <cstdint>
#include <optional>
#include <string>

#include "fail_safe.h"

namespace modbus_node {

class KernelArming {
public:
    // state: the safe state to arm with; none arms nothing.
    KernelArming(std::string card_name, uint16_t base, std::optional<card::SafeState> state);
    ~KernelArming();  // a clean stop disarms: nothing is written then
    KernelArming(const KernelArming&) = delete;
    KernelArming& operator=(const KernelArming&) = delete;

    // Arms, logging the outcome; a tripped card is left tripped (and armed
    // once cleared), a card armed elsewhere is left alone.
    void arm();
    // Whether the driver says the card is tripped.
    bool tripped() const;
    // Clears a trip through the driver and arms again; false (logged) when
    // the driver refuses.
    bool clear();

private:
    const std::string name_;
    const uint16_t base_;
    const std::optional<card::SafeState> state_;
    const bool driver_;
    int fd_ = -1;
};

}  // namespace modbus_node

#endif
