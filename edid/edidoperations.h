// The EDID conversations with the matrix, shared by the EDID tab and the command line: each
// runs the pre-step, the checks and the frames in the device's order and says how it ended.
// Reporting to the operator (status texts aside) is left to the caller.
#pragma once

#include "edidmodes.h"

#include <QByteArray>
#include <QString>

class TCOMControl;
class TCommandSession;
struct TSharedFlags;
struct TCommandFrame;

enum class TEdidOutcome {
    Done,
    Failed,             // a command or the transfer failed; the link or the host reported it
    OutputNotConnected, // no display on the output named
    Busy,               // another command runs
    PowerOff,           // the matrix is known to be off
    NotConnected,       // the link could not be brought up
    Closing,            // the program is closing
    InvalidChoice,      // a target the operation cannot address (a user memory for a mode)
};

namespace EdidText {
inline const QString SelectItemFirst = QStringLiteral("Select list item first");
inline const QString PowerOff = QStringLiteral("System is power off, please turn it on first.");
inline const QString Setting = QStringLiteral("Setting...");
inline const QString Copying = QStringLiteral("Copying...");
inline const QString Reading = QStringLiteral("Reading...");
inline const QString Downloading = QStringLiteral("Downloading...");
inline const QString Done = QStringLiteral("Done");
inline const QString ContentEmpty = QStringLiteral("EDID Content empty");
inline const QString ContentEmptyOpenFirst =
    QStringLiteral("EDID Content empty, open EDID file first");
inline const QString ContentError = QStringLiteral("EDID content error.");
// "EDID can not be read because output not connected." + line break + "Output" + n.
QString OutputNotConnected(int output);
// name + " exists, overwrite it?"
QString OverwriteQuestion(const QString &name);
} // namespace EdidText

class TEdidOperations {
public:
    TEdidOperations(TCOMControl &link, TSharedFlags &flags, TCommandSession &host)
        : FLink(link), FFlags(flags), FHost(host)
    {
    }

    // Pre-step, then the mode word (built-in or user) or the default-EDID command.
    TEdidOutcome SetMode(const TEdidModeChoice &mode, const TEdidTarget &target);
    // Connection query for the output, pre-step, then the copy.
    TEdidOutcome Copy(int output, const TEdidTarget &target);
    // Connection query, then the block read; on Done the bytes are in ReadData().
    TEdidOutcome Read(int output);
    const QByteArray &ReadData() const;
    // Pre-step, then the block download of `record` (the caller has checked it).
    TEdidOutcome Download(const QByteArray &record, const TEdidTarget &target);

    static TCommandFrame DownloadFrame(const TEdidTarget &target);

private:
    TEdidOutcome SendPowered(const QString &text, const TCommandFrame &frame);
    TEdidOutcome CheckOutput(int output);

    TCOMControl &FLink;
    TSharedFlags &FFlags;
    TCommandSession &FHost;
};
