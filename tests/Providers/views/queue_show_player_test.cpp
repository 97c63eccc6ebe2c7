// The queue show player over shows stored in a real SQLite file, a real buffer cache in a
// temporary folder, and the DMX output wired to a fake node on loopback; timers on virtual
// time. A gate in the show's hydration holds a request in preparation for as long as a test
// needs.
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/color_to_dmx.h"
#include "Providers/views/queue_show_player_provider.h"

#include <QSemaphore>
#include <array>
#include <atomic>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/qt_wait.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

class QueuePlayerTest : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    PatchPtr patch;
    std::shared_ptr<FileShowBufferCache> cache =
        std::make_shared<FileShowBufferCache>([d = dir.path()] { return d; });
    std::vector<std::int64_t> shows; // local ids; show i holds the dimmer at 10 * (i + 1)
    std::unique_ptr<QueueShowPlayer> queue;
    std::vector<QueuePlayerState> seen;
    std::map<std::int64_t, std::atomic<int>> hydrations;

    void SetUp() override {
        PlaybackOutput::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 5; ++i) {
            db.showId = i == 0 ? db.showId : int(db.show(db.patchId));
            const int row = db.addRow(0, "Front");
            db.addFrame(row, 0, "A", 2000, db.addEffect("A", 10 * (i + 1), 2000));
            shows.push_back(db.showId);
        }
        for (auto id : shows)
            hydrations[id] = 0;
        patch = kltest::await(db.store.reading(
            [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
        queue = std::make_unique<QueueShowPlayer>(
            QueueShowPlayerDeps{.mixer = container->read(timelineLayerMixerProvider),
                                .cache = cache,
                                .store = db.store,
                                .trackingEnabled = [] { return true; }});
        QObject::connect(queue.get(), &QueueShowPlayer::stateChanged,
                         [this] { seen.push_back(queue->state()); });
    }
    void TearDown() override {
        queue.reset();
        PlaybackOutput::TearDown();
    }
    QueueShowRef refOf(int i, QSemaphore* gate = nullptr) {
        const std::int64_t id = shows[i];
        return {.defaultFrameTime = 1000,
                .hydrate = [this, id, gate]() -> ShowPtr {
                    if (gate) gate->acquire();
                    ++hydrations[id];
                    return hydrateFullShowFromRepos(db.store, patch, id).result();
                },
                .showLocalId = id};
    }
    bool playing(int index) {
        return kltest::waitFor([&] {
            return queue->state().status == QueuePlayerStatus::playing &&
                   queue->state().index == index;
        });
    }
    bool everPlayed(int index) {
        for (const auto& s : seen)
            if (s.status == QueuePlayerStatus::playing && s.index == index) return true;
        return false;
    }
};

TEST_F(QueuePlayerTest, OnlyTheLatestOfRequestsThatArriveDuringAPreparationPlays) {
    QSemaphore gate;
    auto a = queue->playIndex(0, refOf(0, &gate));
    auto b = queue->playIndex(1, refOf(1));
    EXPECT_FALSE(b.isFinished());
    auto c = queue->playIndex(2, refOf(2));
    EXPECT_TRUE(b.isFinished());  // replaced: it will never play
    EXPECT_FALSE(c.isFinished()); // waits for its own show
    EXPECT_EQ(queue->state().status, QueuePlayerStatus::preparing);
    EXPECT_EQ(queue->state().index, 0);
    gate.release();
    ASSERT_TRUE(playing(2));
    EXPECT_TRUE(a.isFinished());
    EXPECT_TRUE(kltest::waitFor([&] { return c.isFinished(); }));
    EXPECT_FALSE(everPlayed(0));
    EXPECT_FALSE(everPlayed(1));
    EXPECT_EQ(hydrations[shows[1]], 0); // B was replaced before it began
    EXPECT_EQ(queue->state().totalMs, 2000);
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 30; })) << slot(1, 1);
    // Nothing but the request's own outcome was published meanwhile.
    for (const auto& s : seen)
        EXPECT_TRUE(s.status == QueuePlayerStatus::preparing ||
                    s.status == QueuePlayerStatus::playing)
            << nameOf(s.status).toStdString();
}

TEST_F(QueuePlayerTest, AStopOvertakesTheRequestBeingPrepared) {
    QSemaphore gate;
    auto a = queue->playIndex(0, refOf(0, &gate));
    queue->stop();
    EXPECT_EQ(queue->state().status, QueuePlayerStatus::stopped);
    gate.release();
    ASSERT_TRUE(kltest::waitFor([&] { return a.isFinished(); }));
    EXPECT_EQ(queue->state().status, QueuePlayerStatus::stopped);
    EXPECT_FALSE(everPlayed(0));
    queue->playIndex(1, refOf(1));
    ASSERT_TRUE(playing(1));
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 20; })) << slot(1, 1);
}

