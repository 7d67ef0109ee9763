/*
 * Shows one card of a simulated port space. The constructor opens the space and builds a header
 * and four sections, then a timer calls refresh() every kRefreshMs. refresh() reads the card
 * through libk40x, appends its codes to history_ for the chart, updates the trip banner, and
 * touches the widgets only when the state differs from shown_ or stale_ forces a full draw.
 * Choosing another family, base or named card clears the history, relabels the lines and sets
 * stale_. Clicking an input switch writes a new input word to the space, while inputs changed
 * elsewhere are only mirrored.
 */
#include "sim_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "lamp.h"
#include "range.h"
#include "sim_trip.h"
#include "volts_chart.h"

namespace sim {
namespace {

// The family box gets its items in this order, so a box index indexes this array directly.
constexpr card::Family kFamilies[] = {card::Family::K406, card::Family::K408,
                                      card::Family::K408Legacy};

// Upper-case hex zero-padded to at least digits: hex(0x2c0, 3) is "2C0", hex(5, 3) is "005", and
// wider values are not cut.
QString hex(unsigned value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// A box with one widget per digital line, each above its line number
// (and label, when the card has one for it).
template <typename MakeWidget>
QGroupBox* bit_row(const QString& title, MakeWidget make, std::array<QLabel*, 16>& names) {
    // Each line's widget goes in row 0 with its number label beneath. The labels are stored in
    // names so show_names() can relabel them later.
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    for (int bit = 0; bit < 16; ++bit) {
        grid->addWidget(make(bit), 0, bit, Qt::AlignHCenter);
        names[bit] = new QLabel(QString::number(bit));
        names[bit]->setAlignment(Qt::AlignHCenter);
        grid->addWidget(names[bit], 1, bit, Qt::AlignHCenter);
    }
    return box;
}

// Folds the legacy variant into K408 for matching named cards, so a K408 entry at the same base
// also names a card shown in legacy byte order.
card::Family as_named(card::Family f) { return f == card::Family::K408Legacy ? card::Family::K408 : f; }

// Turns the family into libk40x's constant for the port-space calls. The final return covers a
// value outside the three enumerators.
int family_number(card::Family f) {
    switch (f) {
        case card::Family::K406: return K40X_K406;
        case card::Family::K408: return K40X_K408;
        case card::Family::K408Legacy: return K40X_K408_LEGACY;
    }
    return K40X_K408;
}

// Opens (creating if missing) the file; null with libk40x's "FILE: why" kept.
k40x_portspace* open_space(const QString& file, QString& why) {
    k40x_portspace* space = nullptr;
    // why is written only on failure; callers test the returned pointer, not why.
    if (k40x_portspace_open(file.toLocal8Bit().constData(), 1, &space) != K40X_OK)
        why = QString::fromUtf8(k40x_last_error());
    return space;
}

}  // namespace

SimWindow::SimWindow(const QString& file, card::Family family, uint16_t base, QWidget* parent,
                     std::vector<card::NamedCard> named, const QString& cards_problem)
    : QWidget(parent), file_(file.toStdString()), family_(family), base_(base), named_(std::move(named)) {
    QString why;
    // sim_ owns the space. When it is null, the header is still built so the window can say why.
    sim_.reset(open_space(file, why));
    setWindowTitle(QStringLiteral("Virtual card - %1").arg(file));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_header(file));
    if (!cards_problem.isEmpty()) {
        auto* problem = new QLabel(QStringLiteral("Cards file not used: %1").arg(cards_problem));
        problem->setObjectName(QStringLiteral("cardsProblem"));
        problem->setWordWrap(true);
        problem->setStyleSheet(QStringLiteral("color: #b00000"));
        layout->addWidget(problem);
    }
    if (!sim_) {
        auto* message = new QLabel(QStringLiteral("Cannot use %1.").arg(why));
        message->setObjectName(QStringLiteral("message"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
        layout->addWidget(message);
        // Without a space the sections, banner and timer are never created. The header controls
        // are disabled, and refresh() returns early on a null sim_.
        family_box_->setEnabled(false);
        base_edit_->setEnabled(false);
        return;
    }
    trip_banner_ = new QLabel;
    trip_banner_->setObjectName(QStringLiteral("tripBanner"));
    trip_banner_->setWordWrap(true);
    trip_banner_->setStyleSheet(QStringLiteral("background: #b00000; color: white; font-weight: bold; padding: 4px"));
    trip_banner_->hide();
    layout->addWidget(trip_banner_);
    layout->addWidget(build_analog());
    layout->addWidget(build_chart());
    layout->addWidget(build_outputs());
    layout->addWidget(build_inputs());
    // Starts the clock whose elapsed times stamp each history_ sample.
    since_start_.start();
    // The family index was set in build_header before currentIndexChanged was connected, so no
    // signal ran. This call does the first setup: rows, names and a full draw. It needs every
    // build_* call done first.
    choose_family(family_box_->currentIndex());
    connect(&timer_, &QTimer::timeout, this, &SimWindow::refresh);
    timer_.start(kRefreshMs);
}

QWidget* SimWindow::build_header(const QString& file) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Card")));
    family_box_ = new QComboBox;
    family_box_->setObjectName(QStringLiteral("family"));
    for (const card::Family f : kFamilies) {
        family_box_->addItem(f == card::Family::K408Legacy
                                 ? QStringLiteral("K408 (legacy byte order)")
                                 : QString::fromLatin1(card::info(f).name));
        // Selected while building, before the signal is connected below, so this triggers nothing.
        if (f == family_) family_box_->setCurrentIndex(family_box_->count() - 1);
    }
    family_box_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(family_box_);
    row->addWidget(new QLabel(QStringLiteral("at")));
    base_edit_ = new QLineEdit(hex(base_, 3));
    base_edit_->setObjectName(QStringLiteral("base"));
    base_edit_->setMaximumWidth(70);
    base_edit_->setToolTip(QStringLiteral("Base address, hex 0..FFFF"));
    row->addWidget(base_edit_);
    if (!named_.empty()) {
        named_box_ = new QComboBox;
        named_box_->setObjectName(QStringLiteral("named"));
        named_box_->setToolTip(QStringLiteral("The cards of the cards file"));
        // Item 0 means no named card, so named card i sits at index i + 1; choose_named and
        // show_names keep that offset.
        named_box_->addItem(QStringLiteral("(no name)"));
        for (const card::NamedCard& n : named_)
            named_box_->addItem(QStringLiteral("%1: %2 at %3")
                                    .arg(QString::fromStdString(n.name), QString::fromLatin1(card::info(n.family).name),
                                         hex(n.base, 3)));
        row->addWidget(named_box_);
        // activated fires only on a user's choice, not on show_names' setCurrentIndex, so picking
        // does not loop back here.
        connect(named_box_, &QComboBox::activated, this, &SimWindow::choose_named);
    }
    row->addStretch();
    count_label_ = new QLabel;
    count_label_->setObjectName(QStringLiteral("accessCount"));
    count_label_->setToolTip(file);
    row->addWidget(count_label_);
    connect(family_box_, &QComboBox::currentIndexChanged, this, &SimWindow::choose_family);
    // The typed text is checked only when editing ends, on Return or loss of focus.
    connect(base_edit_, &QLineEdit::editingFinished, this, &SimWindow::choose_base);
    return header;
}

QWidget* SimWindow::build_analog() {
    auto* box = new QGroupBox(QStringLiteral("Analog outputs"));
    auto* grid = new QGridLayout(box);
    // Rows are built for the largest channel count; choose_family hides those the chosen family
    // lacks.
    for (int c = 0; c < registers::kK408Channels; ++c) {
        ChannelRow& row = channels_[c];
        const QString n = QString::number(c);
        row.name = new QLabel(QStringLiteral("Channel %1").arg(c));
        // The channel's colour in the chart.
        row.name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold")
                                    .arg(VoltsChart::channel_color(c).name()));
        row.code = new QLabel;
        row.code->setObjectName(QStringLiteral("code") + n);
        row.code->setMinimumWidth(90);
        row.range = new QComboBox;
        row.range->setObjectName(QStringLiteral("range") + n);
        for (uint16_t r = 0; r < card::kRangeCount; ++r)
            row.range->addItem(QStringLiteral("%1 V").arg(QString::fromLatin1(card::range(r).name)));
        row.volts = new QLabel;
        row.volts->setObjectName(QStringLiteral("volts") + n);
        row.volts->setMinimumWidth(70);
        row.volts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.bar = new QProgressBar;
        row.bar->setObjectName(QStringLiteral("bar") + n);
        // The bar shows the raw code, not volts, so a range change leaves it alone.
        row.bar->setRange(0, 4095);
        row.bar->setTextVisible(false);
        row.bar->setMinimumWidth(160);
        QWidget* cells[] = {row.name, row.code, row.range, row.volts, row.bar};
        for (int col = 0; col < 5; ++col) grid->addWidget(cells[col], c, col);
        // A new range changes only how the stored code reads in volts. The last shown code is
        // redrawn and the chart repainted without reading the card.
        connect(row.range, &QComboBox::currentIndexChanged, this, [this, c] {
            show_channel(c, shown_.codes[c]);
            chart_->update();
        });
    }
    return box;
}

QWidget* SimWindow::build_chart() {
    auto* box = new QGroupBox(QStringLiteral("Analog outputs over the last 10 s"));
    auto* layout = new QVBoxLayout(box);
    chart_ = new VoltsChart(
        history_, [this](int c) { return static_cast<uint16_t>(channels_[c].range->currentIndex()); });
    chart_->setObjectName(QStringLiteral("chart"));
    layout->addWidget(chart_);
    return box;
}

QWidget* SimWindow::build_outputs() {
    return bit_row(QStringLiteral("Digital outputs"), [this](int bit) {
        // Lamps and switches are kept by bit so show_state can drive them directly.
        lamps_[bit] = new Lamp;
        lamps_[bit]->setObjectName(QStringLiteral("lamp%1").arg(bit));
        return lamps_[bit];
    }, output_names_);
}

QWidget* SimWindow::build_inputs() {
    return bit_row(QStringLiteral("Digital inputs (click to switch)"), [this](int bit) {
        switches_[bit] = new QCheckBox;
        switches_[bit]->setObjectName(QStringLiteral("switch%1").arg(bit));
        // toggled fires for clicks and for setChecked alike; show_state blocks signals while
        // mirroring, so only clicks reach flip_input.
        connect(switches_[bit], &QCheckBox::toggled, this,
                [this, bit](bool on) { flip_input(bit, on); });
        return switches_[bit];
    }, input_names_);
}

void SimWindow::choose_family(int index) {
    // index must lie within kFamilies; the box holds exactly those items, in that order.
    family_ = kFamilies[index];
    const uint16_t channels = card::info(family_).channels;
    for (int c = 0; c < registers::kK408Channels; ++c) {
        const bool used = c < channels;
        for (QWidget* w : {static_cast<QWidget*>(channels_[c].name), static_cast<QWidget*>(channels_[c].code),
                           static_cast<QWidget*>(channels_[c].range), static_cast<QWidget*>(channels_[c].volts),
                           static_cast<QWidget*>(channels_[c].bar)})
            w->setVisible(used);
    }
    chart_->set_channels(channels);
    history_.clear();  // another card's channels
    show_names();
    // Forces the next refresh to redraw every channel and the count, even when the state equals
    // shown_.
    stale_ = true;
    refresh();
}

void SimWindow::choose_named(int index) {
    // Index 0 is "(no name)" and -1 an empty box; both leave the card as it is.
    if (index <= 0) return;
    const card::NamedCard& n = named_[static_cast<size_t>(index - 1)];
    base_ = n.base;
    base_edit_->setText(hex(n.base, 3));
    base_edit_->setStyleSheet(QString());
    for (int i = 0; i < family_box_->count(); ++i)
        if (kFamilies[i] == n.family) family_box_->setCurrentIndex(i);
    // Setting the box runs choose_family through its signal only when the family changes. This
    // explicit call covers the same family, so the new base still clears the history and redraws.
    choose_family(family_box_->currentIndex());
}

const card::NamedCard* SimWindow::shown_named() const {
    // When several entries match the family and base, the first one wins.
    for (const card::NamedCard& n : named_)
        if (n.family == as_named(family_) && n.base == base_) return &n;
    return nullptr;
}

void SimWindow::show_names() {
    const card::NamedCard* n = shown_named();
    // Programmatic selection does not fire activated, so choose_named is not re-entered.
    if (named_box_) named_box_->setCurrentIndex(n ? static_cast<int>(n - named_.data()) + 1 : 0);
    const auto with_label = [&](const QString& text, card::LineKind kind, uint16_t number, const char* glue) {
        // With no named card or no label the plain text stays. Otherwise the label follows after a
        // space for channels, giving "Channel 2 L" for label L, or under the bit number on a new
        // line.
        const std::string label = n ? n->label(kind, number) : std::string();
        return label.empty() ? text : text + QLatin1String(glue) + QString::fromStdString(label);
    };
    for (uint16_t c = 0; c < registers::kK408Channels; ++c) {
        channels_[c].name->setText(with_label(QStringLiteral("Channel %1").arg(c), card::LineKind::Channel, c, " "));
        // Only a range the named card gives is applied; otherwise the box keeps its choice. A
        // change redraws through the range box's own signal.
        if (const auto range = n ? n->channel_range(c) : std::nullopt) channels_[c].range->setCurrentIndex(*range);
    }
    for (uint16_t bit = 0; bit < 16; ++bit) {
        output_names_[bit]->setText(with_label(QString::number(bit), card::LineKind::Output, bit, "\n"));
        input_names_[bit]->setText(with_label(QString::number(bit), card::LineKind::Input, bit, "\n"));
    }
}

void SimWindow::choose_base() {
    bool ok = false;
    const uint value = base_edit_->text().trimmed().toUInt(&ok, 16);
    // A bad entry only tints the field red; base_, the names and the shown card stay as they were.
    if (!ok || value > 0xFFFF) {
        base_edit_->setStyleSheet(QStringLiteral("background: #ffc0c0"));
        return;
    }
    base_edit_->setStyleSheet(QString());
    base_ = static_cast<uint16_t>(value);
    history_.clear();
    show_names();
    stale_ = true;
    refresh();
}

void SimWindow::flip_input(int bit, bool on) {
    // Reads the current inputs so only this bit changes and bits set by other processes survive.
    // With inputs 0x0003, turning bit 5 on writes 0x0023.
    const uint16_t now = read_card().inputs;
    const auto mask = static_cast<uint16_t>(1u << bit);
    k40x_portspace_set_inputs(sim_.get(), family_number(family_), base_,
                              static_cast<uint16_t>(on ? now | mask : now & ~mask));
    // Refreshes at once so the switch's effect shows without waiting for the timer.
    refresh();
}

void SimWindow::refresh() {
    if (!sim_) return;
    const card::CardState now = read_card();
    // A sample is added on every tick, changed or not, so the chart keeps moving in time.
    history_.add({since_start_.elapsed(), now.codes});
    chart_->update();
    // The trip banner is checked on each tick, since it does not come from the card state.
    show_trip();
    // Widgets are touched only when the read state differs from the last one shown or a full draw
    // is forced.
    if (!stale_ && now == shown_) return;
    show_state(now);
}

void SimWindow::show_trip() {
    const auto trip = card::sim_trip(file_, base_);
    const std::string line = trip ? trip->line : std::string();
    // The line text is compared, with an empty line meaning no trip, so the banner is rebuilt only
    // when a trip starts, changes or clears.
    if (line == shown_trip_) return;
    shown_trip_ = line;
    trip_banner_->setVisible(trip.has_value());
    if (!trip) return;
    trip_banner_->setText(
        QStringLiteral("Tripped (cause %1, pid %2): k40x arm wrote the safe state when its command ended. "
                       "The simulated card does not refuse writes while tripped; "
                       "k40x safe CARD --clear removes this banner.")
            .arg(QString::fromStdString(card::fail_safe_field(line, "cause")),
                 QString::fromStdString(card::fail_safe_field(line, "pid"))));
}

card::CardState SimWindow::read_card() const {
    card::CardState state;
    // Count first: a change racing with this read shows up on the next one.
    state.access_count = k40x_portspace_access_count(sim_.get());
    k40x_card_state read{};
    k40x_portspace_card(sim_.get(), family_number(family_), base_, &read);
    std::copy(std::begin(read.codes), std::end(read.codes), state.codes.begin());
    state.outputs = read.outputs;
    state.inputs = read.inputs;
    return state;
}

void SimWindow::show_channel(int channel, uint16_t code) {
    const ChannelRow& row = channels_[channel];
    // The volts depend on the range box, not the card, so the same code can read differently after
    // a range change.
    const auto config = static_cast<uint16_t>(row.range->currentIndex());
    row.code->setText(QStringLiteral("%1 (0x%2)").arg(code).arg(hex(code, 3)));
    row.volts->setText(QStringLiteral("%1 V").arg(card::code_to_volts(config, code), 0, 'f', 3));
    row.bar->setValue(code);
}

void SimWindow::show_state(const card::CardState& state) {
    // Only the family's channels are drawn; hidden rows keep whatever they last showed.
    for (int c = 0; c < card::info(family_).channels; ++c)
        if (stale_ || state.codes[c] != shown_.codes[c]) show_channel(c, state.codes[c]);
    for (int bit = 0; bit < 16; ++bit) {
        // set_lit ignores an unchanged value, so only lamps whose bit changed repaint.
        lamps_[bit]->set_lit(state.outputs >> bit & 1);
        // Another process may set the inputs too; show them without
        // writing them back.
        const bool on = state.inputs >> bit & 1;
        if (switches_[bit]->isChecked() != on) {
            // Blocking signals keeps toggled from calling flip_input, which would write the value
            // just read back to the card.
            const QSignalBlocker quiet(switches_[bit]);
            switches_[bit]->setChecked(on);
        }
    }
    if (stale_ || state.access_count != shown_.access_count)
        count_label_->setText(QStringLiteral("%1 port accesses").arg(state.access_count));
    // shown_ is the baseline for the next refresh's comparison; stale_ clears only after this full
    // pass.
    shown_ = state;
    stale_ = false;
}

}  // namespace sim
