// Scaling from the design density of the window definitions, 120 pixels
// per inch, to the screen's logical density (device-independent pixels;
// Qt scales those to a high-density screen on its own).
#ifndef PANEL_TOOLKIT_DESIGN_SCALE_H
#define PANEL_TOOLKIT_DESIGN_SCALE_H

#include <QRect>

namespace toolkit {

inline constexpr double kDesignDpi = 120.0;

// Screen pixels per design pixel, from the primary screen (1.0 without one).
double design_scale_factor();

// A design length in screen pixels, rounded.
int scaled(int design_pixels);

// A design rectangle (left, top, width, height) in screen pixels; each
// value is scaled on its own.
QRect scaled(int left, int top, int width, int height);

}  // namespace toolkit

#endif
