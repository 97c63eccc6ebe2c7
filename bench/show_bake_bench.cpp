// Show bake throughput: a one-hour show on 8 universes (24 rows of three fixtures each, a new
// scene every 2 s, every other one a 2 s fade), and writing and reading its ".spb" file.
// Target: the bake at 10,000x real time or better on one core (under 360 ms for the hour).
// BM_CacheSaveToDisk / BM_CacheLoadFromDisk: the buffer cache's own save (with its fsync) and
// load of that file against plain stdio of the same bytes in the same iterations: fwrite,
// fflush and fsync of the encoded bytes, and fread of the file into one buffer. Target: each
// at most 1.3x.
#include "Controllers/ShowPlayback/show_buffer_cache.h"
#include "Models/Data/show_playback_buffer.h"
#include "Models/Data/show_playback_buffer_codec.h"
#include "bench_ratio.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kRows = 24;
constexpr int kUniverses = 8;
constexpr int kShowMs = 3600 * 1000;
constexpr int kSceneMs = 2000;

kl::FixturePtr makeFixture(int id, int universe, int start) {
    std::vector<kl::FixtureProfileChannel> channels;
    const char* names[] = {"Dimmer", "Red", "Green", "Blue", "White", "Pan", "Tilt", "Strobe"};
    for (int c = 1; c <= 8; ++c)
        channels.push_back(kl::FixtureProfileChannel{.name = names[c - 1], .channelNumber = c});
    kl::FixtureProfile profile(id, "8ch", std::move(channels), 0, "rgbw");
    profile.setDMXAddress(start);
    return std::make_shared<kl::Fixture>(id, QString("Fx %1").arg(id), std::nullopt, "Brand",
                                         universe, start, std::move(profile),
                                         std::vector<kl::FixtureProfile>{}, nullptr);
}

kl::ShowPtr makeShow() {
    std::vector<kl::RowPtr> rows;
    int fixtureId = 1;
    for (int r = 0; r < kRows; ++r) {
        std::vector<kl::FixturePtr> fixtures;
        for (int k = 0; k < 3; ++k) {
            const int slot = r * 3 + k; // 9 fixtures per universe
            fixtures.push_back(
                makeFixture(fixtureId++, slot % kUniverses, 1 + (slot / kUniverses) * 8));
        }
        auto group = std::make_shared<kl::FixtureGroup>(
            r + 1, QString("G%1").arg(r), fixtures, std::vector<kl::FixtureProfileChannel>{}, 1);
        std::vector<kl::FramePtr> frames;
        for (int i = 0; i < kShowMs / kSceneMs; ++i) {
            kl::EffectPtr e;
            if (i % 2 == 1) {
                e = kl::Effect::make(0, "fade", "fade", kl::ChannelUpdates{{"all", 0}}, kSceneMs);
            } else {
                e = kl::Effect::make(0, "look", "sliders",
                                     kl::ChannelUpdates{{"color", (i * 37 + r * 11) % 360},
                                                        {"brightness", 50},
                                                        {"Dimmer", (i * 13 + r) % 256},
                                                        {"Pan", (i * 7) % 256},
                                                        {"Tilt", (i * 5 + r) % 256}},
                                     kSceneMs);
            }
            frames.push_back(
                std::make_shared<kl::TimelineFrameData>(0, "f", e, false, i, kSceneMs));
        }
        rows.push_back(std::make_shared<kl::TimelineRowData>(r + 1, group, nullptr,
                                                             std::move(frames), "row", r));
    }
    return std::make_shared<kl::ShowData>(1, "Hour", nullptr, std::move(rows), false, 0, 1000,
                                          kShowMs);
}

const kl::ShowPtr& show() {
    static const kl::ShowPtr s = makeShow();
    return s;
}

