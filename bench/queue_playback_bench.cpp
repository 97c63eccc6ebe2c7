// The cue output engine of a queue playback panel.
//
// BM_FadeTick: a panel of 64 cues over 100 fixtures (four channels each, two universes) with
// 16 fades running; one 13 ms tick of the virtual clock (every fade steps and recomposes its
// channels into the merge buffer) against a plain loop that writes the same changed channels
// to a merge buffer of its own. Target: under 1.5x.
//
// BM_TouchToWire: a fader cue's level set as a touch sets it (the engine's apply, then the
// output asked to send) to the ArtDmx datagram received on loopback, at 1,000 events per
// second for 10 s, the network worker on its own thread. Reports the median and the 99th
// percentile in microseconds (target: median under 1 ms). Run inside a network namespace:
//   unshare -n sh -c 'ip link set lo up; ./bench_queue_playback'
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Controllers/QueuePlayback/cue_output_engine.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/dmx_output_provider.h"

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

using namespace kl;
using namespace std::chrono;

namespace {

FixturePtr fixture(int id, int universe, int address) {
    std::vector<FixtureProfileChannel> channels(4);
    const char* names[] = {"Dimmer", "Red", "Green", "Blue"};
    for (int i = 0; i < 4; ++i) {
        channels[std::size_t(i)].name = QString::fromLatin1(names[i]);
        channels[std::size_t(i)].channelNumber = i + 1;
        channels[std::size_t(i)].setDMXAddress(address);
    }
    return std::make_shared<Fixture>(id, QStringLiteral("Par %1").arg(id), std::nullopt, "Acme",
                                     universe, address, FixtureProfile(1, "Mode", channels, 0, ""),
                                     std::vector<FixtureProfile>{}, nullptr);
}

// 100 fixtures; cue i drives 12 fixtures (i*7 + k*8 mod 100) on all four channels, so every
// channel has several cues on it. Faders, so fades land on every level.
std::shared_ptr<QueuePlaybackPanelData> benchPanel() {
    std::vector<FixturePtr> fixtures;
    for (int i = 0; i < 100; ++i)
        fixtures.push_back(fixture(i + 1, 1 + i / 50, 1 + (i % 50) * 4));
    auto patch = std::make_shared<Patch>("Bench", fixtures, 1);
    std::vector<QueuePlaybackPanelItemPtr> cues;
    for (int i = 0; i < 64; ++i) {
        auto c = std::make_shared<QueuePlaybackPanelItem>();
        c->id = i + 1;
        c->type = "Fader";
        c->orderIndex = i;
        c->fadeInTime = 3000;
        c->fadeOutTime = 3000;
        for (int k = 0; k < 12; ++k) {
            QueuePlaybackItemEffect e;
            e.fixtureId = 1 + (i * 7 + k * 8) % 100;
            e.effects = {{"Dimmer", 255}, {"Red", 40 + i}, {"Green", 200 - i}, {"Blue", 128}};
            c->effects.push_back(std::move(e));
        }
        cues.push_back(std::move(c));
    }
    return std::make_shared<QueuePlaybackPanelData>(1, "Bench", cues, patch, std::nullopt);
}

class NullSink final : public DmxSink {
public:
    void setValue(int, int, int) override { ++writes; }
    void flush() override {}
    void blackout(int) override {}
    void blackoutAll() override {}
    long writes = 0;
};

void BM_FadeTick(benchmark::State& state) {
    ScopedVirtualClock vc;
    NullSink sinkA, sinkB;
    DmxMergeBuffer ours(sinkA), plain(sinkB);
    std::vector<std::array<int, 3>> tickWrites;
    CueOutputEngine engine(CueOutputPort{
        .write =
            [&](int u, int ch, int v) {
                ours.setValue(DmxSource::effects, u, ch, v);
                tickWrites.push_back({u, ch, v});
            },
        .flush = [] {},
        .setInhibits = {},
    });
    engine.setPanel(benchPanel());
    // 16 cues held on; 16 others fade in and out, over and over, from staggered starts.
    for (int i = 17; i <= 32; ++i)
        engine.apply(120, i);
    auto restartFades = [&] {
        for (int i = 1; i <= 16; ++i)
            if (!engine.fadeRunning(i)) engine.apply(engine.level(i) > 0 ? 0 : 255, i);
    };
    for (int i = 1; i <= 16; ++i) {
        engine.apply(255, i);
        vc->advance(milliseconds(97));
    }
    restartFades();
    klbench::RatioMeter meter;
    long changed = 0;
    for (auto _ : state) {
        tickWrites.clear();
        meter.ours([&] { vc->advance(CueOutputEngine::kFadeTick); });
        changed += long(tickWrites.size());
        meter.baseline(state, [&] {
            for (const auto& w : tickWrites)
                plain.setValue(DmxSource::effects, w[0], w[1], w[2]);
        });
        state.PauseTiming();
        restartFades();
        state.ResumeTiming();
    }
    state.counters["changed_per_tick"] =
        double(changed) / double(std::max<long>(1, state.iterations()));
    state.counters["fades"] = double(engine.fadeCount());
    meter.report(state, 1.5);
}
BENCHMARK(BM_FadeTick)->Unit(benchmark::kMicrosecond);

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

void BM_TouchToWire(benchmark::State& state) {
    Receiver receiver;
    QTemporaryDir dir;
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
    auto container = std::make_unique<ProviderContainer>();
    auto artnet = container->read(artnetEngineProvider);
    QElapsedTimer wait;
    wait.start();
    while (!artnet->isIsolateAlive() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!receiver.bound || !artnet->isIsolateAlive()) {
        state.SkipWithError("loopback not available (run in a network namespace)");
        return;
    }
    auto dmx = container->read(dmxOutputProvider);
    CueOutputEngine engine(CueOutputPort{
        .write = [&](int u, int ch, int v) { dmx->setValue(DmxSource::effects, u, ch, v); },
        .flush = [&] { dmx->flush(); },
        .setInhibits = {},
    });
    auto panel = benchPanel();
    // Cue 1 alone on fixture 1's dimmer, so the level is the wire value.
    panel->panelItems[0]->effects = {QueuePlaybackItemEffect{1, {{"Dimmer", 255}}}};
    panel->panelItems[0]->fadeInTime = panel->panelItems[0]->fadeOutTime = 0;
    for (std::size_t i = 1; i < panel->panelItems.size(); ++i)
        for (auto& e : panel->panelItems[i]->effects)
            if (e.fixtureId == 1) e.fixtureId = 2;
    engine.setPanel(panel);
    for (int i = 2; i <= 17; ++i)
        engine.apply(200, i); // the rest of the panel is busy fading meanwhile
    std::vector<double> samples;
    samples.reserve(kEvents);
    for (auto _ : state) {
        const auto start = steady_clock::now();
        for (int i = 0; i < kEvents; ++i) {
            std::this_thread::sleep_until(start + i * kSpacing);
            const int value = i % 254 + 1;
            const auto t0 = steady_clock::now();
            engine.apply(value, 1); // the touch: apply, then send at once
            dmx->flush();
            if (!receiver.waitFor(1, value)) {
                state.SkipWithError("datagram not received");
                return;
            }
            samples.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
            QCoreApplication::processEvents();
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["max_us"] = samples.back();
    engine.stopRepeater();
    container.reset();
    setPreferencesPath(QString());
}
BENCHMARK(BM_TouchToWire)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
