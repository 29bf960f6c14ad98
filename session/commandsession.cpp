/*
 * Carries every command to the matrix over one link and keeps TDeviceState in step with the
 * replies. SendCommand and SendPoweredCommand are the operator's path: they connect on demand,
 * refuse while Busy, let any background read finish, then transact. SendQuietly hands a single
 * read to TBackgroundRead instead. Valid replies on both paths go to Observe, which turns each
 * request code into a Set call that emits its value signal, and stateChanged only on a real
 * change. Acquire, Release and SendCommand share FFlags.CommandIdle, so a held procedure's
 * commands leave it down until the last Release.
 */
#include "commandsession.h"

#include "comcontrol.h"
#include "eventwait.h"
#include "linktexts.h"
#include "replies.h"
#include "sessiontexts.h"
#include "sharedflags.h"

#include <QMetaMethod>

namespace {
// The order in which the matrix's switch states are read.
constexpr std::array<TSwitch, kSwitchCount> kReadOrder{TSwitch::IR, TSwitch::Keys, TSwitch::APM,
                                                       TSwitch::Beeper};

// Ports run 1..kPortCount; SetConnection and SetRoute drop anything else, so the state arrays
// (indexed port - 1) are never overrun.
bool IsPort(int n)
{
    return n >= 1 && n <= kPortCount;
}
} // namespace

TCommandSession::TCommandSession(TCOMControl &link, TSharedFlags &flags, QObject *parent)
    : QObject(parent), FLink(link), FFlags(flags),
      FBackgroundRead(link, [this](const TCommandFrame &request, const TCommandReply &reply) {
          Observe(request, reply);
      })
{
    // Only the message number and wParam are used; FailureText takes mode, port and address from
    // the link itself.
    connect(&FLink, &TCOMControl::message, this,
            [this](int number, int wParam, int, const QString &) { LinkMessage(number, wParam); });
    connect(&FLink, &TCOMControl::linkChanged, this, &TCommandSession::linkChanged);
}

bool TCommandSession::Connected() const
{
    return FLink.Connected();
}

void TCommandSession::LinkMessage(int number, int wParam)
{
    const QString text =
        FailureText(number, wParam, FLink.ControlMode(), FLink.ComPort(), FLink.DeviceIP());
    // An empty text means this message is nothing to report; a failure blinks in the activity
    // panel and clears any notice.
    if (text.isEmpty())
        return;
    emit failed(text);
    SetStatusText(spActivity, text, true);
    SetStatusText(spNotice, QString());
}

void TCommandSession::SetStatusText(int panel, const QString &text, bool blink)
{
    emit statusText(panel, text, blink);
}

bool TCommandSession::EnsureConnected()
{
    if (FLink.Connected())
        return true;
    // A connected receiver (the window) brings the link up itself; with none, the session connects
    // directly. Either way the answer is read back from the link, so a connect that failed gives
    // false.
    if (isSignalConnected(QMetaMethod::fromSignal(&TCommandSession::connectRequested)))
        emit connectRequested();
    else
        FLink.Connect();
    return FLink.Connected();
}

// With a command running, the holder passes only between its exchanges (FSending false) at its own
// wait depth; FHolds == 0 means the running command is not a held procedure, so every caller is
// refused.
bool TCommandSession::Busy() const
{
    if (!CommandRunning())
        return false;
    // The holder runs straight-line code between its exchanges; whatever arrives through one of
    // its waits runs deeper on the stack and is someone else.
    return FHolds == 0 || FSending || TEventWait::StackDepth() != FHoldDepth;
}

bool TCommandSession::CommandRunning() const
{
    return !FFlags.CommandIdle;
}

bool TCommandSession::OperatorIdle() const
{
    return !CommandRunning() && !FLink.Searching() && !FLink.Connecting() && !FLink.Configuring();
}

bool TCommandSession::LinkIdle() const
{
    return OperatorIdle() && !FFlags.AppClosing && !FLink.Waiting();
}

bool TCommandSession::Acquire()
{
    if (Busy()) {
        // A refusal shows only the busy notice and leaves the hold count untouched, so the caller
        // must not Release.
        SetStatusText(spNotice, SessionText::CommandIgnored);
        return false;
    }
    // An inner hold only counts up; depth, flag and the background read are settled once, by the
    // outermost Acquire.
    if (FHolds++ > 0)
        return true;
    // Recorded so that Busy can tell the holder from calls that arrive inside its waits.
    FHoldDepth = TEventWait::StackDepth();
    FFlags.CommandIdle = false;
    // The flag is down before this wait, so a command arriving while the read finishes is refused
    // as busy.
    FBackgroundRead.Finish();
    return true;
}

