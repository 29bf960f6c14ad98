// Reads and steps the window tests share: the parts of the routing tabs, a status refresh that
// leaves the simulator's log empty, a click on a grid cell, and the routes the simulator received.
#pragma once

#include "formfixture.h"

#include "crosspointtab.h"
#include "routingview.h"
#include "settingtab.h"

#include <QCheckBox>
#include <QTableWidget>

inline TCrosspointTab &Crosspoint(TFormFixture &f)
{
    return *static_cast<TCrosspointTab *>(f.form->Tab(TForm1::TTab::Crosspoint));
}

inline TRoutingView &View(TFormFixture &f)
{
    return *static_cast<TSettingTab *>(f.form->Tab(TForm1::TTab::Setting))->RoutingView();
}

// Device status, so that the window knows the matrix is on; the simulator's log starts empty.
inline void PowerUp(TFormFixture &f)
{
    f.form->General().btnGetDevStatus->click();
    QVERIFY(f.form->PowerOn());
    f.sim->clearReceived();
}

// The grid in front with Take mode on: clicks stage routes until Take.
inline TCrosspointTab &ShowTakeMode(TFormFixture &f)
{
    TCrosspointTab &tab = Crosspoint(f);
    f.form->Tabs().setCurrentWidget(&tab);
    tab.cbTakeMode->setChecked(true);
    return tab;
}

inline void ClickCell(TFormFixture &f, int output, int input)
{
    QTableWidget *grid = Crosspoint(f).Grid();
    const QRect cell = grid->visualItemRect(grid->item(output - 1, input - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// "input>output" of every routing command the simulator received, in order.
inline QStringList Routes(const TFormFixture &f)
{
    QStringList routes;
    for (const QByteArray &frame : f.sim->receivedFrames())
        if (uint8_t(frame[2]) == 0x02 && uint8_t(frame[3]) == 0x03)
            routes << QStringLiteral("%1>%2").arg(uint8_t(frame[4])).arg(uint8_t(frame[6]));
    return routes;
}
