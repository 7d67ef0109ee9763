// What the panel does to the card: polling ticks, output check boxes,
// activation and stopping, closing, the base address and voltage texts,
// the busy flag. Built once per variant; each process on its own
// simulated card.
#include <QComboBox>
#include <QtTest>
#include <vector>

#include "Unit1.h"
#include "card_ports.h"
#include "panel_test_main.h"
#include "port_trace.h"
#include "toolkit/colors.h"
#include "toolkit/control_color.h"
#include "toolkit/message_box.h"
#include "toolkit/shape.h"

using toolkit::MessageKind;

// Each test runs a fresh TForm1 over the simulated card and checks its effects through the card's
// access trace and written values, the controls' states and the captured messages.
class PanelBehaviourTest : public QObject {
    Q_OBJECT
public:
    // The card is opened from the sim argument; init requires it to be open.
    explicit PanelBehaviourTest(const std::string& sim) : card_(sim) {}

private slots:
    void init();
    void cleanup();

    void tick_reads_inputs_then_writes_every_channel();
    void inputs_light_their_indicators_data();
    void inputs_light_their_indicators();
    void check_box_writes_whole_pattern_at_once();
    void check_boxes_are_locked_while_idle();
    void activation_writes_pattern_to_new_base();
    void base_address_text_data();
    void base_address_text();
    void voltage_text_data();
    void voltage_text();
    void invalid_voltage_leaves_other_channels_going();
    void stop_and_close_touch_no_port();
    void exit_closes_window_when_idle();
    void busy_flag_turns_nested_tick_away();

private:
    template <class T>
    T* control(const char* name) {
        // Finds a control under the main window by object name; null when absent.
        return Form1->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* voltage_edit(int channel) { return control<QLineEdit>(("eDAFloat" + std::to_string(channel)).c_str()); }
    void set_inputs(uint16_t word);
    void activate(const QString& base_text);
    // Runs the polling handler directly instead of waiting for Timer1.
    void tick() { Form1->Timer1Timer(Form1->Timer1); }
    // Count of port accesses so far; since(m) returns those made after it.
    uint64_t mark() const { return card_.access_count(); }
    std::vector<Access> since(uint64_t m) const { return accesses_since(card_, m); }
    // A tick's expected accesses at `base` with the inputs and codes given.
    std::vector<Access> tick_trace(uint16_t base, uint16_t inputs, const std::vector<int>& codes) const;

    portsim::SimCard card_;
    // Digital ports at base 0x2C0, where most tests activate.
    const CardPorts ports_ = card_ports(panel_variant, 0x2C0);
    const int channels_ = panel_variant.channels;
    // Kind and text of each message the panel showed, in order.
    std::vector<std::pair<MessageKind, QString>> messages_;
};

// The globals outlive each window, so they are reset here. The sink captures what show_message
// would show, and no message plus an enabled Button1 mean the driver opened.
void PanelBehaviourTest::init() {
    QVERIFY(card_.is_open());
    BaseAddress = 0;
    OutputPattern = 0;
    Busy = false;
    set_inputs(0);
    messages_.clear();
    toolkit::set_message_sink([this](MessageKind kind, const QString& text) { messages_.emplace_back(kind, text); });
    Form1 = new TForm1(panel_variant);
    Form1->show();
    QVERIFY(messages_.empty());
    QVERIFY(Form1->Button1->isEnabled());
}

void PanelBehaviourTest::cleanup() {
    delete Form1;
    Form1 = nullptr;
    // An empty sink ends the capture.
    toolkit::set_message_sink({});
}

void PanelBehaviourTest::set_inputs(uint16_t word) {
    // The high byte goes to the port read first, matching CardPorts: 0x1234 puts 0x12 on di_first
    // and 0x34 on di_second.
    card_.set_input(ports_.di_first, static_cast<uint8_t>(word >> 8));
    card_.set_input(ports_.di_second, static_cast<uint8_t>(word & 0xFF));
}

void PanelBehaviourTest::activate(const QString& base_text) {
    // The click goes through the connected signal, as a user's would, so a failed conversion shows
    // up in messages_.
    Form1->BaseAddr->setText(base_text);
    Form1->Button1->click();
}

// Two input reads, then two writes for each channel c: the high byte at base + 2c and the low byte
// at base + 2c + 1. Code 819 for channel 1 at 0x2C0 writes 0x03 to 0x2C2 and 0x33 to 0x2C3.
std::vector<Access> PanelBehaviourTest::tick_trace(uint16_t base, uint16_t inputs,
                                                   const std::vector<int>& codes) const {
    const CardPorts p = card_ports(panel_variant, base);
    std::vector<Access> out = {R(p.di_first, static_cast<uint8_t>(inputs >> 8)),
                               R(p.di_second, static_cast<uint8_t>(inputs & 0xFF))};
    for (size_t c = 0; c < codes.size(); ++c) {
        const auto port = static_cast<uint16_t>(base + 2 * c);
        out.push_back(W(port, static_cast<uint8_t>(codes[c] >> 8)));
        out.push_back(W(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(codes[c] & 0xFF)));
    }
    return out;
}

void PanelBehaviourTest::tick_reads_inputs_then_writes_every_channel() {
    activate(QStringLiteral("2C0"));
    set_inputs(0x1234);
    // The initial texts 0..5 V on the 0..5 V range, each volts / 5 × 4095 with the fraction
    // dropped: 3.5 V gives 2866.5, so 2866.
    std::vector<int> codes = {0, 819, 1638, 2457, 2866, 3276, 3685, 4095};
    // A variant with fewer channels keeps only the first codes.
    codes.resize(static_cast<size_t>(channels_));
    const std::vector<Access> expected = tick_trace(0x2C0, 0x1234, codes);

    // Written again on every tick, also when nothing changed.
    for (int round = 0; round < 2; ++round) {
        const uint64_t m = mark();
        tick();
        QCOMPARE(describe(since(m)), describe(expected));
    }
    // After the ticks each channel's ports hold its code and its edit stays lime.
    for (int c = 0; c < channels_; ++c) {
        QCOMPARE(card_.written(static_cast<uint16_t>(0x2C0 + 2 * c)), codes[static_cast<size_t>(c)] >> 8);
        QCOMPARE(card_.written(static_cast<uint16_t>(0x2C0 + 2 * c + 1)), codes[static_cast<size_t>(c)] & 0xFF);
        QCOMPARE(toolkit::color(voltage_edit(c)), toolkit::clLime);
    }
}

void PanelBehaviourTest::inputs_light_their_indicators_data() {
    QTest::addColumn<int>("word");
    QTest::newRow("bit 15") << 0x8000;
    QTest::newRow("none") << 0x0000;
    QTest::newRow("all") << 0xFFFF;
    QTest::newRow("bits 10 and 0") << 0x0401;
    // 0x00FF sets only the low byte, so the two input bytes must not be mixed up.
    QTest::newRow("high byte apart from low") << 0x00FF;
}

void PanelBehaviourTest::inputs_light_their_indicators() {
    QFETCH(int, word);
    activate(QStringLiteral("2C0"));
    set_inputs(0xFFFF);  // first light everything, so black must be set again
    tick();
    set_inputs(static_cast<uint16_t>(word));
    tick();
    // The suffixes are hexadecimal: output 10 is spIn0A, not spIn10.
    const char* const names[16] = {"spIn00", "spIn01", "spIn02", "spIn03", "spIn04", "spIn05",
                                   "spIn06", "spIn07", "spIn08", "spIn09", "spIn0A", "spIn0B",
                                   "spIn0C", "spIn0D", "spIn0E", "spIn0F"};
    for (int k = 0; k < 16; ++k) {
        auto* indicator = control<toolkit::Shape>(names[k]);
        QVERIFY2(indicator, names[k]);
        QCOMPARE(indicator->brush_color(), (word >> k) & 1 ? toolkit::clRed : toolkit::clBlack);
    }
}

void PanelBehaviourTest::check_box_writes_whole_pattern_at_once() {
    activate(QStringLiteral("2C0"));
    struct Step {
        const char* box;
        uint16_t pattern;
    };
    // CheckBox11 carries output 10.
    const Step steps[] = {{"CheckBox11", 0x0400}, {"CheckBox1", 0x0401}, {"CheckBox16", 0x8401},
                          {"CheckBox11", 0x8001}, {"CheckBox16", 0x0001}};
    for (const Step& step : steps) {
        const uint64_t m = mark();
        control<QCheckBox>(step.box)->click();
        QCOMPARE(OutputPattern, uint32_t{step.pattern});
        // Both bytes are written on each click, the low byte (outputs 7..0) first.
        const std::vector<Access> expected = {W(ports_.do_first, static_cast<uint8_t>(step.pattern & 0xFF)),
                                              W(ports_.do_second, static_cast<uint8_t>(step.pattern >> 8))};
        QCOMPARE(describe(since(m)), describe(expected));
    }
}

void PanelBehaviourTest::check_boxes_are_locked_while_idle() {
    const uint64_t m = mark();
    // GroupBox1 is disabled while idle, so the click neither checks the box nor touches a port.
    control<QCheckBox>("CheckBox5")->click();
    QVERIFY(!control<QCheckBox>("CheckBox5")->isChecked());
    QCOMPARE(OutputPattern, 0u);
    QCOMPARE(mark(), m);
}

void PanelBehaviourTest::activation_writes_pattern_to_new_base() {
    // Nothing changed yet: activating still writes the (empty) pattern.
    uint64_t m = mark();
    // Activation writes even an all-zero pattern, so the outputs at the new base are set at once.
    activate(QStringLiteral("2C0"));
    QCOMPARE(describe(since(m)), describe({W(ports_.do_first, 0), W(ports_.do_second, 0)}));
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Stop"));
    QVERIFY(Form1->Timer1->isActive());
    QCOMPARE(Form1->Timer1->interval(), 100);
    QVERIFY(!Form1->Button2->isEnabled());
    QVERIFY(Form1->GroupBox1->isEnabled());

    control<QCheckBox>("CheckBox3")->click();
    // CheckBox3 sets bit 2 and CheckBox9 sets bit 8, a pattern of 0x0104.
    control<QCheckBox>("CheckBox9")->click();
    Form1->Button1->click();  // stop
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Active"));

    // The current pattern goes to the newly typed card at once.
    m = mark();
    activate(QStringLiteral("300"));
    QCOMPARE(BaseAddress, PortAddress{0x300});
    const CardPorts other = card_ports(panel_variant, 0x300);
    // So the 0x300 card gets low byte 0x04 and high byte 0x01.
    QCOMPARE(describe(since(m)), describe({W(other.do_first, 0x04), W(other.do_second, 0x01)}));
}

void PanelBehaviourTest::base_address_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");  // -1: refused
    // Empty unless the row is refused; then it holds the exact error text expected.
    QTest::addColumn<QString>("message");
    // 12345 is 0x12345, narrowed to 0x2345; FFFFFFFF fits 32 bits and narrows to 0xFFFF, while
    // 123456789 needs more than 32 bits and is refused.
    QTest::newRow("above 16 bits") << "12345" << 0x2345 << QString();
    QTest::newRow("lower case") << "2c0" << 0x2C0 << QString();
    QTest::newRow("largest 32-bit") << "FFFFFFFF" << 0xFFFF << QString();
    QTest::newRow("above 32 bits") << "123456789" << -1 << "'$123456789' is not a valid integer value";
    // The messages quote the text after the handler's $, so blanks and a second $ stay visible.
    QTest::newRow("leading blank") << " 2C0" << -1 << "'$ 2C0' is not a valid integer value";
    QTest::newRow("trailing blank") << "2C0 " << -1 << "'$2C0 ' is not a valid integer value";
    QTest::newRow("empty") << "" << -1 << "'$' is not a valid integer value";
    QTest::newRow("not hexadecimal") << "2G0" << -1 << "'$2G0' is not a valid integer value";
    QTest::newRow("sign") << "-2C0" << -1 << "'$-2C0' is not a valid integer value";
    QTest::newRow("own prefix") << "$2C0" << -1 << "'$$2C0' is not a valid integer value";
}

