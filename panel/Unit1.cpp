// The behaviour of the panel window: its event handlers.
#include "Unit1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <string>

#include "toolkit/application.h"
#include "toolkit/colors.h"
#include "toolkit/control_color.h"
#include "toolkit/find_component.h"
#include "toolkit/int_to_hex.h"
#include "toolkit/message_box.h"
#include "toolkit/shape.h"
#include "toolkit/str_to_float.h"
#include "toolkit/tag.h"
#include "toolkit/text_to_int.h"

using namespace toolkit;

TForm1* Form1 = nullptr;
PortAddress BaseAddress = 0;
uint32_t OutputPattern = 0;
bool Busy = false;

namespace {

const QString kActive = QStringLiteral("Active");
const QString kStop = QStringLiteral("Stop");

// Builds control names such as CheckBox7 or cbConfig0.
QString indexed(const char* prefix, int index) { return QString::fromLatin1(prefix) + QString::number(index); }

// Clears the busy flag however the tick ends.
struct BusyScope {
    BusyScope() { Busy = true; }
    ~BusyScope() { Busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

// Controls must exist before the tab order and the connections are set, because both look controls
// up by name; FormCreate runs last, once they all exist.
TForm1::TForm1(const PanelVariant& variant, QWidget* parent) : QWidget(parent), variant_(variant) {
    CreateControls();
    SetTabOrder();
    ConnectHandlers();
    run_handler([this] { FormCreate(this); });
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, [this] { run_handler([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { run_handler([this] { Button2Click(Button2); }); });
    // All sixteen boxes share one handler, which tells them apart by their tag.
    for (int k = 1; k <= 16; ++k) {
        QCheckBox* box = &component<QCheckBox>(this, indexed("CheckBox", k));
        connect(box, &QCheckBox::clicked, this, [this, box] { run_handler([this, box] { CheckBox1Click(box); }); });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { run_handler([this] { Timer1Timer(Timer1); }); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose runs before the close is accepted, so the timer stops and the driver closes before
    // the window goes.
    run_handler([this] { FormClose(this); });
    event->accept();
}

void TForm1::FormCreate(QObject*) {
    for (int c = 0; c < variant_.channels; ++c) component<QComboBox>(this, indexed("cbConfig", c)).setCurrentIndex(0);
    Button1->setText(kActive);
    // When the driver fails to start, Button1 stays disabled, so polling can never begin; Exit
    // remains usable.
    if (variant_.DriverInit() != ErrNone) {
        show_message(QStringLiteral("Device driver Open Error!!"));
        Button1->setEnabled(false);
    } else {
        Button1->setEnabled(true);
    }
}

void TForm1::Button1Click(QObject*) {
    if (Button1->text() == kActive) {
        // The typed text is hexadecimal without a prefix; a failed
        // conversion throws to the default exception display and leaves
        // everything as it was.
        const int32_t base = str_to_int(("$" + BaseAddr->text()).toStdString());
        // Narrowing to PortAddress drops the high bits; the tests expect 12345 to give 0x2345.
        BaseAddress = static_cast<PortAddress>(base);
        CheckBox1Click(CheckBox1);  // writes the whole pattern to the new base
        Button1->setText(kStop);
        // Cleared so that the first tick after starting polls.
        Busy = false;
        Timer1->start();
        Button2->setEnabled(false);
        // Enabling the group unlocks the output check boxes, which are disabled while idle.
        GroupBox1->setEnabled(true);
    } else {
        Button1->setText(kActive);
        // Stopping writes nothing; the outputs keep their last pattern.
        Timer1->stop();
        Button2->setEnabled(true);
        GroupBox1->setEnabled(false);
    }
}

void TForm1::Button2Click(QObject*) { close(); }

void TForm1::CheckBox1Click(QObject* Sender) {
    const auto* box = qobject_cast<const QCheckBox*>(Sender);
    // The tag is the output's bit index: CheckBox11 has tag 10, giving 0x0400.
    const uint32_t bit = 1u << tag(Sender);
    if (box && box->isChecked()) OutputPattern |= bit;
    else OutputPattern &= ~bit;
    // All 16 outputs are written on each click, not only the one that changed.
    variant_.DO(BaseAddress, static_cast<OutputWord>(OutputPattern));
}

void TForm1::Timer1Timer(QObject*) {
    // A tick arriving while process_messages() below runs must not poll again.
    if (Busy) return;
    const BusyScope busy;

    // Bit k lights indicator spInNN, where NN is k in two hex digits (k = 10 gives spIn0A): red
    // when the bit is set, black when it is clear.
    const InputWord inputs = variant_.DI(BaseAddress);
    for (int k = 0; k < 16; ++k) {
        const QString name = QStringLiteral("spIn") + QString::fromStdString(int_to_hex(static_cast<uint32_t>(k), 2));
        component<Shape>(this, name).set_brush_color((inputs >> k) & 1 ? clRed : clBlack);
    }
    for (int c = 0; c < variant_.channels; ++c) {
        const int config = component<QComboBox>(this, indexed("cbConfig", c)).currentIndex();
        QLineEdit& edit = component<QLineEdit>(this, indexed("eDaFloat", c));
        // Set to lime first, so a channel that turned aqua returns to lime on the first tick whose
        // text and call both succeed.
        set_color(&edit, clLime);
        float volts = 0.0f;
        try {
            volts = str_to_float(edit.text().toStdString());
        } catch (const std::exception&) {
            set_color(&edit, clAqua);
            // Text that does not convert sends 0 V, so the channel is still written.
            volts = 0.0f;
        }
        // No selection (-1) reaches the library as an invalid config code.
        if (variant_.DaFloat(BaseAddress, static_cast<uint16_t>(c), static_cast<ConfigCode>(config), volts) != ErrNone) {
            set_color(&edit, clAqua);
        }
    }
    // Lets pending events run, including timer ticks, which the Busy check turns away.
    process_messages();
}

void TForm1::FormClose(QObject*) {
    // The timer stops before the driver closes, so no tick reaches a closed driver.
    Timer1->stop();
    variant_.DriverClose();
}
