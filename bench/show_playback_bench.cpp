// Output jitter of a playing show: a baked show on 8 universes, every universe changing at
// every 25 ms frame, played in real time on the application's clock (Qt timers) into the
// merge buffer of the DMX output, each frame as one batch. For each frame the delay from its
// scheduled time to its flush is recorded; the counters give p50, p99 and max in ms, the
// frames that left early (none should), and the process CPU time per second of playback.
//
// BM_SleepFloor is the machine's own floor: a bare thread sleeping to the same 25 ms marks.
// On a loaded or virtual machine its p99 is the part of the player's p99 that no timer of
// ours can remove (the thread is not running when its time comes).
//
// BM_PlaybackJitterToWire plays the same show through the whole send path: merge buffer, the
// sink towards the network worker, the worker thread and its UDP socket, to a receiver on
// loopback; a frame has left when the last of its 8 ArtDmx datagrams has arrived. Run it
// inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_show_playback'
//
// Each run lasts KL_PLAYBACK_BENCH_SECONDS seconds of real time (60 by default).

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/transport_aware_sink.h"
#include "Controllers/ShowPlayback/show_player_service.h"
#include "loopback_worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono;

struct CountingSink : kl::DmxSink {
    std::size_t writes = 0;
    std::size_t flushes = 0;
    void setValue(int, int, int) override { ++writes; }
    void flush() override { ++flushes; }
    void blackout(int) override {}
    void blackoutAll() override {}
};

kl::ShowPlaybackBuffer eightUniverses(int seconds) {
    kl::ShowPlaybackBuffer b;
    constexpr int kFrameMs = 25;
    for (int u = 1; u <= 8; ++u) {
        b.universes.push_back(u);
        b.initial[u] = QByteArray(512, '\0');
    }
    const int frames = seconds * 1000 / kFrameMs;
    for (int i = 0; i < frames; ++i) {
        kl::ShowFrame f{kFrameMs, {}};
        for (int u = 1; u <= 8; ++u)
            for (int ch = 1; ch <= 64; ++ch)
                f.diffs.push_back({u, ch, (i * 7 + ch + u) % 256});
        b.frames.push_back(std::move(f));
    }
    b.totalMs = frames * kFrameMs;
    return b;
}

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int benchSeconds() {
    const int s = qEnvironmentVariableIntValue("KL_PLAYBACK_BENCH_SECONDS");
    return s > 0 ? s : 60;
}

void report(benchmark::State& state, std::vector<double> lateMs, int seconds) {
    std::sort(lateMs.begin(), lateMs.end());
    auto pct = [&](double p) {
        return lateMs.empty() ? 0.0 : lateMs[std::size_t(p * double(lateMs.size() - 1))];
    };
    state.counters["frames"] = double(lateMs.size());
    state.counters["early"] =
        double(std::count_if(lateMs.begin(), lateMs.end(), [](double ms) { return ms < -0.05; }));
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = lateMs.empty() ? 0.0 : lateMs.back();
    state.counters["seconds"] = seconds;
}

// When each frame of the buffer starts, on the show's clock.
std::vector<std::int64_t> frameStarts(const kl::ShowPlaybackBuffer& buffer) {
    std::vector<std::int64_t> starts;
    std::int64_t t = buffer.leadInMs;
    for (const auto& f : buffer.frames) {
        starts.push_back(t);
        t += f.durationMs;
    }
    return starts;
}

// Plays the buffer to its end on an event loop of its own; t0 is set as playing starts. Gives
// the process's CPU seconds per second of wall time meanwhile.
double playToEnd(kl::ShowPlayerService& player, const kl::ShowPlaybackBuffer& buffer,
                 steady_clock::time_point& t0) {
    player.loadBuffer(buffer);
    QEventLoop loop;
    player.onStatus = [&](kl::ShowPlaybackStatus s) {
        if (s == kl::ShowPlaybackStatus::completed) loop.quit();
    };
    const double cpu0 = cpuSeconds();
    t0 = steady_clock::now();
    player.play();
    loop.exec();
    const double wall = duration<double>(steady_clock::now() - t0).count();
    return (cpuSeconds() - cpu0) / wall;
}

