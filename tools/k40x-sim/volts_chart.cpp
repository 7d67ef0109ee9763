/*
 * Paints the last span of a VoltsHistory as one antialiased line per shown channel, over a grid
 * and a volts axis shared by all of them. At each paint, every channel's range comes from the
 * range_of_ callback, and its codes are converted to volts in that range. A range change therefore
 * redraws that channel's whole history in the new range at the next paint. set_channels sets how
 * many channels are drawn and asks for a repaint; the timeline is measured from the newest sample.
 */
#include "volts_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "range.h"

namespace sim {

VoltsChart::VoltsChart(const VoltsHistory& history, std::function<uint16_t(int)> range_of, QWidget* parent)
    : QWidget(parent), history_(history), range_of_(std::move(range_of)) {
    setMinimumSize(360, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void VoltsChart::set_channels(int channels) {
    channels_ = channels;
    update();
}

// The colours are indexed by channel; the tests find each line in the image by its colour.
QColor VoltsChart::channel_color(int channel) {
    static const QColor kColors[registers::kK408Channels] = {
        QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
        QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf)};
    return kColors[channel];
}

void VoltsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The volts axis spans every range in use, so lines in different
    // ranges share one scale.
    double low = 0, high = 0;
    for (int c = 0; c < channels_; ++c) {
        const card::Range& r = card::range(range_of_(c));
        low = std::min(low, r.low);
        high = std::max(high, r.high);
    }
    const QFontMetrics metrics(font());
    const int left = metrics.horizontalAdvance(QStringLiteral("-10 V")) + 8;
    // 6 px margins above and below the plot, plus one text line under it for the time labels.
    const QRectF plot(left, 6, width() - left - 8, height() - 12 - metrics.height());
    // Maps low to the plot's bottom edge and high to its top edge.
    const auto y_of = [&](double volts) { return plot.bottom() - (volts - low) / (high - low) * plot.height(); };

    painter.setPen(QColor(0xe0, 0xe0, 0xe0));
    for (int second = 0; second <= 10; second += 2) {
        const double x = plot.left() + plot.width() * second / 10.0;
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    // Horizontal grid steps: a span over 10 V gets 5 V steps (for -10..10, lines at -10, -5, 0, 5
    // and 10), over 5 V gets 2.5 V, otherwise 1 V. The 1e-9 lets the line at high survive
    // floating-point accumulation.
    const double step = high - low > 10 ? 5 : (high - low > 5 ? 2.5 : 1);
    for (double v = low; v <= high + 1e-9; v += step)
        painter.drawLine(QPointF(plot.left(), y_of(v)), QPointF(plot.right(), y_of(v)));
    painter.setPen(Qt::darkGray);
    painter.drawRect(plot);
    for (const double v : {low, 0.0, high})
        painter.drawText(QRectF(0, y_of(v) - metrics.height() / 2.0, left - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 V").arg(v));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), metrics.height()),
                     Qt::AlignLeft, QStringLiteral("-10 s"));
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), metrics.height()),
                     Qt::AlignRight, QStringLiteral("now"));

    const auto& samples = history_.samples();
    if (samples.empty()) return;
    // Age is measured from the newest sample, not from the clock, so the newest sample is always
    // at the right edge.
    const int64_t now = samples.back().ms;
    const auto x_of = [&](int64_t ms) {
        const double age = static_cast<double>(now - ms) / VoltsHistory::kSpanMs;
        // Ages are capped at one span, so the one sample kept from before the span sits on the
        // left edge.
        return plot.right() - std::min(age, 1.0) * plot.width();
    };
    // One extra pixel above and below keeps the full pen width of a line at a range's top or
    // bottom.
    painter.setClipRect(plot.adjusted(0, -1, 0, 1));
    for (int c = 0; c < channels_; ++c) {
        const uint16_t config = range_of_(c);
        QPainterPath line;
        for (size_t i = 0; i < samples.size(); ++i) {
            const QPointF point(x_of(samples[i].ms), y_of(card::code_to_volts(config, samples[i].codes[c])));
            if (i == 0) line.moveTo(point);
            else line.lineTo(point);
        }
        painter.setPen(QPen(channel_color(c), 1.5));
        painter.drawPath(line);
    }
}

}  // namespace sim