TEST_F(QueuePlayerTest, AStepWhileARequestIsPreparedPublishesNothing) {
    queue->setPlayMode(ShowPlayMode::step, true, 500);
    queue->playIndex(0, refOf(0));
    ASSERT_TRUE(kltest::waitFor([&] {
        return queue->state().index == 0 && !seen.empty() &&
               seen.back().status != QueuePlayerStatus::preparing;
    }));
    QSemaphore gate;
    auto next = queue->playIndex(1, refOf(1, &gate));
    const std::size_t published = seen.size();
    const int before = queue->positionMs();
    queue->step();
    EXPECT_EQ(queue->positionMs(), before + 500); // the service stepped
    EXPECT_EQ(seen.size(), published);            // and nothing was published
    gate.release();
    ASSERT_TRUE(kltest::waitFor([&] { return next.isFinished(); }));
    queue->step();
    EXPECT_GT(seen.size(), published + 1);
}

TEST_F(QueuePlayerTest, AFailedRequestReportsItsErrorAndTheNextOneProceeds) {
    QueueShowRef broken = refOf(0);
    broken.hydrate = [] { return ShowPtr(); };
    queue->playIndex(0, broken);
    ASSERT_TRUE(kltest::waitFor([&] { return queue->state().status == QueuePlayerStatus::error; }));
    EXPECT_EQ(queue->state().error.value_or(""),
              QStringLiteral("Show %1 could not be hydrated for baking").arg(shows[0]));
    EXPECT_EQ(queue->state().index, 0);
    queue->playIndex(1, refOf(1));
    ASSERT_TRUE(playing(1));
    EXPECT_FALSE(queue->state().error);
}

TEST_F(QueuePlayerTest, StoppingTheQueueLeavesTheOtherPlayersChannelsAndItsOverrides) {
    // The play-show page's player holds channel 2 of the same universe.
    auto mixer = container->read(timelineLayerMixerProvider);
    ShowPlayerService other;
    TimelineLayerClient otherClient(mixer);
    otherClient.attach(other);
    ShowPlaybackBuffer b;
    b.universes = {1};
    b.initial[1] = QByteArray(512, '\0');
    b.initial[1][1] = char(200);
    b.totalMs = 10000;
    other.loadBuffer(b);
    other.play();

    queue->setOverrideChannels({{1, {{5, 77}}}}, {});
    queue->playIndex(0, refOf(0));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 10; }));
    EXPECT_EQ(slot(1, 2), 200);
    EXPECT_EQ(slot(1, 5), 77);

    queue->stop();
    EXPECT_EQ(queue->state().status, QueuePlayerStatus::stopped);
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);
    EXPECT_EQ(slot(1, 2), 200); // the other player's channel stays on stage
    EXPECT_EQ(slot(1, 5), 77);  // the override is applied again after the stop
    other.stop();
    otherClient.release();
}

// An override tile holds its channel through a stop: no datagram may carry it at 0 between
// the show's release and the override coming back, or the channel blinks on stage.
TEST_F(QueuePlayerTest, AStopNeverSendsAnOverriddenChannelDark) {
    queue->setOverrideChannels({{1, {{5, 77}}}}, {});
    queue->playIndex(0, refOf(0));
    ASSERT_TRUE(playing(0));
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 10 && slot(1, 5) == 77; }));
    const std::size_t before = node->received.size();
    queue->stop();
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);
    EXPECT_EQ(slot(1, 5), 77);
    for (std::size_t i = before; i < node->received.size(); ++i) {
        const QByteArray d = node->received[i].data();
        if (d.startsWith("Art-Net") && d.size() > 18 && kltest::universeOf(d) == 1) {
            EXPECT_EQ(kltest::slotOf(d, 5), 77) << "datagram " << i - before << " after the stop";
        }
    }
}

// A chased show that stops itself when the timecode goes away leaves the override tiles on,
// as a stop by the user does.
TEST_F(QueuePlayerTest, AShowStoppedByATimecodeDropoutKeepsItsOverrides) {
    std::optional<TimecodeReading> reading;
    queue = std::make_unique<QueueShowPlayer>(
        QueueShowPlayerDeps{.mixer = container->read(timelineLayerMixerProvider),
                            .cache = cache,
                            .store = db.store,
                            .timecode = [&] { return reading; },
                            .trackingEnabled = [] { return true; }});
    queue->setOverrideChannels({{1, {{5, 77}}}}, {});
    queue->setChase(true);
    queue->service()->dropoutBehavior = TimecodeDropoutBehavior::stop;
    queue->playIndex(0, refOf(0));
    EXPECT_TRUE(kltest::waitFor(
        [&] { return queue->state().status == QueuePlayerStatus::playing && slot(1, 1) == 10; }));
    reading = TimecodeReading{0, queue->service()->nowMs()}; // position 0: a dropout
    vc->advance(250ms);
    EXPECT_EQ(queue->state().status, QueuePlayerStatus::stopped);
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);
    EXPECT_EQ(slotOnceSent(1, 5, 77), 77);
    queue.reset(); // before the reading it looks at
}

