// Takes the picture for the README: the virtual card window beside the
// K408Diag panel, both on the simulated card named by PORTIO_SIM, the panel
// active with some outputs switched and channel 3 at 2.5 V, some inputs
// switched on in the card window, and for the card window's chart two
// channels typed into the panel as a sine and a sawtooth over 4 seconds.
// Usage: PORTIO_SIM=FILE k40x_sim_screenshot OUTPUT.png   (under an X server)
#include <QComboBox>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Unit1.h"
#include "sim_window.h"
#include "toolkit/application.h"
#include "toolkit/message_box.h"

int main(int argc, char** argv) {
    const char* file = std::getenv("PORTIO_SIM");
    if (argc != 2 || !file || !*file) {
        std::fprintf(stderr, "usage: PORTIO_SIM=FILE %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    int qt_argc = 1;
    toolkit::Application application(qt_argc, argv);
    toolkit::set_message_sink([](toolkit::MessageKind, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    sim::SimWindow card(QString::fromLocal8Bit(file), card::Family::K408, 0x2C0);
    Form1 = new TForm1(panel_variant);
    Form1->show();
    card.move(Form1->frameGeometry().topRight() + QPoint(12, 0));
    card.show();

    Form1->findChild<QComboBox*>(QStringLiteral("cbConfig3"))->setCurrentIndex(2);  // -5..5 V
    Form1->findChild<QLineEdit*>(QStringLiteral("eDAFloat3"))->setText(QStringLiteral("2.5"));
    card.findChild<QComboBox*>(QStringLiteral("range3"))->setCurrentIndex(2);
    Form1->Button1->click();
    for (const char* name : {"CheckBox1", "CheckBox4", "CheckBox11", "CheckBox16"})
        Form1->findChild<QCheckBox*>(QString::fromLatin1(name))->click();
    for (int bit : {0, 2, 5, 8, 15})
        card.findChild<QCheckBox*>(QStringLiteral("switch%1").arg(bit))->click();

    // Someone typing voltages into the panel, fast: it writes them on its
    // ticks, the card window samples them.
    QLineEdit* sine = Form1->findChild<QLineEdit*>(QStringLiteral("eDAFloat0"));
    QLineEdit* saw = Form1->findChild<QLineEdit*>(QStringLiteral("eDAFloat1"));
    int step = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const double t = step++ * 0.05;
        sine->setText(QString::number(2.5 + 2 * std::sin(t * 2.5), 'f', 2));
        saw->setText(QString::number(std::fmod(t, 1.6) * 2.5, 'f', 2));
    });
    typing.start(50);

    // Polling ticks and card refreshes, then one picture of both.
    int status = 1;
    QTimer::singleShot(4000, Form1, [&] {
        // Both in device pixels, as the screen shows them.
        QPixmap panel = Form1->grab();
        QPixmap window = card.grab();
        panel.setDevicePixelRatio(1);
        window.setDevicePixelRatio(1);
        const int gap = 16;
        QPixmap both(panel.width() + gap + window.width(), std::max(panel.height(), window.height()));
        both.fill(QColor(0xd8, 0xd8, 0xd8));
        QPainter painter(&both);
        painter.drawPixmap(0, 0, panel);
        painter.drawPixmap(panel.width() + gap, 0, window);
        painter.end();
        if (both.save(QString::fromLocal8Bit(argv[1]))) status = 0;
        else std::fprintf(stderr, "cannot write %s\n", argv[1]);
        QCoreApplication::quit();
    });
    toolkit::Application::exec();
    delete Form1;
    return status;
}