void TCommandSession::Release()
{
    // A Release without a hold does nothing; only the last one raises the flag.
    if (FHolds > 0 && --FHolds == 0)
        FFlags.CommandIdle = true;
}

TCommandSession::TOutcome TCommandSession::SendCommand(const QString &text,
                                                       const TCommandFrame &request,
                                                       TCommandReply &reply)
{
    // Cleared first, so every early return leaves a reply that reads as failed.
    reply.Ok = false;
    // Closing is checked before connecting, so a closing program never reopens the link.
    if (FFlags.AppClosing)
        return TOutcome::Closing;
    if (!EnsureConnected())
        return TOutcome::NoLink;
    if (Busy()) {
        SetStatusText(spNotice, SessionText::CommandIgnored);
        return TOutcome::Busy;
    }
    // A held procedure's command leaves CommandIdle down afterwards, for Release to raise.
    const bool held = FHolds > 0;
    FFlags.CommandIdle = false;
    // While set, Busy refuses everyone, the holder included, until Transact returns.
    FSending = true;
    SetStatusText(spActivity, text);
    // A background read on the wire is never abandoned: this command waits behind it (and any
    // further one is refused as busy meanwhile), then runs.
    FBackgroundRead.Finish();
    FLink.Transact(request, reply);
    // Only a valid reply updates the state and shows Done; on failure the activity panel keeps
    // what the link reported.
    if (reply.Ok) {
        Observe(request, reply);
        SetStatusText(spActivity, SessionText::Done);
    }
    FSending = false;
    if (!held)
        FFlags.CommandIdle = true;
    // Cleared either way, which also removes a busy notice set by a call refused during the
    // exchange.
    SetStatusText(spNotice, QString());
    // Emitted for answered and failed exchanges; the refusals above return before it.
    emit commandEnded();
    return reply.Ok ? TOutcome::Ok : TOutcome::Failed;
}

TCommandSession::TOutcome TCommandSession::SendQuietly(const TCommandFrame &request,
                                                       TCommandReply &reply,
                                                       std::chrono::milliseconds timeout)
{
    reply.Ok = false;
    if (FFlags.AppClosing)
        return TOutcome::Closing;
    // No connect on demand here: a background read never brings the link up.
    if (!FLink.Connected())
        return TOutcome::NoLink;
    // Refused while any command runs or is held, or another read is on the wire; unlike
    // SendCommand, no notice is shown.
    if (!FFlags.CommandIdle || FBackgroundRead.Pending())
        return TOutcome::Busy;
    FBackgroundRead.Run(request, reply, timeout);
    return reply.Ok ? TOutcome::Ok : TOutcome::Failed;
}

TCommandSession::TOutcome TCommandSession::SendPoweredCommand(const QString &text,
                                                              const TCommandFrame &request,
                                                              TCommandReply &reply)
{
    // Only a known On passes. Unknown refuses too, so after ForgetDevice a Route is refused until
    // QueryPower reads On.
    if (PowerOn())
        return SendCommand(text, request, reply);
    reply.Ok = false;
    emit refusedPoweredOff(SessionText::PowerOffRefusal);
    return TOutcome::PoweredOff;
}

void TCommandSession::Observe(const TCommandFrame &request, const TCommandReply &reply)
{
    // A route is recorded from the request itself, param(1) as input and param(2) as output,
    // without reading the reply.
    if (request.code() == TCode::Route) {
        SetRoute(request.param(2), request.param(1));
        return;
    }
    if (request.code() == TCode::ReadRoute) {
        // A reply naming no routed input leaves the known route as it was.
        if (const std::optional<int> input = Reply::RoutedInput(reply))
            SetRoute(request.param(1), *input);
        return;
    }
    if (request.code() == TCode::PowerState) {
        // Any reply that IsOn does not take as on is recorded as Off.
        SetPowerState(Reply::IsOn(reply) ? TPower::On : TPower::Off);
        return;
    }
    const bool input = request.code() == TCode::InputConnection;
    if (input || request.code() == TCode::OutputConnection) {
        const TPortState state = Reply::Connection(reply);
        // An answer that is neither yes nor no tells nothing.
        if (state != TPortState::Unknown)
            SetConnection(request.param(1), !input, state);
        return;
    }
    // Each switch's query and set codes are compared; a set is recorded from the request's
    // param(1), not from the reply. A code matching nothing here changes no state.
    for (TSwitch which : kReadOrder) {
        if (request.code() == Cmd::SwitchState(which).code())
            SetSwitchState(which, Reply::IsOn(reply));
        else if (request.code() == Cmd::SetSwitch(which, true).code())
            SetSwitchState(which, request.param(1) == kOn);
    }
}

