// The status answer kept serialised: after any change of the known state or of the link alone,
// it is the same text a fresh serialisation gives.
#include "statejson.h"
#include "statuscache.h"

#include <QJsonDocument>
#include <QTest>

class tst_StatusCache : public QObject {
    Q_OBJECT
private slots:
    void followsEveryChange();
};

void tst_StatusCache::followsEveryChange()
{
    TDeviceState known;
    TDeviceState routed = known;
    routed.routes = {1, 2, 3, 4, 5, 6, 7, 8};
    TDeviceState rerouted = routed;
    rerouted.routes[4] = 3;
    TDeviceState off = rerouted;
    off.power = TPower::Off;
    TDeviceState unplugged = rerouted;
    unplugged.inputs[0] = TPortState::NotConnected;
    TDeviceState described = rerouted;
    described.info = TDeviceInfo{};
    TDeviceState switched = rerouted;
    switched.switches[size_t(TSwitch::Beeper)] = false;
    const QList<std::pair<TDeviceState, bool>> steps{
        {known, false},    {known, true},    {routed, true}, {rerouted, true},
        {rerouted, false}, {rerouted, true}, {off, true},    {unplugged, true},
        {described, true}, {switched, true}, {known, false}};
    TStatusCache cache;
    for (const auto &[state, online] : steps)
        QCOMPARE(cache.Json(state, online),
                 QJsonDocument(StateJson::Status(state, online)).toJson(QJsonDocument::Compact));
}

QTEST_GUILESS_MAIN(tst_StatusCache)
#include "tst_statuscache.moc"
