// PanelVariant: what differs between the two panel programs. Each program
// links exactly one definition of panel_variant (variant_k408.cpp or
// variant_k406.cpp), so it imports only its own family's five entry points
// from libK406 and the loader refuses to start it when one is missing.
#ifndef PANEL_PANEL_VARIANT_H
#define PANEL_PANEL_VARIANT_H

#include "k406.h"

struct PanelVariant {
    const char* caption;         // window caption
    const char* analog_caption;  // caption of the analog output group
    int channels;                // analog channels N: rows CH 0 .. N-1

    // The family's entry points.
    ResultCode (*DriverInit)(void);
    void (*DriverClose)(void);
    ResultCode (*DaFloat)(PortAddress base, uint16_t channel, ConfigCode config, float volts);
    void (*DO)(PortAddress base, OutputWord pattern);
    InputWord (*DI)(PortAddress base);
};

// The variant this program was built as.
extern const PanelVariant panel_variant;

#endif
