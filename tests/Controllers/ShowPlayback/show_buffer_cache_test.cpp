// The fingerprint of a stored show, the on-disk cache of baked buffers and bake-or-load over a
// real SQLite store and a real folder.
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/ShowPlayback/bake_or_load.h"
#include "Controllers/ShowPlayback/show_buffer_fingerprint.h"
#include "Models/Data/show_playback_buffer_codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "Controllers/Helpers/show_editing_support.h"

using namespace kl;
using namespace kltest;

namespace {

QByteArray u32(std::uint32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

TEST(ShowFingerprint, StreamLayoutOfTheHeaderOptionalsAndGroups) {
    ShowFingerprintInput in{.showLocalId = 7, .defaultFrameTime = 1000};
    QByteArray expected = u32(3) + u32(7) + u32(25) + u32(1000) + QByteArray(1, '\1');
    for (int i = 0; i < 6; ++i)
        expected += u32(0);
    EXPECT_EQ(showFingerprintStream(in), expected);
    // Tracking off and another frame time give other digests.
    auto off = in;
    off.settings.trackingEnabled = false;
    auto slower = in;
    slower.defaultFrameTime = 500;
    auto rgb = in;
    rgb.settings.standardRgb = true;
    const auto base = computeShowBufferFingerprint(in);
    EXPECT_EQ(base.size(), 32);
    EXPECT_NE(computeShowBufferFingerprint(off), base);
    EXPECT_NE(computeShowBufferFingerprint(slower), base);
    EXPECT_NE(computeShowBufferFingerprint(rgb), base);

    ShowFingerprintInput g{.showLocalId = 1};
    g.groups = {
        FixtureGroupSnapshot{.localId = 4, .fixtureIds = std::vector<std::int64_t>{7, 3, 3}},
        FixtureGroupSnapshot{.localId = 2}};
    const QByteArray groups = showFingerprintStream(g).right(4 + 2 * 9 + 12);
    EXPECT_EQ(groups, u32(2) + QByteArray(1, '\6') + u32(2) + u32(0) + QByteArray(1, '\6') +
                          u32(4) + u32(3) + u32(3) + u32(3) + u32(7));

    ShowFingerprintInput e{.showLocalId = 1};
    e.effects = {EffectSnapshot{.localId = 2, .type = "a", .duration = 5},
                 EffectSnapshot{.localId = 1, .type = "a", .channelUpdates = "", .duration = 5}};
    const QByteArray s = showFingerprintStream(e);
    // Sorted by id: the empty text (u32 0) first, then the absent one (u32 0xFFFFFFFF).
    const QByteArray one = QByteArray(1, '\3') + u32(1) + u32(1) + "a" + u32(0) + u32(5);
    const QByteArray two = QByteArray(1, '\3') + u32(2) + u32(1) + "a" + u32(0xFFFFFFFF) + u32(5);
    EXPECT_LT(s.indexOf(one), s.indexOf(two));
    EXPECT_GE(s.indexOf(one), 0);
    // Read order does not matter.
    auto swapped = e;
    std::swap(swapped.effects[0], swapped.effects[1]);
    EXPECT_EQ(computeShowBufferFingerprint(swapped), computeShowBufferFingerprint(e));
}

TEST(ShowFingerprint, GatheredFromTheStoreFollowsWhatTheBakeReads) {
    ShowDb db;
    const int row = db.addRow(0, "Front");
    const int scene = db.addFrame(row, 0, "A", 1000);
    // A fade whose ends point at each other and at a sequence with a step: the walk ends and
    // every effect is written once.
    const int seq = db.effect("Seq");
    const int stepA = db.effect("Step", seq, 0);
    const int fade = db.effect("Fade", std::nullopt, std::nullopt, stepA, seq);
    db.addFrame(row, 1, "F", 500, fade);
    const BakeSettings settings;
    auto fp = [&] { return gatherShowFingerprint(db.store, db.showId, 1000, settings); };
    auto input = await(db.store.reading([&](SqlSession&) {
        return gatherShowFingerprintInputIn(db.store, db.showId, 1000, settings);
    }));
    EXPECT_EQ(input.effects.size(), 4u);
    EXPECT_EQ(input.fixtures.size(), 1u);
    EXPECT_EQ(input.profiles.size(), 1u);
    const QByteArray base = fp();

    struct Case {
        const char* what;
        std::function<void()> change;
        bool changes;
    };
    auto frame = [&] { return *await(db.cache->timelineFrameRepo->getById(scene)); };
    auto fixture = [&] { return *await(db.cache->fixtureRepo->getById(db.fixtureId)); };
    const std::vector<Case> cases{
        {"renaming the scene",
         [&] {
             auto f = frame();
             f.name = "Other";
             await(db.cache->timelineFrameRepo->upsert(f, WriteSource::server));
         },
         false},
        {"renaming the fixture",
         [&] {
             auto f = fixture();
             f.name = "Renamed";
             await(db.cache->fixtureRepo->upsert(f, WriteSource::server));
         },
         false},
        {"a scene's duration",
         [&] {
             auto f = frame();
             f.duration = 1500;
             await(db.cache->timelineFrameRepo->upsert(f, WriteSource::server));
         },
         true},
        {"re-addressing the fixture",
         [&] {
             auto f = fixture();
             f.startingDmxAddress = 9;
             await(db.cache->fixtureRepo->upsert(f, WriteSource::server));
         },
         true},
    };
    QByteArray last = base;
    for (const auto& c : cases) {
        c.change();
        const QByteArray now = fp();
        EXPECT_EQ(now != last, c.changes) << c.what;
        last = now;
    }
}

class CacheTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    std::shared_ptr<FileShowBufferCache> cache =
        std::make_shared<FileShowBufferCache>([d = docs.path()] { return d; });
    QString dir() const { return docs.filePath("playback_buffers"); }
    static ShowPlaybackBuffer buffer(int frames = 3) {
        ShowPlaybackBuffer b;
        b.universes = {1};
        b.initial[1] = QByteArray(512, '\0');
        for (int i = 0; i < frames; ++i)
            b.frames.push_back({100, {{1, 1, i + 1}}});
        b.totalMs = 100 * frames;
        return b;
    }
    static QByteArray fp(char c) { return QByteArray(32, c); }
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(dir());
        QFile f(QDir(dir()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool has(const QString& name) const { return QFileInfo::exists(QDir(dir()).filePath(name)); }
};

TEST_F(CacheTest, LoadKeepsOnlyAMatchingFileAndDeletesTheRest) {
    cache->save({5, fp('a')}, buffer());
    ASSERT_TRUE(has("show_5.spb"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files).size(), 1); // no temporary file left
    ASSERT_TRUE(cache->load({5, fp('a')}));
    EXPECT_EQ(cache->load({5, fp('a')})->frames.size(), 3u);

    const QByteArray good = encodeSpb(buffer(), fp('a'), 5);
    auto patched = [&](int offset, char value) {
        QByteArray b = good;
        b[offset] = value;
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool corruptLogged;
    };
    const std::vector<Case> cases{
        {"another show id", encodeSpb(buffer(), fp('a'), 6), false},
        {"another fingerprint", encodeSpb(buffer(), fp('b'), 5), false},
        {"format version 2", patched(8, 2), false},
        {"codec version 2", patched(10, 2), false},
        {"empty", QByteArray(), false},
        {"shorter than its header", good.left(20), false},
        {"cut inside its frames", good.left(good.size() - 20), true},
    };
    for (const auto& c : cases) {
        LogCapture logs;
        put("show_5.spb", c.bytes);
        EXPECT_FALSE(cache->load({5, fp('a')})) << c.what;
        EXPECT_FALSE(has("show_5.spb")) << c.what;
        EXPECT_EQ(logs.has("ShowBufferCache", "Corrupt cache (show 5)", severityOf(LogLevel::warn)),
                  c.corruptLogged)
            << c.what;
    }
}

// A show file of tens of megabytes is read in parts side by side and written in pieces: the
// buffer comes back whole, and a file cut short is refused like a small one.
TEST_F(CacheTest, ALargeBufferSavesAndLoadsWhole) {
    ShowPlaybackBuffer big = buffer(0);
    for (int i = 0; i < 20000; ++i) {
        ShowFrame f{25, {}};
        for (int k = 0; k < 120; ++k)
            f.diffs.push_back({1, 1 + (i + k) % 512, (i * 7 + k) % 256});
        big.frames.push_back(std::move(f));
    }
    big.totalMs = 25 * 20000;
    cache->save({8, fp('a')}, big);
    ASSERT_GT(QFileInfo(cache->fileFor(8)).size(), 8 << 20);
    const auto back = cache->load({8, fp('a')});
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == big);

    const QByteArray good = encodeSpb(big, fp('a'), 8);
    put("show_8.spb", good.left(good.size() - 3));
    EXPECT_FALSE(cache->load({8, fp('a')}));
    EXPECT_FALSE(has("show_8.spb"));
}

// A save replaces the file in one step: a play that loads the show while a pre-bake saves it
// again finds the old file or the new one, never none.
TEST_F(CacheTest, ALoadDuringASaveOfTheSameShowAlwaysFindsAFile) {
    cache->save({5, fp('a')}, buffer());
    std::atomic<bool> saving{true};
    std::atomic<int> loads{0}, misses{0};
    std::thread reader([&] {
        while (saving) {
            if (!cache->load({5, fp('a')})) ++misses;
            ++loads;
        }
    });
    LogCapture logs;
    for (int i = 0; i < 300; ++i)
        cache->save({5, fp('a')}, buffer());
    saving = false;
    reader.join();
    EXPECT_GT(loads, 0);
    EXPECT_EQ(misses, 0) << "of " << loads << " loads";
    EXPECT_FALSE(logs.has("ShowBufferCache", "Cache save failed", severityOf(LogLevel::warn)));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{"show_5.spb"});
}

TEST_F(CacheTest, SweepLeavesCurrentFilesAndSavesInProgress) {
    const QByteArray current = encodeSpb(buffer(), fp('x'), 5);
    put("show_5.spb", current); // stale fingerprint, but current versions: the load judges it
    put("show_6.spb", encodeSpb(buffer(), fp('x'), 6)); // a show that no longer exists
    QByteArray oldCodec = encodeSpb(buffer(), fp('x'), 7);
    oldCodec[10] = 2;
    put("show_7.spb", oldCodec);
    put("notes.txt", "x");
    put("Show_5.spb", current);
    put("show_5.spb.bak", current);
    put("show_5.1718000000123456.tmp", "old");
    put("show_7.1718000000999999.tmp", "writing");
    QDir().mkpath(QDir(dir()).filePath("sub"));
    // The leftover of an old run is old; the other temporary file belongs to a save now.
    QFile old(QDir(dir()).filePath("show_5.1718000000123456.tmp"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                    QFileDevice::FileModificationTime);
    old.close();

    cache->sweepOrphans({5, 7});
    EXPECT_TRUE(has("show_5.spb"));
    EXPECT_TRUE(has("show_7.1718000000999999.tmp"));
    EXPECT_TRUE(has("sub"));
    for (const char* gone : {"show_6.spb", "show_7.spb", "notes.txt", "Show_5.spb",
                             "show_5.spb.bak", "show_5.1718000000123456.tmp"})
        EXPECT_FALSE(has(gone)) << gone;
}

TEST_F(CacheTest, ClearAllAndDeleteForAreQuietWithoutFiles) {
    LogCapture logs;
    cache->clearAll();
    cache->deleteFor(3);
    EXPECT_TRUE(logs.messages("ShowBufferCache").isEmpty());
    cache->save({3, fp('a')}, buffer());
    cache->deleteFor(3);
    EXPECT_FALSE(has("show_3.spb"));
    cache->save({3, fp('a')}, buffer());
    cache->clearAll();
    EXPECT_FALSE(QFileInfo::exists(dir()));
    EXPECT_FALSE(cache->load({3, fp('a')}));
    EXPECT_TRUE(QFileInfo::exists(dir())); // made again by the load
}

class BakeOrLoadTest : public CacheTest {
protected:
    ShowDb db;
    PatchPtr patch = await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    int row = db.addRow(0, "Front");
    int scene = db.addFrame(row, 0, "A", 1000);
    int hydrations = 0;

    BakeOrLoadResult run(std::function<ShowPtr()> hydrate = {}) {
        if (!hydrate)
            hydrate = [this] {
                ++hydrations;
                return hydrateFullShowFromRepos(db.store, patch, db.showId).result();
            };
        auto r = await(bakeOrLoadBufferLazy({.cache = cache,
                                             .store = db.store,
                                             .showLocalId = db.showId,
                                             .defaultFrameTime = 1000,
                                             .hydrate = hydrate}));
        await(r.saved);
        return r;
    }
};

TEST_F(BakeOrLoadTest, MissThenHitAndAnEditBakesAgain) {
    LogCapture logs;
    const auto first = run();
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(has(QStringLiteral("show_%1.spb").arg(db.showId)));
    const auto second = run();
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.buffer, first.buffer);
    EXPECT_EQ(hydrations, 1);
    const QStringList lines = logs.messages("BakeOrLoad");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("miss; hydrate")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(", hit (")) << lines[1].toStdString();

