// Storms a running panel (offscreen, on a simulated card) with thousands of
// random clicks, key presses and texts in every edit, many of them posted so
// that they arrive while a tick pumps messages, together with ticks asked
// for from inside a tick. Checks after every step that the panel's state
// hangs together, and through the card's trace that every tick ran whole
// and none ran inside another. The exit button and closing the window are
// left out: they end the storm.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>
#include <random>
#include <string>
#include <vector>

#include "Unit1.h"
#include "card_ports.h"
#include "simcard.h"
#include "panel_test_main.h"
#include "toolkit/message_box.h"
#include "toolkit/tag.h"

class PanelStormTest : public QObject {
    Q_OBJECT
public:
    explicit PanelStormTest(const std::string& sim) : card_(sim) {}

private slots:
    void storm();

private:
    template <class T>
    T* control(const std::string& name) {
        return Form1->findChild<T*>(QString::fromStdString(name));
    }
    QString random_text(const char* alphabet, int max_length);
    void type_into(QWidget* edit, const QString& text, bool posted);
    void click(QWidget* widget, bool posted);
    void random_step();
    void check_state();
    void check_trace_since(uint64_t mark);

    portsim::SimCard card_;
    std::mt19937 random_{20261215};
    int channels_ = panel_variant.channels;
    int messages_ = 0;
    // What the storm reached, so that a storm that missed does not pass.
    int nested_attempts_ = 0;
    int ticks_ = 0;
    int output_writes_ = 0;
};

QString PanelStormTest::random_text(const char* alphabet, int max_length) {
    const std::string letters(alphabet);
    QString text;
    const int length = static_cast<int>(random_() % static_cast<unsigned>(max_length + 1));
    for (int i = 0; i < length; ++i) text += QChar(letters[random_() % letters.size()]);
    return text;
}

void PanelStormTest::type_into(QWidget* edit, const QString& text, bool posted) {
    // Select all, then type: what a user does to replace a text.
    const auto send = [&](QEvent* event) {
        if (posted) QCoreApplication::postEvent(edit, event);
        else {
            QCoreApplication::sendEvent(edit, event);
            delete event;
        }
    };
    send(new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier));
    send(new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier));
    if (text.isEmpty()) send(new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
    for (const QChar ch : text) {
        send(new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch)));
        send(new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch)));
    }
}

