// The exchanges an operator starts, each run the way the window runs it (its command operation,
// the EDID operations, the firmware upgrade procedure, the network-module group), reduced to
// what the operator is told and what the matrix ends up holding.
#pragma once

#include "faultrig.h"

#include <QString>
#include <QStringList>

enum class TStep {
    Command,           // a routing command through the window's command operation
    CommandSerial,     // the same over the serial line
    EdidReadOpen,      // the frame that opens an EDID read
    EdidReadBlock,     // the 270-byte blocks the matrix sends
    EdidDownloadOpen,  // the frame that opens an EDID download
    EdidDownloadBlock, // the acknowledgements of the blocks sent
    FwOpen,            // the frame that announces a firmware part
    FwPrepare,         // the two prepare frames of the staged part
    FwBlock,           // the acknowledgements of firmware blocks
    FwAlive,           // the alive check after a reboot
    Module,            // the network module's management frame
};

struct TStepInfo {
    const char *name;
    const char *selector; // matrix-sim fault selector of the faulted answer
    TWire wire;
};
const TStepInfo &StepInfo(TStep step);
bool IsFirmwareStep(TStep step);

// Texts the operator ends with when a step succeeds or fails.
QString SuccessText(TStep step);
QString FailureConclusion(TStep step);

struct TStepResult {
    bool succeeded = false;    // the operation's own verdict
    bool deviceAgrees = false; // the matrix holds what was asked for (route, EDID bytes, images)
    bool claimsDone = false;   // anything presented the operation, or a failed part of it, as done
    QString shown;             // the operation's conclusion: activity panel, or the log's last line
    QStringList log;           // the firmware procedure's message log
};

// The firmware package every firmware step upgrades with: a staged main part, then a slave part.
struct TFwPackage {
    QString path;
    QByteArray mainImage;
    QByteArray slaveImage;
    static const QString kMainName;
    static const QString kSlaveName;
    bool write(const QString &folder);
};

TStepResult RunStep(TStep step, TFaultRig &rig, const TFwPackage &package);
