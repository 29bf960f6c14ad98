/*
 * Turns the window's layout into pointer positions for the tests, and reads results back from
 * screenshots cut to the main window. Positions are built by adding fixed offsets from the page
 * corner, through panel and box, to a control's centre. The probes sample single pixels, or scan a
 * row or a rectangle, and compare brightness with fixed thresholds.
 */
#include "windowmap.h"

#include <QColor>
#include <array>

namespace {
constexpr std::array<int, 4> kButtonLefts{8, 32, 56, 80};
constexpr std::array<int, 2> kButtonTops{120, 152};
constexpr QPoint kButtonHalf{11, 11};
constexpr QPoint kBoxInPanel{16, 8};
constexpr QPoint kDigitInBox{16, 24};
constexpr QPoint kPresetNameCell{83, 318};
constexpr int kPresetRowStep = 24;

// Segment centres in the 81 x 89 display (segment size 10, gaps 3): a top, b upper right,
// c lower right, d bottom, e lower left, f upper left, g middle.
constexpr std::array<QPoint, 7> kSegments{
    {{40, 5}, {69, 22}, {69, 67}, {40, 83}, {11, 67}, {11, 22}, {40, 44}}};
// Lit segments of 0..9 as bits a (1) ... g (64).
constexpr std::array<int, 10> kDigitSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                             0x6D, 0x7D, 0x07, 0x7F, 0x6F};

constexpr int kSeparatorLuma = 200; // tab separators are mid grey on a light strip
constexpr int kBright = 190;
constexpr int kDark = 90;

// Saturated red: red above 190, with green and blue both below 90. This one test serves both the
// lit segments and the alert background.
bool Red(QRgb p)
{
    return qRed(p) > kBright && qGreen(p) < kDark && qBlue(p) < kDark;
}
} // namespace

QPoint WindowMap::InputButton(int output, int input)
{
    // Inputs run four to a row. Input 6 on output 2 gives column 1 and row 1, so the centre is
    // (2+8+16+120+32+11, 2+4+8+152+11) = (189, 177).
    const int column = (input - 1) % int(kButtonLefts.size());
    const int row = (input - 1) / int(kButtonLefts.size());
    return kPage + kRoutingPanel + kBoxInPanel + QPoint(kOutputBoxStep * (output - 1), 0) +
           QPoint(kButtonLefts[size_t(column)], kButtonTops[size_t(row)]) + kButtonHalf;
}

QPoint WindowMap::DigitOrigin(int output)
{
    return kPage + kRoutingPanel + kBoxInPanel + QPoint(kOutputBoxStep * (output - 1), 0) +
           kDigitInBox;
}

QPoint WindowMap::PresetRow(int row)
{
    return OnPage(kPresetNameCell.x(), kPresetNameCell.y() + kPresetRowStep * (row - 1));
}

QList<int> WindowProbe::TabCentres(const QImage &window)
{
    QList<int> edges{0};
    bool inSeparator = false;
    // The edge list starts at 0, so the first centre lies between the window edge and the first
    // separator. Each run of dark pixels adds one edge, at its first column.
    for (int x = 3; x < window.width(); ++x) {
        const bool separator = qGray(window.pixel(x, WindowMap::kTabStripProbeY)) < kSeparatorLuma;
        if (separator && !inSeparator)
            edges << x;
        inSeparator = separator;
    }
    QList<int> centres;
    // Separators starting at 100 and 220 give edges {0, 100, 220} and centres {50, 160}. The space
    // after the last separator start yields no centre.
    for (int i = 0; i + 1 < edges.size(); ++i)
        centres << (edges[i] + edges[i + 1]) / 2;
    return centres;
}

int WindowProbe::Digit(const QImage &window, int output)
{
    const QPoint origin = WindowMap::DigitOrigin(output);
    int lit = 0;
    // Segment s sets bit s, in kDigitSegments' order. A blank display gives 0, which no digit
    // matches, so it reads as -1.
    for (size_t s = 0; s < kSegments.size(); ++s)
        if (Red(window.pixel(origin + kSegments[s])))
            lit |= 1 << s;
    for (size_t d = 0; d < kDigitSegments.size(); ++d)
        if (kDigitSegments[d] == lit)
            return int(d);
    return -1;
}

QList<int> WindowProbe::Digits(const QImage &window)
{
    QList<int> shown;
    for (int k = 1; k <= 8; ++k)
        shown << Digit(window, k);
    return shown;
}

bool WindowProbe::ActivityAlert(const QImage &window)
{
    return Red(window.pixel(WindowMap::kActivityBackground));
}

bool WindowProbe::ActivityNormal(const QImage &window)
{
    const QColor c = window.pixelColor(WindowMap::kActivityBackground);
    // Light and nearly neutral: red above 190 and neighbouring channels within 16 of each other. A
    // pixel can fail both this test and ActivityAlert.
    return c.red() > kBright && qAbs(c.red() - c.green()) < 16 && qAbs(c.green() - c.blue()) < 16;
}

bool WindowProbe::ShowsText(const QImage &window, QRect area)
{
    // Bottom and right are inclusive, so every pixel of the area is scanned. The first pixel
    // darker than 90 grey ends the scan.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(window.pixel(x, y)) < kDark)
                return true;
    return false;
}
