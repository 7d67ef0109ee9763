// The window definition of TForm1: every control with its name, bounds
// (design pixels at 120 per inch), caption, colours, fonts and tab order.
#include <QFont>
#include <QShowEvent>
#include <QWindow>
#include <string>

#include "Unit1.h"
#include "toolkit/colors.h"
#include "toolkit/control_color.h"
#include "toolkit/controls.h"
#include "toolkit/design_scale.h"
#include "toolkit/int_to_hex.h"
#include "toolkit/tag.h"

using namespace toolkit;

namespace {

// The legends over the columns of check boxes and indicators.
const QString kLegendLow = QStringLiteral(" 0        1         2        3");
const QString kLegendHigh = QStringLiteral(" 4         5       6        7");
const QString kLegendLow2 = QStringLiteral(" 8        9        A        B");
const QString kLegendHigh2 = QStringLiteral(" C       D       E        F");

const QColor kWindowColor(64, 128, 128);
const QColor kAnalogGroupColor(249, 206, 134);
constexpr int kLegendHeight = 16;
// The window's outer bounds in design pixels, frame included; the first show subtracts the frame
// from the size.
constexpr Bounds kOuterBounds{272, 150, 598, 348};

// Starting text of each analog edit, indexed by channel, so a variant may have at most eight
// channels.
const char* const kInitialVolts[8] = {"0.0", "1.0", "2.0", "3.0", "3.5", "4.0", "4.5", "5.0"};

QFont font_of_height(int design_pixels, bool bold) {
    QFont font;
    // Where the design font is missing, one of about its width, so that the
    // legends still line up over their columns.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    // The height is given in design pixels and scaled like every bound.
    font.setPixelSize(scaled(design_pixels));
    font.setBold(bold);
    return font;
}

QLabel* make_legend(QWidget* parent, const char* name, int left, int top, const QString& text) {
    QLabel* legend = make_label(parent, name, {left, top, 0, kLegendHeight}, text);
    set_font_color(legend, clBlue);
    return legend;
}

// Returns a std::string whose c_str() the control makers take as the name.
std::string indexed(const char* prefix, int index) { return prefix + std::to_string(index); }

}  // namespace

void TForm1::CreateControls() {
    // This object name and the control names below are what the handlers and tests find controls
    // by.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(variant_.caption));
    setFont(font_of_height(13, false));
    set_color(this, kWindowColor);
    move(scaled(kOuterBounds.left), scaled(kOuterBounds.top));
    // This size still includes the frame; showEvent corrects it once the frame is known.
    resize(scaled(kOuterBounds.width), scaled(kOuterBounds.height));

    Label1 = make_label(this, "Label1", {57, 288, 118, 16}, QStringLiteral("S1: BaseAddr [hex]:"));
    set_font_color(Label1, clWhite);
    BaseAddr = make_edit(this, "BaseAddr", {192, 281, 81, 24}, QStringLiteral("2C0"));
    set_color(BaseAddr, clLime);
    // The placeholder caption is replaced by Active in FormCreate.
    Button1 = make_button(this, "Button1", {305, 280, 112, 25}, QStringLiteral("Button1"));
    Button1->setFont(font_of_height(18, true));
    set_font_color(Button1, clBlack);
    Button2 = make_button(this, "Button2", {449, 280, 120, 25}, QStringLiteral("Exit"));
    Button2->setFont(font_of_height(20, false));
    set_font_color(Button2, clBlack);

    CreateDigitalOutputGroup();
    CreateDigitalInputGroup();
    CreateAnalogOutputGroup();

    // Created stopped; Button1Click starts it, and each timeout at 100 ms runs Timer1Timer.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
}

void TForm1::CreateDigitalOutputGroup() {
    GroupBox1 = make_group_box(this, "GroupBox1", {297, 8, 280, 113}, QStringLiteral(" Digital Output Set "));
    set_color(GroupBox1, clLime);
    // Disabled until activation, which keeps the check boxes locked.
    GroupBox1->setEnabled(false);
    for (int k = 0; k < 16; ++k) {
        // Eight boxes per row, 32 pixels apart: k = 9 sits at left 48, top 80, and is named
        // CheckBox10 with tag 9.
        const int left = 16 + 32 * (k % 8);
        const int top = k < 8 ? 40 : 80;
        QCheckBox* box = make_check_box(GroupBox1, indexed("CheckBox", k + 1).c_str(), {left, top, 17, 17});
        set_tag(box, k);
        // Button1Click passes CheckBox1 to the shared handler to rewrite the pattern.
        if (k == 0) CheckBox1 = box;
    }
    make_legend(GroupBox1, "Label3", 16, 25, kLegendLow);
    make_legend(GroupBox1, "Label16", 144, 25, kLegendHigh);
    make_legend(GroupBox1, "Label4", 16, 65, kLegendLow2);
    make_legend(GroupBox1, "Label17", 144, 65, kLegendHigh2);
}

