// Printing an input word the ways di and watch offer.
#ifndef TOOLS_K40X_INPUT_FORMAT_H
#define TOOLS_K40X_INPUT_FORMAT_H

#include <cstdint>
#include <string>

#include "command.h"

namespace k40x {

// hex: "0x8001\n"; bin: 16 digits, input 15 first; lines: "inN V" for every
// input whose bit is set in `which`, input 0 first, its label in place of
// inN when `card` gives it one.
std::string format_inputs(uint16_t word, Format format, uint16_t which = 0xFFFF,
                          const card::NamedCard* card = nullptr);

}  // namespace k40x

#endif
