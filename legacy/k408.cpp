/*
 * Implements the legacy K408 entry points on the shared register helpers, passing the legacy K408
 * layout to the digital calls so that their byte order is the one k408.h describes.
 */
#include "k408.h"
#include "registers.h"

extern "C" {

int16_t SHORT_SUB_2(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }

float FLOAT_SUB_2(float a, float b) { return a - b; }

uint16_t K408_Get_DLL_Version(void) { return 0x0102; }

void K408_DA(PortAddress base, uint16_t channel, uint16_t code) {
    // Channel 8 and up would land on the digital output registers.
    if (channel < registers::kK408Channels) registers::write_analog(base, channel, code);
}

void K408_DO(PortAddress base, OutputWord pattern) {
    registers::write_outputs(registers::kK408Legacy, base, pattern);
}

InputWord K408_DI(PortAddress base) {
    return registers::read_inputs(registers::kK408Legacy, base);
}

}  // extern "C"