void TCommandSession::ForgetDevice()
{
    // Every value signal is emitted with the emptied state (route 0, Unknown, no switch value) so
    // each view clears; stateChanged follows even if nothing was known before.
    FState = TDeviceState();
    emit powerChanged(FState.power);
    emit deviceInfoChanged(FState.info);
    for (int n = 1; n <= kPortCount; ++n) {
        emit connectionChanged(n, false, TPortState::Unknown);
        emit connectionChanged(n, true, TPortState::Unknown);
        emit routeChanged(n, 0);
    }
    for (TSwitch which : kReadOrder)
        emit switchChanged(which, std::nullopt);
    emit stateChanged();
}

void TCommandSession::SetPowerState(TPower power)
{
    // The value signal goes out always and stateChanged only on change; the other three setters
    // keep the same rule.
    const bool changed = FState.power != power;
    FState.power = power;
    emit powerChanged(power);
    if (changed)
        emit stateChanged();
}

void TCommandSession::SetConnection(int port, bool output, TPortState state)
{
    if (!IsPort(port))
        return;
    // port - 1 indexes the array: port 1 is element 0.
    TPortState &known = (output ? FState.outputs : FState.inputs)[size_t(port - 1)];
    const bool changed = known != state;
    known = state;
    emit connectionChanged(port, output, state);
    if (changed)
        emit stateChanged();
}

void TCommandSession::SetSwitchState(TSwitch which, std::optional<bool> on)
{
    std::optional<bool> &known = FState.switches[size_t(which)];
    const bool changed = known != on;
    known = on;
    emit switchChanged(which, on);
    if (changed)
        emit stateChanged();
}

void TCommandSession::SetRoute(int output, int input)
{
    if (!IsPort(output) || !IsPort(input))
        return;
    int &known = FState.routes[size_t(output - 1)];
    const bool changed = known != input;
    known = input;
    emit routeChanged(output, input);
    if (changed)
        emit stateChanged();
}

bool TCommandSession::QueryPower()
{
    TCommandReply reply;
    if (SendCommand(SessionText::PowerStatus, Cmd::PowerState(), reply) == TOutcome::Ok)
        return true;
    // An answered query was already recorded by Observe; only a refused or failed one drops power
    // to Unknown, which makes powered commands refuse.
    SetPowerState(TPower::Unknown);
    return false;
}

TCommandSession::TOutcome TCommandSession::SetPower(bool on)
{
    SetStatusText(spNotice, QString());
    TCommandReply reply;
    const TOutcome outcome =
        SendCommand(on ? QStringLiteral("Matrix booting ...") : QStringLiteral("Power off ..."),
                    Cmd::SetPower(on), reply);
    // The new power is read back with a query rather than taken from the set command.
    if (outcome == TOutcome::Ok)
        QueryPower();
    return outcome;
}

TCommandSession::TRefresh TCommandSession::RefreshDeviceStatus()
{
    // The hold lasts the whole refresh; its own SendPoweredCommand calls pass Busy because they
    // run at the holder's depth.
    const TSessionHold hold(*this);
    if (!hold.Held())
        return TRefresh::Failed;
    if (!QueryPower())
        return TRefresh::Failed;
    // A query answered with Off ends as PoweredOff, not Failed.
    if (!PowerOn())
        return TRefresh::PoweredOff;
    TCommandReply type, size, version;
    // The first query that fails stops the rest, and the device info is then left as it was.
    if (SendPoweredCommand(SessionText::DeviceInfo, Cmd::DeviceType(), type) != TOutcome::Ok ||
        SendPoweredCommand(SessionText::DeviceInfo, Cmd::DeviceSize(), size) != TOutcome::Ok ||
        SendPoweredCommand(SessionText::DeviceInfo, Cmd::FirmwareVersion(), version) !=
            TOutcome::Ok)
        return TRefresh::Failed;
    TDeviceInfo info;
    info.typeCode = Reply::TypeCode(type);
    std::tie(info.inputs, info.outputs) = Reply::Pair(size);
    std::tie(info.versionMajor, info.versionMinor) = Reply::Pair(version);
    // A first read counts as a change, since the stored info was empty until now.
    const bool changed = FState.info != info;
    FState.info = info;
    emit deviceInfoChanged(FState.info);
    if (changed)
        emit stateChanged();
    // A connection the refresh could not read is shown as not known.
    for (int n = 1; n <= kPortCount; ++n) {
        // Observe already recorded any definite answer. Only a failed query sets Unknown here. An
        // answer that is neither yes nor no returns a value, so the port keeps what was known.
        if (!QueryConnection(n, false))
            SetConnection(n, false, TPortState::Unknown);
        // The matrix needs a moment between the input connection queries.
        TEventWait::Hold(FLink.Timings().inputQueryGap);
    }
    for (int n = 1; n <= kPortCount; ++n)
        if (!QueryConnection(n, true))
            SetConnection(n, true, TPortState::Unknown);
    // Only the switches decide between Done and Failed; connection queries that failed do not.
    return ReadSwitches() ? TRefresh::Done : TRefresh::Failed;
}

