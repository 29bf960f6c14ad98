// matrixctl commands for the routing presets kept in the window's settings file (--settings).
#include "clicontext.h"

#include "presetapply.h"
#include "presetfile.h"
#include "presetvalue.h"
#include "profilefile.h"

#include <QFileInfo>

namespace {
const QString kList = QStringLiteral("list");
const QString kApply = QStringLiteral("apply");

// The presets of --settings; prints why not and gives nothing.
std::optional<QList<TPreset>> ReadPresets(TCliContext &c)
{
    // Usage is reported here. Preset then maps an empty settingsPath to ceUsage and any other
    // failure to ceFailed.
    if (c.settingsPath.isEmpty()) {
        c.Usage(QStringLiteral("needs --settings INI"));
        return std::nullopt;
    }
    const QFileInfo info(c.settingsPath);
    if (!info.exists() || !info.isFile() || !info.isReadable()) {
        // A file that exists and is a regular file but cannot be read is reported as "permission
        // denied". One that exists but is not a file is reported as "not a regular file".
        c.err << "cannot read settings file " << c.settingsPath << ": "
              << (!info.exists()  ? "no such file"
                  : info.isFile() ? "permission denied"
                                  : "not a regular file")
              << Qt::endl;
        return std::nullopt;
    }
    const TProfileFile file(c.settingsPath);
    // This calls the ReadPresets overload that takes a TProfileFile, not this function again.
    return ReadPresets(file);
}

int List(TCliContext &c, const QList<TPreset> &presets)
{
    // Presets are numbered from 1, and only the first PresetOutputCount entries count as routes.
    // In text mode preset 2 gives the facts "preset2 name" and "preset2 routes", the routes joined
    // by commas.
    for (int n = 1; n <= presets.size(); ++n) {
        const TPreset &p = presets[n - 1];
        const QStringList routes = p.entries.mid(0, PresetOutputCount);
        if (c.json) {
            c.Item(
                QStringLiteral("presets"), QString(),
                {{"number", n}, {"name", p.name}, {"routes", QJsonArray::fromStringList(routes)}});
            continue;
        }
        c.Fact(QStringLiteral("preset%1 name").arg(n), p.name);
        c.Fact(QStringLiteral("preset%1 routes").arg(n), routes.join(QLatin1Char(',')));
    }
    return ceOk;
}

// N (1..8) or a preset's name, letter case ignored.
std::optional<int> PresetIndex(const QList<TPreset> &presets, const QString &text)
{
    bool isNumber = false;
    // A number is only ever a position: "3" picks the third preset and never one named "3". A
    // number outside 1 to presets.size() finds nothing without trying names. If names repeat, the
    // first case-insensitive match wins.
    const int n = text.toInt(&isNumber);
    if (isNumber)
        return n >= 1 && n <= presets.size() ? std::optional<int>(n - 1) : std::nullopt;
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i].name.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

// Output after output as the window's "Set" does, stopping at the first entry that is not an
// input or the first route that fails.
int Apply(TCliContext &c, const TPreset &preset)
{
    // The preset's name is a fact only in JSON output.
    if (c.json)
        c.Fact(QStringLiteral("name"), preset.name);
    // Power is queried before any route is sent; if that fails, no route is tried.
    if (!c.QueryPower())
        return ceFailed;
    TSalvo salvo(c.session);
    const TPresetApply::TResult result = TPresetApply(salvo).Run(preset.entries, PresetOutputCount);
    // Routes are reported whether the run succeeded or stopped early.
    ReportRoutes(c, result.plan.routes, result.run.steps);
    if (result.Ok())
        return ceOk;
    // A non-number or a missing input is a fault of the preset itself, so it is reported as
    // BadPreset with the plan's stop text. Every other stop falls to the general failure.
    if (result.stop == TPresetApply::TStop::NotANumber ||
        result.stop == TPresetApply::TStop::NoInput)
        return c.Fail(result.plan.stopText, TApiError::BadPreset);
    return c.Fail();
}

int Preset(TCliContext &c, const QStringList &args)
{
    if (args.isEmpty() || (args[0] != kList && args[0] != kApply))
        return c.Usage(args.isEmpty() ? QStringLiteral("needs list or apply")
                                      : QStringLiteral("unknown action '%1'").arg(args[0]));
    const bool applying = args[0] == kApply;
    // list takes one word and apply takes two. "preset apply" alone asks for N or NAME. "preset
    // list x" names 'x' as unexpected, and "preset apply 1 2" names '2'.
    if (args.size() != (applying ? 2 : 1))
        return c.Usage(
            args.size() < 2
                ? QStringLiteral("apply needs N or NAME")
                : QStringLiteral("unexpected argument '%1'").arg(args[applying ? 2 : 1]));
    // Both forms declare needsLink false, so only apply checks the link here, and it does so
    // before the settings file is read.
    if (applying && !c.RequireLink())
        return ceUsage;
    const std::optional<QList<TPreset>> presets = ReadPresets(c);
    if (!presets)
        return c.settingsPath.isEmpty() ? ceUsage : ceFailed;
    if (!applying)
        return List(c, *presets);
    const std::optional<int> index = PresetIndex(*presets, args[1]);
    if (!index) {
        c.err << "no preset '" << args[1] << "' in " << c.settingsPath << " (1 to "
              << presets->size() << " or a name)" << Qt::endl;
        return ceFailed;
    }
    return Apply(c, (*presets)[*index]);
}
} // namespace

// Both forms share the name and the handler, so Run collects both and a usage error prints both
// lines.
QList<TCliCommand> PresetCommands()
{
    return {
        {"preset", "list", "list the presets of the --settings file",
         "--settings Settings.ini preset list", Preset, false},
        {"preset", "apply N|NAME",
         "route every output as preset N or NAME says, stopping at the first failure",
         "--settings Settings.ini --tcp 192.168.0.100 preset apply Stage", Preset, false},
    };
}
