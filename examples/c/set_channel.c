/*
 * Sets channel 3 of a K408 card at 0x2C0 to 2.5 V (the channel is set to
 * the -5..5 V range on the card), switches outputs 0 and 15 on and prints
 * the inputs. To try it without a card: PORTIO_SIM=/tmp/card.portsim ./set_channel
 */
#include <k406.h>
#include <stdio.h>

int main(void) {
    const PortAddress base = 0x2C0;
    if (K408_DriverInit() != ErrNone) {
        fprintf(stderr, "set_channel: no port access (see: k40x doctor)\n");
        return 1;
    }
    const ResultCode result = K408_DaFloat(base, 3, K406_RANGE_PM_5V, 2.5f);
    if (result != ErrNone) {
        fprintf(stderr, "set_channel: K408_DaFloat failed with %u\n", (unsigned)result);
        return 1;
    }
    K408_DO(base, 0x8001);
    printf("library version 0x%04X, inputs 0x%04X\n", (unsigned)K406_GetDLLVersion(),
           (unsigned)K408_DI(base));
    K408_DriverClose();
    return 0;
}
