// Takes a picture of the real panel window, active, on the simulated card
// named by PORTIO_SIM: some inputs set, some outputs switched, a few ticks
// run. Usage: panel_screenshot_k40x OUTPUT.png   (run under an X server)
#include <QComboBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Unit1.h"
#include "card_ports.h"
#include "simcard.h"
#include "toolkit/application.h"
#include "toolkit/message_box.h"

int main(int argc, char** argv) {
    const char* sim = std::getenv("PORTIO_SIM");
    if (argc != 2 || !sim || !*sim) {
        std::fprintf(stderr, "usage: PORTIO_SIM=FILE %s OUTPUT.png\n", argc > 0 ? argv[0] : "panel_screenshot");
        return 2;
    }
    portsim::SimCard card(sim);
    if (!card.is_open()) {
        std::fprintf(stderr, "%s: %s\n", sim, portsim::describe(card.status()));
        return 1;
    }
    const CardPorts ports = card_ports(panel_variant, 0x2C0);
    card.set_input(ports.di_first, 0x81);   // inputs 15 and 8
    card.set_input(ports.di_second, 0x35);  // inputs 0, 2, 4 and 5

    int qt_argc = 1;
    toolkit::Application application(qt_argc, argv);
    toolkit::set_message_sink([](toolkit::MessageKind, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    Form1 = new TForm1(panel_variant);
    Form1->show();
    // Channel 3 at 2.5 V in the -5 V to 5 V range, as the walk-through has it.
    Form1->findChild<QComboBox*>(QStringLiteral("cbConfig3"))->setCurrentIndex(2);
    Form1->findChild<QLineEdit*>(QStringLiteral("eDAFloat3"))->setText(QStringLiteral("2.5"));
    Form1->Button1->click();
    for (const char* name : {"CheckBox1", "CheckBox4", "CheckBox11", "CheckBox16"}) {
        Form1->findChild<QCheckBox*>(QString::fromLatin1(name))->click();
    }
    // A few polling ticks, then the picture.
    int status = 1;
    QTimer::singleShot(500, Form1, [&status, path = QString::fromLocal8Bit(argv[1])] {
        if (Form1->grab().save(path)) status = 0;
        else std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        QCoreApplication::quit();
    });
    toolkit::Application::exec();
    delete Form1;
    return status;
}
