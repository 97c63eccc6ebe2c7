// The cue output engine of a queue playback panel.
//
// BM_FadeTick: fades running on every channel of 8 universes: 1,024 fixtures (four channels
// each, the universes full), 64 fader cues, each on 32 of them, so that every channel has two
// cues on it (HTP), and every cue fading in or out, over and over, from staggered starts. One
// 13 ms tick of the virtual clock (every fade steps and the changed channels go into the
// `effects` layer of a merge buffer) against a plain loop that interpolates the same values
// (each cue's values at its level, and each channel the higher of its two cues') into a merge
// buffer of its own and writes those that changed. Target: under 1.5x.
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

// Cue i as a fader with three-second fades, so fades land on every level it drives.
std::shared_ptr<QueuePlaybackPanelItem> faderCue(int i) {
    auto c = std::make_shared<QueuePlaybackPanelItem>();
    c->id = i + 1;
    c->type = "Fader";
    c->orderIndex = i;
    c->fadeInTime = 3000;
    c->fadeOutTime = 3000;
    return c;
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
        auto c = faderCue(i);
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

// The fade tick's rig: 8 universes of 128 fixtures; cue i (0..63) drives the fixtures j with
// j % 32 == i % 32, so cues i and i + 32 share every channel of theirs.
constexpr int kTickUniverses = 8;
constexpr int kTickFixtures = kTickUniverses * 128;
constexpr int kTickCues = 64;

std::shared_ptr<QueuePlaybackPanelData> everyChannelPanel() {
    std::vector<FixturePtr> fixtures;
    for (int i = 0; i < kTickFixtures; ++i)
        fixtures.push_back(fixture(i + 1, 1 + i / 128, 1 + (i % 128) * 4));
    auto patch = std::make_shared<Patch>("Bench", fixtures, 1);
    std::vector<QueuePlaybackPanelItemPtr> cues;
    for (int i = 0; i < kTickCues; ++i) {
        auto c = faderCue(i);
        for (int j = i % 32; j < kTickFixtures; j += 32) {
            QueuePlaybackItemEffect e;
            e.fixtureId = j + 1;
            e.effects = {{"Dimmer", 255}, {"Red", 40 + i}, {"Green", 200 - i}, {"Blue", 128}};
            c->effects.push_back(std::move(e));
        }
        cues.push_back(std::move(c));
    }
    return std::make_shared<QueuePlaybackPanelData>(1, "Bench", cues, patch, std::nullopt);
}

void BM_FadeTick(benchmark::State& state) {
    ScopedVirtualClock vc;
    NullSink sinkA, sinkB;
    DmxMergeBuffer ours(sinkA), plain(sinkB);
    CueOutputEngine engine(CueOutputPort{
        .write = [&](int u, int ch, int v) { ours.setValue(DmxSource::effects, u, ch, v); },
        .flush = [] {},
        .setInhibits = {},
    });
    const auto panel = everyChannelPanel();
    engine.setPanel(panel);
    // The plain loop's view of the same panel: per channel its two cues and their values.
    // Each cue's four values, interpolated once a tick; a channel reads its two cues' figures.
    struct Channel {
        int universe, channel;
        int a, b; // into the figures: cue * 4 + value
        int last;
    };
    std::vector<Channel> channels;
    for (int j = 0; j < kTickFixtures; ++j)
        for (int k = 0; k < 4; ++k)
            channels.push_back(
                {1 + j / 128, 1 + (j % 128) * 4 + k, (j % 32) * 4 + k, (j % 32 + 32) * 4 + k, 0});
    std::vector<int> values(kTickCues * 4), figures(kTickCues * 4);
    for (int i = 0; i < kTickCues; ++i) {
        const int v[4] = {255, 40 + i, 200 - i, 128};
        std::copy(v, v + 4, values.begin() + i * 4);
    }
    std::vector<double> levels(kTickCues);
    // Every cue fades in or out (3 s), started 47 ms apart; at either end it turns round.
    auto restartFades = [&] {
        for (int id = 1; id <= kTickCues; ++id)
            if (!engine.fadeRunning(id)) engine.apply(engine.level(id) > 0 ? 0 : 255, id);
    };
    for (int id = 1; id <= kTickCues; ++id) {
        engine.apply(255, id);
        vc->advance(milliseconds(47));
    }
    restartFades();
    for (auto& c : channels)
        c.last = engine.written(c.universe, c.channel).value_or(0);
    for (int u = 1; u <= kTickUniverses; ++u)
        if (auto frame = ours.readMergedBuffer(u)) plain.setValues(DmxSource::effects, u, *frame);
    klbench::RatioMeter meter;
    const long writesBefore = sinkA.writes;
    for (auto _ : state) {
        meter.ours([&] { vc->advance(CueOutputEngine::kFadeTick); });
        state.PauseTiming();
        for (int i = 0; i < kTickCues; ++i)
            levels[std::size_t(i)] = engine.level(i + 1);
        state.ResumeTiming();
        meter.baseline(state, [&] {
            for (std::size_t i = 0; i < figures.size(); ++i) {
                const double l = levels[i / 4];
                figures[i] = l > 0 ? int(values[i] * l / 255.0) : 0;
            }
            for (auto& c : channels) {
                const int v = std::max(figures[std::size_t(c.a)], figures[std::size_t(c.b)]);
                if (v == c.last) continue;
                c.last = v;
                plain.setValue(DmxSource::effects, c.universe, c.channel, v);
            }
        });
        state.PauseTiming();
        restartFades();
        state.ResumeTiming();
    }
    for (int u = 1; u <= kTickUniverses; ++u)
        if (ours.readMergedBuffer(u) != plain.readMergedBuffer(u)) {
            state.SkipWithError("the plain loop's output differs from the engine's");
            return;
        }
    state.counters["changed_per_tick"] =
        double(sinkA.writes - writesBefore) / double(std::max<long>(1, state.iterations()));
    state.counters["plain_changed_per_tick"] =
        double(sinkB.writes) / double(std::max<long>(1, state.iterations()));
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
