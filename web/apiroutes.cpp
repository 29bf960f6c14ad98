// The endpoints of /api/v1. Checks that send nothing (a missing field, a port out of range) answer
// 400 here, before anything is queued.
#include "apiserver.h"
#include "matrixservice.h"
#include "statejson.h"

#include <QJsonArray>

namespace {
// A salvo lists 1 to kMaxSalvo routes; a 65-item list is refused with bad_request before any item
// is read.
constexpr int kMaxSalvo = 64;
// A fresh read of the routes takes the link for eight exchanges; more often than this, the
// known routes are the answer.
constexpr qint64 kFreshReadMs = 1000;

// Built once from kPortCount and shared by the out_of_range answers for both the path's output and
// the body's port fields.
const QString kPortRange = QStringLiteral("Ports are numbered 1 to %1.").arg(kPortCount);

// Takes only JSON numbers that are whole and inside 1..kPortCount: 3.0 gives 3, while 2.5 fails
// because int(2.5) is 2, which differs. The string "3", a bool or null is not a double and also
// fails.
std::optional<int> PortNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(int(number)) || number < 1 || number > kPortCount)
        return std::nullopt;
    return int(number);
}

// For the text captured from the path: toInt fails on an empty or non-numeric capture, and any
// number outside 1..kPortCount is refused as well.
std::optional<int> PortNumber(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > kPortCount)
        return std::nullopt;
    return n;
}

// A port field: 400 bad_request when absent or not a number, out_of_range when outside 1..8.
std::optional<int> PortField(const QJsonObject &object, const QString &key,
                             std::optional<TWebResult> *error)
{
    // The type is checked before the range so that the two faults get different codes: "input":"3"
    // answers bad_request, and "input":9 answers out_of_range. *error is written only when nullopt
    // is returned, so callers read it only then.
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        *error = ErrorResult(TApiError::BadRequest,
                             QStringLiteral("\"%1\" must be a port number.").arg(key));
        return std::nullopt;
    }
    const std::optional<int> port = PortNumber(value);
    if (!port)
        *error =
            ErrorResult(TApiError::OutOfRange, QStringLiteral("\"%1\": %2").arg(key, kPortRange));
    return port;
}

// Only a JSON boolean passes. A missing "on", 1 or "true" all answer bad_request.
std::optional<bool> OnField(const QJsonObject &body, std::optional<TWebResult> *error)
{
    const QJsonValue on = body.value(QStringLiteral("on"));
    if (on.isBool())
        return on.toBool();
    *error = ErrorResult(TApiError::BadRequest, QStringLiteral("\"on\" must be true or false."));
    return std::nullopt;
}

// Copies every stored text in order, empty ones included, so each array has StoredTagPorts
// entries.
QJsonArray Strings(const std::array<QString, StoredTagPorts> &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

// The preset's number is the 1-based place it was given, not anything stored in the preset.
QJsonObject PresetJson(int number, const TPreset &preset)
{
    QJsonArray routes;
    for (int k = 1; k <= kPresetCount; ++k) {
        // An entry that is not a port number in range is shown as null, so the array always has
        // kPresetCount members.
        const std::optional<int> input = PortNumber(preset.entries.value(k - 1));
        routes.append(input ? QJsonValue(*input) : QJsonValue());
    }
    return {{QStringLiteral("number"), number},
            {QStringLiteral("name"), preset.name},
            {QStringLiteral("routes"), routes}};
}
} // namespace

