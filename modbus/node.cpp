/*
 * Keeps the card as the server serves it under one mutex: the output word, each channel's code,
 * config and millivolts. Connection threads carry their writes through it to the k40x calls. Each
 * write checks for a trip, validates, writes the ports, then calls wrote(), which moves the
 * watchdog's deadline. run_watchdog, on its own thread, waits on the condition variable until
 * last_write_ plus the period, writes the safe state once and then sleeps until a later write or
 * stop(). copy_to fills a libmodbus mapping from the same state for reads.
 */
#include "node.h"

#include <cstdio>
#include <modbus/modbus.h>
#include <string>

#include "family_calls.h"
#include "log.h"
#include "range.h"
#include "register_map.h"

namespace modbus_node {
namespace {

// The range's bounds are volts, so they are scaled by 1000: a range with low 0 and high 5 accepts
// 0..5000 mV, both ends included.
bool in_range(uint16_t config, int value_mv) {
    const card::Range& r = card::range(config);
    return value_mv >= r.low * 1000 && value_mv <= r.high * 1000;
}

}  // namespace

Node::Node(card::Family family, uint16_t base, const std::array<uint16_t, 8>& start_ranges,
           std::optional<SafeState> safe, std::optional<uint16_t> known_outputs)
    : family_(family),
      base_(base),
      channels_(card::info(family).channels),
      safe_(std::move(safe)),
      last_write_(std::chrono::steady_clock::now()),
      outputs_(known_outputs) {
    ranges_ = start_ranges;
}

void Node::set_fail_safe(KernelArming* arming, bool latch) {
    std::lock_guard lock(mutex_);
    arming_ = arming;
    latch_ = latch;
}

// The caller holds mutex_. The watchdog's latch is checked first, and only then is the driver
// asked, once per call.
bool Node::tripped_locked() const { return latched_ || (arming_ && arming_->tripped()); }

bool Node::tripped() {
    std::lock_guard lock(mutex_);
    return tripped_locked();
}

// Runs under the caller's lock and logs every refused write, naming whether the watchdog's latch
// or the driver caused it.
bool Node::refuses_write() const {
    if (!tripped_locked()) return false;
    log_line(std::string("write refused: the card is tripped") +
             (latched_ ? " (the watchdog's safe state is latched)" : " (by the kernel driver)") +
             "; write 1 to coil 100 to clear it");
    return true;
}

// Writing 0 changes nothing. Writing 1 clears the driver's trip first, and if the driver refuses,
// the latch is left set as well.
uint8_t Node::write_trip_coil(bool on) {
    std::lock_guard lock(mutex_);
    if (!on) return 0;
    if (arming_ && !arming_->clear()) return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    if (latched_) log_line("fail-safe: the watchdog's latch cleared");
    latched_ = false;
    // The watchdog starts over from now.
    wrote();
    return 0;
}

// Blocks for as long as another thread holds the lock, so a hung connection stops the service
// manager's alive ping.
void Node::check_alive() { std::lock_guard lock(mutex_); }

uint8_t Node::write_coils(unsigned first, unsigned count, uint32_t bits) {
    std::lock_guard lock(mutex_);
    if (refuses_write()) return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    // count ones shifted up to first: first 3, count 2 gives 0x18. Only first 0 with count 16
    // gives 0xFFFF, the one write allowed while the word is unknown.
    const uint32_t mask = ((1u << count) - 1) << first;
    if (!outputs_ && mask != 0xFFFF) {
        log_line("coils refused: the other outputs are unknown (they cannot be read back), so this "
                 "write would switch them off; write all 16 coils once (function 15, address 0, "
                 "16 coils)");
        return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    }
    // Bits outside the mask keep their value and bits inside come from `bits`: outputs 0x00F0 with
    // first 0, count 4, bits 0b1010 give 0x00FA.
    outputs_ = static_cast<uint16_t>((outputs_.value_or(0) & ~mask) | ((bits << first) & mask));
    k40x::write_outputs(family_, base_, *outputs_);
    wrote();
    return 0;
}

uint8_t Node::write_registers(unsigned first, unsigned count, const uint16_t* values) {
    std::lock_guard lock(mutex_);
    if (refuses_write()) return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    // The dereference requires the caller to have checked that the addresses lie in one block. The
    // channel is the address modulo 100, so address 203 is channel 3.
    const Block block = *holding_block(first, count, channels_);
    const unsigned first_channel = first % 100;
    // Every value is checked before any port is touched, so one bad value leaves every register
    // and the card as they were. A millivolt register's word is read as signed: 0xFFFF is -1 mV.
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t value = values[i];
        const bool valid = block == Block::Code    ? value <= kMaxCode
                           : block == Block::Range ? value <= kMaxConfig
                                                   : in_range(ranges_[first_channel + i],
                                                              static_cast<int16_t>(value));
        if (!valid) return MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
    }
    for (unsigned i = 0; i < count; ++i) {
        const unsigned ch = first_channel + i;
        if (block == Block::Code) {
            codes_[ch] = values[i];
            k40x::da_hex(family_, base_, static_cast<uint16_t>(ch), values[i]);
        } else if (block == Block::Range) {
            ranges_[ch] = values[i];  // the card's range is set on the card; no port
        } else {
            write_millivolts(ch, static_cast<int16_t>(values[i]));
        }
    }
    wrote();
    return 0;
}

