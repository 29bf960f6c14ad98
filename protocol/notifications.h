// Numbers of the link controller's notifications to the window. Traces and tests name them.
#pragma once

namespace Msg {
constexpr int BytesReceived = 2024;
constexpr int FrameTrace = 2025;
constexpr int TimeOut = 2026;
constexpr int ByteDump = 2028;
constexpr int DataInvalid = 2029;
constexpr int TransferDone = 2030;
constexpr int AccessFailed = 2031;
constexpr int ConnectFailed = 2032;
constexpr int PartRefused = 2034;
constexpr int FirmwareProgress = 2035;
constexpr int SendFailed = 2037;
constexpr int RebootProgress = 2038;
constexpr int LanProgress = 2039;
// The window passes search progress on to the search dialog under this number.
constexpr int SearchProgress = 3024;
} // namespace Msg
