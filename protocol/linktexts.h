// The operator's words for the link controller's failure notifications, shared by the window's
// status bar and matrixctl's error output.
#pragma once

#include "commands.h"

#include <QString>

// Connection state pair, indexed by "connected".
QString ConnectionStateText(bool connected); // "Disconnect" / "Connected"

// Text of a failure notification, or an empty text for notifications that are not failures.
// wParam is the notification's own (for the connect failure: whether the link was connected).
QString FailureText(int number, int wParam, TControlMode mode, const QString &comPort,
                    const QString &deviceIP);

// Names of the device type codes 1..3; other codes name their number.
QString DeviceTypeName(int code);
