/*
 * Digital entry points pass their family's DigitalLayout, which fixes the offsets and the byte
 * order. K408 uses one layout for outputs and inputs alike, since both share its two registers.
 */
#include "k406.h"
#include "registers.h"

extern "C" {

void K406_DO(PortAddress base, OutputWord pattern) {
    registers::write_outputs(registers::kK406Outputs, base, pattern);
}

void K408_DO(PortAddress base, OutputWord pattern) {
    registers::write_outputs(registers::kK408, base, pattern);
}

InputWord K406_DI(PortAddress base) {
    return registers::read_inputs(registers::kK406Inputs, base);
}

InputWord K408_DI(PortAddress base) {
    return registers::read_inputs(registers::kK408, base);
}

}  // extern "C"
