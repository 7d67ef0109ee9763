/*
 * Sets and reads control colours through the palette: line edits and drop-down lists keep their
 * background in Base, other controls in Window, so color reads back the same role that set_color
 * wrote.
 */
#include "control_color.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

namespace toolkit {
namespace {

bool has_text_area(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control);
}

}  // namespace

void set_color(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    if (has_text_area(control)) {
        palette.setColor(QPalette::Base, color);
        // A closed drop-down list is drawn as a button by most styles.
        if (qobject_cast<QComboBox*>(control)) palette.setColor(QPalette::Button, color);
    } else {
        palette.setColor(QPalette::Window, color);
        // Without auto-fill, a plain widget does not paint its Window colour behind itself.
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

QColor color(const QWidget* control) {
    return control->palette().color(has_text_area(control) ? QPalette::Base : QPalette::Window);
}

// Writes all three text roles so labels, buttons and edits each take the colour through whichever
// role they draw with.
void set_font_color(QWidget* control, const QColor& color) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    control->setPalette(palette);
}

}  // namespace toolkit