// A queue moving on at the end of a show (played once, no end hold) sends that show's
// blackout and the next show's first look as one frame: a node that holds each frame for a
// whole refresh would otherwise put every light out at every change. The last look stays on
// stage while the next show is baked or loaded; only a next show that cannot be had ends in
// the blackout.
TEST_F(QueuePlayerTest, AQueueMovingOnNeverSendsABlackFrameBetweenShows) {
    struct Case {
        const char* name;
        int next;
        bool warmed;
        bool broken;
        int endsAt; // the dimmer once the change is done
    };
    for (const Case c : {Case{"the next show, baked when asked", 1, false, false, 20},
                         Case{"the next show from the cache", 2, true, false, 30},
                         Case{"the same show again", 0, true, false, 10},
                         Case{"a next show that cannot be had", 3, false, true, 0}}) {
        SCOPED_TRACE(c.name);
        queue->stop();
        if (c.warmed) {
            auto warm = queue->warmAll({refOf(0), refOf(c.next)});
            ASSERT_TRUE(kltest::waitFor([&] { return warm.isFinished(); }));
        }
        QueueShowRef nextRef = refOf(c.next);
        if (c.broken) nextRef.hydrate = [] { return ShowPtr(); };
        bool movedOn = false;
        // What the show-queue page does when a show completes.
        auto moveOn = QObject::connect(queue.get(), &QueueShowPlayer::stateChanged, [&] {
            if (movedOn || queue->state().status != QueuePlayerStatus::completed) return;
            movedOn = true;
            queue->playIndex(c.next, nextRef);
        });
        queue->playIndex(0, refOf(0));
        ASSERT_TRUE(playing(0));
        ASSERT_EQ(slotOnceSent(1, 1, 10), 10);
        const std::size_t from = node->received.size();
        vc->advance(2001ms); // the show's end
        ASSERT_TRUE(movedOn);
        ASSERT_TRUE(kltest::waitFor([&] {
            return c.broken ? queue->state().status == QueuePlayerStatus::error
                            : queue->state().status == QueuePlayerStatus::playing &&
                                  queue->state().index == c.next;
        }));
        ASSERT_EQ(slotOnceSent(1, 1, c.endsAt), c.endsAt);
        std::vector<int> levels; // the dimmer in every frame of the universe since the end
        for (std::size_t i = from; i < node->received.size(); ++i) {
            const QByteArray d = node->received[i].data();
            if (d.startsWith("Art-Net") && d.size() > 18 && kltest::universeOf(d) == 1)
                levels.push_back(kltest::slotOf(d, 1));
        }
        // The same look again sends nothing new: the engine sends what changed.
        if (c.endsAt != 10) {
            ASSERT_FALSE(levels.empty());
        }
        const auto firstDark = std::find(levels.begin(), levels.end(), 0);
        if (c.broken) {
            // The last look until the failure, then dark.
            EXPECT_TRUE(std::all_of(firstDark, levels.end(), [](int v) { return v == 0; }));
        } else {
            EXPECT_TRUE(firstDark == levels.end())
                << "a frame at 0 after " << firstDark - levels.begin() << " of " << levels.size();
            EXPECT_TRUE(std::all_of(levels.begin(), levels.end(),
                                    [&](int v) { return v == 10 || v == c.endsAt; }));
        }
        QObject::disconnect(moveOn);
    }
}

TEST_F(QueuePlayerTest, SettingsWaitForTheServiceAndReachItWhenItIsMade) {
    queue->setOverrideChannels({}, {});
    EXPECT_EQ(queue->service(), nullptr); // two empty maps make nothing
    queue->setInhibits({{1, {{1, 0.5}}}});
    EXPECT_EQ(queue->service(), nullptr);
    struct Case {
        int bpm;
        double rate;
    };
    for (const Case c : {Case{0, 1.0}, Case{-30, 1.0}, Case{480, 8.0}, Case{120, 2.0}}) {
        queue->setTempo(c.bpm);
        EXPECT_EQ(queue->userRate(), c.rate) << c.bpm;
    }
    queue->setPlayMode(ShowPlayMode::loop, false, 500);

    queue->playIndex(3, refOf(3));
    ASSERT_TRUE(playing(3));
    ASSERT_NE(queue->service(), nullptr);
    EXPECT_EQ(queue->service()->userRate(), 2.0);
    EXPECT_EQ(queue->service()->playMode(), ShowPlayMode::loop);
    EXPECT_FALSE(queue->service()->stepJump);
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 20; })) << slot(1, 1); // 40 x 0.5
    queue->setTempo(480);
    EXPECT_EQ(queue->service()->userRate(), 4.0); // the service keeps it within 0.25..4
}

