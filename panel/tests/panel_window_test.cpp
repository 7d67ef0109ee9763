// The panel's window as defined: every named control with its parent and
// bounds (design pixels at 120 per inch, scaled to the screen), captions,
// texts, colours, fonts, enabled states, tab order, and what the
// six-channel variant leaves out. Built once per variant.
#include <QComboBox>
#include <QScreen>
#include <QtTest>
#include <cmath>

#include "Unit1.h"
#include "panel_test_main.h"
#include "toolkit/colors.h"
#include "toolkit/control_color.h"
#include "toolkit/find_component.h"
#include "toolkit/message_box.h"
#include "toolkit/shape.h"
#include "toolkit/tag.h"

using toolkit::clLime;

namespace {

// Appends a decimal number to a prefix, so name_of("CheckBox", 16) gives "CheckBox16" and
// name_of("Label", 8 + 3) gives "Label11"; every lookup in these tests depends on this matching
// the form's object names exactly.
QString name_of(const char* prefix, int index) { return QString::fromLatin1(prefix) + QString::number(index); }

// Indexed by input bit 0 to 15, with the bit as two upper-case hexadecimal digits in the name, so
// index 10 is "spIn0A"; the geometry, tag and stacking checks all index this table by bit.
const char* const kIndicators[16] = {"spIn00", "spIn01", "spIn02", "spIn03", "spIn04", "spIn05",
                                     "spIn06", "spIn07", "spIn08", "spIn09", "spIn0A", "spIn0B",
                                     "spIn0C", "spIn0D", "spIn0E", "spIn0F"};

}  // namespace

// Checks one window that initTestCase creates and cleanupTestCase deletes; every slot reads the
// same Form1 and none clicks or edits it, so the slots can run in any order against the start-up
// state.
class PanelWindowTest : public QObject {
    Q_OBJECT
public:
    // Takes the simulated port file path because run_panel_test passes it, but ignores it: nothing
    // here inspects the port space.
    explicit PanelWindowTest(const std::string&) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt runs geometry once per row that geometry_data adds, and the same holds for the other
    // _data pairs below.
    void geometry_data();
    void geometry();
    void window_frame_and_caption();
    void captions_and_texts_data();
    void captions_and_texts();
    void colors_data();
    void colors();
    void fonts();
    void start_state();
    void check_boxes_and_indicators_carry_their_number();
    void indicator_is_drawn_over_its_shadow();
    void tab_order();
    void rows_of_the_variant();
    void lookup_ignores_case();

private:
    // Converts design pixels at 120 per inch to screen pixels with rounding; at 96 dpi, 57 becomes
    // lround(45.6) = 46, and at 120 dpi it stays 57.
    int scaled(int design) const { return static_cast<int>(std::lround(design * dpi_ / 120.0)); }
    // Searches all of Form1's descendants by object name and yields null when none matches, which
    // rows_of_the_variant relies on to detect left-out rows.
    QWidget* widget(const QString& name) const { return Form1->findChild<QWidget*>(name); }

    double dpi_ = 0;
    // Six or eight; window_frame_and_caption treats 8 as the K408 family and any other count as
    // K406.
    int channels_ = panel_variant.channels;
};

void PanelWindowTest::initTestCase() {
    // Must be read before any scaled call; every expected bound and font size is derived from this
    // value.
    dpi_ = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // Any message box during these tests is a failure: the window must open on a fresh simulated
    // port space without reporting anything.
    toolkit::set_message_sink([](toolkit::MessageKind, const QString& text) { QFAIL(qPrintable(text)); });
    Form1 = new TForm1(panel_variant);
    // Shown here so that the isVisible check in geometry holds, since a control only counts as
    // visible once all its ancestors are shown.
    Form1->show();
}

void PanelWindowTest::cleanupTestCase() {
    delete Form1;
    Form1 = nullptr;
    // The sink is reset after the form is deleted, so no later message can reach the failing
    // lambda.
    toolkit::set_message_sink({});
}

