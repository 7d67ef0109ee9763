// Shape: a circle filled with its brush colour and outlined with its pen
// colour. The circle's diameter is the smaller side of the control and it
// sits in the control's centre, so a 17 x 30 shape shows a 17-pixel circle.
#ifndef PANEL_TOOLKIT_SHAPE_H
#define PANEL_TOOLKIT_SHAPE_H

#include <QColor>
#include <QWidget>

namespace toolkit {

class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent = nullptr);

    QColor brush_color() const { return brush_; }
    void set_brush_color(const QColor& color);
    QColor pen_color() const { return pen_; }
    void set_pen_color(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brush_{255, 255, 255};
    QColor pen_{0, 0, 0};
};

}  // namespace toolkit

#endif
