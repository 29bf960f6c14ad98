// matrix-web at the matrix's own pace: the simulator, a process of its own, paces its line at
// 57600 baud (a route exchange, 13 bytes each way, takes 4.51 ms on the wire). One keep-alive
// client routing back to back, then fifty clients at once each routing in turn, beside the wire's
// route rate; every route must reach the matrix exactly once and each client's in its order.
#include "cpuwake.h"
#include "webbench.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

using namespace WebTest;

namespace {
constexpr int kBaud = 57600;
constexpr int kBitsPerByte = 10;
constexpr int kRoutesAlone = 440;
constexpr int kClients = 50;
constexpr int kRoutesEach = 10;
constexpr int kRawRoutes = 110;
// The service as shipped follows the matrix every two seconds, which costs wire time too;
// `web_wire_bench POLL_MS` measures another interval (0: none).
constexpr int kShippedPollMs = 2000;
const QHostAddress kLocal(QHostAddress::LocalHost);

double WireRoutesPerSecond()
{
    return double(kBaud) / (2.0 * kFrameSize * kBitsPerByte);
}

// Each client's frames arrive as a subsequence of the log, and the log holds nothing else.
bool OnceInOrder(const QList<QByteArray> &log, const QList<QList<QByteArray>> &clients)
{
    QList<QByteArray> all, sent = log;
    for (const QList<QByteArray> &frames : clients) {
        all += frames;
        qsizetype at = 0;
        for (const QByteArray &frame : frames) {
            at = log.indexOf(frame, at);
            if (at < 0)
                return false;
            ++at;
        }
    }
    std::sort(all.begin(), all.end());
    std::sort(sent.begin(), sent.end());
    return all == sent;
}

struct TRun {
    double routesPerSecond = 0;
    bool ok = false;  // every request answered, and the matrix got exactly what was asked
    int ownReads = 0; // the frames the service sent of its own (following the matrix) meanwhile
};

// Routes/s of `clients`, each a thread of its own with one keep-alive connection sending its
// requests one after another, as a script would.
TRun Run(WebBench::TSimProcess &sim, quint16 port, int clients, int routesEach)
{
    QList<QList<QByteArray>> frames(clients);
    std::vector<std::thread> running;
    std::atomic<int> failures = 0;
    sim.TakeFrames();
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < clients; ++c) {
        QList<std::pair<int, int>> routes;
        for (int k = 0; k < routesEach; ++k) {
            routes.append({(c + k) % kPortCount + 1, (c * 3 + k) % kPortCount + 1});
            frames[c] << RouteFrame(routes.last().second, routes.last().first);
        }
        running.emplace_back([port, routes, &failures] {
            THttpClient client(kLocal, port);
            for (const auto &[output, input] : routes)
                if (client
                        .Request("PUT", "/api/v1/outputs/" + QByteArray::number(output) + "/input",
                                 "{\"input\":" + QByteArray::number(input) + '}')
                        .status != 200)
                    ++failures;
        });
    }
    for (std::thread &client : running)
        client.join();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QList<QByteArray> routes = sim.TakeFrames();
    const qsizetype all = routes.size();
    routes.removeIf([](const QByteArray &frame) { return !WebBench::TSimProcess::IsRoute(frame); });
    return {clients * routesEach / seconds, failures == 0 && OnceInOrder(routes, frames),
            int(all - routes.size())};
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const TCpuWake cpus(arguments);
    WebBench::TSimProcess sim;
    if (!sim.Start({QStringLiteral("--baud"), QString::number(kBaud)}))
        return 1;
    const int pollMs = arguments.isEmpty() ? kShippedPollMs : arguments.first().toInt();
    const quint16 webPort = FreePort();
    TWebProcess web;
    if (!web.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(webPort),
                    QStringLiteral("--poll"), QString::number(pollMs)})) {
        std::fprintf(stderr, "matrix-web did not start: %s\n", web.Errors().constData());
        return 1;
    }
    THttpClient probe(kLocal, webPort);
    while (!Settled(probe.Request("GET", "/api/v1/status").json()))
        QThread::msleep(50);
    std::printf("matrix-web polling every %d ms\n", pollMs);

    const double wire = WireRoutesPerSecond();
    // The raw client shows what the simulator's pacing gives on this machine now: on a loaded
    // one it falls short of the wire, and every figure with it.
    const double raw = kRawRoutes / WebBench::RawRouteSeconds(sim.port, kRawRoutes);
    std::printf("wire: %d baud, %d-byte frames each way: %.1f routes/s; a raw client on the "
                "paced line: %.1f routes/s (%.3f of the wire)\n",
                kBaud, kFrameSize, wire, raw, raw / wire);
    const TRun alone = Run(sim, webPort, 1, kRoutesAlone);
    std::printf("one keep-alive client, %d routes back to back: %.1f routes/s  ratio to the wire "
                "%.3f (target >= 0.95), to the raw client %.3f  each applied once, in order: %s  "
                "reads of the service's own meanwhile: %d\n",
                kRoutesAlone, alone.routesPerSecond, alone.routesPerSecond / wire,
                alone.routesPerSecond / raw, alone.ok ? "yes" : "NO", alone.ownReads);
    const TRun many = Run(sim, webPort, kClients, kRoutesEach);
    std::printf("%d clients at once, %d routes each: %.1f routes/s  ratio to the wire %.3f "
                "(target >= 0.98), to the raw client %.3f  each applied once, in its client's "
                "order: %s  reads of the service's own meanwhile: %d\n",
                kClients, kRoutesEach, many.routesPerSecond, many.routesPerSecond / wire,
                many.routesPerSecond / raw, many.ok ? "yes" : "NO", many.ownReads);
    return alone.ok && many.ok ? 0 : 1;
}
