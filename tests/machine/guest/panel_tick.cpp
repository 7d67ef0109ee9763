// Runs the real panel window on the real ports inside the machine, without
// a user: creates it, presses Active with the base address it shows, lets
// the 100 ms timer fire once, stops, and prints what the window then shows
// (messages, the button's caption during the tick, the lamps, the edits'
// colours), so the host can check it beside the port accesses.
#include <QComboBox>
#include <QTimer>
#include <cstdio>

#include "Unit1.h"
#include "toolkit/application.h"
#include "toolkit/colors.h"
#include "toolkit/control_color.h"
#include "toolkit/message_box.h"
#include "toolkit/shape.h"

namespace {

unsigned red_lamps() {
    unsigned lamps = 0;
    for (int k = 0; k < 16; ++k) {
        const QString name = QStringLiteral("spIn") + QString::number(k, 16).rightJustified(2, u'0').toUpper();
        if (Form1->findChild<toolkit::Shape*>(name)->brush_color() == toolkit::clRed) lamps |= 1u << k;
    }
    return lamps;
}

void print_window() {
    std::printf("caption %s\n", qPrintable(Form1->Button1->text()));
    std::printf("lamps 0x%04X\n", red_lamps());
    for (int c = 0; c < panel_variant.channels; ++c) {
        const auto* edit = Form1->findChild<QLineEdit*>(QStringLiteral("eDAFloat%1").arg(c));
        const QColor color = toolkit::color(edit);
        std::printf("eDAFloat%d %s %s\n", c, qPrintable(edit->text()),
                    color == toolkit::clLime ? "lime" : qPrintable(color.name()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    toolkit::Application application(argc, argv);
    toolkit::set_message_sink([](toolkit::MessageKind, const QString& text) {
        std::printf("message %s\n", qPrintable(text));
    });
    Form1 = new TForm1(panel_variant);
    Form1->show();
    std::printf("Button1 %s\n", Form1->Button1->isEnabled() ? "enabled" : "disabled");
    // Connected after the window's own handler, so this runs right after
    // the first tick: stop there, so exactly one tick reaches the card.
    QObject::connect(Form1->Timer1, &QTimer::timeout, Form1, [] {
        print_window();
        Form1->Button1->click();
        QCoreApplication::quit();
    });
    Form1->Button1->click();
    int status = 0;
    if (Form1->Button1->text() != QStringLiteral("Stop")) {
        std::puts("not active");
        status = 1;
    } else {
        status = toolkit::Application::exec();
    }
    std::printf("caption %s\n", qPrintable(Form1->Button1->text()));
    delete Form1;
    return status;
}
