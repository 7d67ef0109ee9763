// The six-channel panel, K406Diag.
#include "panel_variant.h"

// Binds the panel to the K406 driver entry points, with six channels.
const PanelVariant panel_variant = {
    "Diagnostic Program for K406", " K406_DaFloat() ", 6,
    K406_DriverInit, K406_DriverClose, K406_DaFloat, K406_DO, K406_DI,
};
