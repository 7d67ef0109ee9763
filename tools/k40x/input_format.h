// Printing an input word the ways di and watch offer.
#ifndef TOOLS_K40X_INPUT_FORMAT_H
#define TOOLS_K40X_INPUT_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>

#include "command.h"

namespace k40x {

// hex: "0x8001\n"; bin: 16 digits, input 15 first; lines: "inN V" for every
// input whose bit is set in `which`, input 0 first, its label in place of
// inN when `card` gives it one.
std::string format_inputs(uint16_t word, Format format, uint16_t which = 0xFFFF,
                          const card::NamedCard* card = nullptr);

// The word as one line of JSON: {"time":..,"word":32769,"hex":"0x8001",
// "inputs":{"in0":1,..,"in15":1},"changed":["in0"]}, every input by its
// label on `card` where it has one, else inN. "time" only when `time` is
// not empty, "changed" (the inputs whose bit is set) only when given.
std::string inputs_json(uint16_t word, const card::NamedCard* card, const std::string& time = "",
                        std::optional<uint16_t> changed = std::nullopt);

}  // namespace k40x

#endif
