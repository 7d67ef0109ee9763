/*
 * Draws a fixed-size red circle, bright when lit, dark otherwise; set_lit() repaints only on
 * change.
 */
#include "lamp.h"

#include <QPainter>

namespace sim {

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void Lamp::set_lit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(lit_ ? QColor(255, 40, 40) : QColor(60, 20, 20));
    // Inset by a pixel so the pen's edge stays inside.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

}  // namespace sim
