// Speed of MIDI input: one note-on from the MIDI library to the panel's bound action (the
// engine, the panel MIDI map's matching and the plan of the command), and the MIDI Time Code
// decoder over one hour of quarter frames at 30 fps. Targets: a median under 200 µs for the
// first, under 50 ms for the hour.
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Models/Data/midi/midi_binding.h"
#include "Models/Data/midi/mtc_decoder.h"
#include "Providers/midi/midi_action_bindings.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

#include "bench_ratio.h"

using namespace kl;

namespace {

// One hour of quarter frames at 30 fps (8 per two frames), as 0xF1 pairs.
QByteArray hourOfQuarterFrames() {
    QByteArray out;
    out.reserve(3600 * 30 / 2 * 16);
    for (int h = 0; h < 1; ++h)
        for (int m = 0; m < 60; ++m)
            for (int s = 0; s < 60; ++s)
                for (int f = 0; f < 30; f += 2) {
                    const int n[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4,
                                      m & 0xF, m >> 4, h & 0xF, (h >> 4) | (3 << 1)};
                    for (int p = 0; p < 8; ++p) {
                        out.append(char(0xF1));
                        out.append(char((p << 4) | n[p]));
                    }
                }
    return out;
}

void BM_MtcDecoderOneHour(benchmark::State& state) {
    const QByteArray hour = hourOfQuarterFrames();
    std::int64_t now = 0;
    std::size_t values = 0;
    std::vector<MtcTimecode> out;
    out.reserve(1 << 16);
    for (auto _ : state) {
        MtcDecoder d([&now] { return now; });
        out.clear();
        d.feed(reinterpret_cast<const std::uint8_t*>(hour.constData()), std::size_t(hour.size()),
               out);
        values = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["values"] = double(values);
    klbench::atMost(state, "real_time", 50);
}
BENCHMARK(BM_MtcDecoderOneHour)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MidiNoteToBoundAction(benchmark::State& state) {
    QTemporaryDir dir;
    setPreferencesPath(dir.filePath("prefs.ini"));
    preferences().setValue("midi-control-enabled", true);
    preferences().setValue("midi-install-id", "bench1");
    auto lib = std::make_shared<FakeMidiLibrary>();
    lib->addDevice({.id = "keys", .name = "Keys", .kind = "serial", .inputPorts = 1});
    auto transport = std::make_shared<TimecodeTransportSelection>();
    auto engine = std::make_shared<MidiEngine>([lib] { return lib; }, transport);
    engine->build();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    engine->connect("keys");
    auto bindings = std::make_shared<MidiActionBindings>();
    PanelMidiMapper::Deps deps;
    deps.engine = engine;
    deps.bindings = bindings;
    PanelMidiMapper mapper(deps);
    mapper.build();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Sixty-four bound tiles; the note of the last one fires.
    mapper.setLearning(true);
    for (int n = 0; n < 64; ++n) {
        mapper.arm(QStringLiteral("s%1").arg(n));
        lib->send("keys", QByteArray::fromHex(QByteArray::number(0x90, 16) +
                                              QByteArray::number(n + 0x10, 16) + "7f"));
    }
    mapper.setLearning(false);
    int fired = 0;
    std::chrono::steady_clock::time_point sent;
    std::vector<double> samples;
    QObject::connect(&mapper, &PanelMidiMapper::inputEvent, &mapper, [&](const PanelInputEvent& e) {
        auto plan = planPanelCommand(e.binding, false, e.input, "Flash");
        if (plan.command == PanelCommand::on) {
            ++fired;
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
                    .count());
        }
    });
    const QByteArray note = QByteArray::fromHex("904f64");
    for (auto _ : state) {
        sent = std::chrono::steady_clock::now();
        lib->send("keys", note);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples.empty() ? -1 : samples[samples.size() / 2];
    state.counters["fired"] = fired;
    klbench::atMost(state, "median_us", 200);
    mapper.dispose();
    engine->dispose();
    AppShutdownHooks::clear();
    setPreferencesPath(QString());
}
BENCHMARK(BM_MidiNoteToBoundAction)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