void PanelWindowTest::geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");   // -1: sized to the caption
    QTest::addColumn<int>("height");  // -1: not fixed
    // Each row is tagged with the control's name, so a failure is reported by control rather than
    // by row number.
    auto row = [](const QString& name, const char* parent, int l, int t, int w, int h) {
        QTest::newRow(qPrintable(name)) << name << QString::fromLatin1(parent) << l << t << w << h;
    };
    row("Label1", "Form1", 57, 288, 118, 16);
    row("BaseAddr", "Form1", 192, 281, 81, 24);
    row("Button1", "Form1", 305, 280, 112, 25);
    row("Button2", "Form1", 449, 280, 120, 25);
    row("GroupBox1", "Form1", 297, 8, 280, 113);
    row("GroupBox2", "Form1", 297, 129, 280, 136);
    row("GroupBox3", "Form1", 8, 8, 281, 257);

    // Per bit k, the column offset is 32*(k%8); for k = 10 that is 64: CheckBox11 lies at (80,
    // 80), its shadow Shape21 at (80, 97) and spIn0A at (85, 88).
    for (int k = 0; k < 16; ++k) {
        const int x = 32 * (k % 8);
        row(name_of("CheckBox", k + 1), "GroupBox1", 16 + x, k < 8 ? 40 : 80, 17, 17);
        const int r = k < 8 ? 0 : 48;
        row(name_of("Shape", 2 * k + 1), "GroupBox2", 16 + x, 49 + r, 17, 16);
        row(kIndicators[k], "GroupBox2", 21 + x, 40 + r, 17, 30);
    }
    // The legend labels have only their position and height checked, since their width follows the
    // caption.
    row("Label3", "GroupBox1", 16, 25, -1, 16);
    row("Label16", "GroupBox1", 144, 25, -1, 16);
    row("Label4", "GroupBox1", 16, 65, -1, 16);
    row("Label17", "GroupBox1", 144, 65, -1, 16);
    row("Label18", "GroupBox2", 24, 25, -1, 16);
    row("Label19", "GroupBox2", 152, 25, -1, 16);
    row("Label6", "GroupBox2", 24, 73, -1, 16);
    row("Label5", "GroupBox2", 152, 73, -1, 16);

    // Neither width nor height is checked for the two column headings.
    row("Label2", "GroupBox3", 56, 24, -1, -1);
    row("Label7", "GroupBox3", 184, 24, -1, -1);
    // Rows are 24 apart with an extra 8 after the first four: channel 3 is at y = 120 and channel
    // 4 at y = 152; each label sits 8 below its list.
    for (int c = 0; c < panel_variant.channels; ++c) {
        const int y = (c < 4 ? 48 : 56) + 24 * c;
        row(name_of("Label", 8 + c), "GroupBox3", 16, y + 8, 32, 16);
        row(name_of("cbConfig", c), "GroupBox3", 64, y, 97, 22);
        row(name_of("eDAFloat", c), "GroupBox3", 184, y, 81, 24);
    }
}

void PanelWindowTest::geometry() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QWidget* control = widget(name);
    QVERIFY(control);
    // The parent is compared by object name, so a control re-parented to an unnamed container
    // fails here even when its bounds match.
    QCOMPARE(control->parent()->objectName(), parent);
    const QRect bounds = control->geometry();
    QCOMPARE(bounds.left(), scaled(left));
    QCOMPARE(bounds.top(), scaled(top));
    // A negative width or height in the row skips that dimension.
    if (width >= 0) QCOMPARE(bounds.width(), scaled(width));
    if (height >= 0) QCOMPARE(bounds.height(), scaled(height));
    QVERIFY(control->isVisible());
}

void PanelWindowTest::window_frame_and_caption() {
    QCOMPARE(Form1->objectName(), QStringLiteral("Form1"));
    // The outer frame rectangle, including the window decoration, is compared: design position
    // (272, 150), size 598 by 348, each scaled.
    QCOMPARE(Form1->frameGeometry(), QRect(scaled(272), scaled(150), scaled(598), scaled(348)));
    const QString family = channels_ == 8 ? QStringLiteral("K408") : QStringLiteral("K406");
    QCOMPARE(Form1->windowTitle(), "Diagnostic Program for " + family);
    // The family name is wrapped in spaces, e.g. " K408_DaFloat() " for eight channels.
    QCOMPARE(Form1->GroupBox3->title(), " " + family + "_DaFloat() ");
}