void TApiServer::AddRoutes()
{
    // GET handlers answer at once from what the service already holds; handlers that need the
    // matrix go through Queue and answer later.
    Add("GET", "/api/v1/status", [this](TApiCall &call) {
        call.respond({200, {}, FStatusCache.Json(FService.State(), FService.Online())});
    });
    Add("GET", "/api/v1/link", [this](TApiCall &call) {
        call.respond({200, {{QStringLiteral("link"), StateJson::LinkText(FService.Online())}}});
    });
    Add("GET", "/api/v1/device", [this](TApiCall &call) {
        const TDeviceState &state = FService.State();
        call.respond({200,
                      {{QStringLiteral("power"), StateJson::Power(state.power)},
                       {QStringLiteral("device"), StateJson::Device(state.info)},
                       {QStringLiteral("connections"), StateJson::Connections(state)},
                       {QStringLiteral("switches"), StateJson::Switches(state)}}});
    });
    Add("POST", "/api/v1/device/refresh",
        [this](TApiCall &call) { Queue(call, [this] { return FService.Refresh(); }); });
    Add("GET", "/api/v1/routes", [this](TApiCall &call) {
        // The known routes, kept by the poll and by every command; the link is asked only when
        // the caller wants a fresh read, and then at most once a second for everyone.
        const bool fresh = call.query.split('&').contains("fresh=true");
        // FLastFreshRead is shared by every caller and is invalid until the first fresh read. A
        // second fresh request 400 ms after one that was queued gets the known routes, and one
        // after 1000 ms queues another read.
        if (fresh && (!FLastFreshRead.isValid() || FLastFreshRead.elapsed() >= kFreshReadMs)) {
            FLastFreshRead.start();
            Queue(call, [this] { return FService.ReadRoutes(); });
            return;
        }
        // Reuses the "routes" member of the full status object, so the shape matches the one in
        // /api/v1/status.
        call.respond(
            {200,
             {{QStringLiteral("routes"),
               StateJson::Status(FService.State(), FService.Online())[QStringLiteral("routes")]}}});
    });

    Add("PUT", "/api/v1/outputs/{digits}/input", [this](TApiCall &call) {
        // The output in the path is checked before the body, so a bad output answers out_of_range
        // even when the body is also wrong.
        const std::optional<int> output = PortNumber(call.captures.value(0));
        if (!output) {
            call.respond(
                ErrorResult(TApiError::OutOfRange, QStringLiteral("Output: ") + kPortRange));
            return;
        }
        std::optional<TWebResult> error;
        const std::optional<int> input = PortField(call.body, QStringLiteral("input"), &error);
        if (!input) {
            call.respond(*error);
            return;
        }
        const TRouteRequest route{*output, *input};
        Queue(call, [this, route] { return FService.Route(route); });
    });

    Add("POST", "/api/v1/salvo", [this](TApiCall &call) {
        const QJsonValue list = call.body.value(QStringLiteral("routes"));
        // A missing "routes", an object in its place, an empty list or more than kMaxSalvo items
        // all get the same bad_request.
        if (!list.isArray() || list.toArray().isEmpty() || list.toArray().size() > kMaxSalvo) {
            call.respond(
                ErrorResult(TApiError::BadRequest,
                            QStringLiteral("\"routes\" must list 1 to %1 routes.").arg(kMaxSalvo)));
            return;
        }
        QList<TRouteRequest> routes;
        for (const QJsonValue &item : list.toArray()) {
            std::optional<TWebResult> error;
            // A non-object item becomes an empty object, so its missing "output" answers
            // bad_request.
            const QJsonObject entry = item.toObject();
            const std::optional<int> output = PortField(entry, QStringLiteral("output"), &error);
            // "input" is read only once "output" has passed, so error holds the first failing
            // field. One bad item refuses the whole salvo and nothing is queued:
            // [{"output":2,"input":5},{"output":9}] answers out_of_range for the second item's
            // output.
            const std::optional<int> input =
                output ? PortField(entry, QStringLiteral("input"), &error) : std::nullopt;
            if (!input) {
                call.respond(*error);
                return;
            }
            routes.append({*output, *input});
        }
        Queue(call, [this, routes] { return FService.Salvo(routes); });
    });

    Add("GET", "/api/v1/power", [this](TApiCall &call) {
        const TPower power = FService.State().power;
        call.respond({200,
                      {{QStringLiteral("on"), StateJson::Power(power)},
                       {QStringLiteral("known"), power != TPower::Unknown}}});
    });
    Add("POST", "/api/v1/power", [this](TApiCall &call) {
        std::optional<TWebResult> error;
        const std::optional<bool> on = OnField(call.body, &error);
        if (!on) {
            call.respond(*error);
            return;
        }
        // The value is captured because the work runs later, after this handler has returned.
        Queue(call, [this, on = *on] { return FService.SetPower(on); });
    });

    Add("GET", "/api/v1/switches", [this](TApiCall &call) {
        call.respond({200, StateJson::Switches(FService.State())});
    });
    Add("PUT", "/api/v1/switches/{lower}", [this](TApiCall &call) {
        const std::optional<TSwitch> which = StateJson::SwitchNamed(call.captures.value(0));
        if (!which) {
            // An unrecognised switch name is treated as a path that does not exist (not_found),
            // not as a bad body.
            call.respond(ErrorResult(TApiError::NotFound,
                                     QStringLiteral("Switches are ir, keys, beeper and apm.")));
            return;
        }
        std::optional<TWebResult> error;
        const std::optional<bool> on = OnField(call.body, &error);
        if (!on) {
            call.respond(*error);
            return;
        }
        Queue(call, [this, which = *which, on = *on] { return FService.SetSwitch(which, on); });
    });

    Add("GET", "/api/v1/presets", [this](TApiCall &call) {
        const QList<TPreset> presets = FSettings.Presets();
        QJsonArray list;
        // Presets are numbered from 1 in the order the settings return them, the same numbers that
        // PresetCalled gives.
        for (int k = 1; k <= presets.size(); ++k)
            list.append(PresetJson(k, presets[k - 1]));
        call.respond({200, {{QStringLiteral("presets"), list}}});
    });
    Add("GET", "/api/v1/presets/by-name/{segment}",
        [this](TApiCall &call) { ShowPreset(call, true); });
    Add("GET", "/api/v1/presets/{segment}", [this](TApiCall &call) { ShowPreset(call, false); });
    Add("POST", "/api/v1/presets/by-name/{segment}/apply",
        [this](TApiCall &call) { ApplyPreset(call, true); });
    Add("POST", "/api/v1/presets/{segment}/apply",
        [this](TApiCall &call) { ApplyPreset(call, false); });

    Add("GET", "/api/v1/tags", [this](TApiCall &call) {
        const TStoredTags tags = FSettings.Tags();
        call.respond({200,
                      {{QStringLiteral("inputs"), Strings(tags.inputs)},
                       {QStringLiteral("outputs"), Strings(tags.outputs)}}});
    });
}

