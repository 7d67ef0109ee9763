/*
 * Converts design pixels to screen pixels with the primary screen's logical vertical density over
 * kDesignDpi, and asks the screen again on every call. At 96 dots per inch the factor is 0.8, so
 * scaled(17) is lround(13.6), which is 14.
 */
#include "design_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace toolkit {

double design_scale_factor() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / kDesignDpi : 1.0;
}

int scaled(int design_pixels) {
    return static_cast<int>(std::lround(design_pixels * design_scale_factor()));
}

QRect scaled(int left, int top, int width, int height) {
    return QRect(scaled(left), scaled(top), scaled(width), scaled(height));
}

}  // namespace toolkit
