// Driving modal dialogs and reading lists in widget tests.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs `act` on the modal dialog once it is up, then lets exec() return. A dialog that `act`
// leaves open is rejected after a while, so a failing test ends instead of hanging.
inline void WhenShown(QDialog &dialog, std::function<void()> act)
{
    constexpr int kSafetyMs = 5000;
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QTRY_VERIFY(dialog.isVisible());
        act();
    });
    QTimer::singleShot(kSafetyMs, &dialog, [&dialog] {
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
    });
}

inline QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
