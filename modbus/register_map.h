// Where each Modbus object of the card lives. Coils 0..15 are the digital
// outputs, discrete inputs 0..15 the digital inputs, input register 0 the
// input word; holding registers come in three blocks of one register per
// channel: raw code, range (config code), millivolts. Discrete input 100
// says the card is tripped (its fail-safe wrote the safe state and refuses
// writes); writing 1 to coil 100 clears the trip.
#ifndef MODBUS_REGISTER_MAP_H
#define MODBUS_REGISTER_MAP_H

#include <cstdint>
#include <optional>
#include <utility>

namespace modbus_node {

inline constexpr unsigned kLines = 16;            // coils, discrete inputs
inline constexpr unsigned kTripAddress = 100;     // the tripped input, the clearing coil
inline constexpr unsigned kBitSpan = kTripAddress + 1;  // past the highest coil and discrete input
inline constexpr unsigned kInputRegisters = 1;
inline constexpr uint16_t kCodeBlock = 0;
inline constexpr uint16_t kRangeBlock = 100;
inline constexpr uint16_t kMillivoltBlock = 200;
inline constexpr unsigned kHoldingSpan = kMillivoltBlock + 8;  // past the highest register

inline constexpr uint16_t kMaxCode = 4095;
inline constexpr uint16_t kMaxConfig = 3;

enum class Block { Code, Range, Millivolts };

// The block that holds every register of first..first+count-1, or nothing
// when one of them is not a register of a channel.
inline std::optional<Block> holding_block(unsigned first, unsigned count, unsigned channels) {
    const unsigned last = first + count - 1;
    for (const auto& [start, block] : {std::pair{kCodeBlock, Block::Code},
                                      std::pair{kRangeBlock, Block::Range},
                                      std::pair{kMillivoltBlock, Block::Millivolts}})
        if (count > 0 && first >= start && last < start + channels) return block;
    return std::nullopt;
}

}  // namespace modbus_node

#endif
