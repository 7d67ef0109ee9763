// Creating the toolkit's controls from a window definition: each gets its
// name (its object name, by which handlers find it again), its parent and
// its bounds in design pixels, scaled to the screen.
#ifndef PANEL_TOOLKIT_CONTROLS_H
#define PANEL_TOOLKIT_CONTROLS_H

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "shape.h"

namespace toolkit {

// Left, top, width and height in design pixels.
struct Bounds {
    int left;
    int top;
    int width;
    int height;
};

// A label; width 0 sizes it to its caption.
QLabel* make_label(QWidget* parent, const char* name, Bounds bounds, const QString& caption);
QLineEdit* make_edit(QWidget* parent, const char* name, Bounds bounds, const QString& text);
QPushButton* make_button(QWidget* parent, const char* name, Bounds bounds, const QString& caption);
QGroupBox* make_group_box(QWidget* parent, const char* name, Bounds bounds, const QString& caption);
// A check box without a caption.
QCheckBox* make_check_box(QWidget* parent, const char* name, Bounds bounds);
// A drop-down list whose text cannot be edited, its items drawn at a fixed
// height (design pixels).
QComboBox* make_drop_down_list(QWidget* parent, const char* name, Bounds bounds,
                               const QStringList& items, int item_height);
Shape* make_shape(QWidget* parent, const char* name, Bounds bounds);

}  // namespace toolkit

#endif
