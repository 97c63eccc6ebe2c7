// Speed of the DMX output path: the worker's flush (ArtDmx datagrams per second to a loopback
// receiver), the latency from a channel write with its flush to the datagram on loopback,
// and merge buffer writes per second. The flush and the latency each run a plain baseline in
// the same process and print their ratio against it: for the flush a plain C sendmmsg loop
// of 530-byte datagrams to the same receiver (CPU time of the sending thread per packet, and
// packets per second on that one thread); for the latency the floor of the same job: the
// writing thread itself sends a prepared datagram from a socket of its own (no hand-over to
// another thread, no buffer to write). Run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_network'
//
// Targets: flush CPU per packet at most the plain loop's at 64 universes and at least 0.9x its
// packets per second at every size; write to wire with a median at most 1.3x the plain
// send and a 99th percentile at most 2x.
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>

#include "bench_ratio.h"
#include "loopback_worker.h"
#include "plain_wake.h"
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

// (1) The flush path: N universes change every tick, each routed to the receiver, written as
// the application writes a frame (the merge buffer's calls of a show's frame, one message
// with its flush, merged by the worker's own buffer). Each iteration runs the
// plain loop for the same universes first; CPU time is the sending thread's.
void BM_WorkerFlush(benchmark::State& state) {
    const int universes = static_cast<int>(state.range(0));
    Receiver receiver("127.0.0.2");
    receiver.startDraining();
    IsolateEngine engine([](EngineMessage) {}, std::make_shared<SystemClock>());
    auto params = loopbackStart();
    params.sentBuffers = std::make_shared<EngineSentBuffers>(); // as the controller gives it
    engine.handle(EngineMessages::start(params));
    if (!engine.running()) {
        state.SkipWithError("worker did not bind 127.0.0.1:6454");
        return;
    }
    QList<EngineRouteEntry> routes;
    for (int u = 0; u < universes; ++u)
        routes.push_back({u, QStringLiteral("AA:00:00:00:00:01"), 0, QStringLiteral("127.0.0.2")});
    engine.handle(EngineMessages::updateRoutes(routes));
    klbench::PlainSender plain(universes, "127.0.0.2", kPort);
    int value = 0;
    std::vector<DmxSlotWrite> changed{{0, 0, 0}}; // channel 1 of each universe
    long long plainSent = 0;
    double plainCpu = 0, plainWall = 0, oursCpu = 0, oursWall = 0;
    const auto before = engine.stats().succeeded;
    for (auto _ : state) {
        value = (value + 1) & 0xFF;
        state.PauseTiming();
        double c0 = klbench::threadCpuSeconds(), w0 = klbench::wallSeconds();
        plainSent += plain.send(value);
        plainCpu += klbench::threadCpuSeconds() - c0;
        plainWall += klbench::wallSeconds() - w0;
        state.ResumeTiming();
        c0 = klbench::threadCpuSeconds();
        w0 = klbench::wallSeconds();
        // As the merge buffer's follower hands a show's frame over: the channels it changed,
        // universe by universe, and the flush; the worker's own merge buffer writes the
        // universes it sends.
        EngineMergeWriter frame;
        changed[0].value = std::uint8_t(value);
        for (int u = 0; u < universes; ++u)
            frame.followTimelineSlots(u, changed);
        frame.followFlush();
        engine.handle(frame.take());
        oursCpu += klbench::threadCpuSeconds() - c0;
        oursWall += klbench::wallSeconds() - w0;
    }
    const auto sent = engine.stats().succeeded - before;
    receiver.stop();
    state.SetItemsProcessed(sent);
    state.counters["packets_per_s"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
    state.counters["resent_later"] = double(engine.dirtyUniverses().size());
    if (sent > 0 && plainSent > 0) {
        const double oursPerPacket = oursCpu / double(sent);
        const double plainPerPacket = plainCpu / double(plainSent);
        state.counters["cpu_ns_per_packet"] = oursPerPacket * 1e9;
        state.counters["plain_cpu_ns_per_packet"] = plainPerPacket * 1e9;
        state.counters["cpu_ratio"] = oursPerPacket / plainPerPacket;
        // Packets per second on the sending thread, ours against the plain loop's.
        state.counters["pps_ratio"] = (double(sent) / oursWall) / (double(plainSent) / plainWall);
        // The packets a second are held at every size, the CPU per packet at a rig's size
        // (at the other sizes it is a figure to read).
        klbench::atLeast(state, "pps_ratio", 0.9);
        if (state.range(0) == 64) klbench::atMost(state, "cpu_ratio", 1.0);
    }
}
// The sizes 1 to 512 in steps of eight times: a single universe, a small rig, a large one
// and the most one worker sends.
BENCHMARK(BM_WorkerFlush)->RangeMultiplier(8)->Range(1, 512)->UseRealTime();

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * p))];
}

// (2) Latency: a fader's write (the value with its flush, one message) on the UI side, to the
// datagram received on loopback, through the real worker (whose engine sends it from the
// writing thread when the worker is idle), at 1,000 writes per second.
// Each iteration also times the plain send from the writing thread.
void BM_WriteToWireLatency(benchmark::State& state) {
    Receiver receiver("127.0.0.2");
    EngineIsolateController controller(spawnEngineThread);
    if (!klbench::startLoopbackWorker(controller, kPort)) {
        state.SkipWithError("worker did not start");
        return;
    }
    const NodeId node{Mac{0xAA, 0, 0, 0, 0, 1}, TransportType::udp};
    controller.updateNodeAddress(node, QHostAddress(QStringLiteral("127.0.0.2")));
    controller.addRoute(UniverseRoute(0, node, 0, nullptr));
    controller.syncRoutes();
    klbench::PlainSender plain(1, "127.0.0.2", kPort);
    std::vector<double> samples, plainSamples;
    int value = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        value = (value % 255) + 1;
        // The baseline first, then ours; one write each per millisecond.
        next += std::chrono::microseconds(500);
        std::this_thread::sleep_until(next);
        auto t0 = std::chrono::steady_clock::now();
        plain.send(value);
        if (!receiver.receiveOne()) {
            state.SkipWithError("plain datagram not received");
            break;
        }
        plainSamples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        next += std::chrono::microseconds(500);
        std::this_thread::sleep_until(next);
        t0 = std::chrono::steady_clock::now();
        controller.setValueAndFlush(0, 1, value);
        if (!receiver.receiveOne()) {
            state.SkipWithError("datagram not received");
            break;
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count();
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        QCoreApplication::processEvents(); // the worker's events, if any
    }
    if (!samples.empty() && !plainSamples.empty()) {
        state.counters["median_us"] = percentile(samples, 0.5);
        state.counters["p99_us"] = percentile(samples, 0.99);
        state.counters["plain_median_us"] = percentile(plainSamples, 0.5);
        state.counters["plain_p99_us"] = percentile(plainSamples, 0.99);
        state.counters["median_ratio"] = percentile(samples, 0.5) / percentile(plainSamples, 0.5);
        state.counters["p99_ratio"] = percentile(samples, 0.99) / percentile(plainSamples, 0.99);
        klbench::atMost(state, "median_ratio", 1.3);
        klbench::atMost(state, "p99_ratio", 2);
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
