/*
 * Drives SimWindow through its child widgets, found by object name, and checks the result in the
 * file through a separate portsim::SimCard or through the library's own calls. Some cases use a
 * fresh file each; others share testenv::sim_file(), which the library calls in this process also
 * reach, and use a distinct base per case so their writes do not meet. The window only shows what
 * its last refresh read, so the cases call refresh() themselves instead of waiting for the timer.
 * VoltsHistory and VoltsChart are also tested directly. main prepares the test environment before
 * the application and the suite start.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>
#include <dlfcn.h>
#include <thread>

#include "k406.h"
#include "range.h"
#include "lamp.h"
#include "sim_env.h"
#include "sim_files.h"
#include "sim_trip.h"
#include "sim_window.h"
#include "volts_chart.h"

using card::Family;
// Lets QTest::addColumn and QFETCH carry card::Family values in data-driven rows.
Q_DECLARE_METATYPE(card::Family)

class SimWindowTest : public QObject {
    Q_OBJECT

    template <typename T>
    static T* child(const QWidget& w, const QString& name) {
        T* found = w.findChild<T*>(name);
        // Stops the whole run at once, so a renamed widget shows up as a named missing child and
        // never as a null dereference.
        if (!found) qFatal("no child %s", qPrintable(name));
        return found;
    }

private slots:
    // The named card's own range (3) applies to its channels, except channel 4, which has its own
    // range (1). Its labels are joined to the row and line captions.
    void namedCardShowsItsNameRangesAndLabels() {
        card::NamedCard rig;
        rig.name = "rig";
        rig.family = Family::K408;
        rig.base = 0x300;
        rig.range = 3;
        rig.channel_ranges[4] = 1;
        rig.channel_labels[4] = "heater";
        rig.output_labels[3] = "pump";
        rig.input_labels[5] = "door-closed";
        sim::SimWindow window(QString::fromStdString(testenv::fresh_path("named")), Family::K406, 0x2C0, nullptr,
                              {rig});
        auto* named = child<QComboBox>(window, QStringLiteral("named"));
        // Entry 0 of the box is no named card; entry 1 is the first card of the list.
        QCOMPARE(named->currentIndex(), 0);  // K406 at 0x2C0 has no name
        named->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it to reach the window's handler.
        emit named->activated(1);
        // The base box shows hex without a prefix, so 0x300 reads "300".
        QCOMPARE(child<QLineEdit>(window, QStringLiteral("base"))->text(), QStringLiteral("300"));
        QCOMPARE(child<QComboBox>(window, QStringLiteral("family"))->currentText(), QStringLiteral("K408"));
        const auto labels = window.findChildren<QLabel*>();
        const auto shows = [&](const QString& text) {
            return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
        };
        QVERIFY(shows(QStringLiteral("Channel 4 heater")));
        QVERIFY(shows(QStringLiteral("3\npump")));
        QVERIFY(shows(QStringLiteral("5\ndoor-closed")));
        QCOMPARE(child<QComboBox>(window, QStringLiteral("range4"))->currentIndex(), 1);  // 0..10
        QCOMPARE(child<QComboBox>(window, QStringLiteral("range3"))->currentIndex(), 3);  // -10..10
        // Typed back to another base, the names go.
        auto* base = child<QLineEdit>(window, QStringLiteral("base"));
        base->setText(QStringLiteral("2C0"));
        // setText does not emit editingFinished, so the test sends it as Return or a focus change
        // would.
        emit base->editingFinished();
        QCOMPARE(named->currentIndex(), 0);
        QVERIFY(shows(QStringLiteral("Channel 4")));
    }

    // At base 0x2C0, bit 9 on K408 is bit 1 of the high byte at 0x2D1, so its value is 0x02.
    void switchSetsTheInputPlane_data() {
        QTest::addColumn<Family>("family");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("port");  // the register that holds the bit, base 0x2C0
        QTest::addColumn<int>("other");  // the register holding the other byte
        QTest::addColumn<int>("value");
        QTest::newRow("K406 in0") << Family::K406 << 0 << 0x2CF << 0x2CE << 0x01;
        QTest::newRow("K406 in15") << Family::K406 << 15 << 0x2CE << 0x2CF << 0x80;
        QTest::newRow("K408 in0") << Family::K408 << 0 << 0x2D0 << 0x2D1 << 0x01;
        QTest::newRow("K408 in9") << Family::K408 << 9 << 0x2D1 << 0x2D0 << 0x02;
        QTest::newRow("legacy in0") << Family::K408Legacy << 0 << 0x2D1 << 0x2D0 << 0x01;
        QTest::newRow("legacy in15") << Family::K408Legacy << 15 << 0x2D0 << 0x2D1 << 0x80;
    }

    void switchSetsTheInputPlane() {
        QFETCH(Family, family);
        QFETCH(int, bit);
        QFETCH(int, port);
        QFETCH(int, other);
        QFETCH(int, value);
        const std::string file = testenv::fresh_path("switch");
        sim::SimWindow window(QString::fromStdString(file), family, 0x2C0);
        const portsim::SimCard sim(file);
        QCheckBox* sw = child<QCheckBox>(window, QStringLiteral("switch%1").arg(bit));
        // click() toggles the switch and emits its signals, as a user's click would.
        sw->click();
        QCOMPARE(int{sim.input(static_cast<uint16_t>(port))}, value);
        QCOMPARE(int{sim.input(static_cast<uint16_t>(other))}, 0);
        // The second round turns on the neighbouring bit (bit ^ 1) and turns off the first one.
        // The port must then hold only the neighbour, for example 0x40 for K406 in15 and 0x02 for
        // K408 in0.
        child<QCheckBox>(window, QStringLiteral("switch%1").arg(bit ^ 1))->click();
        sw->click();
        QCOMPARE(int{sim.input(static_cast<uint16_t>(port))}, bit & 1 ? value >> 1 : value << 1);
        QCOMPARE(sim.access_count(), uint64_t{0});  // setting inputs is not a port access
    }

    // What a program reading the card through the library sees.
    void libraryReadsTheSwitches() {
        // Bits 0, 7, 8 and 15 give 0x8181 as K406_DI reads it, through the library, on the file
        // the window shares.
        sim::SimWindow window(QString::fromStdString(testenv::sim_file()), Family::K406, 0x300);
        for (int bit : {0, 7, 8, 15}) child<QCheckBox>(window, QStringLiteral("switch%1").arg(bit))->click();
        QCOMPARE(int{K406_DI(0x300)}, 0x8181);
        // Only bit 1 is read back after the family change, so the bits set on K406's input ports
        // do not show up in K408's.
        child<QComboBox>(window, QStringLiteral("family"))->setCurrentIndex(1);  // K408
        child<QCheckBox>(window, QStringLiteral("switch1"))->click();
        QCOMPARE(int{K408_DI(0x300)}, 0x0002);
    }

    void writesFromAnotherThreadAppearAfterRefresh_data() {
        QTest::addColumn<Family>("family");
        QTest::newRow("K406") << Family::K406;
        QTest::newRow("K408") << Family::K408;
        QTest::newRow("K408 legacy") << Family::K408Legacy;
    }

    void writesFromAnotherThreadAppearAfterRefresh() {
        QFETCH(Family, family);
        // A different base for each family value keeps these rows apart on the shared file.
        const auto base = static_cast<uint16_t>(0x1000 * (static_cast<int>(family) + 1));
        sim::SimWindow window(QString::fromStdString(testenv::sim_file()), family, base);
        window.refresh();
        // The last analog channel is 5 on K406 (6 channels) and 7 on the K408 variants.
        const uint16_t last = family == Family::K406 ? 5 : 7;
        // RTLD_LOCAL keeps the legacy library's K408_DO and K408_DA out of the global symbol
        // space, where the current library's functions of the same names live; they are reached
        // only through dlsym.
        void* legacy = dlopen(K40X_LEGACY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(legacy, dlerror());
        std::thread writer([&] {
            if (family == Family::K406) {
                K406_DO(base, 0x8001);
                K406_DaHex(base, last, 0xBFF);
            } else if (family == Family::K408) {
                K408_DO(base, 0x8001);
                K408_DaHex(base, last, 0xBFF);
            } else {
                using Do = void (*)(uint16_t, uint16_t);
                using Da = void (*)(uint16_t, uint16_t, uint16_t);
                reinterpret_cast<Do>(dlsym(legacy, "K408_DO"))(base, 0x8001);
                reinterpret_cast<Da>(dlsym(legacy, "K408_DA"))(base, last, 0xBFF);
            }
        });
        // Joined before any check, so every write has reached the file before the next refresh
        // reads it.
        writer.join();
        dlclose(legacy);
        // The writes are in the file, but the lamps still show the state read by the refresh
        // before them.
        QCOMPARE(child<sim::Lamp>(window, QStringLiteral("lamp0"))->lit(), false);  // not yet refreshed
        window.refresh();
        for (int bit = 0; bit < 16; ++bit)
            QCOMPARE(child<sim::Lamp>(window, QStringLiteral("lamp%1").arg(bit))->lit(),
                     bit == 0 || bit == 15);
        const QString n = QString::number(last);
        QCOMPARE(child<QLabel>(window, QStringLiteral("code") + n)->text(), QStringLiteral("3071 (0xBFF)"));
        QCOMPARE(child<QProgressBar>(window, QStringLiteral("bar") + n)->value(), 3071);
        // Range 2 is -5..5 V, so 3071 / 409.5 - 5 = 2.4994, shown as "2.499 V". The label changes
        // at once, without a refresh.
        child<QComboBox>(window, QStringLiteral("range") + n)->setCurrentIndex(2);  // -5..5 V
        QCOMPARE(child<QLabel>(window, QStringLiteral("volts") + n)->text(), QStringLiteral("2.499 V"));
        const portsim::SimCard sim(testenv::sim_file());
        // Nothing reaches the file between the refresh and this read, so the label must equal the
        // file's own count.
        QCOMPARE(child<QLabel>(window, QStringLiteral("accessCount"))->text(),
                 QStringLiteral("%1 port accesses").arg(sim.access_count()));
    }

    // The record k40x arm leaves beside the file: a banner for the shown
    // card only, from the next refresh on, gone once the record is removed.
    void tripRecordShowsABannerUntilRemoved() {
        const std::string file = testenv::fresh_path("tripped");
        sim::SimWindow window(QString::fromStdString(file), Family::K408, 0x2C0);
        auto* banner = child<QLabel>(window, QStringLiteral("tripBanner"));
        window.refresh();
        QVERIFY(banner->isHidden());
        // record_sim_trip and clear_sim_trip return 0 on success.
        QCOMPARE(card::record_sim_trip(file, 0x300, 4321), 0);
        window.refresh();
        QVERIFY(banner->isHidden());  // another card of the file
        QCOMPARE(card::record_sim_trip(file, 0x2C0, 1234), 0);
        window.refresh();
        QVERIFY(!banner->isHidden());
        QVERIFY(banner->text().startsWith(QStringLiteral("Tripped (cause exit, pid 1234)")));
        QVERIFY(banner->text().contains(QStringLiteral("does not refuse writes")));
        auto* base = child<QLineEdit>(window, QStringLiteral("base"));
        base->setText(QStringLiteral("300"));
        // Retyping the base updates the banner to the newly shown card's record at once, without
        // waiting for a refresh.
        emit base->editingFinished();
        QVERIFY(banner->text().contains(QStringLiteral("pid 4321")));
        QCOMPARE(card::clear_sim_trip(file, 0x300), 0);
        window.refresh();
        QVERIFY(banner->isHidden());
    }

    void k406HidesChannelsSixAndSeven() {
        sim::SimWindow window(QString::fromStdString(testenv::fresh_path("rows")), Family::K408, 0x2C0);
        // Qt reports isVisible() false for every widget of an unshown window, so the window is
        // shown first.
        window.show();
        QVERIFY(child<QProgressBar>(window, QStringLiteral("bar7"))->isVisible());
        // Family box entry 0 is K406, whose six channels leave rows 6 and 7 hidden.
        child<QComboBox>(window, QStringLiteral("family"))->setCurrentIndex(0);
        QVERIFY(!child<QProgressBar>(window, QStringLiteral("bar6"))->isVisible());
        QVERIFY(child<QProgressBar>(window, QStringLiteral("bar5"))->isVisible());
    }

    void baseAddressCanBeRetyped() {
        const std::string file = testenv::fresh_path("base");
        sim::SimWindow window(QString::fromStdString(file), Family::K408, 0x2C0);
        QLineEdit* base = child<QLineEdit>(window, QStringLiteral("base"));
        base->setText(QStringLiteral("300"));
        emit base->editingFinished();
        child<QCheckBox>(window, QStringLiteral("switch0"))->click();
        const portsim::SimCard sim(file);
        // The K408 input low byte is at base + 0x10, so base 0x300 puts switch 0 at port 0x310.
        QCOMPARE(int{sim.input(0x310)}, 0x01);
        // Read as hex, "12345" is 0x12345, which does not fit the 16-bit port space, so the base
        // stays 0x300. Switch 1 then adds bit 1, giving 0x03.
        base->setText(QStringLiteral("12345"));  // refused: stays at 300
        emit base->editingFinished();
        child<QCheckBox>(window, QStringLiteral("switch1"))->click();
        QCOMPARE(int{sim.input(0x310)}, 0x03);
    }

    // The chart's history: every refresh is a sample, with the codes as
    // the library wrote them.
    void chartSamplesEveryRefresh() {
        sim::SimWindow window(QString::fromStdString(testenv::sim_file()), Family::K406, 0x500);
        // Counted from here, because the window may already hold samples before the first explicit
        // refresh.
        const size_t before = window.history().samples().size();
        window.refresh();
        window.refresh();  // nothing changed: still a sample
        QCOMPARE(window.history().samples().size(), before + 2);
        K406_DaHex(0x500, 4, 0x123);
        window.refresh();
        QCOMPARE(int{window.history().samples().back().codes[4]}, 0x123);
    }

    void historyKeepsTheLastTenSeconds() {
        sim::VoltsHistory history;
        // 751 samples, one every 40 ms from 0 to 30000 ms.
        for (int64_t ms = 0; ms <= 30000; ms += 40) history.add({ms, {}});
        const auto& samples = history.samples();
        QCOMPARE(samples.back().ms, int64_t{30000});
        // One sample at or before the 10-second edge is kept, so the lines reach the left of the
        // chart. With 20000 itself a sample, that leaves 20000..30000 in steps of 40, or 251
        // samples.
        QVERIFY(samples.front().ms <= 20000);      // reaches the left edge
        QVERIFY(samples[1].ms > 20000);            // and keeps nothing older
        QCOMPARE(samples.size(), size_t{251});
    }

    // One volts scale for every range in use, each line drawn in its own
    // channel's range: channel 0 at code 3071 in -10..10 (5 V), channel 2
    // at code 2048 in 0..5 (2.5 V).
    void chartDrawsEachChannelInItsRange() {
        sim::VoltsHistory history;
        for (int64_t ms = 0; ms <= 10000; ms += 1000) history.add({ms, {3071, 0, 2048, 0, 0, 0, 0, 0}});
        uint16_t channel0_range = 3;
        // range_of reads channel0_range by reference on each paint, so changing the variable later
        // changes the range the chart draws channel 0 in.
        sim::VoltsChart chart(history, [&](int c) { return c == 0 ? channel0_range : uint16_t{0}; });
        // Channels 0..2 are drawn. Channel 1 stays at 0 in range 0, which keeps 0 V on the scale.
        chart.set_channels(3);
        chart.resize(400, 200);
        // The row closest to the channel's colour (lines are antialiased),
        // or -1 when nothing near it is drawn.
        const auto row_of = [&](int channel) {
            // grab() renders the widget off screen, so the test needs no shown window.
            const QImage image = chart.grab().toImage();
            const QColor want = sim::VoltsChart::channel_color(channel);
            // A start of 200 means only a pixel within a summed RGB distance of 200 counts as the
            // line, in the middle column only.
            int best_row = -1, best = 200;
            for (int y = 0; y < image.height(); ++y) {
                const QColor got = image.pixelColor(image.width() / 2, y);
                const int distance = std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                                     std::abs(got.blue() - want.blue());
                if (distance < best) best = distance, best_row = y;
            }
            return best_row;
        };
        // Where a voltage lies on a scale, in the plot (6 px margins above
        // and below, the time labels under it).
        const double bottom = 200 - 6 - QFontMetrics(chart.font()).height();
        const auto expect_at = [&](int channel, double volts, double low, double high) {
            const double want = bottom - (volts - low) / (high - low) * (bottom - 6);
            const int got = row_of(channel);
            // 1.5 px of slack covers antialiasing and rounding.
            QVERIFY2(std::abs(got - want) <= 1.5,
                     qPrintable(QStringLiteral("channel %1: row %2, want %3").arg(channel).arg(got).arg(want)));
        };
        // With range 3, code 3071 is 3071 / 204.75 - 10 ≈ 5 V. The scale is -10..10, so it sits a
        // quarter of the plot height below the top.
        expect_at(0, card::code_to_volts(3, 3071), -10, 10);
        expect_at(2, 2.5, -10, 10);
        // Channel 0 in 0..5 too: the scale shrinks to 0..5 V.
        channel0_range = 0;
        expect_at(0, card::code_to_volts(0, 3071), 0, 5);
        expect_at(2, 2.5, 0, 5);
    }

    // The last row is a path under a directory that does not exist, so the file cannot be created.
    void unusableFileGivesAMessage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("foreign") << QString::fromStdString(testenv::make_foreign_file("foreign"))
                                 << QStringLiteral("not a simulated port space");
        QTest::newRow("truncated") << QString::fromStdString(testenv::make_truncated_file("short"))
                                   << QStringLiteral("truncated");
        QTest::newRow("directory") << QString::fromStdString(testenv::fresh_path("missing") + "/no/such")
                                   << QStringLiteral("cannot open");
    }

    void unusableFileGivesAMessage() {
        QFETCH(QString, file);
        QFETCH(QString, says);
        sim::SimWindow window(file, Family::K408, 0x2C0);
        window.show();
        window.refresh();
        // The refresh must leave the window running with no card, and the card's widgets are never
        // built.
        QVERIFY(!window.card_open());
        const QString text = child<QLabel>(window, QStringLiteral("message"))->text();
        QVERIFY2(text.startsWith(QStringLiteral("Cannot use ") + file) && text.contains(says),
                 qPrintable(text));
        QVERIFY(!window.findChild<QCheckBox*>(QStringLiteral("switch0")));
    }
};

int main(int argc, char** argv) {
    testenv::set_up_sim_env();
    QApplication app(argc, argv);
    SimWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sim_window_test.moc"
