// The virtual card window: one card of a simulated port space, as a program
// driving it through a library would see it. Shows each analog channel's
// last code and the voltage it stands for in a range chosen per channel,
// a chart of each channel's volts over the last ten seconds, the 16
// outputs as lamps, the 16 inputs as switches that set the input
// plane, and the number of port accesses so far.
//
// With named cards (from the cards file), a card shown at a named card's
// family and base shows its name, its channels' ranges and the labels of
// its channels and lines; a box picks a named card.
//
// A banner says when k40x arm left a record of a trip of the shown card
// beside the file (card/sim_trip.h), read on each refresh.
//
// The window only reads and sets the file, through libk40x, which decodes it.
// A timer refreshes it 25 times a second; a refresh reads a few bytes,
// adds them to the chart and touches the other widgets only when something
// changed.
#ifndef TOOLS_K40X_SIM_SIM_WINDOW_H
#define TOOLS_K40X_SIM_SIM_WINDOW_H

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "card_state.h"
#include "k40x/k40x.h"
#include "named_card.h"
#include "volts_history.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace sim {

class Lamp;
class VoltsChart;

class SimWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 40;

    // Opens (creating if missing) the file; a file that is not a simulated
    // port space gets a message in the window instead of the card.
    // `named` are the cards of the cards file; `cards_problem`, when not
    // empty, is why they could not be read (shown in the window).
    SimWindow(const QString& file, card::Family family, uint16_t base, QWidget* parent = nullptr,
              std::vector<card::NamedCard> named = {}, const QString& cards_problem = {});

    bool card_open() const { return sim_ != nullptr; }
    const VoltsHistory& history() const { return history_; }

public slots:
    // Reads the card, adds it to the chart and updates what changed.
    void refresh();

private:
    struct ChannelRow {
        QLabel* name;
        QLabel* code;
        QComboBox* range;
        QLabel* volts;
        QProgressBar* bar;
    };

    QWidget* build_header(const QString& file);
    QWidget* build_analog();
    QWidget* build_chart();
    QWidget* build_outputs();
    QWidget* build_inputs();
    void choose_family(int index);
    void choose_base();
    void choose_named(int index);
    // The named card at the shown family and base, or null.
    const card::NamedCard* shown_named() const;
    void show_names();
    void flip_input(int bit, bool on);
    void show_channel(int channel, uint16_t code);
    void show_state(const card::CardState& state);
    void show_trip();
    card::CardState read_card() const;

    struct CloseSpace {
        void operator()(k40x_portspace* space) const { k40x_portspace_close(space); }
    };
    std::unique_ptr<k40x_portspace, CloseSpace> sim_;  // null: the file cannot be used
    std::string file_;
    card::Family family_;
    uint16_t base_;
    card::CardState shown_;
    bool stale_ = true;  // redraw everything on the next refresh
    VoltsHistory history_;
    QElapsedTimer since_start_;

    QComboBox* family_box_ = nullptr;
    QLineEdit* base_edit_ = nullptr;
    QLabel* count_label_ = nullptr;
    QLabel* trip_banner_ = nullptr;
    std::string shown_trip_;  // the record's line the banner shows; empty: hidden
    QComboBox* named_box_ = nullptr;
    std::vector<card::NamedCard> named_;
    std::array<QLabel*, 16> output_names_{};
    std::array<QLabel*, 16> input_names_{};
    VoltsChart* chart_ = nullptr;
    std::array<ChannelRow, registers::kK408Channels> channels_{};
    std::array<Lamp*, 16> lamps_{};
    std::array<QCheckBox*, 16> switches_{};
    QTimer timer_;
};

}  // namespace sim

#endif
