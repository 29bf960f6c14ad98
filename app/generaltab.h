// The "General" tab: control mode, COM port, the TCP device group's place, connection, device
// status, tag option, device information and the power button, at their fixed places.
#pragma once

#include "captioncolour.h"
#include "glyphs.h"

#include <QPushButton>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class TPowerButton : public QPushButton {
    Q_OBJECT
public:
    explicit TPowerButton(QWidget *parent = nullptr);
    void SetGlyph(TPowerGlyph glyph);
    TPowerGlyph Glyph() const { return FGlyph; }

private:
    TPowerGlyph FGlyph = TPowerGlyph::Init;
};

class TGeneralTab : public QWidget {
    Q_OBJECT
public:
    // lanGroup: the TCP control mode group of the LAN part, put in its place and keyboard order.
    explicit TGeneralTab(QGroupBox &lanGroup, QWidget *parent = nullptr);

    // Connection labels by number: inputs 41..48, outputs 81..88; none for other numbers.
    QLabel *FindInfoLabel(int number) const;

    QGroupBox *gbModeSelect = nullptr;
    QRadioButton *rbCOMMode = nullptr;
    QRadioButton *rbLANMode = nullptr;
    QGroupBox *gbCOMMode = nullptr;
    QLabel *lblPort = nullptr;
    QComboBox *cbCOMList = nullptr;
    QGroupBox *gbLANMode = nullptr;
    QGroupBox *gbConnection = nullptr;
    QLabel *imgClose = nullptr;
    QLabel *imgOpen = nullptr;
    QPushButton *btnConnect = nullptr;
    QGroupBox *gbDeviceStatus = nullptr;
    QPushButton *btnGetDevStatus = nullptr;
    QGroupBox *gbTagSetting = nullptr;
    QCheckBox *cbDisplayTag = nullptr;
    QGroupBox *gbDevInfo = nullptr;
    QLabel *lblDevice = nullptr;
    QLabel *lblVersion = nullptr;
    std::array<QLabel *, 8> lblInputs{};
    std::array<QLabel *, 8> lblOutputs{};
    std::array<QLabel *, 4> lblNotes{};
    TPowerButton *bbPower = nullptr;

private:
    void BuildConnectionGroups(QGroupBox &lanGroup);
    void BuildDeviceInfo();
    void BuildNotes();
    void UpdateTabOrder();
};

// Number of the input (41..48) and output (81..88) connection labels.
constexpr int kInputInfoBase = 40;
constexpr int kOutputInfoBase = 80;
