// What the window offers its parts beyond the command host: the connection toggle, the tag set
// of the selected device and the greying of the connection controls.
#include "form1.h"

#include "comcontrol.h"
#include "connection.h"
#include "generaltab.h"
#include "porttagtab.h"

#include <QRadioButton>
#include <QTabWidget>

void TForm1::DisconnectLink()
{
    if (FCom->Connected() && !FKeepLink)
        FConnection->btnConnectClick();
}

void TForm1::ClearPortTags()
{
    FPortTags->ClearPortTags();
}

void TForm1::LoadPortTags()
{
    FPortTags->LoadPortTags(FCom->ControlMode(), CurrentDeviceMAC);
}

void TForm1::ApplyControlMode(bool busy)
{
    FConnection->ApplyControlMode(FCom->ControlMode(), busy);
}

bool TForm1::LANModeSelected() const
{
    return FGeneral->rbLANMode->isChecked();
}

bool TForm1::GeneralTabActive() const
{
    return pcContainer->currentWidget() == FGeneral;
}