// The caller holds the lock. The code register is set from the library's volts_to_code under the
// channel's current config, so a read shows the code this value maps to.
void Node::write_millivolts(unsigned channel, int16_t millivolts) {
    const uint16_t config = ranges_[channel];
    const float volts = static_cast<float>(millivolts) / 1000.0f;
    k40x::da_float(family_, base_, static_cast<uint16_t>(channel), config, volts);
    millivolts_[channel] = millivolts;
    codes_[channel] = card::volts_to_code(config, volts);
}

// While the output word is unknown the coils read 0. Without read_card the input tables keep
// whatever they last held.
void Node::copy_to(modbus_mapping_t* mapping, bool read_card) {
    std::lock_guard lock(mutex_);
    const uint16_t outputs = outputs_.value_or(0);
    for (unsigned i = 0; i < kLines; ++i) mapping->tab_bits[i] = (outputs >> i) & 1;
    mapping->tab_bits[kTripAddress] = 0;  // the clearing coil holds nothing
    for (unsigned ch = 0; ch < channels_; ++ch) {
        mapping->tab_registers[kCodeBlock + ch] = codes_[ch];
        mapping->tab_registers[kRangeBlock + ch] = ranges_[ch];
        mapping->tab_registers[kMillivoltBlock + ch] = static_cast<uint16_t>(millivolts_[ch]);
    }
    if (!read_card) return;
    const uint16_t inputs = k40x::read_inputs(family_, base_);
    for (unsigned i = 0; i < kLines; ++i) mapping->tab_input_bits[i] = (inputs >> i) & 1;
    mapping->tab_input_registers[0] = inputs;
    mapping->tab_input_bits[kTripAddress] = tripped_locked();
}

// The caller holds the lock. A notify is only needed when the watchdog is parked after writing the
// safe state. Otherwise it sits in wait_until on the old deadline, wakes there, finds the new one
// later and waits again.
void Node::wrote() {
    last_write_ = std::chrono::steady_clock::now();
    if (safe_state_written_) {
        safe_state_written_ = false;
        watchdog_wakeup_.notify_one();
    }
}

// Only run_watchdog calls this, and only when safe_ is set. Setting outputs_ makes the word known,
// so later partial coil writes are allowed.
void Node::write_safe_state() {
    const SafeState& safe = *safe_;
    outputs_ = safe.outputs;
    k40x::write_outputs(family_, base_, *outputs_);
    char head[96];
    std::snprintf(head, sizeof head, "fail-safe: no write request for %g s; outputs 0x%04X",
                  safe.seconds, safe.outputs);
    std::string line = head;
    for (unsigned ch = 0; ch < channels_; ++ch) {
        const auto& mv = safe.millivolts[ch];
        if (!mv) continue;
        // A client may have changed the channel's range since the start.
        if (!in_range(ranges_[ch], *mv)) {
            line += ", channel " + std::to_string(ch) + " left (" + std::to_string(*mv) +
                    " mV outside its range)";
            continue;
        }
        write_millivolts(ch, *mv);
        line += ", channel " + std::to_string(ch) + " " + std::to_string(*mv) + " mV";
    }
    // With latch set, refuses_write rejects every write until coil 100 clears latched_.
    if (latch_) {
        latched_ = true;
        line += "; latched: writes are refused until coil 100 is written 1";
    }
    log_line(line);
}

// A watchdog of 2.5 s becomes a steady_clock period of 2.5 s. The lock is held except while
// waiting, and each wake-up, spurious or not, goes round the loop to check again. While latched
// the safe state is not rewritten, but it is still marked written, so the thread parks.
void Node::run_watchdog() {
    if (!safe_) return;
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(safe_->seconds));
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (safe_state_written_) {
            watchdog_wakeup_.wait(lock);
            continue;
        }
        const auto due = last_write_ + period;
        if (std::chrono::steady_clock::now() < due) {
            watchdog_wakeup_.wait_until(lock, due);
            continue;
        }
        // A latch set by an earlier expiry is already in force, and writing again would repeat the
        // same words.
        if (!latched_) write_safe_state();
        safe_state_written_ = true;
    }
}

// notify_all wakes the thread from either kind of wait, so it sees stopping_ and returns.
void Node::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    watchdog_wakeup_.notify_all();
}

}  // namespace modbus_node
