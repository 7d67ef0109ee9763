// A control's colour, the one property that stands for "its background":
// the text area of edits and drop-down lists, the filled background of
// everything else.
#ifndef PANEL_TOOLKIT_CONTROL_COLOR_H
#define PANEL_TOOLKIT_CONTROL_COLOR_H

#include <QColor>
#include <QWidget>

namespace toolkit {

void set_color(QWidget* control, const QColor& color);
QColor color(const QWidget* control);

// The colour of a control's own text (labels, buttons, group captions).
void set_font_color(QWidget* control, const QColor& color);

}  // namespace toolkit

#endif