void TForm1::CreateDigitalInputGroup() {
    GroupBox2 = make_group_box(this, "GroupBox2", {297, 129, 280, 136},
                               QStringLiteral(" Digital Input Status "));
    set_color(GroupBox2, clYellow);
    for (int k = 0; k < 16; ++k) {
        const int x = 32 * (k % 8);
        const int r = k < 8 ? 0 : 48;
        // Shadows are named Shape1, Shape3 and so on up to Shape31, and sit 5 pixels left of and 9
        // below their indicator: for k = 8, x = 0 and r = 48, so the shadow is at (16, 97) and the
        // indicator at (21, 88).
        Shape* shadow = make_shape(GroupBox2, indexed("Shape", 2 * k + 1).c_str(), {16 + x, 49 + r, 17, 16});
        shadow->set_brush_color(clGray);
        shadow->set_pen_color(clGray);
        // Made after its shadow, so it is drawn over it.
        Shape* indicator =
            make_shape(GroupBox2, ("spIn" + int_to_hex(static_cast<uint32_t>(k), 2)).c_str(), {21 + x, 40 + r, 17, 30});
        indicator->set_brush_color(clBlack);
        set_tag(indicator, k);
    }
    make_legend(GroupBox2, "Label18", 24, 25, kLegendLow);
    make_legend(GroupBox2, "Label19", 152, 25, kLegendHigh);
    make_legend(GroupBox2, "Label6", 24, 73, kLegendLow2);
    make_legend(GroupBox2, "Label5", 152, 73, kLegendHigh2);
}

void TForm1::CreateAnalogOutputGroup() {
    GroupBox3 = make_group_box(this, "GroupBox3", {8, 8, 281, 257}, QString::fromUtf8(variant_.analog_caption));
    set_color(GroupBox3, kAnalogGroupColor);
    make_label(GroupBox3, "Label2", {56, 24, 0, 16}, QStringLiteral("Hardware Setting"));
    make_label(GroupBox3, "Label7", {184, 24, 0, 16}, QStringLiteral("Output-Value"));
    const QStringList ranges = {QStringLiteral("      0 to   5V"), QStringLiteral("      0 to 10V"),
                                QStringLiteral("  -5V to   5V"), QStringLiteral("-10V to 10V")};
    for (int c = 0; c < variant_.channels; ++c) {
        // An 8-pixel gap separates channels 0..3 from 4..7.
        const int y = (c < 4 ? 48 : 56) + 24 * c;
        make_label(GroupBox3, indexed("Label", 8 + c).c_str(), {16, y + 8, 32, 16},
                   QString::fromStdString(indexed("CH: ", c)));
        // The list's index 0..3 is the config code that Timer1Timer passes on for the channel.
        set_color(make_drop_down_list(GroupBox3, indexed("cbConfig", c).c_str(), {64, y, 97, 22}, ranges, 16),
                  clLime);
        set_color(make_edit(GroupBox3, indexed("eDAFloat", c).c_str(), {184, y, 81, 24},
                            QString::fromLatin1(kInitialVolts[c])),
                  clLime);
    }
}

void TForm1::SetTabOrder() {
    // Tab order: base address, the two buttons, the sixteen check boxes in number order, then the
    // analog rows.
    QList<QWidget*> chain = {BaseAddr, Button1, Button2};
    for (int k = 1; k <= 16; ++k) {
        chain.append(findChild<QWidget*>(QString::fromStdString(indexed("CheckBox", k))));
    }
    for (int c = 0; c < variant_.channels; ++c) {
        QWidget* list = findChild<QWidget*>(QString::fromStdString(indexed("cbConfig", c)));
        QWidget* edit = findChild<QWidget*>(QString::fromStdString(indexed("eDAFloat", c)));
        // Channel 0's list comes before its edit, every later channel's after.
        if (c == 0) chain << list << edit;
        else chain << edit << list;
    }
    // Each call links one widget to the next, chaining the whole list.
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

// The outer size includes the frame, which is known only once the window
// is shown; a platform without decorations has none.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fitted once only: later shows keep the current size, and without a native window the size is
    // left alone.
    if (outer_size_fitted_ || !windowHandle()) return;
    outer_size_fitted_ = true;
    const QMargins frame = windowHandle()->frameMargins();
    // With a scale of 1 and frame margins of 4 on each side and 30 on top, 598 x 348 becomes 590 x
    // 314.
    resize(scaled(kOuterBounds.width) - frame.left() - frame.right(),
           scaled(kOuterBounds.height) - frame.top() - frame.bottom());
}
