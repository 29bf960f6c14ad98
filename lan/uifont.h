// The program's window font, set on the LAN dialogs (top-level windows do not inherit it).
#pragma once

#include <QFont>

inline QFont WindowFont()
{
    constexpr int kPixelSize = 16;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(kPixelSize);
    return font;
}