std::optional<TPortState> TCommandSession::QueryConnection(int port, bool output)
{
    TCommandReply reply;
    const TCommandFrame request = output ? Cmd::OutputConnection(port) : Cmd::InputConnection(port);
    if (SendPoweredCommand(ConnectionQueryText(port, output), request, reply) == TOutcome::Ok)
        return Reply::Connection(reply);
    return std::nullopt;
}

bool TCommandSession::ReadSwitches()
{
    // Values are recorded by Observe; the first failure stops the loop, leaving the later switches
    // as they were.
    for (TSwitch which : kReadOrder) {
        TCommandReply reply;
        if (SendPoweredCommand(SwitchQueryText(which), Cmd::SwitchState(which), reply) !=
            TOutcome::Ok)
            return false;
    }
    return true;
}

TCommandSession::TOutcome TCommandSession::SetSwitch(TSwitch which, bool on)
{
    TCommandReply reply;
    return SendPoweredCommand(SwitchSetText(which, on), Cmd::SetSwitch(which, on), reply);
}

TCommandSession::TOutcome TCommandSession::Route(int input, int output)
{
    // Emitted before any refusal, so routeEnded with made false follows even a busy or powered-off
    // refusal. The signals take output first, the reverse of this method's arguments.
    emit routeRequested(output, input);
    TCommandReply reply;
    const TOutcome outcome =
        SendPoweredCommand(SessionText::Routing, Cmd::Route(input, output), reply);
    emit routeEnded(output, input, outcome == TOutcome::Ok);
    return outcome;
}

std::optional<int> TCommandSession::ReadRoute(int output)
{
    TCommandReply reply;
    if (SendPoweredCommand(QStringLiteral("Getting Output%1 ...").arg(output),
                           Cmd::ReadRoute(output), reply) != TOutcome::Ok)
        return std::nullopt;
    // The caller gets RawRoutedInput's value, while the state keeps only what RoutedInput accepted
    // in Observe.
    return Reply::RawRoutedInput(reply);
}

QString TCommandSession::SwitchQueryText(TSwitch which)
{
    switch (which) {
    case TSwitch::IR:
        return QStringLiteral("Getting IR status ...");
    case TSwitch::Keys:
        return QStringLiteral("Getting Keys status ...");
    case TSwitch::Beeper:
        return QStringLiteral("Getting Beeper status ...");
    case TSwitch::APM:
        // APM leaves the switch for the final return, which also covers any value outside the
        // enum.
        break;
    }
    return QStringLiteral("Getting APM status ...");
}

QString TCommandSession::SwitchSetText(TSwitch which, bool on)
{
    switch (which) {
    case TSwitch::IR:
        return (on ? QStringLiteral("Enable") : QStringLiteral("Disable")) +
               QStringLiteral(" IR control ...");
    case TSwitch::Keys:
        return (on ? QStringLiteral("Unlock") : QStringLiteral("Lock")) +
               QStringLiteral(" Keys on panel ...");
    case TSwitch::Beeper:
        return (on ? QStringLiteral("Enable") : QStringLiteral("Disable")) +
               QStringLiteral(" Beeper control ...");
    case TSwitch::APM:
        break;
    }
    return QStringLiteral("Set APM ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")) +
           QStringLiteral(" ...");
}

QString TCommandSession::ConnectionQueryText(int port, bool output)
{
    return QStringLiteral("Getting %1%2 connection ...")
        .arg(output ? QStringLiteral("Output") : QStringLiteral("Input"))
        .arg(port);
}
