// Live control's latency on the real output path: from a fader event of the patch
// interaction page (and from a master fader move of the new keypad console) to the ArtDmx
// datagram received on loopback, at 1,000 events per second for 10 s, through the
// application's providers and the network worker on its own thread. Reports the median and
// the 99th percentile in microseconds, against the floor of the same job: the event's own
// thread sends a prepared datagram from a UDP socket of its own, timed the same way in the
// same run. Reports the ratio of the medians and of the 99th percentiles to it (target: each
// at most 1.3) and the microseconds the whole path adds to the median. Run inside a private
// network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_live_control'
#include "Controllers/Helpers/preferences.h"
#include "Controllers/LiveControl/live_fixture_control.h"
#include "Controllers/LiveControl/new_miniconsole.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/network/artnet_engine_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench_ratio.h"
#include "plain_wake.h"

using namespace kl;
using namespace std::chrono;

namespace {

constexpr quint16 kPort = 6454;
constexpr int kEvents = 10000;             // 10 s ...
constexpr auto kSpacing = milliseconds(1); // ... at 1,000 events per second

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{QStringLiteral("127.0.0.1"), "255.255.255.0"}}}};
    }
};

// A blocking loopback receiver for the broadcast address the engine is given.
class Receiver {
public:
    Receiver() {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        timeval tv{0, 100000};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kPort);
        ::inet_pton(AF_INET, "127.0.0.3", &sa.sin_addr);
        bound = ::bind(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~Receiver() { ::close(_fd); }
    // Waits for an ArtDmx whose slot `channel` holds `value`; false after 100 ms of silence.
    bool waitFor(int channel, int value) {
        unsigned char buf[600];
        for (;;) {
            const auto n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            if (n >= 18 + channel && buf[8] == 0x00 && buf[9] == 0x50 && buf[17 + channel] == value)
                return true;
        }
    }
    bool bound = false;

private:
    int _fd = -1;
};

struct App {
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    bool ok = false;
    App() {
        setPreferencesPath(dir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", "127.0.0.1");
        p.setValue("engine-port", int(kPort));
        p.setValue("engine-broadcast-address", "127.0.0.3");
        p.setValue("engine-full-refresh-ticks", 0);
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawnEngineThread;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        auto engine = container->read(artnetEngineProvider);
        QElapsedTimer wait;
        wait.start();
        while (!engine->isIsolateAlive() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ok = engine->isIsolateAlive();
    }
};

// Paces kEvents calls of `event(i)` one millisecond apart and times each to its datagram.
// Half a millisecond before each, the floor: the calling thread itself sends a prepared
// datagram with the same slot to the same receiver, timed the same way. Nothing can reach the
// wire sooner than that: no hand-over to another thread, no buffer to merge.
template <class Event> void paced(benchmark::State& state, Receiver& receiver, Event event) {
    klbench::PlainSender plain(1, "127.0.0.3", kPort);
    std::vector<double> samples, plainSamples;
    samples.reserve(kEvents);
    plainSamples.reserve(kEvents);
    const auto timed = [&](std::vector<double>& into, int value, auto&& send) {
        const auto t0 = steady_clock::now();
        send();
        if (!receiver.waitFor(1, value)) return false;
        into.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
        return true;
    };
    for (auto _ : state) {
        const auto start = steady_clock::now();
        for (int i = 0; i < kEvents; ++i) {
            const int value = i % 254 + 1;
            // The plain datagram carries another value, so that neither side's datagram can
            // answer for the other's.
            const int plainValue = 255 - value;
            std::this_thread::sleep_until(start + i * kSpacing);
            if (!timed(plainSamples, plainValue, [&] { plain.send(plainValue); })) {
                state.SkipWithError("plain datagram not received");
                return;
            }
            std::this_thread::sleep_until(start + i * kSpacing + kSpacing / 2);
            if (!timed(samples, value, [&] { event(value); })) {
                state.SkipWithError("datagram not received");
                return;
            }
            QCoreApplication::processEvents();
        }
    }
    std::sort(samples.begin(), samples.end());
    std::sort(plainSamples.begin(), plainSamples.end());
    const double median = samples[samples.size() / 2];
    const double plainMedian = plainSamples[plainSamples.size() / 2];
    const double p99 = samples[samples.size() * 99 / 100];
    const double plainP99 = plainSamples[plainSamples.size() * 99 / 100];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = samples.back();
    state.counters["plain_median_us"] = plainMedian;
    state.counters["plain_p99_us"] = plainP99;
    state.counters["median_ratio"] = median / plainMedian;
    state.counters["p99_ratio"] = p99 / plainP99;
    state.counters["added_median_us"] = median - plainMedian;
    // The whole path may add at most 30% to the floor's median and to its 99th percentile.
    klbench::atMost(state, "median_ratio", 1.3);
    klbench::atMost(state, "p99_ratio", 1.3);
}

void BM_SliderEventToDatagram(benchmark::State& state) {
    Receiver receiver;
    App app;
    if (!receiver.bound || !app.ok) {
        state.SkipWithError("loopback not available (run in a network namespace)");
        return;
    }
    std::vector<FixtureProfileChannel> channels(4);
    for (int i = 0; i < 4; ++i) {
        channels[std::size_t(i)].name = QStringLiteral("Ch%1").arg(i + 1);
        channels[std::size_t(i)].channelNumber = i + 1;
        channels[std::size_t(i)].setDMXAddress(1);
    }
    auto fixture = std::make_shared<Fixture>(1, "Par", std::nullopt, "Acme", 0, 1,
                                             FixtureProfile(1, "Mode", channels, 0, ""),
                                             std::vector<FixtureProfile>{}, nullptr);
    FixtureGroup group(1, "Bench", {fixture}, {}, 1);
    ChannelSlidersTab tab(*app.container, group);
    paced(state, receiver, [&](int value) { tab.moveFixtureChannel(0, 0, value); });
}
BENCHMARK(BM_SliderEventToDatagram)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConsoleFaderToDatagram(benchmark::State& state) {
    Receiver receiver;
    App app;
    if (!receiver.bound || !app.ok) {
        state.SkipWithError("loopback not available (run in a network namespace)");
        return;
    }
    NewMiniconsole console(*app.container, Mac::broadcast);
    console.start();
    console.press("1");
    paced(state, receiver, [&](int value) { console.moveMasterFader(value); });
}
BENCHMARK(BM_ConsoleFaderToDatagram)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