void PanelStormTest::click(QWidget* widget, bool posted) {
    if (!posted) {
        QTest::mouseClick(widget, Qt::LeftButton);
        return;
    }
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PanelStormTest::random_step() {
    const bool posted = random_() % 2 == 0;  // posted: delivered by the next pump
    switch (random_() % 9) {
        case 0:
            click(Form1->Button1, posted);
            break;
        case 1:
            click(control<QCheckBox>("CheckBox" + std::to_string(1 + random_() % 16)), posted);
            break;
        case 2: {
            static const char* const kBases[] = {"2C0", "2c0", "12345", "0", "FFFF", "123456789", " 2C0", ""};
            const QString text = random_() % 2 ? QString::fromLatin1(kBases[random_() % 8])
                                               : random_text("0123456789abcdefABCDEFG$- ", 9);
            type_into(Form1->BaseAddr, text, posted);
            break;
        }
        case 3:
            type_into(control<QLineEdit>("eDAFloat" + std::to_string(random_() % channels_)),
                      random_text("0123456789.,-+eE x", 8), posted);
            break;
        case 4: {
            auto* combo = control<QComboBox>("cbConfig" + std::to_string(random_() % channels_));
            const int key = random_() % 2 ? Qt::Key_Down : Qt::Key_Up;
            if (posted) QCoreApplication::postEvent(combo, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            else QTest::keyClick(combo, static_cast<Qt::Key>(key));
            break;
        }
        case 5:  // a tick asked for from inside the next pump: must do nothing there
            QMetaObject::invokeMethod(
                Form1,
                [this] {
                    if (Busy) ++nested_attempts_;
                    Form1->Timer1Timer(Form1->Timer1);
                },
                Qt::QueuedConnection);
            [[fallthrough]];
        case 6:
        case 7:
            if (Form1->Timer1->isActive()) Form1->Timer1Timer(Form1->Timer1);
            break;
        default:
            QCoreApplication::processEvents();
            break;
    }
}

// Whatever happened, the panel is in one of its states, whole.
void PanelStormTest::check_state() {
    QVERIFY(!Busy);
    QVERIFY(OutputPattern <= 0xFFFF);
    const bool active = Form1->Button1->text() == QStringLiteral("Stop");
    QVERIFY(active || Form1->Button1->text() == QStringLiteral("Active"));
    QCOMPARE(Form1->Timer1->isActive(), active);
    QCOMPARE(Form1->Button2->isEnabled(), !active);
    QCOMPARE(Form1->GroupBox1->isEnabled(), active);
    for (int k = 0; k < 16; ++k) {
        auto* box = control<QCheckBox>("CheckBox" + std::to_string(k + 1));
        QCOMPARE(box->isChecked(), ((OutputPattern >> toolkit::tag(box)) & 1) != 0);
    }
}

// The trace must split into whole ticks (2 reads, then 2 writes per
// channel) and whole output writes (2 writes), one after another.
void PanelStormTest::check_trace_since(uint64_t mark) {
    QVERIFY(card_.access_count() - mark <= card_.capacity());
    const std::vector<portsim::TraceEntry> trace = card_.accesses_since(mark);
    size_t i = 0;
    while (i < trace.size()) {
        const portsim::TraceEntry& first = trace[i];
        if (first.kind == 'R') {
            const auto base = static_cast<uint16_t>(first.port - (channels_ == 8 ? 0x11 : 0x0E));
            const CardPorts ports = card_ports(panel_variant, base);
            QVERIFY2(i + 2 + 2 * channels_ <= trace.size(), "a tick ends early");
            QCOMPARE(trace[i + 1].kind, 'R');
            QCOMPARE(trace[i + 1].port, ports.di_second);
            for (int c = 0; c < channels_; ++c) {
                const portsim::TraceEntry& high = trace[i + 2 + 2 * c];
                const portsim::TraceEntry& low = trace[i + 3 + 2 * c];
                QCOMPARE(high.kind, 'W');
                QCOMPARE(high.port, static_cast<uint16_t>(base + 2 * c));
                QVERIFY(high.value <= 0x0F);
                QCOMPARE(low.kind, 'W');
                QCOMPARE(low.port, static_cast<uint16_t>(base + 2 * c + 1));
            }
            i += 2 + 2 * static_cast<size_t>(channels_);
            ++ticks_;
        } else {
            QCOMPARE(first.kind, 'W');
            const auto base = static_cast<uint16_t>(first.port - (channels_ == 8 ? 0x10 : 0x0D));
            QVERIFY2(i + 2 <= trace.size(), "an output write ends early");
            QCOMPARE(trace[i + 1].kind, 'W');
            QCOMPARE(trace[i + 1].port, card_ports(panel_variant, base).do_second);
            i += 2;
            ++output_writes_;
        }
    }
}

void PanelStormTest::storm() {
    QVERIFY(card_.is_open());
    toolkit::set_message_sink([this](toolkit::MessageKind, const QString&) { ++messages_; });
    Form1 = new TForm1(panel_variant);
    Form1->show();
    Form1->BaseAddr->setText(QStringLiteral("2C0"));
    uint64_t mark = card_.access_count();
    for (int step = 0; step < 6000; ++step) {
        random_step();
        check_state();
        if (QTest::currentTestFailed()) {
            qWarning("failed after step %d", step);
            return;
        }
        if (step % 500 == 499) {
            QCoreApplication::processEvents();
            check_trace_since(mark);
            if (QTest::currentTestFailed()) return;
            mark = card_.access_count();
        }
    }
    QCoreApplication::processEvents();
    check_state();
    check_trace_since(mark);
    QVERIFY(messages_ > 0);  // invalid base addresses were tried
    qInfo("%d ticks (%d asked for inside a tick), %d output writes, %d messages", ticks_,
          nested_attempts_, output_writes_, messages_);
    QVERIFY(nested_attempts_ > 0);
    QVERIFY(ticks_ > 100);
    QVERIFY(output_writes_ > 100);
    delete Form1;
    Form1 = nullptr;
}

int main(int argc, char** argv) { return run_panel_test<PanelStormTest>(argc, argv); }

#include "panel_storm_test.moc"
