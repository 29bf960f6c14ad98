// matrix-web against the simulator on loopback: a route through the API (one HTTP keep-alive
// connection, each request waiting for its answer) beside the same route from a raw TCP client
// to the simulator; and the time from a change made at the simulator (a front-panel change) to
// the WebSocket event, with the poll interval it depends on.
#include "webbench.h"

#include <QCoreApplication>
#include <QWebSocket>
#include <algorithm>

using namespace WebTest;

namespace {
constexpr int kRoutes = 300;
constexpr int kChanges = 20;
constexpr int kPollMs = 100;
const QHostAddress kLocal(QHostAddress::LocalHost);

QByteArray Body(int input)
{
    return QByteArrayLiteral("{\"input\":") + QByteArray::number(input) + '}';
}

double ApiMs(quint16 port)
{
    THttpClient client(kLocal, port);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRoutes; ++i) {
        const int output = i % kPortCount + 1;
        if (client
                .Request("PUT", "/api/v1/outputs/" + QByteArray::number(output) + "/input",
                         Body((i / kPortCount) % kPortCount + 1))
                .status != 200)
            return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6 / kRoutes;
}

// Milliseconds from each simulator-side change to its event, sorted.
QList<double> EventLatencies(mxsim::Simulator &sim, quint16 port)
{
    QWebSocket socket;
    QStringList messages;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&messages](const QString &text) { messages << text; });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port)));
    QElapsedTimer opening;
    opening.start();
    while (messages.isEmpty() && opening.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QList<double> latencies;
    for (int i = 0; i < kChanges; ++i) {
        const int input = i % 2 ? 1 : 2;
        const QString wanted =
            QStringLiteral("{\"event\":\"route\",\"input\":%1,\"output\":4}").arg(input);
        messages.clear();
        // Changes land at a different point of the poll cycle each time.
        opening.start();
        while (opening.elapsed() < 37 + i * 7)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QElapsedTimer clock;
        clock.start();
        sim.setRoute(4, input);
        while (!messages.contains(wanted) && clock.elapsed() < 10 * kPollMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        latencies << double(clock.nsecsElapsed()) / 1e6;
    }
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WebBench::TService service;
    if (!service.Start({QStringLiteral("--poll"), QString::number(kPollMs)}))
        return 1;

    const double raw = WebBench::RawRouteSeconds(service.simPort, kRoutes) * 1e3 / kRoutes;
    const double api = ApiMs(service.webPort);
    std::printf("route, %d in a row:  API over HTTP keep-alive %.3f ms  raw TCP client %.3f ms"
                "  ratio %.2f\n",
                kRoutes, api, raw, api / raw);
    const QList<double> latencies = EventLatencies(service.sim(), service.webPort);
    std::printf("simulator change -> WebSocket event, %d changes, poll %d ms:  median %.1f ms  "
                "max %.1f ms  (ratio of median to poll interval %.2f)\n",
                kChanges, kPollMs, latencies[latencies.size() / 2], latencies.last(),
                latencies[latencies.size() / 2] / kPollMs);
    return 0;
}