void PanelWindowTest::captions_and_texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    auto row = [](const QString& name, const QString& text) { QTest::newRow(qPrintable(name)) << name << text; };
    row("Label1", "S1: BaseAddr [hex]:");
    row("BaseAddr", "2C0");
    row("Button1", "Active");  // replaced at start-up
    row("Button2", "Exit");
    row("GroupBox1", " Digital Output Set ");
    row("GroupBox2", " Digital Input Status ");
    row("Label2", "Hardware Setting");
    row("Label7", "Output-Value");
    // The output legends in GroupBox1 and the input legends in GroupBox2 carry the same text in
    // pairs.
    for (const char* name : {"Label3", "Label18"}) row(name, " 0        1         2        3");
    for (const char* name : {"Label16", "Label19"}) row(name, " 4         5       6        7");
    for (const char* name : {"Label4", "Label6"}) row(name, " 8        9        A        B");
    for (const char* name : {"Label17", "Label5"}) row(name, " C       D       E        F");
    // Only the first channels_ entries are used, so the six-channel variant expects "0.0" through
    // "4.0".
    const char* const volts[8] = {"0.0", "1.0", "2.0", "3.0", "3.5", "4.0", "4.5", "5.0"};
    for (int c = 0; c < panel_variant.channels; ++c) {
        row(name_of("Label", 8 + c), "CH: " + QString::number(c));
        row(name_of("eDAFloat", c), QString::fromLatin1(volts[c]));
        row(name_of("cbConfig", c), "      0 to   5V");
    }
    // Check boxes have empty captions; their numbers come from the legend labels above them.
    for (int k = 1; k <= 16; ++k) row(name_of("CheckBox", k), QString());
}

void PanelWindowTest::captions_and_texts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QObject* control = widget(name);
    QVERIFY(control);
    // Picks the text property by widget kind: push buttons and check boxes both go through
    // QAbstractButton::text, and a drop-down list compares its currently shown item.
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control)) QCOMPARE(edit->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), text);
    else if (auto* group = qobject_cast<QGroupBox*>(control)) QCOMPARE(group->title(), text);
    else if (auto* list = qobject_cast<QComboBox*>(control)) QCOMPARE(list->currentText(), text);
    else QFAIL("no text on this kind of control");
}

void PanelWindowTest::colors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("background");  // invalid: not set
    QTest::addColumn<QColor>("text");        // invalid: not set
    // A default QColor is invalid, which tells colors to skip that side of the check.
    const QColor none;
    auto row = [](const QString& name, const QColor& back, const QColor& text) {
        QTest::newRow(qPrintable(name)) << name << back << text;
    };
    row("Form1", QColor(64, 128, 128), none);
    row("Label1", none, toolkit::clWhite);
    row("BaseAddr", clLime, none);
    row("Button1", none, toolkit::clBlack);
    row("Button2", none, toolkit::clBlack);
    row("GroupBox1", clLime, none);
    row("GroupBox2", toolkit::clYellow, none);
    row("GroupBox3", QColor(249, 206, 134), none);
    for (const char* legend : {"Label3", "Label16", "Label4", "Label17", "Label18", "Label19", "Label6", "Label5"}) {
        row(legend, none, toolkit::clBlue);
    }
    for (int c = 0; c < panel_variant.channels; ++c) {
        row(name_of("cbConfig", c), clLime, none);
        row(name_of("eDAFloat", c), clLime, none);
    }
}

void PanelWindowTest::colors() {
    QFETCH(QString, name);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    // Form1 is taken directly because findChild searches only descendants, never the object
    // itself.
    QWidget* control = name == "Form1" ? Form1 : widget(name);
    QVERIFY(control);
    // toolkit::color reads the same role that set_color wrote, so this check holds for text-area
    // controls and plain ones alike.
    if (background.isValid()) QCOMPARE(toolkit::color(control), background);
    // Reads through each widget's own foreground role; set_font_color writes WindowText,
    // ButtonText and Text, so any of these roles matches.
    if (text.isValid()) QCOMPARE(control->palette().color(control->foregroundRole()), text);
}

void PanelWindowTest::fonts() {
    QCOMPARE(Form1->font().pixelSize(), scaled(13));
    QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(widget("Label2")->font().pixelSize(), scaled(13));
    QCOMPARE(Form1->Button1->font().pixelSize(), scaled(18));
    QVERIFY(Form1->Button1->font().bold());
    QCOMPARE(Form1->Button2->font().pixelSize(), scaled(20));
    QVERIFY(!Form1->Button2->font().bold());
}