// The standard-RGB preference drives every fixture as plain red, green and blue in live
// control and in the preview; a queued show must light the stage the same way, and a buffer
// baked under the other setting must not be played from the cache.
TEST_F(QueuePlayerTest, AShowPlaysItsColoursInTheMixingThePreferenceSelects) {
    const int fixture = kltest::await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{
            .name = "Wash", .startingDmxAddress = 1, .patchId = db.patchId, .universe = 2},
        WriteSource::server));
    const int profile = kltest::await(db.cache->fixtureProfileRepo->upsert(
        FixtureProfileSnapshot{.channelsJson = R"([{"name":"Red","channelNumber":1},)"
                                               R"({"name":"Green","channelNumber":2},)"
                                               R"({"name":"Blue","channelNumber":3},)"
                                               R"({"name":"White","channelNumber":4}])",
                               .colorMode = QStringLiteral("rgbw"),
                               .fixtureLocalId = fixture},
        WriteSource::server));
    kltest::await(db.cache->fixtureRepo->upsert(FixtureSnapshot{.localId = fixture,
                                                                .name = "Wash",
                                                                .activeProfileId = profile,
                                                                .startingDmxAddress = 1,
                                                                .patchId = db.patchId,
                                                                .universe = 2},
                                                WriteSource::server));
    db.showId = int(db.show(db.patchId));
    const std::int64_t show = db.showId;
    const int row = db.addRow(0, "Wash", fixture);
    const int white = kltest::await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "White",
                       .type = "color",
                       .channelUpdates = R"([{"channelName":"color","value":0},)"
                                         R"({"channelName":"saturation","value":0},)"
                                         R"({"channelName":"brightness","value":100}])",
                       .duration = 2000},
        WriteSource::server));
    db.addFrame(row, 0, "White", 2000, white);
    const PatchPtr withWash = kltest::await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    const QueueShowRef ref{.defaultFrameTime = 1000,
                           .hydrate = [this, withWash, show]() -> ShowPtr {
                               return hydrateFullShowFromRepos(db.store, withWash, show).result();
                           },
                           .showLocalId = show};
    struct Case {
        bool standardRgb;
        std::array<int, 4> rgbw;
    };
    const bool before = useStandardRgbColor();
    int index = 10;
    for (const Case c : {Case{false, {64, 64, 64, 191}}, Case{true, {255, 255, 255, 0}},
                         Case{false, {64, 64, 64, 191}}}) {
        setUseStandardRgbColor(c.standardRgb);
        queue->stop();
        queue->playIndex(index, ref);
        ASSERT_TRUE(playing(index));
        for (int ch = 1; ch <= 4; ++ch)
            EXPECT_TRUE(kltest::waitFor([&] { return slot(2, ch) == c.rgbw[ch - 1]; }))
                << "standard RGB " << c.standardRgb << ", channel " << ch << ": " << slot(2, ch);
        ++index;
    }
    setUseStandardRgbColor(before);
}

TEST_F(QueuePlayerTest, WarmingBakesEveryShowAndSkipsOneThatFails) {
    std::vector<LogRecord> logs;
    auto previous = Logs::setSink([&](const LogRecord& r) {
        if (r.name == "QueuePlayer") logs.push_back(r);
    });
    std::vector<QueueShowRef> refs;
    for (int i = 0; i < 5; ++i)
        refs.push_back(refOf(i));
    refs[1].hydrate = [] { return ShowPtr(); };
    auto warm = queue->warmAll(refs);
    ASSERT_TRUE(kltest::waitFor([&] { return warm.isFinished(); }));
    EXPECT_EQ(queue->service(), nullptr); // warming plays nothing
    int warnings = 0;
    for (const auto& r : logs)
        warnings += r.message.startsWith(QStringLiteral("warm failed for show %1: ").arg(shows[1]));
    EXPECT_EQ(warnings, 1);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().message, "warmed 5 queued show(s)");
    for (int i : {0, 2, 3, 4})
        EXPECT_TRUE(kltest::waitFor([&] { return QFile::exists(cache->fileFor(shows[i])); })) << i;
    EXPECT_FALSE(QFile::exists(cache->fileFor(shows[1])));

    queue->playIndex(4, refOf(4));
    ASSERT_TRUE(playing(4));
    EXPECT_EQ(hydrations[shows[4]], 1); // from the cache: not hydrated again
    ASSERT_FALSE(logs.empty());
    EXPECT_TRUE(logs.back().message.startsWith("play index 4 (cache hit): 2000ms long;"))
        << logs.back().message.toStdString();
    Logs::setSink(previous);
}

} // namespace
