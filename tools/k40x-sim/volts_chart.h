// A chart of each analog channel's volts over the last ten seconds, as the
// virtual card window sampled them: one coloured line per channel, the
// newest sample at the right edge.
#ifndef TOOLS_K40X_SIM_VOLTS_CHART_H
#define TOOLS_K40X_SIM_VOLTS_CHART_H

#include <QWidget>
#include <functional>

#include "volts_history.h"

namespace sim {

class VoltsChart : public QWidget {
    Q_OBJECT

public:
    // range_of(channel) gives the config code the channel's volts are
    // shown in; the chart shows channels 0..channels-1.
    VoltsChart(const VoltsHistory& history, std::function<uint16_t(int)> range_of,
               QWidget* parent = nullptr);
    void set_channels(int channels);

    static QColor channel_color(int channel);
    QSize sizeHint() const override { return {520, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const VoltsHistory& history_;
    std::function<uint16_t(int)> range_of_;
    int channels_ = registers::kK408Channels;
};

}  // namespace sim

#endif
