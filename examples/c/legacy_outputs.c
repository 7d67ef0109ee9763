/*
 * Drives a K408 card through the legacy library: writes code 0xFFF to
 * channel 2 and the outputs 0x8001, then prints the inputs.
 * To try it without a card: PORTIO_SIM=/tmp/card.portsim ./legacy_outputs
 */
#include <k408.h>
#include <stdio.h>

int main(void) {
    const PortAddress base = 0x2C0;
    K408_DA(base, 2, 0x0FFF);
    K408_DO(base, 0x8001);
    printf("legacy library version 0x%04X, inputs 0x%04X\n", (unsigned)K408_Get_DLL_Version(),
           (unsigned)K408_DI(base));
    return 0;
}
