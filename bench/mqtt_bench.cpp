// matrix-web's MQTT bridge against the simulator and Debian's mosquitto broker on loopback: a
// route published on ".../set" until its frame reaches the simulator and until the new state is
// published back, beside the same route through the HTTP API (frame on the wire, then the
// answer). One command at a time, each waiting for the last.
#include "commands.h"
#include "mosquittobroker.h"
#include "mqttprobe.h"
#include "webfixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace WebTest;
using namespace MqttTest;

namespace {
constexpr int kRoutes = 200;
const QHostAddress kLocal(QHostAddress::LocalHost);

struct TTimes {
    QList<double> frame; // ms from the command to its frame at the simulator
    QList<double> done;  // ms to the state published (MQTT) or the answer (HTTP)
};

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

// Route i: every output in turn, each time to an input other than the one it has.
int OutputOf(int i)
{
    return i % kPortCount + 1;
}
int InputOf(int i)
{
    return (i / kPortCount + 1) % kPortCount + 1;
}

// Waits for the simulator to have received `count` route frames; the time it took.
bool WaitFrames(const std::atomic<int> &frames, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (frames.load() < count)
        if (clock.elapsed() > 5000)
            return false;
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TMosquittoBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    const quint16 simPort = FreePort();
    mxsim::SimulatorThread sim(SimAt(simPort));
    if (!sim.start())
        return 1;
    std::atomic<int> frames{0};
    QObject::connect(
        sim.sim(), &mxsim::Simulator::itemReceived, sim.sim(),
        [&frames](const mxsim::RxRecord &record) {
            if (record.bytes.startsWith(QByteArray::fromHex("A55B0203")))
                ++frames;
        },
        Qt::DirectConnection);
    const quint16 webPort = FreePort();
    TWebProcess web;
    // No polling: every frame at the simulator is one the command caused.
    if (!web.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(simPort),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(webPort),
                    QStringLiteral("--poll"), QStringLiteral("0"), QStringLiteral("--mqtt"),
                    QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.Port()),
                    QStringLiteral("--mqtt-device-id"), QStringLiteral("bench")})) {
        std::fprintf(stderr, "matrix-web did not start: %s\n", web.Errors().constData());
        return 1;
    }
    TMqttProbe probe(QStringLiteral("bench-probe"));
    if (!probe.Connect(broker.Port()) || !probe.Subscribe(QStringLiteral("matrix/bench/#")) ||
        !probe.WaitFor(QStringLiteral("matrix/bench/output/8/input"), "8")) {
        std::fprintf(stderr, "the bridge did not publish the matrix's state\n");
        return 1;
    }

    TTimes mqtt;
    for (int i = 0; i < kRoutes; ++i) {
        const QByteArray input = QByteArray::number(InputOf(i));
        const QString state = QStringLiteral("matrix/bench/output/%1/input").arg(OutputOf(i));
        const int before = frames.load();
        QElapsedTimer clock;
        clock.start();
        probe.Publish(state + QStringLiteral("/set"), input);
        if (!WaitFrames(frames, before + 1))
            return 1;
        mqtt.frame << double(clock.nsecsElapsed()) / 1e6;
        if (!probe.WaitFor(state, input, 5000))
            return 1;
        mqtt.done << double(clock.nsecsElapsed()) / 1e6;
    }

    TTimes http;
    THttpClient client(kLocal, webPort);
    for (int i = 0; i < kRoutes; ++i) {
        const int before = frames.load();
        QElapsedTimer clock;
        clock.start();
        client.Send("PUT", "/api/v1/outputs/" + QByteArray::number(OutputOf(i)) + "/input",
                    "{\"input\":" + QByteArray::number(InputOf(i + 1)) + '}');
        if (!WaitFrames(frames, before + 1))
            return 1;
        http.frame << double(clock.nsecsElapsed()) / 1e6;
        if (client.Receive().status != 200)
            return 1;
        http.done << double(clock.nsecsElapsed()) / 1e6;
    }

    std::printf("route, %d one after another (medians):\n", kRoutes);
    std::printf("  command -> frame at the matrix:  MQTT %.3f ms  HTTP API %.3f ms  ratio %.2f\n",
                Median(mqtt.frame), Median(http.frame), Median(mqtt.frame) / Median(http.frame));
    std::printf("  command -> state published (MQTT) / answer (HTTP):  MQTT %.3f ms  HTTP API "
                "%.3f ms  ratio %.2f\n",
                Median(mqtt.done), Median(http.done), Median(mqtt.done) / Median(http.done));
    return 0;
}