    auto f = *await(db.cache->timelineFrameRepo->getById(scene));
    f.duration = 2000;
    await(db.cache->timelineFrameRepo->upsert(f, WriteSource::server));
    const auto third = run();
    EXPECT_FALSE(third.fromCache);
    EXPECT_EQ(hydrations, 2);
    EXPECT_NE(third.buffer.totalMs, first.buffer.totalMs);
    EXPECT_TRUE(run().fromCache); // the new file replaced the stale one
}

// A show that ends in a fade now ends on the fade's target, a frame its buffers cached before
// lack. Such a show carries a mark in its fingerprint, so a file baked before under the
// fingerprint as it was is not replayed with the old end; a show that does not end in a fade
// keeps its fingerprint, and its file.
TEST_F(BakeOrLoadTest, ABufferCachedBeforeAFadeEndedOnItsTargetIsBakedAgain) {
    const BakeSettings settings;
    auto stream = [&] {
        return showFingerprintStream(await(db.store.reading([&](SqlSession&) {
            return gatherShowFingerprintInputIn(db.store, db.showId, 1000, settings);
        })));
    };
    db.addFrame(row, 1, "Full", 1000, db.addEffect("Full", 255));
    // The rows' count straight after the tracking byte: the stream as it always was.
    EXPECT_EQ(stream().mid(17, 4), u32(1));
    const int out = await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Out",
                       .type = "fade",
                       .channelUpdates = R"([{"channelName":"Dimmer","value":0}])",
                       .duration = 2000},
        WriteSource::server));
    db.addFrame(row, 2, "Out", 2000, out);
    QByteArray old = stream();
    ASSERT_EQ(old.at(17), char(0xF4)) << "no mark";
    old.remove(17, 1);
    const QByteArray oldFingerprint = QCryptographicHash::hash(old, QCryptographicHash::Sha256);

    const auto baked = run();
    ASSERT_FALSE(baked.buffer.frames.empty());
    EXPECT_EQ(baked.buffer.frames.back(), (ShowFrame{0, {{1, 1, 0}}}));
    // What the bake made before: the same without the target's frame, saved under the
    // fingerprint of then.
    ShowPlaybackBuffer before = baked.buffer;
    before.frames.pop_back();
    cache->save({db.showId, oldFingerprint}, before);

    const auto again = run();
    EXPECT_FALSE(again.fromCache) << "the buffer of before was replayed";
    EXPECT_EQ(again.buffer, baked.buffer);
    EXPECT_TRUE(run().fromCache);
}

TEST_F(BakeOrLoadTest, AShowThatCannotBeHydratedFailsAndWritesNothing) {
    auto f = bakeOrLoadBufferLazy({.cache = cache,
                                   .store = db.store,
                                   .showLocalId = 12,
                                   .defaultFrameTime = 1000,
                                   .hydrate = [] { return ShowPtr(); }});
    EXPECT_TRUE(waitFor([&] { return f.isFinished(); }));
    try {
        f.waitForFinished();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Show 12 could not be hydrated for baking");
    }
    EXPECT_FALSE(has("show_12.spb"));
}

} // namespace
