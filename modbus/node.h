// The card as the server serves it: what was last written through each
// register, the card calls, and the communication watchdog, all behind one
// lock so that connections see and make whole changes, one at a time.
#ifndef MODBUS_NODE_H
#define MODBUS_NODE_H

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "family.h"
#include "kernel_arming.h"
#include "options.h"

struct _modbus_mapping_t;

namespace modbus_node {

class Node {
public:
    // start_ranges: each channel's config register at start; known_outputs:
    // the word the card holds at start, where it can be known.
    Node(card::Family family, uint16_t base, const std::array<uint16_t, 8>& start_ranges,
         std::optional<SafeState> safe, std::optional<uint16_t> known_outputs = std::nullopt);

    unsigned channels() const { return channels_; }

    // Sets outputs first..first+count-1 (bit i of `bits` is output first+i)
    // and writes the output word; returns 0. The range must be valid. While
    // the word is unknown (nothing wrote all 16 since start), a write of
    // fewer than 16 coils would switch the others off: it returns exception
    // 4 (server device failure), logs why, and touches no port.
    uint8_t write_coils(unsigned first, unsigned count, uint32_t bits);

    // Checks every value against its register (exception 3, illegal data
    // value, for a code above 4095, a config code above 3, or millivolts
    // outside the channel's range) before touching any port, then writes
    // them all. The addresses must lie in one block. Returns 0 or 3.
    uint8_t write_registers(unsigned first, unsigned count, const uint16_t* values);

    // Copies the registers into `mapping` (laid out as in register_map.h);
    // with read_card, first reads the card's inputs into it too.
    void copy_to(_modbus_mapping_t* mapping, bool read_card);

    // The fail-safe: the card's arming in the kernel driver (null: none),
    // and whether the watchdog's safe state latches. Before any connection.
    void set_fail_safe(KernelArming* arming, bool latch);
    // Discrete input kTripAddress: the kernel tripped the card, or the
    // watchdog's safe state is latched.
    bool tripped();
    // Coil kTripAddress: `on` clears a trip and a latch (0 does nothing);
    // returns 0, or exception 4 when the driver refuses.
    uint8_t write_trip_coil(bool on);
    // Takes the card's lock and gives it back: returns only while no
    // connection hangs holding it, for the service manager's watchdog.
    void check_alive();

    // Writes the safe state whenever no write came for the watchdog's time,
    // once until the next write; returns when stop() is called. Does nothing
    // without a watchdog.
    void run_watchdog();
    void stop();

private:
    void wrote();  // a write was carried out: re-arms the watchdog
    void write_millivolts(unsigned channel, int16_t millivolts);
    void write_safe_state();
    bool tripped_locked() const;
    bool refuses_write() const;  // tripped: logs why

    const card::Family family_;
    const uint16_t base_;
    const unsigned channels_;
    const std::optional<SafeState> safe_;

    std::mutex mutex_;
    std::condition_variable watchdog_wakeup_;
    bool stopping_ = false;
    bool safe_state_written_ = false;
    KernelArming* arming_ = nullptr;
    bool latch_ = false;
    bool latched_ = false;
    std::chrono::steady_clock::time_point last_write_;

    std::optional<uint16_t> outputs_;  // the outputs cannot be read back
    std::array<uint16_t, 8> codes_{};
    std::array<uint16_t, 8> ranges_{};
    std::array<int16_t, 8> millivolts_{};
};

}  // namespace modbus_node

#endif