// FindPresetIndex resolves the capture by name or by number and fills refusal when it fails. The
// refusal is sent here, so callers only act on a value. The pair holds the 1-based number and a
// copy of the preset.
std::optional<std::pair<int, TPreset>> TApiServer::PresetCalled(TApiCall &call, bool byName)
{
    const QList<TPreset> presets = FSettings.Presets();
    TWebResult refusal;
    const std::optional<int> index =
        FindPresetIndex(presets, call.captures.value(0), byName, &refusal);
    if (!index) {
        call.respond(refusal);
        return std::nullopt;
    }
    return std::pair{*index + 1, presets[*index]};
}

void TApiServer::ShowPreset(TApiCall &call, bool byName)
{
    if (const auto preset = PresetCalled(call, byName))
        call.respond({200, PresetJson(preset->first, preset->second)});
}

void TApiServer::ApplyPreset(TApiCall &call, bool byName)
{
    if (const auto preset = PresetCalled(call, byName))
        Queue(call, [this, chosen = preset->second] { return FService.ApplyPreset(chosen); });
}

void TApiServer::Queue(TApiCall &call, std::function<TWebResult()> work)
{
    // The client address and token flag go to Submit with call.respond, which the service calls
    // once the work has run. When Submit refuses, the caller gets queue_full at once.
    if (!FService.Submit(call.client.toString(), call.holdsToken, std::move(work), call.respond))
        call.respond(ErrorResult(
            TApiError::QueueFull,
            QStringLiteral("Too many requests are waiting for the matrix; try again shortly.")));
}
