// A round lamp that is lit or dark; "lit" is also a property, for tests.
#ifndef TOOLS_K40X_SIM_LAMP_H
#define TOOLS_K40X_SIM_LAMP_H

#include <QWidget>

namespace sim {

class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ lit WRITE set_lit)

public:
    explicit Lamp(QWidget* parent = nullptr);
    bool lit() const { return lit_; }
    void set_lit(bool lit);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_ = false;
};

}  // namespace sim

#endif
