// The values of k40x's arguments, each read from its text by one parser
// that the table's rows call: the value, or what was expected instead.
#ifndef TOOLS_K40X_ARGS_VALUES_H
#define TOOLS_K40X_ARGS_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "args_table.h"

namespace k40x {

// The card's positionals, which fill the command's common part.
ArgumentRow card_row();    // CARD: a card's name in the cards file
ArgumentRow family_row();  // FAMILY: K406 or K408
ArgumentRow base_row();    // BASE: hex 0..FFFF

// CHANNEL: decimal below the family's channel count, or on a named card
// its number or label.
Read<uint16_t> read_channel(std::string_view text, const Command& command);
// VOLTS: a finite number (numbers.h); its range is checked later.
Read<float> read_volts(std::string_view text);
// CODE: hex 0..FFF.
Read<uint16_t> read_code(std::string_view text);
// PATTERN: hex 0..FFFF, or on a named card output labels joined by commas
// (a label wins over the same hex).
Read<uint16_t> read_pattern(std::string_view text, const Command& command);
// FILE: any name but "".
Read<std::string> read_file(std::string_view text);

// --range: a range's name or config code 0..3 (range.h).
Read<uint16_t> read_range(std::string_view text);
// --format: hex, bin or lines.
Read<Format> read_format(std::string_view text);
// --interval: milliseconds 1..kMaxIntervalMs.
Read<unsigned> read_interval_ms(std::string_view text);
// --count, --last: 1 or more.
Read<uint64_t> read_count(std::string_view text);
// --heartbeat: milliseconds within the driver's bounds (fail_safe.h).
Read<uint32_t> read_heartbeat_ms(std::string_view text);

}  // namespace k40x

#endif
