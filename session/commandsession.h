// TCommandSession: the rules by which every program sends commands to one matrix, and what the
// replies have told of it. Connect on demand, refuse while another command runs, refuse while the
// matrix is known to be off, show the text, then "Done"; every reply seen updates the device's
// known state. It never shows anything itself: the window, matrixctl and matrix-web turn its
// signals into their own forms.
#pragma once

#include "backgroundread.h"
#include "matrixstate.h"
#include "statuswriter.h"

#include <QObject>
#include <chrono>
#include <optional>

class TCOMControl;
struct TSharedFlags;

class TCommandSession : public QObject, public TStatusWriter {
    Q_OBJECT
public:
    // How a command ended.
    enum class TOutcome { Ok, Failed, Busy, PoweredOff, NoLink, Closing };
    enum class TRefresh { Done, Failed, PoweredOff };

    TCommandSession(TCOMControl &link, TSharedFlags &flags, QObject *parent = nullptr);

    TCOMControl &Link() { return FLink; }
    bool Connected() const;
    TSharedFlags &Flags() { return FFlags; }

    // Brings the link up when it is down: a client that shows the connection (the window) does
    // it in answer to connectRequested; otherwise the session opens the link itself.
    bool EnsureConnected();

    // One command: connects on demand, refuses while another runs ("In processing, command
    // ignored" as a notice), shows `text`, then "Done"; failures are reported by the link.
    TOutcome SendCommand(const QString &text, const TCommandFrame &request, TCommandReply &reply);
    // As SendCommand, but refused (refusedPoweredOff) while the matrix is known to be off.
    TOutcome SendPoweredCommand(const QString &text, const TCommandFrame &request,
                                TCommandReply &reply);

    // A background read: sent only when the link is up, no command runs and no other background
    // read is on the wire; one attempt of at most `timeout`, with no texts and no failure
    // reports. What the reply tells updates the state as any other reply does. An operator's
    // command that arrives while it waits is queued behind it (see SendCommand).
    TOutcome SendQuietly(const TCommandFrame &request, TCommandReply &reply,
                         std::chrono::milliseconds timeout);
    bool BackgroundReadPending() const { return FBackgroundRead.Pending(); }

    // Whether a command would be refused as busy now: another command or procedure runs, or
    // this is called from inside one of their waits. The procedure that holds the session sends
    // its own commands freely.
    bool Busy() const;
    // The three degrees of "idle", each a step on the one before:
    // A command or procedure runs (an operator's command, a held procedure, a module exchange).
    // A background read does not count. Used where only such a command speaks for itself: it
    // reports a link failure it meets, so nobody else has to.
    bool CommandRunning() const;
    // Free for the operator: no command or procedure runs, and the link neither searches,
    // connects nor configures. A background read on the wire does not count (an operator's
    // command waits behind it), nor does closing (the window asks this while it closes). Tab
    // changes and closing the window without a question need it.
    bool OperatorIdle() const;
    // Nothing uses the link now: free for the operator, no wait of the link's (a background read
    // included), not closing. Background work starts only then.
    bool LinkIdle() const;

    // The busy rule for a procedure of several exchanges (a salvo, a preset, a status refresh,
    // a block transfer, the wait for a reboot): refused with the busy notice while anything else
    // runs; otherwise the session is held, every other command refused as busy, until Release.
    // Holds nest for the holder (a procedure that runs another). A background read on the wire
    // ends first, by its reply or its time-out.
    bool Acquire();
    void Release();

    // Writes a status panel through statusText: parts that run inside a command say so here.
    void SetStatusText(int panel, const QString &text, bool blink = false) override;

    const TDeviceState &State() const { return FState; }
    bool PowerOn() const { return FState.power == TPower::On; }
    // The link closed or another matrix was chosen: nothing known holds any more.
    void ForgetDevice();

    // The procedures every client runs the same way. Each updates the state it reads.
    bool QueryPower();
    TOutcome SetPower(bool on);
    // Power, then type, size and version, the sixteen connections and the four switches, holding
    // the session throughout; PoweredOff when the matrix answered that it is off.
    TRefresh RefreshDeviceStatus();
    bool ReadSwitches();
    TOutcome SetSwitch(TSwitch which, bool on);
    // The connection of one port; nothing when the query was refused or failed, which leaves
    // what is known of the port as it was.
    std::optional<TPortState> QueryConnection(int port, bool output);
    // Routes through here, whoever asks (a view's click, a salvo, a preset, matrix-web):
    // routeRequested comes first and routeEnded last, so that every view shows a route at once
    // and puts it back the same way when it was not made.
    TOutcome Route(int input, int output);
    // The input number the matrix names for an output (a caller reports one outside 1..8);
    // nothing when the query failed.
    std::optional<int> ReadRoute(int output);

    // Fixed texts of the procedures, as the window shows them.
    static QString SwitchQueryText(TSwitch which);
    static QString SwitchSetText(TSwitch which, bool on);
    static QString ConnectionQueryText(int port, bool output);

signals:
    // A status panel's new text (TStatusPanel numbers); failures blink.
    void statusText(int panel, const QString &text, bool blink);
    // The link is down and a command needs it; a connected receiver brings it up.
    void connectRequested();
    // A powered command was refused because the matrix is known to be off.
    void refusedPoweredOff(const QString &text);
    // The failure text of a command, as also shown in the activity panel.
    void failed(const QString &text);

    // Each of these is emitted whenever a reply reports its value, changed or not, so a view
    // shows what the matrix said last; stateChanged follows only a real change.
    void powerChanged(TPower power);
    void deviceInfoChanged(const std::optional<TDeviceInfo> &info);
    void connectionChanged(int port, bool output, TPortState state);
    void switchChanged(TSwitch which, std::optional<bool> on);
    void routeChanged(int output, int input);
    // A route is about to be sent; its end, made or not (refused, failed). Routes requested
    // inside another route's wait end before it.
    void routeRequested(int output, int input);
    void routeEnded(int output, int input, bool made);
    // Something in State() differs from before.
    void stateChanged();
    // An operator's command ended, answered or not; background reads give way to a client that
    // is about to send the next.
    void commandEnded();
    // The link came up or went down, also on its own (a closed connection, an unplugged adapter).
    void linkChanged(bool connected);

private:
    void LinkMessage(int number, int wParam);
    void Observe(const TCommandFrame &request, const TCommandReply &reply);
    void SetPowerState(TPower power);
    void SetConnection(int port, bool output, TPortState state);
    void SetSwitchState(TSwitch which, std::optional<bool> on);
    void SetRoute(int output, int input);

    TCOMControl &FLink;
    TSharedFlags &FFlags;
    TDeviceState FState;
    TBackgroundRead FBackgroundRead;
    int FHolds = 0;     // nested holds of the running procedure
    int FHoldDepth = 0; // the wait depth where the procedure took its hold
    bool FSending = false;
};

// Holds the session for the scope of a long exchange when it can be had (see Acquire).
class TSessionHold {
public:
    explicit TSessionHold(TCommandSession &session) : FSession(session), FHeld(session.Acquire()) {}
    ~TSessionHold()
    {
        if (FHeld)
            FSession.Release();
    }
    TSessionHold(const TSessionHold &) = delete;
    TSessionHold &operator=(const TSessionHold &) = delete;
    bool Held() const { return FHeld; }

private:
    TCommandSession &FSession;
    bool FHeld;
};
