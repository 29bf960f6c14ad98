// The window's own texts and fixed measures, kept in one place so tests and code agree on them.
#pragma once

#include <QString>
#include <chrono>

namespace AppText {
inline const QString Caption = QStringLiteral("8x8 HDMI Matrix Controller - ");
// The project's version (CMakeLists.txt) is the one source of every program's version.
inline const QString Version = QStringLiteral("ver" MX_VERSION);
inline const QString NotWritable =
    QStringLiteral("Please copy GUI application to writable disk then run it. Thank you.");
inline const QString ConnectionInProcess = QStringLiteral("Connection in process, please wait...");
inline const QString CloseWhileBusy =
    QStringLiteral("Processing not complete, continue to close controller?");
inline const QString PowerOffRefresh =
    QStringLiteral("System is power off, please turn it on first to refresh more status.");
inline const QString Done = QStringLiteral("Done");
inline const QString MatrixPowerOn = QStringLiteral("Matrix Power On");
inline const QString MatrixPowerOff = QStringLiteral("Matrix Power Off");
inline const QString SettingsFileName = QStringLiteral("Settings.ini");
inline const QString NoMAC = QStringLiteral("00-00-00-00-00-00");
inline const QString NoIP = QStringLiteral("0.0.0.0");
// Following the matrix: it stopped answering the background reads, and answers again.
inline const QString NotAnswering = QStringLiteral("The matrix does not answer");
inline const QString AnsweringAgain = QStringLiteral("The matrix answers again");
} // namespace AppText

namespace AppMeasure {
constexpr int ClientWidth = 1025;
constexpr int ClientHeight = 580;
constexpr int StatusBarHeight = 22;
constexpr int FontPixels = 16;
inline const QString FontFamily = QStringLiteral("Times New Roman");
constexpr std::chrono::milliseconds ClockTick{1000};
constexpr std::chrono::milliseconds BlinkStep{350};
constexpr int BlinkInversions = 5;
} // namespace AppMeasure
