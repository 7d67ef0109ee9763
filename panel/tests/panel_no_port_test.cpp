// A panel whose process has no port access (here: PORTIO_SIM names a file
// that is no simulated port space) says so and cannot be activated; it
// can still be closed. Built once per variant.
#include <QtTest>
#include <fstream>
#include <sstream>
#include <vector>

#include "Unit1.h"
#include "panel_test_main.h"
#include "toolkit/message_box.h"

namespace {
constexpr const char* kJunk = "junk, not a port space";
}

class PanelNoPortTest : public QObject {
    Q_OBJECT
public:
    explicit PanelNoPortTest(const std::string& sim) : sim_(sim) {}

private slots:
    void start_reports_driver_error_and_disables_activation() {
        std::vector<std::pair<toolkit::MessageKind, QString>> messages;
        toolkit::set_message_sink([&](toolkit::MessageKind kind, const QString& text) { messages.emplace_back(kind, text); });
        Form1 = new TForm1(panel_variant);
        Form1->show();
        QCOMPARE(messages.size(), size_t{1});
        QCOMPARE(messages[0].first, toolkit::MessageKind::Plain);
        QCOMPARE(messages[0].second, QStringLiteral("Device driver Open Error!!"));
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Active"));
        QVERIFY(!Form1->Button1->isEnabled());
        QVERIFY(Form1->Button2->isEnabled());
        QVERIFY(!Form1->GroupBox1->isEnabled());

        Form1->Button1->click();  // disabled: nothing happens
        QVERIFY(!Form1->Timer1->isActive());
        Form1->Button2->click();
        QVERIFY(!Form1->isVisible());
        QCOMPARE(messages.size(), size_t{1});
        delete Form1;
        Form1 = nullptr;
        toolkit::set_message_sink({});

        // The file was left as it was.
        std::ifstream file(sim_);
        std::stringstream contents;
        contents << file.rdbuf();
        QCOMPARE(contents.str(), std::string(kJunk));
    }

private:
    std::string sim_;
};

int main(int argc, char** argv) { return run_panel_test<PanelNoPortTest>(argc, argv, kJunk); }

#include "panel_no_port_test.moc"