void BM_SleepFloor(benchmark::State& state) {
    const int seconds = benchSeconds();
    std::vector<double> lateMs;
    for (auto _ : state) {
        const auto t0 = steady_clock::now();
        for (int i = 1; i <= seconds * 40; ++i) {
            const auto due = t0 + milliseconds(25 * i);
            std::this_thread::sleep_until(due);
            lateMs.push_back(duration<double, std::milli>(steady_clock::now() - due).count());
        }
    }
    report(state, std::move(lateMs), seconds);
}
BENCHMARK(BM_SleepFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackJitter8Universes(benchmark::State& state) {
    const int seconds = benchSeconds();
    const auto buffer = eightUniverses(seconds);
    std::vector<double> lateMs;
    double cpuPerSecond = 0;
    for (auto _ : state) {
        CountingSink sink;
        kl::DmxMergeBuffer merge(sink);
        kl::ShowPlayerService player;
        std::unique_ptr<kl::DmxWriteBatch> batch;
        const std::vector<std::int64_t> starts = frameStarts(buffer);
        steady_clock::time_point t0;
        player.onFrame = [&](int u, const QByteArray& d, const QByteArray& m) {
            if (!batch) batch = std::make_unique<kl::DmxWriteBatch>(merge);
            merge.setFrameSource(u, d, m);
        };
        player.onFlush = [&] {
            merge.flush();
            batch.reset();
            const double at = duration<double, std::milli>(steady_clock::now() - t0).count();
            // The frame that just left is the last one whose start has come (the position is
            // rounded to the ms, so the time itself bounds it too).
            const std::int64_t pos =
                std::min<std::int64_t>(player.positionMs(), std::int64_t(std::floor(at)));
            auto it = std::upper_bound(starts.begin(), starts.end(), pos);
            if (it != starts.begin()) lateMs.push_back(at - double(*(it - 1)));
        };
        cpuPerSecond = playToEnd(player, buffer, t0);
        benchmark::DoNotOptimize(sink.writes);
    }
    report(state, std::move(lateMs), seconds);
    state.counters["cpu_ms_per_s"] = cpuPerSecond * 1000.0;
}
BENCHMARK(BM_PlaybackJitter8Universes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A loopback receiver that notes the arrival time of every datagram, on its own thread.
class Receiver {
public:
    explicit Receiver(const char* address, quint16 port) {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 16 * 1024 * 1024;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval tv{0, 50000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        bound = ::bind(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        _thread = std::thread([this] {
            unsigned char buf[600];
            while (_run)
                if (::recv(_fd, buf, sizeof buf, 0) > 18 && std::memcmp(buf, "Art-Net", 7) == 0) {
                    const auto at = steady_clock::now();
                    std::lock_guard lock(_mutex);
                    _arrivals.push_back({at, buf[14] | (buf[15] << 8), buf[18]});
                }
        });
    }
    ~Receiver() {
        _run = false;
        _thread.join();
        ::close(_fd);
    }
    struct Arrival {
        steady_clock::time_point at;
        int universe;
        int channel1;
    };
    std::vector<Arrival> arrivals() {
        std::lock_guard lock(_mutex);
        return _arrivals;
    }
    bool bound = false;

private:
    int _fd = -1;
    std::atomic<bool> _run{true};
    std::mutex _mutex;
    std::vector<Arrival> _arrivals;
    std::thread _thread;
};

void BM_PlaybackJitterToWire(benchmark::State& state) {
    constexpr quint16 kPort = 6454;
    const int seconds = benchSeconds();
    const auto buffer = eightUniverses(seconds);
    Receiver receiver("127.0.0.2", kPort);
    if (!receiver.bound) {
        state.SkipWithError("receiver could not bind 127.0.0.2 (run in a network namespace)");
        return;
    }
    auto controller = std::make_shared<kl::EngineIsolateController>(kl::spawnEngineThread);
    if (!klbench::startLoopbackWorker(*controller, kPort)) {
        state.SkipWithError("worker did not start");
        return;
    }
    const kl::NodeId node{kl::Mac{0xAA, 0, 0, 0, 0, 1}, kl::TransportType::udp};
    controller->updateNodeAddress(node, QHostAddress(QStringLiteral("127.0.0.2")));
    for (int u = 1; u <= 8; ++u)
        controller->addRoute(kl::UniverseRoute(u, node, 0, nullptr));
    controller->syncRoutes();

    const std::vector<std::int64_t> starts = frameStarts(buffer);
    steady_clock::time_point t0;
    double cpuPerSecond = 0;
    for (auto _ : state) {
        kl::TransportAwareSink sink(controller, nullptr);
        kl::DmxMergeBuffer merge(sink);
        kl::ShowPlayerService player;
        std::unique_ptr<kl::DmxWriteBatch> batch;
        player.onFrame = [&](int u, const QByteArray& d, const QByteArray& m) {
            if (!batch) batch = std::make_unique<kl::DmxWriteBatch>(merge);
            merge.setFrameSource(u, d, m);
        };
        player.onFlush = [&] {
            merge.flush();
            batch.reset();
        };
        cpuPerSecond = playToEnd(player, buffer, t0);
    }
    std::this_thread::sleep_for(milliseconds(100)); // the last datagrams
    const auto arrivals = receiver.arrivals();
    controller->dispose();
    // Each frame changes all 8 universes, sent in order: a frame has left with its datagram
    // of the last universe. Channel 1 there holds (7 i + 9) mod 256, which with the arrival
    // time names the frame i. A frame the player merged into a later one (it woke too late
    // for both) never leaves on its own: it is counted as skipped.
    int last = 0;
    for (const auto& a : arrivals)
        last = std::max(last, a.universe);
    std::vector<double> lateMs;
    std::size_t sent = 0;
    for (const auto& a : arrivals) {
        if (a.universe != last) continue;
        const double at = duration<double, std::milli>(a.at - t0).count();
        const int residue = ((a.channel1 - 9) * 183) & 255; // 7 x 183 = 1 (mod 256)
        // The latest frame with that residue that was due by the arrival.
        std::int64_t i = std::int64_t(at / 25.0);
        while (i >= 0 && (i & 255) != residue)
            --i;
        if (i < 0 || i >= std::int64_t(starts.size())) continue;
        lateMs.push_back(at - double(starts[std::size_t(i)]));
        ++sent;
    }
    state.counters["skipped"] = double(starts.size()) - double(sent);
    report(state, std::move(lateMs), seconds);
    state.counters["datagrams"] = double(arrivals.size());
    state.counters["cpu_ms_per_s"] = cpuPerSecond * 1000.0;
}
BENCHMARK(BM_PlaybackJitterToWire)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
