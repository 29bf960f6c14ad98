// The TCP device group with its search and configuration dialogs over one link controller, wired
// as the window wires them, every message box answered by script: the rig of the LAN dialog
// tests.
#pragma once

#include "comcontrol.h"
#include "frmeditlan.h"
#include "frmsearch.h"
#include "landevicegroup.h"
#include "lantesthost.h"
#include "scripteddialogs.h"
#include "sharedflags.h"

#include <QWidget>

struct TLanDialogRig {
    TSharedFlags flags;
    TCOMControl link{flags};
    TScriptedDialogs dialogs;
    TLanTestHost host{link};
    TfrmSearch search{link, flags, dialogs};
    TfrmEditLAN editLAN{dialogs};
    QWidget tab;
    // Owned by the tab, which goes first.
    TLanDeviceGroup *group =
        new TLanDeviceGroup({link, flags, host, dialogs, search, editLAN}, &tab);

    TLanDialogRig() { host.Wire(*group); }
};