void PanelBehaviourTest::base_address_text() {
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(QString, message);
    // A value that no activation in this test uses, to show that a refused text leaves it.
    BaseAddress = 0x1111;  // from an earlier activation
    const uint64_t m = mark();
    activate(text);
    if (base >= 0) {
        QVERIFY(messages_.empty());
        QCOMPARE(BaseAddress, static_cast<PortAddress>(base));
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Stop"));
        return;
    }
    // The default exception display showed the conversion's error, and the
    // click changed nothing.
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].first, MessageKind::Error);
    QCOMPARE(messages_[0].second, message);
    QCOMPARE(BaseAddress, PortAddress{0x1111});
    QCOMPARE(mark(), m);
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Active"));
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(Form1->Button2->isEnabled());
    QVERIFY(!Form1->GroupBox1->isEnabled());
}

void PanelBehaviourTest::voltage_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("valid");
    // Codes traced: 0 V on -5..5 V is 5 / 10 × 4095 = 2047.5, so 2047; 2.5 V there gives 3071.25,
    // so 3071; -2.5 V on -10..10 V gives 7.5 / 20 × 4095 = 1535.6, so 1535. Invalid text counts as
    // 0 V, which gives 0 on the ranges starting at 0.
    QTest::newRow("letters, -5..5 V: 0 V is mid-scale") << "abc" << 2 << 2047 << false;
    QTest::newRow("letters, -10..10 V") << "abc" << 3 << 2047 << false;
    // Empty text, a comma and a value past single precision's range all fail to convert.
    QTest::newRow("empty, 0..5 V") << "" << 0 << 0 << false;
    QTest::newRow("wrong decimal separator") << "1,5" << 1 << 0 << false;
    QTest::newRow("too large for single precision") << "1e39" << 1 << 0 << false;
    QTest::newRow("blanks around") << " 2.5 " << 2 << 3071 << true;
    QTest::newRow("exponent and sign") << "-25e-1" << 3 << 1535 << true;
    // A lone separator converts to 0 without error, so the edit stays lime.
    QTest::newRow("lone separator") << "." << 0 << 0 << true;
    // Beyond the 64-bit range the library writes code 0; the panel passes it on.
    QTest::newRow("beyond 64-bit product") << "1e30" << 0 << 0 << true;
}