void BM_BakeOneHourShow(benchmark::State& state) {
    std::size_t frames = 0;
    show(); // built before the clock starts, so that the bake alone is timed
    for (auto _ : state) {
        auto b = kl::bakeShow(*show(), {.trackingEnabled = true});
        frames = b.frames.size();
        benchmark::DoNotOptimize(b);
        // A baked show lives as long as its show plays; handing its memory back is not the bake.
        state.PauseTiming();
        b = {};
        state.ResumeTiming();
    }
    state.counters["frames"] = double(frames);
    // Show seconds baked per wall second.
    state.counters["realtime_x"] =
        benchmark::Counter(double(kShowMs) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
    klbench::atLeast(state, "realtime_x", 10000);
}
BENCHMARK(BM_BakeOneHourShow)->Unit(benchmark::kMillisecond);

const kl::ShowPlaybackBuffer& baked() {
    static const kl::ShowPlaybackBuffer b = kl::bakeShow(*show(), {});
    return b;
}

void BM_SpbEncode(benchmark::State& state) {
    const QByteArray print(32, 'p');
    const auto& buffer = baked(); // baked once, outside the timing
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto f = kl::encodeSpb(buffer, print, 1);
        bytes = std::size_t(f.size());
        benchmark::DoNotOptimize(f);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_SpbEncode)->Unit(benchmark::kMillisecond);

void BM_SpbDecode(benchmark::State& state) {
    const QByteArray file = kl::encodeSpb(baked(), QByteArray(32, 'p'), 1);
    for (auto _ : state) {
        auto b = kl::decodeSpb(file);
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * file.size()));
}
BENCHMARK(BM_SpbDecode)->Unit(benchmark::kMillisecond);

const QByteArray kPrint(32, 'p');

// The plain save: the same bytes, already encoded, through stdio and flushed to the disk.
bool plainSave(const QString& path, const QByteArray& bytes) {
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f) ==
                        std::size_t(bytes.size()) &&
                    std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    return std::fclose(f) == 0 && ok;
}

// The plain load: the whole file into one buffer.
std::unique_ptr<char[]> plainLoad(const QString& path, std::size_t size) {
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!f) return nullptr;
    std::unique_ptr<char[]> out(new char[size]); // not zeroed first, as a read needs
    const std::size_t got = std::fread(out.get(), 1, size, f);
    std::fclose(f);
    return got == size ? std::move(out) : nullptr;
}

void BM_CacheSaveToDisk(benchmark::State& state) {
    QTemporaryDir dir;
    kl::FileShowBufferCache cache([&dir] { return dir.path(); });
    const kl::ShowBufferCacheKey key{1, kPrint};
    const QByteArray bytes = kl::encodeSpb(baked(), kPrint, 1);
    const QString plain = QDir(cache.folder()).filePath("plain.bin");
    klbench::RatioMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        // Both start with nothing dirty in the page cache and no file to replace.
        QFile::remove(plain);
        cache.deleteFor(1);
        ::sync();
        state.ResumeTiming();
        meter.baseline(state, [&] {
            if (!plainSave(plain, bytes)) state.SkipWithError("plain save failed");
        });
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        meter.ours([&] { cache.save(key, baked()); });
    }
    if (QFileInfo(cache.fileFor(1)).size() != bytes.size())
        state.SkipWithError("the cache wrote another size");
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes.size()));
    meter.report(state, 1.3);
}
BENCHMARK(BM_CacheSaveToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CacheLoadFromDisk(benchmark::State& state) {
    QTemporaryDir dir;
    kl::FileShowBufferCache cache([&dir] { return dir.path(); });
    const kl::ShowBufferCacheKey key{1, kPrint};
    cache.save(key, baked());
    const QString path = cache.fileFor(1);
    const auto size = std::size_t(QFileInfo(path).size());
    // Both read the same file, warm in the page cache.
    benchmark::DoNotOptimize(plainLoad(path, size));
    klbench::RatioMeter meter;
    for (auto _ : state) {
        std::unique_ptr<char[]> plainBytes;
        std::optional<kl::ShowPlaybackBuffer> loaded;
        meter.baseline(state, [&] { plainBytes = plainLoad(path, size); });
        meter.ours([&] { loaded = cache.load(key); });
        state.PauseTiming();
        if (!plainBytes || !loaded || loaded->frames.size() != baked().frames.size())
            state.SkipWithError("a load failed");
        plainBytes.reset();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
    meter.report(state, 1.3);
}
BENCHMARK(BM_CacheLoadFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
