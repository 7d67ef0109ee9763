// Unit1: the panel's one window, TForm1, and the program-wide state its
// handlers share. The window's controls are made in Unit1_controls.cpp;
// what the window does lives in the handlers in Unit1.cpp.
#ifndef PANEL_UNIT1_H
#define PANEL_UNIT1_H

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "panel_variant.h"

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Makes every control of the window, then runs FormCreate.
    explicit TForm1(const PanelVariant& variant = panel_variant, QWidget* parent = nullptr);

    // Event handlers; Sender is the control the event came from.
    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);  // activate or stop
    void Button2Click(QObject* Sender);  // exit
    void CheckBox1Click(QObject* Sender);  // any of the 16 output check boxes
    void Timer1Timer(QObject* Sender);  // the polling tick
    void FormClose(QObject* Sender);

    // The controls handlers use directly; all others are found by name.
    QLabel* Label1 = nullptr;
    QLineEdit* BaseAddr = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void CreateDigitalOutputGroup();
    void CreateDigitalInputGroup();
    void CreateAnalogOutputGroup();
    void SetTabOrder();
    void ConnectHandlers();

    const PanelVariant& variant_;
    bool outer_size_fitted_ = false;
};

// The main window, created by the program's entry.
extern TForm1* Form1;

// Program-wide state of the panel, zero at start.
extern PortAddress BaseAddress;  // card base, taken from BaseAddr on activation
extern uint32_t OutputPattern;   // bits 0..15: the digital outputs
extern bool Busy;                // set while a polling tick runs

#endif