void PanelBehaviourTest::voltage_text() {
    QFETCH(QString, text);
    QFETCH(int, config);
    QFETCH(int, code);
    QFETCH(bool, valid);
    activate(QStringLiteral("2C0"));
    // Channel 2 writes to 0x2C4 and 0x2C5, which is base + 2 × 2.
    control<QComboBox>("cbConfig2")->setCurrentIndex(config);
    voltage_edit(2)->setText(text);
    tick();
    QCOMPARE(card_.written(0x2C4), code >> 8);
    QCOMPARE(card_.written(0x2C5), code & 0xFF);
    QCOMPARE(toolkit::color(voltage_edit(2)), valid ? toolkit::clLime : toolkit::clAqua);

    // Back to lime on the first tick after the text becomes valid.
    voltage_edit(2)->setText(QStringLiteral("2.5"));
    tick();
    QCOMPARE(toolkit::color(voltage_edit(2)), toolkit::clLime);
}

void PanelBehaviourTest::invalid_voltage_leaves_other_channels_going() {
    activate(QStringLiteral("2C0"));
    control<QComboBox>("cbConfig2")->setCurrentIndex(2);
    voltage_edit(2)->setText(QStringLiteral("abc"));
    voltage_edit(4)->setText(QString());
    // Channel 2's letters on -5..5 V give mid-scale 2047 and channel 4's empty text on 0..5 V
    // gives 0; the rest keep their initial codes.
    std::vector<int> codes = {0, 819, 2047, 2457, 0, 3276, 3685, 4095};
    codes.resize(static_cast<size_t>(channels_));
    // A failing channel neither stops the later channels nor changes on the second tick.
    for (int round = 0; round < 2; ++round) {
        const uint64_t m = mark();
        tick();
        QCOMPARE(describe(since(m)), describe(tick_trace(0x2C0, 0, codes)));
    }
    for (int c = 0; c < channels_; ++c) {
        QCOMPARE(toolkit::color(voltage_edit(c)), c == 2 || c == 4 ? toolkit::clAqua : toolkit::clLime);
    }
}

