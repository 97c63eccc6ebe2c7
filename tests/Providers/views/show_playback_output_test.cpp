// Players of baked shows wired to the DMX output as the application wires them, with the
// network worker on virtual time and a fake node on a real UDP socket on loopback.
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/ShowPlayback/bake_or_load.h"
#include "Providers/views/timeline_layer_mixer.h"
#include "Providers/views/timeline_playback_provider.h"

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::PlaybackOutput;

namespace {

ShowPlaybackBuffer channelShow(int channel, std::vector<int> levels, int frameMs) {
    ShowPlaybackBuffer b;
    b.universes = {1};
    b.initial[1] = QByteArray(512, '\0');
    b.initial[1][channel - 1] = char(levels.front());
    for (std::size_t i = 1; i < levels.size(); ++i)
        b.frames.push_back({frameMs, {{1, channel, levels[i]}}});
    b.leadInMs = frameMs;
    b.totalMs = frameMs * int(levels.size());
    return b;
}

TEST_F(PlaybackOutput, StoppingOnePlayerLeavesTheOthersChannels) {
    auto mixer = container->read(timelineLayerMixerProvider);
    ShowPlayerService show;
    ShowPlayerService queue;
    TimelineLayerClient showClient(mixer);
    TimelineLayerClient queueClient(mixer);
    showClient.attach(show);
    queueClient.attach(queue);
    show.loadBuffer(channelShow(1, {100, 110}, 1000));
    queue.loadBuffer(channelShow(2, {200, 210}, 1000));
    show.play();
    queue.play();
    EXPECT_EQ(slot(1, 1), 100);
    EXPECT_EQ(slot(1, 2), 200);

    queue.stop();
    queueClient.release();
    EXPECT_EQ(slot(1, 1), 100); // the show's channel stays on stage
    EXPECT_EQ(slot(1, 2), 0);
    vc->advance(1000ms);
    EXPECT_EQ(slot(1, 1), 110);
    show.stop();
    showClient.release();
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_FALSE(container->read(dmxOutputProvider)->sourceHasOutput(DmxSource::timeline));
}

TEST_F(PlaybackOutput, AStoredShowPlaysFromItsCacheWithEveryFrameOnTime) {
    kltest::ShowDb db;
    const int row = db.addRow(0, "Front");
    for (int i = 0; i < 4; ++i)
        db.addFrame(row, i, QStringLiteral("S%1").arg(i), 500,
                    db.addEffect("S", 50 * (i + 1), 500));
    const PatchPtr patch = kltest::await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    auto cache = std::make_shared<FileShowBufferCache>([d = dir.path()] { return d; });
    BakeOrLoadArgs args{
        .cache = cache,
        .store = db.store,
        .showLocalId = db.showId,
        .defaultFrameTime = 1000,
        .hydrate = [&] { return hydrateFullShowFromRepos(db.store, patch, db.showId).result(); }};
    auto first = kltest::await(bakeOrLoadBufferLazy(args));
    kltest::await(first.saved);
    auto r = kltest::await(bakeOrLoadBufferLazy(args));
    ASSERT_TRUE(r.fromCache);

    auto mixer = container->read(timelineLayerMixerProvider);
    ShowPlayerService player;
    TimelineLayerClient client(mixer);
    client.attach(player);
    player.loadBuffer(r.buffer);
    player.play();
    EXPECT_EQ(slot(1, 1), 50);
    // Each change of channel 1 reaches the node at its frame's start, not a ms before.
    std::int64_t start = r.buffer.leadInMs;
    std::int64_t now = 0;
    int level = 50;
    int checked = 0;
    for (const auto& f : r.buffer.frames) {
        std::optional<int> next;
        for (const auto& d : f.diffs)
            if (d.universe == 1 && d.channel == 1) next = d.value;
        if (next && *next != level && start > now) {
            vc->advance(std::chrono::milliseconds(start - now - 1));
            EXPECT_EQ(slot(1, 1), level) << "early at " << start;
            vc->advance(1ms);
            EXPECT_EQ(slot(1, 1), *next) << "late at " << start;
            now = start;
            level = *next;
            ++checked;
        }
        start += f.durationMs;
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(PlaybackOutput, TheLivePlayerAndAShowPlayerOnOneUniverseLeaveIndependently) {
    auto mixer = container->read(timelineLayerMixerProvider);
    auto output = container->read(dmxOutputProvider);
    TimelinePlaybackNotifier live(mixer);
    // Without a service, preparing still drops what the live-control pages set.
    output->setValue(DmxSource::manual, 1, 9, 99);
    live.initiate(ShowData::emptyShow());
    EXPECT_FALSE(output->sourceHasOutput(DmxSource::manual));

    ShowPlayerService show;
    TimelineLayerClient showClient(mixer);
    showClient.attach(show);
    show.loadBuffer(channelShow(2, {200, 210}, 1000));
    show.play();

    auto fixture = Fixture::sharedFromMap(
        {{"id", 1},
         {"name", "Dim"},
         {"universe", 1},
         {"starting_dmx_address", 1},
         {"active_profile", {{"id", 10}, {"name", "P"}, {"channels", {{{"name", "Dimmer"}}}}}}});
    auto frame = std::make_shared<TimelineFrameData>(
        1, "S",
        Effect::make(1, QStringLiteral("S"), QStringLiteral("sliders"),
                     ChannelUpdates{{"Dimmer", 80}}, 5000),
        false, 0, 5000);
    auto row = std::make_shared<TimelineRowData>(1, nullptr, fixture, std::vector<FramePtr>{frame},
                                                 "Row", 0);
    live.setService(std::make_shared<TimelinePlaybackService>(nullptr, true));
    live.initiate(
        std::make_shared<ShowData>(1, "S", nullptr, std::vector<RowPtr>{row}, false, 0, 1000, 5000),
        true);
    vc->runDue();
    EXPECT_TRUE(live.state().isPlaying);
    EXPECT_TRUE(live.state().buffered);
    output->flush();
    EXPECT_EQ(slot(1, 1), 80);
    EXPECT_EQ(slot(1, 2), 200);

    // The timeline page is left: only the live player's channel goes.
    live.stop();
    live.releaseOutput();
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(slot(1, 2), 200);
    vc->advance(1000ms);
    EXPECT_EQ(slot(1, 2), 210);
    show.stop();
    showClient.release();
    EXPECT_FALSE(output->sourceHasOutput(DmxSource::timeline));
}

// The live player's fade steps are held for the tick after their time; a stop of the preview
// (or its start again) takes back the one still waiting, so nothing of the fade comes after it,
// on the wire or in the read-back.
TEST_F(PlaybackOutput, StoppingThePreviewTakesBackTheFadeStepStillWaiting) {
    auto mixer = container->read(timelineLayerMixerProvider);
    auto output = container->read(dmxOutputProvider);
    TimelinePlaybackNotifier live(mixer);
    auto fixture = Fixture::sharedFromMap(
        {{"id", 1},
         {"name", "Dim"},
         {"universe", 1},
         {"starting_dmx_address", 1},
         {"active_profile", {{"id", 10}, {"name", "P"}, {"channels", {{{"name", "Dimmer"}}}}}}});
    auto fade = std::make_shared<TimelineFrameData>(
        1, "F",
        Effect::make(1, QStringLiteral("F"), QStringLiteral("fade"), ChannelUpdates{{"Dimmer", 0}},
                     1000),
        false, 0, 1000);
    fade->effect->fadeTo = Effect::make(5, QStringLiteral("To"), QStringLiteral("sliders"),
                                        ChannelUpdates{{"Dimmer", 200}}, 1000);
    auto row = std::make_shared<TimelineRowData>(1, nullptr, fixture, std::vector<FramePtr>{fade},
                                                 "Row", 0);
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        live.setService(std::make_shared<TimelinePlaybackService>(nullptr, true));
        live.initiate(std::make_shared<ShowData>(1, "S", nullptr, std::vector<RowPtr>{row}, false,
                                                 0, 1000, 1000),
                      true);
        vc->runDue();
        ASSERT_TRUE(live.state().isPlaying);
        // The worker takes each step in as it is made (it runs on this thread here).
        const auto pump = [&](int ms) {
            for (int t = 0; t < ms; t += 5) {
                vc->advance(5ms);
                QCoreApplication::processEvents();
            }
        };
        pump(210);
        // The step made at 200 ms, 45 (the fade from 0 to 200 at 225 of 1000 ms), is for 225.
        ASSERT_EQ(output->buffer().heldCount(), 1u);
        ASSERT_EQ(output->buffer().heldValue(1, 1), 45);
        const int before = std::uint8_t(output->readMergedBuffer(1)->at(0));
        EXPECT_EQ(before, 40);
        if (restart)
            live.restart();
        else
            live.stop();
        EXPECT_EQ(output->buffer().heldCount(), 0u);
        if (restart) continue; // it plays from the start again, at once
        pump(100);
        EXPECT_EQ(slotOnceSent(1, 1, before), before);
        EXPECT_EQ(std::uint8_t(output->readMergedBuffer(1)->at(0)), before);
        for (const auto& d : node->received)
            EXPECT_NE(kltest::slotOf(d.data(), 1), 45) << "the step made for after the stop";
    }
    live.releaseOutput();
}

} // namespace
