/*
 * Builds one operator session for a fault case. It starts an in-process simulator, writes a
 * settings file into a temporary folder that selects COM control on the simulator's pty or TCP
 * control on the simulator entry, and then creates the main window on that folder. The window's
 * link is pointed at the simulator with shortened timings, and the power state is read. A slot on
 * the link's message signal counts TransferDone notices and collects operator-facing failure
 * texts. start() then clears those reports and the simulator's received record, so a case sees
 * only its own traffic.
 */
#include "faultrig.h"

#include "apptexts.h"
#include "comcontrol.h"
#include "connection.h"
#include "devicestatus.h"
#include "form1.h"
#include "linktexts.h"
#include "notifications.h"
#include "statusbar.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// The simulator as the one known TCP device; its MAC is the simulated module's.
const QString kSimEntry = QStringLiteral("[Sim] - [Static IP] - [127.0.0.1] - [0.0.0.0] - "
                                         "[255.0.0.0] - [02-4D-58-00-00-01] - [Same Subnet]");

// Polling every kPollInterval (1 ms) keeps reply waits short, because they count poll cycles. The
// pauses stay distinct at a few ms, and a zero toggleSettle removes that wait.
TLinkTimings ShortTimings()
{
    TLinkTimings t;
    t.pollInterval = TFaultRig::kPollInterval;
    t.retryPause = 1ms;
    t.blockRetryPause = 2ms;
    t.stagePause = 3ms;
    t.tick = 1ms;
    t.toggleSettle = 0ms;
    return t;
}
} // namespace

TFaultRig::TFaultRig(TWire wire) : FWire(wire) {}

TFaultRig::~TFaultRig()
{
    if (FForm) {
        // Nothing may be left to ask about when the window goes.
        FForm->Flags().AppClosing = true;
        // The window goes first and the simulator second, so the window never outlives the device
        // it is still linked to.
        FForm.reset();
    }
    FSim.reset();
}

QString TFaultRig::settingsText() const
{
    // Called after the simulator has started, so ptyPath() already names the line. The TCP branch
    // lists the simulator entry both as the current device and as the only list entry.
    if (FWire == TWire::Pty)
        return QStringLiteral("[Control mode]\nMode=0\n[COM port]\nName=%1\n").arg(FSim->ptyPath());
    return QStringLiteral("[Control mode]\nMode=1\n[TCP control device]\nName=%1\n"
                          "[TCP control device list]\nDevice No.1=%1\n")
        .arg(kSimEntry);
}

bool TFaultRig::start(QString *error)
{
    mxsim::SimOptions options;
    // Port 0 lets the simulator take a free port; the port it picked is handed to the link through
    // tcpPort().
    options.tcpPort = 0;
    options.pty = FWire == TWire::Pty;
    options.config.rebootSilenceMs = kRebootSilenceMs;
    FSim = std::make_unique<mxsim::Simulator>(options);
    if (!FSim->start(error))
        return false;

    // The settings are written before the window is created on the same folder.
    QFile settings(FDir.filePath(AppText::SettingsFileName));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(settingsText().toLatin1()) < 0) {
        *error = QStringLiteral("cannot write ") + settings.fileName();
        return false;
    }
    settings.close();

    FForm = std::make_unique<TForm1>(FDialogs, FDir.path());
    FForm->setBlinkStep(1ms);
    const QString pty = FSim->ptyPath();
    // Only the simulator's line is offered; the machine's own serial ports stay untouched.
    FForm->Connection().setPortSource(
        [pty] { return pty.isEmpty() ? QStringList() : QStringList{pty}; });
    TCOMControl &link = FForm->COMControl();
    link.setTimings(ShortTimings());
    link.setDevicePort(FSim->tcpPort());
    // The link is the context object, so this slot goes away with the link. FailureText returns an
    // empty string for notices that are not failures, and only non-empty texts are kept.
    QObject::connect(&link, &TCOMControl::message, &link,
                     [this, &link](int number, int wParam, int, const QString &) {
                         if (number == Msg::TransferDone)
                             ++transfersDone;
                         const QString text = FailureText(number, wParam, link.ControlMode(),
                                                          link.ComPort(), link.DeviceIP());
                         if (!text.isEmpty())
                             failureTexts << text;
                     });

    FForm->show();
    if (!QTest::qWaitForWindowExposed(FForm.get())) {
        *error = QStringLiteral("the window was never exposed");
        return false;
    }
    // Both the query and an "on" state are required. On failure, the error carries whatever
    // failure texts the link reported so far.
    if (!FForm->Session().QueryPower() || !FForm->PowerOn()) {
        *error = QStringLiteral("power state not read: ") + failureTexts.join(QStringLiteral(", "));
        return false;
    }
    // Start-up traffic and reports are dropped, so the checks only see the case itself.
    FSim->clearReceived();
    forgetReports();
    return true;
}

QString TFaultRig::activity() const
{
    return FForm->StatusBar().PanelText(spActivity);
}

bool TFaultRig::nextCommandWorks()
{
    TCommandReply reply;
    FForm->SendCommand(QStringLiteral("Getting Power status ..."), Cmd::PowerState(), reply);
    // Both the reply's own verdict and the status bar's "Done" must hold.
    return reply.Ok && activity() == AppText::Done;
}

void TFaultRig::forgetReports()
{
    failureTexts.clear();
    transfersDone = 0;
}
