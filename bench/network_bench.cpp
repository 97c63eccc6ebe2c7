// Speed of the DMX output path: the worker's flush (ArtDmx datagrams per second to a loopback
// receiver), the latency from a channel write plus flush request to the datagram on loopback,
// and merge buffer writes per second. Run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_network'
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kl;

namespace {

constexpr quint16 kPort = 6454;

// A loopback receiver draining datagrams on its own thread.
class Receiver {
public:
    explicit Receiver(const char* address) {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 64 * 1024 * 1024;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval tv{0, 50000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kPort);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) perror("bind receiver");
    }
    ~Receiver() {
        stop();
        ::close(_fd);
    }
    void startDraining() {
        _run = true;
        _thread = std::thread([this] {
            constexpr int kBatch = 256;
            std::vector<char> buf(kBatch * 600);
            std::vector<mmsghdr> msgs(kBatch);
            std::vector<iovec> iov(kBatch);
            while (_run) {
                for (int i = 0; i < kBatch; ++i) {
                    iov[i] = {buf.data() + i * 600, 600};
                    msgs[i] = {};
                    msgs[i].msg_hdr.msg_iov = &iov[i];
                    msgs[i].msg_hdr.msg_iovlen = 1;
                }
                const int r = ::recvmmsg(_fd, msgs.data(), kBatch, MSG_WAITFORONE, nullptr);
                if (r > 0) received += r;
            }
        });
    }
    void stop() {
        _run = false;
        if (_thread.joinable()) _thread.join();
    }
    // One blocking receive (50 ms time-out); true when a datagram came.
    bool receiveOne() {
        char buf[600];
        return ::recv(_fd, buf, sizeof buf, 0) > 0;
    }
    std::atomic<long long> received{0};

private:
    int _fd = -1;
    std::atomic<bool> _run{false};
    std::thread _thread;
};

EngineStartParams loopbackStart() {
    EngineStartParams p;
    p.broadcastAddress = QStringLiteral("127.0.0.3");
    p.bindAddress = QStringLiteral("127.0.0.1");
    p.port = kPort;
    p.fullRefreshTicks = 0;
    return p;
}

// (1) The flush path: N universes change every tick, each routed to the receiver.
void BM_WorkerFlush(benchmark::State& state) {
    const int universes = static_cast<int>(state.range(0));
    Receiver receiver("127.0.0.2");
    receiver.startDraining();
    IsolateEngine engine([](EngineMessage) {}, std::make_shared<SystemClock>());
    engine.handle(EngineMessages::start(loopbackStart()));
    if (!engine.running()) {
        state.SkipWithError("worker did not bind 127.0.0.1:6454");
        return;
    }
    QList<EngineRouteEntry> routes;
    for (int u = 0; u < universes; ++u)
        routes.push_back({u, QStringLiteral("AA:00:00:00:00:01"), 0, QStringLiteral("127.0.0.2")});
    engine.handle(EngineMessages::updateRoutes(routes));
    int value = 0;
    const auto before = engine.stats().succeeded;
    for (auto _ : state) {
        value = (value + 1) & 0xFF;
        for (int u = 0; u < universes; ++u)
            engine.handle(EngineMessages::setChannel(u, 1, value));
        engine.tick();
    }
    const auto sent = engine.stats().succeeded - before;
    receiver.stop();
    state.SetItemsProcessed(sent);
    state.counters["packets_per_s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    state.counters["received_per_s"] =
        benchmark::Counter(double(receiver.received.load()), benchmark::Counter::kIsRate);
    state.counters["resent_later"] = double(engine.dirtyUniverses().size());
}
BENCHMARK(BM_WorkerFlush)->Arg(1)->Arg(64)->Arg(512)->UseRealTime();

// (2) Latency: a channel write plus a flush request on the UI side, to the datagram received
// on loopback, through the real worker thread.
void BM_WriteToWireLatency(benchmark::State& state) {
    Receiver receiver("127.0.0.2");
    EngineIsolateController controller(spawnEngineThread);
    controller.setBindAddress(QStringLiteral("127.0.0.1"), kPort);
    bool started = false;
    std::optional<QString> error;
    controller.start(QStringLiteral("127.0.0.3"), 0, 25, [&](std::optional<QString> e) {
        started = true;
        error = e;
    });
    QElapsedTimer wait;
    wait.start();
    while (!started && wait.elapsed() < 5000)
        QCoreApplication::processEvents();
    if (!started || error) {
        state.SkipWithError("worker did not start");
        return;
    }
    const NodeId node{Mac{0xAA, 0, 0, 0, 0, 1}, TransportType::udp};
    controller.updateNodeAddress(node, QHostAddress(QStringLiteral("127.0.0.2")));
    controller.addRoute(UniverseRoute(0, node, 0, nullptr));
    controller.syncRoutes();
    std::vector<double> samples;
    int value = 0;
    for (auto _ : state) {
        value = (value % 255) + 1;
        const auto t0 = std::chrono::steady_clock::now();
        controller.setValue(0, 1, value);
        controller.flush();
        if (!receiver.receiveOne()) {
            state.SkipWithError("datagram not received");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        QCoreApplication::processEvents(); // the snapshot events of the worker
    }
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
    controller.dispose();
}
BENCHMARK(BM_WriteToWireLatency)->UseManualTime()->Iterations(2000);

// (3) Merge buffer writes.
struct CountingSink final : DmxSink {
    long long changes = 0;
    void setValue(int, int, int) override { ++changes; }
    void flush() override {}
    void blackout(int) override {}
    void blackoutAll() override {}
};

void BM_MergeBufferWrites(benchmark::State& state) {
    CountingSink sink;
    DmxMergeBuffer buffer(sink);
    buffer.mode = state.range(0) ? DmxMergeMode::ltp : DmxMergeMode::htp;
    buffer.setValue(DmxSource::effects, 1, 1, 10); // a second layer to merge against
    int channel = 1, value = 0;
    for (auto _ : state) {
        buffer.setValue(DmxSource::manual, 1, channel, value);
        if (++channel > 512) {
            channel = 1;
            value = (value + 1) & 0xFF;
        }
    }
    benchmark::DoNotOptimize(sink.changes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergeBufferWrites)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
