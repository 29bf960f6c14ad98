// matrix-web at the matrix's own pace: the simulator paces its line at 57600 baud (a route
// exchange, 13 bytes each way, takes 4.51 ms on the wire). One keep-alive client routing back to
// back, then fifty clients at once each routing in turn, beside the wire's route rate; every
// route must reach the matrix exactly once and each client's in its order.
#include "webbench.h"

#include <QCoreApplication>

using namespace WebTest;

namespace {
constexpr int kBaud = 57600;
constexpr int kBitsPerByte = 10;
constexpr int kRoutesAlone = 440;
constexpr int kClients = 50;
constexpr int kRoutesEach = 10;
constexpr int kRawRoutes = 110;
// The service as shipped follows the matrix every two seconds; that costs wire time too.
constexpr int kPollMs = 2000;
const QHostAddress kLocal(QHostAddress::LocalHost);

double WireRoutesPerSecond()
{
    return double(kBaud) / (2.0 * kFrameSize * kBitsPerByte);
}

QByteArray RouteRequest(quint16 port, int output, int input)
{
    return RequestBytes(kLocal, port, "PUT",
                        "/api/v1/outputs/" + QByteArray::number(output) + "/input",
                        "{\"input\":" + QByteArray::number(input) + '}');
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

// Routes/s of `clients` each sending its requests one after another; false in `ok` when a
// request failed or the matrix did not get exactly what was asked.
double Run(mxsim::Simulator &sim, quint16 port, int clients, int routesEach, bool *ok)
{
    QList<QList<QByteArray>> frames(clients);
    std::vector<std::unique_ptr<TSequentialClient>> running;
    sim.clearReceived();
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < clients; ++c) {
        QList<QByteArray> requests;
        for (int k = 0; k < routesEach; ++k) {
            const int output = (c + k) % kPortCount + 1;
            const int input = (c * 3 + k) % kPortCount + 1;
            requests << RouteRequest(port, output, input);
            frames[c] << RouteFrame(input, output);
        }
        running.push_back(std::make_unique<TSequentialClient>(port, requests));
    }
    const auto done = [&running] {
        return std::all_of(running.begin(), running.end(),
                           [](const auto &client) { return client->Done(); });
    };
    while (!done() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = clock.nsecsElapsed() / 1e9;
    *ok = done();
    for (const auto &client : running)
        *ok = *ok && client->statuses == QList<int>(routesEach, 200);
    *ok = *ok && OnceInOrder(RouteFrames(sim), frames);
    return clients * routesEach / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WebBench::TService service;
    if (!service.Start({QStringLiteral("--poll"), QString::number(kPollMs)}))
        return 1;
    service.sim().setBaudRate(kBaud);

    const double wire = WireRoutesPerSecond();
    std::printf("wire: %d baud, %d-byte frames each way: %.1f routes/s; a raw client on the "
                "paced line: %.1f routes/s\n",
                kBaud, kFrameSize, wire,
                kRawRoutes / WebBench::RawRouteSeconds(service.simPort, kRawRoutes));
    bool ok = false;
    const double alone = Run(service.sim(), service.webPort, 1, kRoutesAlone, &ok);
    std::printf("one keep-alive client, %d routes back to back: %.1f routes/s  ratio to the wire "
                "%.3f (target >= 0.95)  each applied once, in order: %s\n",
                kRoutesAlone, alone, alone / wire, ok ? "yes" : "NO");
    const double many = Run(service.sim(), service.webPort, kClients, kRoutesEach, &ok);
    std::printf("%d clients at once, %d routes each: %.1f routes/s  ratio to the wire %.3f "
                "(target >= 0.98)  each applied once, in its client's order: %s\n",
                kClients, kRoutesEach, many, many / wire, ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
