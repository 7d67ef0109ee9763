// The eight-channel panel, K408Diag.
#include "panel_variant.h"

// Binds the panel to the K408 driver entry points, with eight channels.
const PanelVariant panel_variant = {
    "Diagnostic Program for K408", " K408_DaFloat() ", 8,
    K408_DriverInit, K408_DriverClose, K408_DaFloat, K408_DO, K408_DI,
};