// Start-up state before any click: both buttons enabled, the output group disabled, the input
// group enabled, and the 100 ms timer stopped.
void PanelWindowTest::start_state() {
    QVERIFY(Form1->Button1->isEnabled());
    QVERIFY(Form1->Button2->isEnabled());
    QVERIFY(!Form1->GroupBox1->isEnabled());
    QVERIFY(Form1->GroupBox2->isEnabled());
    QVERIFY(!Form1->Timer1->isActive());
    QCOMPARE(Form1->Timer1->objectName(), QStringLiteral("Timer1"));
    QCOMPARE(Form1->Timer1->interval(), 100);
    for (int c = 0; c < channels_; ++c) {
        auto* list = Form1->findChild<QComboBox*>(name_of("cbConfig", c));
        QVERIFY(!list->isEditable());
        QCOMPARE(list->currentIndex(), 0);
        // Item order fixes the meaning of an index: 0 is the default shown in captions_and_texts,
        // and 2 is the -5 V to 5 V range.
        const QStringList items = {"      0 to   5V", "      0 to 10V", "  -5V to   5V", "-10V to 10V"};
        QCOMPARE(list->count(), items.size());
        for (int i = 0; i < items.size(); ++i) QCOMPARE(list->itemText(i), items[i]);
        QVERIFY(list->isEnabled());
    }
    for (int k = 1; k <= 16; ++k) QVERIFY(!Form1->findChild<QCheckBox*>(name_of("CheckBox", k))->isChecked());
}

// Tags are 0-based while check box names are 1-based, so CheckBox1 carries tag 0 and spIn0F
// carries tag 15.
void PanelWindowTest::check_boxes_and_indicators_carry_their_number() {
    for (int k = 0; k < 16; ++k) {
        QCOMPARE(toolkit::tag(widget(name_of("CheckBox", k + 1))), k);
        auto* indicator = Form1->findChild<toolkit::Shape*>(kIndicators[k]);
        QCOMPARE(toolkit::tag(indicator), k);
        QCOMPARE(indicator->brush_color(), toolkit::clBlack);
        QCOMPARE(Form1->findChild<toolkit::Shape*>(name_of("Shape", 2 * k + 1))->brush_color(), toolkit::clGray);
    }
}

void PanelWindowTest::indicator_is_drawn_over_its_shadow() {
    // A larger index in the children list means drawn later, so each indicator must come after its
    // gray shadow.
    const QObjectList stacking = Form1->GroupBox2->children();  // back to front
    for (int k = 0; k < 16; ++k) {
        QVERIFY(stacking.indexOf(widget(name_of("Shape", 2 * k + 1))) <
                stacking.indexOf(widget(kIndicators[k])));
    }
}

// After channel 0, the remaining channels put the edit before the list: eDAFloat1, cbConfig1, and
// so on.
void PanelWindowTest::tab_order() {
    QStringList expected = {"BaseAddr", "Button1", "Button2"};
    for (int k = 1; k <= 16; ++k) expected << name_of("CheckBox", k);
    expected << "cbConfig0" << "eDAFloat0";
    for (int c = 1; c < channels_; ++c) expected << name_of("eDAFloat", c) << name_of("cbConfig", c);

    QStringList chain;
    QWidget* w = Form1->BaseAddr;
    // Walks the focus chain once round, back to BaseAddr, and keeps only widgets that accept Tab
    // focus, so labels, groups and the form itself drop out.
    do {
        if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Form1->BaseAddr);
    QCOMPARE(chain, expected);
}

// Probes all eight indices: a control must exist exactly when its index is below channels_, so the
// six-channel build lacks indices 6 and 7.
void PanelWindowTest::rows_of_the_variant() {
    for (const char* prefix : {"cbConfig", "eDAFloat"}) {
        for (int c = 0; c < 8; ++c) QCOMPARE(widget(name_of(prefix, c)) != nullptr, c < channels_);
    }
    for (int c = 0; c < 8; ++c) QCOMPARE(widget(name_of("Label", 8 + c)) != nullptr, c < channels_);
    // The group keeps the eight-row size; the space of missing rows stays empty.
    QCOMPARE(Form1->GroupBox3->height(), scaled(257));
}

// find_component matches names regardless of case, also finds the timer, which is not a widget,
// and yields null for "spIn10", since the indicators stop at 0F.
void PanelWindowTest::lookup_ignores_case() {
    QCOMPARE(toolkit::find_component(Form1, "eDaFloat1"), widget("eDAFloat1"));
    QCOMPARE(toolkit::find_component(Form1, "SPIN0a"), widget("spIn0A"));
    QCOMPARE(toolkit::find_component(Form1, "timer1"), static_cast<QObject*>(Form1->Timer1));
    QCOMPARE(toolkit::find_component(Form1, "spIn10"), nullptr);
}

// Runs on a fresh empty simulated port file, which the library lays out on first access.
int main(int argc, char** argv) { return run_panel_test<PanelWindowTest>(argc, argv); }

#include "panel_window_test.moc"
