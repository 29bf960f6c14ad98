// Where the operator's pointer goes, relative to the main window's top-left corner, and what the
// tests read back from its pixels. Under a bare Xvfb the window has no frame, so window and
// client coordinates are the same. Places follow the window's layout: the tab page starts 2 pixels
// in from the window corner (the tab pane's frame), each control at its layout place on the page.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

namespace WindowMap {
constexpr QPoint kPage{2, 2};
constexpr QPoint OnPage(int x, int y)
{
    return {kPage.x() + x, kPage.y() + y};
}

// General tab: "Connection" box at 8,216 and "Refresh device status" box at 8,304, each with its
// 129 x 33 button at 80,32 inside; the 73 x 73 power button at 584,400.
constexpr QPoint kConnect = OnPage(8 + 80 + 64, 216 + 32 + 16);
constexpr QPoint kDeviceStatus = OnPage(8 + 80 + 64, 304 + 32 + 16);
constexpr QPoint kPower = OnPage(584 + 36, 400 + 36);
// The 33 x 33 connection picture at 24,32 in the "Connection" box: closed or open.
constexpr QRect kLinkPicture{OnPage(8 + 24, 216 + 32), QSize(33, 33)};

// Setting tab: the routing panel sits at 8,4 on the page; output k's box at 16 + 120 (k - 1), 8
// inside it; in the box, the 23 x 22 input buttons at lefts 8, 32, 56, 80 and tops 120, 152,
// and the 81 x 89 seven-segment display at 16,24.
constexpr QPoint kRoutingPanel{8, 4};
constexpr int kOutputBoxStep = 120;
QPoint InputButton(int output, int input);
QPoint DigitOrigin(int output);
// Pre-Settings list: row r's name cell, and the Edit and Set buttons beside the list.
QPoint PresetRow(int row);
constexpr QPoint kPresetEdit = OnPage(932, 340);
constexpr QPoint kPresetSet = OnPage(932, 400);

// EDID control tab, "EDID data control" box at 8,136: its rows 46 pixels apart; lists at 142,
// buttons at 478.
constexpr QPoint kReadOutputList = OnPage(8 + 142 + 92, 136 + 28 + 4);
constexpr QPoint kReadButton = OnPage(8 + 478 + 36, 136 + 28 + 4);
constexpr QPoint kSaveButton = OnPage(8 + 478 + 36, 136 + 74 + 4);
constexpr QPoint kOpenButton = OnPage(8 + 478 + 36, 136 + 120 + 4);
constexpr QPoint kDownloadInputList = OnPage(8 + 142 + 92, 136 + 166 + 4);
constexpr QPoint kDownloadButton = OnPage(8 + 478 + 36, 136 + 166 + 4);

// Advanced tab: the IR switch box at 8,0 with its OFF button at 16 and ON button at 176 inside.
constexpr QPoint kIrOff = OnPage(8 + 16 + 24, 0 + 36);
constexpr QPoint kIrOn = OnPage(8 + 176 + 24, 0 + 36);
// Below the switches, the network module's information box at 8,192 with its 96 x 30 Query
// button at 16,24.
constexpr QPoint kModuleQuery = OnPage(8 + 16 + 48, 192 + 24 + 15);

// FW upgrade tab: "Firmware upgrade" box at 8,16: the browse button and Upgrade.
constexpr QPoint kFirmwareBrowse = OnPage(8 + 464, 16 + 52);
constexpr QPoint kUpgrade = OnPage(8 + 64, 16 + 96);
// The left part of the file field at 16,40 in the box, where a chosen path's text starts.
constexpr QRect kFirmwarePathText{OnPage(8 + 24, 16 + 46), QSize(200, 12)};

// Status bar, 22 pixels high at the bottom of the 580-pixel window: the activity panel is the
// second panel (after 185 pixels of the connection panel). Its text is drawn from its left edge,
// so its right end shows only the background.
constexpr QPoint kActivityBackground{415, 580 - 8};

// The tab strip along the bottom of the tab pane.
constexpr int kTabStripProbeY = 534;
constexpr int kTabClickY = 545;
} // namespace WindowMap

namespace WindowProbe {
// Centres of the tabs, left to right, found from the separators the style draws between them.
QList<int> TabCentres(const QImage &window);
// The digit output k's seven-segment display shows, or -1 when its segments form none.
int Digit(const QImage &window, int output);
QList<int> Digits(const QImage &window); // outputs 1..8
// The activity panel's colours: red behind white text after a failure, the button face otherwise.
bool ActivityAlert(const QImage &window);
bool ActivityNormal(const QImage &window);
// Some text is drawn in `area` (dark on a light field).
bool ShowsText(const QImage &window, QRect area);
} // namespace WindowProbe
