/*
 * Stores a fill colour and an outline colour, and repaints only when one of them changes. Each
 * paint draws an antialiased circle with a 1-pixel outline, fitted to the smaller side of the
 * control.
 */
#include "shape.h"

#include <QPainter>

namespace toolkit {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::set_brush_color(const QColor& color) {
    // An unchanged colour returns early, so no repaint is scheduled.
    if (color == brush_) return;
    brush_ = color;
    update();
}

void Shape::set_pen_color(const QColor& color) {
    if (color == pen_) return;
    pen_ = color;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(pen_, 1));
    painter.setBrush(brush_);
    // For a 17 x 30 control the diameter is 17, and the circle's rectangle starts at (0.5, 7.0)
    // and is 16 wide and 16 high.
    const int diameter = qMin(width(), height());
    // Inset by half the pen so the outline stays inside the control.
    const QRectF circle((width() - diameter) / 2.0 + 0.5, (height() - diameter) / 2.0 + 0.5,
                        diameter - 1.0, diameter - 1.0);
    painter.drawEllipse(circle);
}

}  // namespace toolkit
