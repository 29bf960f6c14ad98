// The six step panels of the search dialog.
#include "frmsearch.h"

#include "octetedit.h"
#include "placed.h"
#include "progressgauge.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Every step panel occupies this same rectangle, and ShowStep shows one panel at a time.
constexpr QRect kPanel{8, 0, 593, 169};
constexpr QRect kTextLine{16, 24, 561, 24};
constexpr QRect kList{16, 64, 561, 26};
// Both buttons sit on one line. The left one ends at 481, 8 pixels before the right one, whose
// right edge at 577 matches the text lines and lists (16 + 561).
constexpr QRect kButtonRight{489, 128, 88, 30};
constexpr QRect kButtonLeft{393, 128, 88, 30};
constexpr QSize kGaugeSize{220, 24};

QPushButton *Button(QWidget *panel, const char *name, const QString &caption, const QRect &place)
{
    auto *b = Placed(new QPushButton(caption, panel), QLatin1String(name), place);
    // Step buttons are not auto-default, so a focused one does not become the dialog's default
    // button.
    b->setAutoDefault(false);
    return b;
}

QLabel *Line(QWidget *panel, const QString &text, const QRect &place = kTextLine)
{
    auto *label = new QLabel(text, panel);
    label->setGeometry(place);
    return label;
}

QComboBox *List(QWidget *panel, const char *name)
{
    return Placed(new QComboBox(panel), QLatin1String(name), kList);
}
} // namespace

void TfrmSearch::BuildPanels()
{
    // Panel i is named pnlStep(i+1), and its index matches the TStep value: NotFound (2) is
    // pnlStep3.
    for (int i = 0; i < kStepCount; ++i)
        pnlStep[size_t(i)] =
            Placed(new QWidget(this), QStringLiteral("pnlStep%1").arg(i + 1), kPanel);

    QWidget *p = pnlStep[0];
    // The group box is 120 pixels high, which leaves room below it for the Stop button at y 128.
    gbStep1 = Placed(new QGroupBox(p), QStringLiteral("gbStep1"), QRect(0, 0, kPanel.width(), 120));
    gaugeSearching = Placed(new TProgressGauge(gbStep1), QStringLiteral("gaugeSearching"),
                            QRect(QPoint(16, 48), kGaugeSize));
    gaugeSearching->setCaption(QStringLiteral("Searching TCP control device ... |"));
    gaugeSearching->setTxtAlign(TGaugeTxtAlign::taLeft);
    gaugeSearching->setShowPercent(false);
    // The gauge's background and border take the window's button face colour.
    const QColor face = palette().color(QPalette::Button);
    gaugeSearching->setBackColor(face);
    gaugeSearching->setBorderColor(face);
    btnStop = Button(p, "btnStop", QStringLiteral("Stop"), kButtonRight);

    p = pnlStep[1];
    Line(p, QStringLiteral("Matrix which you're searching for has been list in below box?"));
    cbMXDevice = List(p, "cbMXDevice");
    btnYES = Button(p, "btnYES", QStringLiteral("Yes"), kButtonLeft);
    btnNo = Button(p, "btnNo", QStringLiteral("No"), kButtonRight);

    p = pnlStep[2];
    Line(p, QStringLiteral("Enter the IP address and get Matrix informations."));
    Line(p, QStringLiteral("IP address"), QRect(16, 66, 90, 24));
    constexpr int kBoxLeft = 112;
    constexpr int kBoxStep = 64;
    // Boxes step 64 pixels from x 112 and are 48 wide; each dot sits 12 pixels left of its box.
    // For example, box 2 starts at 176 and its dot at 164–172, after box 1 ends at 160.
    for (int i = 0; i < 4; ++i) {
        auto *box = Placed(new TOctetEdit(p), QStringLiteral("edtIPField%1").arg(i + 1),
                           QRect(kBoxLeft + i * kBoxStep, 64, 48, 26));
        edtIPField[size_t(i)] = box;
        if (i > 0)
            Line(p, QStringLiteral("."), QRect(kBoxLeft + i * kBoxStep - 12, 66, 8, 24));
    }
    btnGO = Button(p, "btnGO", QStringLiteral("Go"), kButtonLeft);
    btnClose = Button(p, "btnClose", QStringLiteral("Close"), kButtonRight);

    p = pnlStep[3];
    Line(p, QStringLiteral("Searching TCP control device has been cancelled."));
    btnStopThenClose = Button(p, "btnStopThenClose", QStringLiteral("Close"), kButtonRight);

    p = pnlStep[4];
    Line(p, QStringLiteral("Matrix found list as below."));
    cbMXDevice1 = List(p, "cbMXDevice1");
    btnDone = Button(p, "btnDone", QStringLiteral("Done"), kButtonRight);

    p = pnlStep[5];
    Line(p, QStringLiteral("No Matrix found."));
    btnCloseOfEnd = Button(p, "btnCloseOfEnd", QStringLiteral("Close"), kButtonRight);

    // Each step button drives one slot; no other path closes the dialog, because reject is
    // overridden to do nothing.
    connect(btnStop, &QPushButton::clicked, this, &TfrmSearch::btnStopClick);
    connect(btnYES, &QPushButton::clicked, this, &TfrmSearch::btnYESClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmSearch::btnNoClick);
    connect(btnGO, &QPushButton::clicked, this, &TfrmSearch::btnGOClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSearch::btnCloseClick);
    connect(btnStopThenClose, &QPushButton::clicked, this, &TfrmSearch::btnStopThenCloseClick);
    connect(btnDone, &QPushButton::clicked, this, &TfrmSearch::btnDoneClick);
    connect(btnCloseOfEnd, &QPushButton::clicked, this, &TfrmSearch::btnCloseOfEndClick);
}
