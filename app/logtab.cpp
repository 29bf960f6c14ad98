/*
 * Shows the link controller's traffic as a filtered list backed by the bounded TExchangeLog. Each
 * exchanged frame, each link change and each failed connect from a closed link is first added to
 * FLog, which returns the stored entry. Append then trims list lines whose entries the log has
 * dropped and shows the new entry only if it matches the filter. Changing the filter rebuilds the
 * list from every kept entry, Save writes the filtered lines, and Clear empties the log and the
 * list together.
 */
#include "logtab.h"

#include "comcontrol.h"
#include "dialogs.h"
#include "exchangetext.h"
#include "notifications.h"
#include "placed.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>

namespace {
constexpr QRect kListPlace{8, 40, 985, 473};
constexpr QRect kFilterLabelPlace{8, 8, 41, 25};
constexpr QRect kFilterPlace{56, 8, 433, 25};
constexpr QRect kSavePlace{800, 8, 89, 25};
constexpr QRect kClearPlace{904, 8, 89, 25};
const QColor kFailureBackground{0xE5, 0x39, 0x35};
// Where a list line keeps the serial number of its log entry.
constexpr int kSerialRole = Qt::UserRole;
const QString kSaveTitle = QStringLiteral("Save log");
const QString kTextFilter = QStringLiteral("Text files (*.txt);;All files (*)");
} // namespace

TLogTab::TLogTab(TCOMControl &link, TDialogs &dialogs, QWidget *parent)
    : QWidget(parent), FLink(link), FDialogs(dialogs)
{
    setObjectName(QStringLiteral("tsLog"));
    Placed(new QLabel(tr("Filter"), this), QStringLiteral("lblLogFilter"), kFilterLabelPlace);
    edtLogFilter = Placed(new QLineEdit(this), QStringLiteral("edtLogFilter"), kFilterPlace);
    btnLogSave =
        Placed(new QPushButton(tr("&Save..."), this), QStringLiteral("btnLogSave"), kSavePlace);
    btnLogClear =
        Placed(new QPushButton(tr("Clea&r"), this), QStringLiteral("btnLogClear"), kClearPlace);
    lvLog = Placed(new QListWidget(this), QStringLiteral("lvLog"), kListPlace);
    // A fixed-pitch font keeps the fields of each line aligned from line to line, and uniform item
    // sizes let the list skip measuring every line.
    lvLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lvLog->setUniformItemSizes(true);

    connect(edtLogFilter, &QLineEdit::textChanged, this, &TLogTab::edtLogFilterChange);
    connect(btnLogSave, &QPushButton::clicked, this, &TLogTab::btnLogSaveClick);
    connect(btnLogClear, &QPushButton::clicked, this, &TLogTab::btnLogClearClick);
    connect(&link, &TCOMControl::exchanged, this, &TLogTab::Add);
    connect(&link, &TCOMControl::linkChanged, this, &TLogTab::LinkChanged);
    connect(&link, &TCOMControl::message, this,
            [this](int number, int wParam) { LinkMessage(number, wParam); });
}

void TLogTab::Show(const TLogEntry &entry)
{
    auto *item = new QListWidgetItem(entry.Line(), lvLog);
    // The serial lets Append compare each line with FLog.FirstSerial() and remove it once the log
    // has dropped its entry.
    item->setData(kSerialRole, entry.serial);
    if (entry.failure) {
        item->setBackground(kFailureBackground);
        item->setForeground(Qt::white);
    }
}

void TLogTab::Append(const TLogEntry &entry)
{
    // The list never holds a line the log has dropped.
    while (lvLog->count() > 0 &&
           lvLog->item(0)->data(kSerialRole).toLongLong() < FLog.FirstSerial())
        delete lvLog->takeItem(0);
    // Trimming runs before the filter check, so even an entry the filter hides still clears out
    // lines the log has dropped.
    if (!TExchangeLog::Matches(entry, edtLogFilter->text()))
        return;
    Show(entry);
    lvLog->scrollToBottom();
}

void TLogTab::Add(const TLinkExchange &exchange)
{
    Append(FLog.Add(exchange, QDateTime::currentMSecsSinceEpoch()));
}

void TLogTab::LinkChanged(bool up)
{
    const TControlMode mode = FLink.ControlMode();
    const QString line =
        up ? ExchangeText::LinkUp(mode, FLink.LinkAddress())
           : ExchangeText::LinkDown(mode, FLink.LinkAddress(), FLink.LinkDownReason());
    // Passing !up marks a link-down line as a failure, so Show paints it red; a link-up line stays
    // plain.
    Append(FLog.AddLinkLine(line, !up, QDateTime::currentMSecsSinceEpoch()));
}

void TLogTab::LinkMessage(int number, int wParam)
{
    // A connect that failed from a closed link (wParam 0); the other case is a close that failed.
    if (number != Msg::ConnectFailed || wParam != 0 || FLink.ConnectError().isEmpty())
        return;
    Append(FLog.AddLinkLine(ExchangeText::LinkNotOpened(FLink.ConnectError()), true,
                            QDateTime::currentMSecsSinceEpoch()));
}

void TLogTab::SetUpgradeRunning(bool running)
{
    btnLogSave->setEnabled(!running);
    btnLogSave->setToolTip(running ? tr("Saving waits until the firmware upgrade has ended")
                                   : QString());
}

void TLogTab::edtLogFilterChange()
{
    // Clearing and refilling from all kept entries serves a narrower filter and a wider one alike.
    lvLog->clear();
    for (const TLogEntry &entry : FLog.Entries())
        if (TExchangeLog::Matches(entry, edtLogFilter->text()))
            Show(entry);
    lvLog->scrollToBottom();
}

void TLogTab::btnLogSaveClick()
{
    const QString path = FDialogs.SaveFileName(kSaveTitle, kTextFilter, QString());
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile file(path);
    // Lines applies the same filter text as the list; the trailing newline ends the last line, so
    // with nothing matching the file holds a single newline.
    const QString text =
        FLog.Lines(edtLogFilter->text()).join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 ||
        !file.commit())
        FDialogs.Error(QStringLiteral("Unable to write to %1").arg(path));
}

void TLogTab::btnLogClearClick()
{
    FLog.Clear();
    lvLog->clear();
}
