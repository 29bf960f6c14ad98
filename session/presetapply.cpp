/*
 * Turns a preset's text entries into routes, sends them through the salvo, and folds both outcomes
 * into one stop reason. Plan does not touch the session and stops at the first bad entry; Run
 * calls the salvo only when at least one route was planned.
 */
#include "presetapply.h"

TPresetApply::TPlan TPresetApply::Plan(const QStringList &entries, int outputs)
{
    TPlan plan;
    for (int k = 1; k <= outputs; ++k) {
        const QString entry = entries.value(k - 1);
        bool isNumber = false;
        const int n = entry.toInt(&isNumber, 10);
        // An output with no entry reads as an empty text, which does not parse, so a short list
        // stops here too.
        if (!isNumber) {
            plan.stop = TStop::NotANumber;
            plan.stopText = QStringLiteral("'%1' is not a valid integer value").arg(entry);
            break;
        }
        if (n < 1 || n > kPortCount) {
            plan.stop = TStop::NoInput;
            plan.stopText =
                QStringLiteral("Pre-Setting stopped at Output%1: no input %2").arg(k).arg(n);
            break;
        }
        plan.routes.append({k, n});
    }
    return plan;
}

TPresetApply::TResult TPresetApply::Run(const QStringList &entries, int outputs)
{
    TResult result;
    result.plan = Plan(entries, outputs);
    // An apply whose first entry is already wrong sends nothing and says only that.
    if (!result.plan.routes.isEmpty())
        result.run = FSalvo.Run(result.plan.routes);
    using O = TCommandSession::TOutcome;
    // A send failure outranks the plan's stop: entries "3","x" plan one route, but if it fails the
    // result is RouteFailed. With no routes planned, run keeps its default Ok.
    if (result.run.outcome == O::Busy)
        result.stop = TStop::Busy;
    else if (result.run.outcome != O::Ok)
        result.stop = TStop::RouteFailed;
    else if (result.run.cancelled)
        result.stop = TStop::Cancelled;
    else
        result.stop = result.plan.stop;
    return result;
}
