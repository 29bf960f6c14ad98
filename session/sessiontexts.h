// The command session's own words, shown by every client the same way.
#pragma once

#include <QString>

namespace SessionText {
inline const QString CommandIgnored = QStringLiteral("In processing, command ignored");
inline const QString PowerOffRefusal =
    QStringLiteral("System is power off, please turn it on first.");
inline const QString Done = QStringLiteral("Done");
inline const QString PowerStatus = QStringLiteral("Getting Power status ...");
inline const QString Routing = QStringLiteral("Setting...");
inline const QString DeviceInfo = QStringLiteral("Getting device info ...");
} // namespace SessionText
