/*
 * Builds each toolkit control with new, under the given parent, and returns it after one shared
 * helper has set its object name and its geometry scaled from design pixels. The drop-down list
 * also gets two private classes: a delegate that gives every item one height, and a combo box
 * subclass that paints its own text. A label of width 0 is first placed and then sized to its
 * caption.
 */
#include "controls.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "design_scale.h"

namespace toolkit {
namespace {

// The four bounds values are scaled one by one, so rounding can differ between them. The same
// pointer comes back typed as the caller's control, so each make_ function can return it directly.
template <class Control>
Control* place(Control* control, const char* name, Bounds b) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(scaled(b.left, b.top, b.width, b.height));
    return control;
}

// Draws every item of a list at one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the height is replaced; the width is the one the base delegate computed for the
        // item.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
    }

private:
    int height_;
};

// A drop-down list that draws its own text across the whole field left of
// the arrow: the items carry leading blanks for alignment, and the margins
// of most styles would cut their ends off in the design width.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Clearing the text first makes the style draw only the frame and arrow, so the text is
        // not drawn twice.
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        const int margin = scaled(3);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        // The text runs from the margin to the arrow's left edge: with an arrow at x 100 and a
        // 3-pixel margin, the rectangle starts at x 3 and is 97 wide.
        painter.drawText(QRect(margin, 0, arrow.left() - margin, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         currentText());
    }
};

}  // namespace

QLabel* make_label(QWidget* parent, const char* name, Bounds bounds, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    // Width 0 is placed with width 1 so that position and height are still scaled, then widened to
    // the caption's size hint at the scaled height.
    if (bounds.width == 0) {
        place(label, name, {bounds.left, bounds.top, 1, bounds.height});
        label->resize(label->sizeHint().width(), label->height());
        return label;
    }
    return place(label, name, bounds);
}

QLineEdit* make_edit(QWidget* parent, const char* name, Bounds bounds, const QString& text) {
    return place(new QLineEdit(text, parent), name, bounds);
}

QPushButton* make_button(QWidget* parent, const char* name, Bounds bounds, const QString& caption) {
    return place(new QPushButton(caption, parent), name, bounds);
}

QGroupBox* make_group_box(QWidget* parent, const char* name, Bounds bounds, const QString& caption) {
    return place(new QGroupBox(caption, parent), name, bounds);
}

QCheckBox* make_check_box(QWidget* parent, const char* name, Bounds bounds) {
    return place(new QCheckBox(parent), name, bounds);
}

QComboBox* make_drop_down_list(QWidget* parent, const char* name, Bounds bounds,
                               const QStringList& items, int item_height) {
    auto* list = place(new DropDownList(parent), name, bounds);
    list->setEditable(false);
    list->addItems(items);
    // The list is the delegate's parent, and the item height is scaled like the bounds.
    list->setItemDelegate(new FixedHeightDelegate(scaled(item_height), list));
    return list;
}

Shape* make_shape(QWidget* parent, const char* name, Bounds bounds) {
    return place(new Shape(parent), name, bounds);
}

}  // namespace toolkit
