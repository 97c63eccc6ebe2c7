// Domain model throughput: snapshots of a large patch, and reading it back from JSON text.
#include "Models/Data/fixture.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"

#include <benchmark/benchmark.h>

namespace {

// Measures how fast 10,000 fixtures of 24 channels each turn into JSON and back. The benchmarks
// get the same generated patch from makeFixtures and build it, with any input rows or text, before
// the timed loop, so only the conversion is measured. Two of them write snapshots, one straight to
// UTF-8 and one through a JSON map; the other three read rows made by toDatabaseMap, as a whole
// and split into parsing and fromMap.
constexpr int kFixtures = 10'000;
constexpr int kChannels = 24;

// Builds the patch from the loop index alone, so every call returns equal input and the benchmarks
// can be compared.
std::vector<kl::Fixture> makeFixtures() {
    static const char* names[] = {"Dimmer", "Red",      "Green", "Blue",      "White",  "Amber",
                                  "Pan",    "Pan Fine", "Tilt",  "Tilt Fine", "Strobe", "Zoom"};
    std::vector<kl::Fixture> out;
    out.reserve(kFixtures);
    for (int i = 0; i < kFixtures; ++i) {
        std::vector<kl::FixtureProfileChannel> channels;
        // Channels count from 1, while the name table counts from 0 and repeats after 12: channel
        // 1 is Dimmer0 and channel 13 is Dimmer1, so no name occurs twice in a profile. Table
        // places 10 and 11 (channels 11, 12, 23 and 24) also get two segments that together cover
        // 0 to 255.
        for (int c = 1; c <= kChannels; ++c)
            channels.push_back(kl::FixtureProfileChannel{
                .name = QString::fromLatin1(names[(c - 1) % 12]) + QString::number(c / 12),
                .lastValue = c * 3,
                .channelNumber = c,
                .segments =
                    (c - 1) % 12 >= 10
                        ? std::vector<kl::FixtureProfileChannelSegment>{{"Open", 0, 127},
                                                                        {"Closed", 128, 255}}
                        : std::vector<kl::FixtureProfileChannelSegment>{}});
        kl::FixtureProfile profile(i + 1, "24ch Mode", std::move(channels), 0, "rgbaw",
                                   {.createdBy = QString("user-1"), .fixtureId = i + 1});
        // The start address cycles through 21 places, 1, 25 and so on up to 481; the last fixture
        // then ends at 504, inside the 512 channels of a DMX universe.
        kl::Fixture f(i + 1, QString("Fixture %1").arg(i), QString("uid-%1").arg(i), "Brand",
                      i % 16, 1 + (i % 21) * kChannels, std::move(profile), {}, nullptr,
                      {.patchId = 1});
        // The profile has been moved into the fixture by now, so its address is set through
        // activeProfile.
        f.activeProfile->setDMXAddress(*f.startingDmxAddress);
        // The last byte wraps, so fixtures 0 and 256 share a MAC.
        f.deviceMac = kl::Mac{0, 0x1A, 0x2B, 0x3C, 0x4D, i & 0xFF};
        f.devicePortIndex = 0;
        out.push_back(std::move(f));
    }
    return out;
}

void BM_FixtureToSnapshotJson(benchmark::State& state) {
    const auto fixtures = makeFixtures();
    for (auto _ : state) {
        // Summing the sizes gives DoNotOptimize a result that depends on every conversion, so none
        // can be dropped as unused.
        std::size_t bytes = 0;
        for (const auto& f : fixtures) {
            bytes += kl::toSnapshot(f).toJsonUtf8().size();
            bytes += kl::toSnapshot(*f.activeProfile).toJsonUtf8().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    // One item is a fixture together with its active profile, so two snapshots count once.
    state.SetItemsProcessed(state.iterations() * kFixtures);
}
BENCHMARK(BM_FixtureToSnapshotJson)->Unit(benchmark::kMillisecond);

// The same through the JSON map (toJson) and its dump.
void BM_FixtureToSnapshotJsonMap(benchmark::State& state) {
    const auto fixtures = makeFixtures();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& f : fixtures) {
            bytes += kl::toSnapshot(f).toJson().dump().size();
            bytes += kl::toSnapshot(*f.activeProfile).toJson().dump().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
}
BENCHMARK(BM_FixtureToSnapshotJsonMap)->Unit(benchmark::kMillisecond);

void BM_FixtureFromMapJsonText(benchmark::State& state) {
    const auto fixtures = makeFixtures();
    kl::Json rows = kl::Json::array();
    for (const auto& f : fixtures) {
        kl::Json m = f.toDatabaseMap();
        // These two extra keys make each row larger than the bare toDatabaseMap rows of the two
        // benchmarks below.
        m["brandName"] = m["brand"];
        m["updated_on"] = f.updatedOn.toIso8601();
        rows.push_back(std::move(m));
    }
    const std::string text = rows.dump();
    for (auto _ : state) {
        const kl::Json parsed = kl::Json::parse(text);
        std::vector<kl::Fixture> read;
        read.reserve(parsed.size());
        for (const auto& m : parsed)
            read.push_back(kl::Fixture::fromMap(m));
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
    // Size of the whole text in millions of bytes, a fixed figure and not a rate.
    state.counters["json_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_FixtureFromMapJsonText)->Unit(benchmark::kMillisecond);

// The two halves of the above: decoding the text into maps, and fromMap of parsed maps.
void BM_FixtureJsonTextParseOnly(benchmark::State& state) {
    const auto fixtures = makeFixtures();
    kl::Json rows = kl::Json::array();
    for (const auto& f : fixtures)
        rows.push_back(f.toDatabaseMap());
    const std::string text = rows.dump();
    for (auto _ : state)
        benchmark::DoNotOptimize(kl::Json::parse(text).size());
}
BENCHMARK(BM_FixtureJsonTextParseOnly)->Unit(benchmark::kMillisecond);

void BM_FixtureFromParsedMap(benchmark::State& state) {
    const auto fixtures = makeFixtures();
    // These rows stay in memory and never pass through text, so no parsing is timed here.
    kl::Json rows = kl::Json::array();
    for (const auto& f : fixtures)
        rows.push_back(f.toDatabaseMap());
    for (auto _ : state) {
        std::vector<kl::Fixture> read;
        read.reserve(rows.size());
        for (const auto& m : rows)
            read.push_back(kl::Fixture::fromMap(m));
        benchmark::DoNotOptimize(read.data());
    }
}
BENCHMARK(BM_FixtureFromParsedMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