void PanelBehaviourTest::stop_and_close_touch_no_port() {
    activate(QStringLiteral("2C0"));
    // Stopping touches no port and enables Exit again.
    uint64_t m = mark();
    Form1->Button1->click();
    QCOMPARE(Form1->Button1->text(), QStringLiteral("Active"));
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(Form1->Button2->isEnabled());
    QVERIFY(!Form1->GroupBox1->isEnabled());
    QCOMPARE(mark(), m);

    // Closing while active (the window's own close control) stops polling.
    activate(QStringLiteral("2C0"));
    m = mark();
    // close() runs closeEvent, whose FormClose stops the timer; the driver close makes no port
    // access.
    QVERIFY(Form1->close());
    QVERIFY(!Form1->Timer1->isActive());
    QVERIFY(!Form1->isVisible());
    QCOMPARE(mark(), m);
}

void PanelBehaviourTest::exit_closes_window_when_idle() {
    const uint64_t m = mark();
    // Exit while idle closes the window without touching the card.
    Form1->Button2->click();
    QVERIFY(!Form1->isVisible());
    QCOMPARE(mark(), m);
}

void PanelBehaviourTest::busy_flag_turns_nested_tick_away() {
    activate(QStringLiteral("2C0"));
    bool nested_ran = false;
    uint64_t nested_accesses = 0;
    // Runs while the outer tick lets pending messages through.
    QTimer::singleShot(0, Form1, [&] {
        nested_ran = true;
        QVERIFY(Busy);
        const uint64_t m = mark();
        tick();
        nested_accesses = mark() - m;
    });
    const uint64_t m = mark();
    tick();
    QVERIFY(nested_ran);
    QCOMPARE(nested_accesses, uint64_t{0});
    // Only the outer tick's accesses: two input reads and two writes per channel, 18 with eight
    // channels.
    QCOMPARE(mark() - m, uint64_t(2 + 2 * channels_));
    QVERIFY(!Busy);

    const uint64_t next = mark();
    // The flag was cleared on the way out, so the next tick polls fully.
    tick();
    QCOMPARE(mark() - next, uint64_t(2 + 2 * channels_));
}

int main(int argc, char** argv) { return run_panel_test<PanelBehaviourTest>(argc, argv); }

#include "panel_behaviour_test.moc"
