// Journeys through the whole application with a node of the test's own recording what reaches
// the wire: what the rig shows is what the user asked for, every frame, whatever else happens
// meanwhile. Each starts from a fresh database, signed in to the local cloud. The network
// worker flushes on its own thread on the real clock, so these assert values and order, never
// timing; the gaps between frames are printed for the record, the pacing is a benchmark's.
#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/PlaybackFile/playback_file_playback_service.h"
#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"
#include "Models/Data/zazezevu_playback_recording.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Root/kelvora_root.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/queue_show_player_provider.h"
#include "support/qt_wait.h"
#include "support/whole_app.h"
#include "support/wire_rules.h"

#include <QTest>
#include <QThread>
#include <gmock/gmock.h>
#include <iostream>
#include <set>

using namespace kl;
using testing::IsEmpty;

namespace kltest {
namespace {

class WireJourney : public WholeAppTest {
protected:
    SqlCache& db() { return *container().read(databaseProvider); }
    std::shared_ptr<DmxOutput> output() { return container().read(dmxOutputProvider); }
    std::shared_ptr<DiscoveredNodesNotifier> registry() {
        return container().read(discoveredNodesProvider);
    }
    QString nodeMac() const {
        const auto& m = nodeOptions.mac;
        return Mac::fromString(QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2],
                                                 m[3], m[4], m[5]))
            .toString();
    }
    // Whether the node received a frame of `universe` whose slot `channel` holds `value`.
    static bool seen(const WireRecording& r, int universe, int channel, int value) {
        for (const auto& f : r)
            if (f.universe == universe && f.slot(channel) == value) return true;
        return false;
    }

    // A patch with one fixture at address 1 of `universe`, linked to the test's node (by its
    // MAC alone: with no port named, the node's replies never move it to another universe).
    struct Rig {
        int patchId = 0;
        int fixtureId = 0;
    };
    Rig patchOneDimmer(int universe) {
        return patchFixture(universe, R"([{"name":"Dimmer","channelNumber":1}])");
    }
    Rig patchFixture(int universe, const QString& channelsJson) {
        Rig r;
        auto& c = db();
        r.patchId =
            int(await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, WriteSource::server)));
        r.fixtureId = int(await(c.fixtureRepo->upsert(
            FixtureSnapshot{
                .name = "Dim", .startingDmxAddress = 1, .patchId = r.patchId, .universe = universe},
            WriteSource::server)));
        const auto profile = await(c.fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{.channelsJson = channelsJson, .fixtureLocalId = r.fixtureId},
            WriteSource::server));
        await(c.fixtureRepo->upsert(FixtureSnapshot{.localId = r.fixtureId,
                                                    .name = "Dim",
                                                    .activeProfileId = profile,
                                                    .startingDmxAddress = 1,
                                                    .patchId = r.patchId,
                                                    .universe = universe,
                                                    .deviceMac = nodeMac()},
                                    WriteSource::server));
        return r;
    }
    // Waits for the page stack to end its transition: it takes no input while it slides.
    void settleNavigation() {
        auto* stack = app().rootItem()->findChild<QQuickItem*>("navigatorStack");
        ASSERT_NE(stack, nullptr);
        ASSERT_TRUE(waitFor([&] { return !stack->property("busy").toBool(); }, 10000))
            << "the page never settled";
    }
    // A show of one scene holding the dimmer at `level` for `ms`.
    int oneSceneShow(const Rig& rig, const QString& name, int level, int ms) {
        return sceneShow(rig, name, QString(R"([{"channelName":"Dimmer","value":%1}])").arg(level),
                         ms);
    }
    // A show of one row on the rig's fixture, with one scene of the given values for `ms`.
    int sceneShow(const Rig& rig, const QString& name, const QString& channelUpdates, int ms) {
        auto& c = db();
        const int show = int(await(c.showRepo->upsert(
            ShowSnapshot{.name = name, .patchLocalId = rig.patchId}, WriteSource::server)));
        const int row =
            int(await(c.timelineRowRepo->upsert(TimelineRowSnapshot{.showLocalId = show,
                                                                    .fixtureLocalId = rig.fixtureId,
                                                                    .layoutIndex = 0,
                                                                    .name = "Front"},
                                                WriteSource::server)));
        const int effect = int(await(c.effectRepo->upsert(
            EffectSnapshot{
                .name = name, .type = "sliders", .channelUpdates = channelUpdates, .duration = ms},
            WriteSource::server)));
        await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                .timelineRowLocalId = row,
                                                                .name = name,
                                                                .layoutIndex = 0,
                                                                .duration = ms},
                                          WriteSource::server));
        return show;
    }
    // A show of one row on the rig's fixture: the scenes one after the other (each a JSON list
    // of channel names and values), each `ms` long.
    int scenesShow(const Rig& rig, const QString& name, const std::vector<QString>& scenes,
                   int ms) {
        auto& c = db();
        const int show = int(await(c.showRepo->upsert(
            ShowSnapshot{.name = name, .patchLocalId = rig.patchId}, WriteSource::server)));
        const int row =
            int(await(c.timelineRowRepo->upsert(TimelineRowSnapshot{.showLocalId = show,
                                                                    .fixtureLocalId = rig.fixtureId,
                                                                    .layoutIndex = 0,
                                                                    .name = "Front"},
                                                WriteSource::server)));
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            const QString scene = name + QString::number(i);
            const int effect = int(await(c.effectRepo->upsert(
                EffectSnapshot{
                    .name = scene, .type = "sliders", .channelUpdates = scenes[i], .duration = ms},
                WriteSource::server)));
            await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                    .timelineRowLocalId = row,
                                                                    .name = scene,
                                                                    .layoutIndex = int(i),
                                                                    .duration = ms},
                                              WriteSource::server));
        }
        return show;
    }
    // The scene's channel values as a JSON list for a fixture of Red, Green, Blue and White.
    static QString rgbw(const Look& l) {
        return QString(R"([{"channelName":"Red","value":%1},{"channelName":"Green","value":%2},)"
                       R"({"channelName":"Blue","value":%3},{"channelName":"White","value":%4}])")
            .arg(l[0])
            .arg(l[1])
            .arg(l[2])
            .arg(l[3]);
    }
    // The level of a cue that drives every channel of the fixture at full when a frame is the
    // merge of that cue with the scene (the higher of each channel): none when it is not; -1
    // when the cue shows nowhere (it is under the scene on every channel).
    static std::optional<int> cueOver(const WireFrame& f, const Look& scene) {
        int cue = -1;
        for (std::size_t c = 0; c < scene.size(); ++c) {
            const int v = f.slot(int(c) + 1);
            if (v == scene[c]) continue;
            if (v < scene[c] || (cue >= 0 && v != cue)) return std::nullopt;
            cue = v;
        }
        if (cue >= 0)
            for (std::size_t c = 0; c < scene.size(); ++c)
                if (f.slot(int(c) + 1) == scene[c] && scene[c] < cue) return std::nullopt;
        return cue;
    }
    static std::string lookOf(const WireFrame& f, int width) {
        std::string out;
        for (int c = 1; c <= width; ++c)
            out += (c > 1 ? "," : "") + std::to_string(f.slot(c));
        return out;
    }
    // Waits for the last frame of `universe` to satisfy `ok`.
    bool lastFrameIs(int universe, const std::function<bool(const WireFrame&)>& ok, int ms = 5000) {
        return waitForFrames(
            [&](const WireRecording& r) {
                const auto u = onUniverse(r, universe);
                return !u.empty() && ok(u.back());
            },
            ms);
    }

    // A panel "Stage" on the rig's patch with one Fader cue "Wash" of the given effects on the
    // rig's fixture (a JSON list of channel names and values), first in the panel's order.
    int faderPanel(const Rig& rig, const QString& effects) {
        auto& c = db();
        const int panel = int(await(c.queuePlaybackPanelRepo->upsert(
            QueuePlaybackPanelSnapshot{.name = "Stage", .patchLocalId = rig.patchId},
            WriteSource::server)));
        await(c.queuePlaybackPanelItemRepo->upsert(
            QueuePlaybackPanelItemSnapshot{.panelLocalId = panel,
                                           .name = "Wash",
                                           .type = "Fader",
                                           .effectsJson =
                                               QString(R"([{"fixture_id":"%1","effects":%2}])")
                                                   .arg(rig.fixtureId)
                                                   .arg(effects),
                                           .orderIndex = 0},
            WriteSource::server));
        return panel;
    }
};

// A node of eight ports answers with two pages (bind index 1: universes 0..3, 2: 4..7). Its
// two replies reach the engine while the UI thread is busy, so they wait in the worker's queue
// together: both pages keep their routes, and every universe of either page reaches the node.
TEST_F(WireJourney, ATwoPageNodeKeepsBothPagesRoutesUnderABurst) {
    NodePage first;
    first.bindIndex = 1;
    first.shortName = "Eight port A";
    NodePage second = first;
    second.bindIndex = 2;
    second.swOut = {4, 5, 6, 7};
    second.shortName = "Eight port B";
    nodeOptions.pages = {first, second};
    // Silent until the burst: the node is first met through it.
    nodeOptions.answerPolls = false;
    // Only routes reach the node: an unrouted universe is not broadcast to its address.
    preferences().setValue("engine-broadcast-fallback", false);
    ASSERT_TRUE(startApp()) << startError().toStdString();
    ASSERT_EQ(registry()->udpCount(), 0u);

    // The burst: both pages, three times over, while the UI thread is held.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(node().sendRepliesNow());
    QThread::msleep(300);
    ASSERT_TRUE(waitFor([&] { return registry()->count() >= 1; }));
    spin(200);

    for (int u = 0; u < 8; ++u)
        output()->setValue(DmxSource::manual, u, 1, 10 + u);
    output()->flush();
    waitForFrames(
        [&](const WireRecording& r) {
            for (int u = 0; u < 8; ++u)
                if (!seen(r, u, 1, 10 + u)) return false;
            return true;
        },
        5000);
    const WireRecording r = node().frames();
    std::vector<int> missing;
    for (int u = 0; u < 8; ++u)
        if (!seen(r, u, 1, 10 + u)) missing.push_back(u);
    EXPECT_THAT(missing, IsEmpty()) << "universes of the node that got no frame";
    const auto* state = registry()->node(NodeId{Mac::fromString(nodeMac()), TransportType::udp});
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->portReplies.size(), 2u) << "pages the registry keeps of the node";
}

// A flood of made-up nodes, more than the registry holds, answers just after the node a
// fixture is patched to: the patched node keeps its place and its routes, so the next look
// reaches it without waiting for its next reply.
TEST_F(WireJourney, AFloodOfMadeUpNodesLeavesThePatchedNodeItsFrames) {
    preferences().setValue("engine-broadcast-fallback", false);
    ASSERT_TRUE(startApp()) << startError().toStdString();
    patchOneDimmer(1);
    const NodeId id{Mac::fromString(nodeMac()), TransportType::udp};
    ASSERT_TRUE(waitFor([&] { return registry()->node(id) != nullptr; }, 15000));
    output()->setValue(DmxSource::manual, 1, 1, 50);
    output()->flush();
    ASSERT_TRUE(waitForFrames([&](const WireRecording& r) { return seen(r, 1, 1, 50); }, 5000));

    // From here the node stays silent: it is the stalest entry, and it has not aged out.
    node().setAnswering(false);
    ReplyFlood flood;
    ASSERT_TRUE(flood.open()) << flood.error().toStdString();
    const int total = int(DiscoveredNodesNotifier::kMaxUdpNodes) + 1000;
    for (int sent = 0; sent < total; sent += 250) {
        ASSERT_EQ(flood.send(sent, 250, node().pollerAddress(), node().pollerPort()), 250);
        spin(10);
    }
    ASSERT_TRUE(waitFor(
        [&] { return registry()->udpCount() >= DiscoveredNodesNotifier::kMaxUdpNodes - 256; },
        15000))
        << registry()->udpCount();
    spin(200);
    EXPECT_NE(registry()->node(id), nullptr) << "the patched node was dropped for the flood";

    output()->setValue(DmxSource::manual, 1, 1, 77);
    output()->flush();
    EXPECT_TRUE(waitForFrames([&](const WireRecording& r) { return seen(r, 1, 1, 77); }, 3000))
        << "the patched node got no frame after the flood";
}

// A show queue set to repeat, two shows of one scene each played over three wraps, as the
// show-queue page plays them (the next show asked for as the last completes): the ending
// show's blackout and the next show's first scene reach the wire as one frame, never an
// all-zero frame between two shows.
TEST_F(WireJourney, ARepeatingShowQueueNeverBlinksBetweenShows) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchOneDimmer(1);
    const std::vector<int> shows{oneSceneShow(rig, "A", 120, 600),
                                 oneSceneShow(rig, "B", 200, 600)};
    const ShowStore store = ShowStore::of(db());
    const PatchPtr patch = await(
        store.reading([store, id = rig.patchId](SqlSession&) { return loadPatchIn(store, id); }));
    ASSERT_TRUE(patch);
    auto refOf = [&](int i) {
        const int id = shows[size_t(i)];
        return QueueShowRef{.defaultFrameTime = 1000,
                            .hydrate = [store, patch, id]() -> ShowPtr {
                                return hydrateFullShowFromRepos(store, patch, id).result();
                            },
                            .showLocalId = id};
    };
    auto queue = container().read(queueShowPlayerProvider);
    queue->setHoldAtEnd(false);
    queue->setPlayMode(ShowPlayMode::once, true);
    // Each show once baked, as the page's warm-up leaves the cache before a queue plays.
    QFuture<void> warm = queue->warmAll({refOf(0), refOf(1)});
    ASSERT_TRUE(waitFor([&] { return warm.isFinished(); }, 20000));

    constexpr int kPlays = 6; // A B A B A B: three wraps of the queue
    int played = 0;
    QueuePlayerStatus last = queue->state().status;
    QObject scope; // the handler goes with this test's locals
    QObject::connect(queue.get(), &QueueShowPlayer::stateChanged, &scope, [&] {
        const auto s = queue->state();
        const auto previous = std::exchange(last, s.status);
        if (previous == QueuePlayerStatus::playing && s.status == QueuePlayerStatus::completed &&
            ++played < kPlays)
            queue->playIndex(played % 2, refOf(played % 2));
    });
    node().clearFrames();
    queue->playIndex(0, refOf(0));
    ASSERT_TRUE(waitFor([&] { return played >= kPlays; }, 30000)) << played << " shows ended";
    spin(100);
    queue->stop();

    const WireRecording r = onUniverse(node().frames(), 1);
    // Both looks reached the wire at every play.
    int changes = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].slot(1) != r[i - 1].slot(1)) ++changes;
    EXPECT_GE(changes, kPlays - 1);
    EXPECT_TRUE(seen(r, 1, 1, 120) && seen(r, 1, 1, 200));
    EXPECT_THAT(blackBetweenLooks(r, 1), IsEmpty());
}

// A panel's Fader cue over a fixture of four colours, dragged with the mouse from 0 to full in
// steps of 100 ms and back in steps of 20 ms, then to and fro in steps of 20 ms: every frame on the
// wire stands at one point of the line between the dark look and the cue's full look, never half of
// one step and half of the next.
TEST_F(WireJourney, APanelsFaderCueDraggedEndToEndSendsEveryStepWhole) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchFixture(1, R"([{"name":"Red","channelNumber":1},)"
                                    R"({"name":"Green","channelNumber":2},)"
                                    R"({"name":"Blue","channelNumber":3},)"
                                    R"({"name":"White","channelNumber":4}])");
    const int panel = faderPanel(rig, R"([{"channelName":"red","value":255},)"
                                      R"({"channelName":"green","value":200},)"
                                      R"({"channelName":"blue","value":120},)"
                                      R"({"channelName":"white","value":60}])");
    const Look dark{0, 0, 0, 0}, full{255, 200, 120, 60};

    app().navigator()->push("queue-playback-panel", Kelvora::pageUrl("queue-playback-panel"),
                            RouteKind::slideLeft, QVariantMap{{"panelId", panel}});
    QQuickItem* slider = waitForItem("cueSlider_Wash", 15000);
    ASSERT_NE(slider, nullptr) << "no fader on the panel page";
    spin(500); // the page's entry has settled
    node().clearFrames();

    const double x = slider->width() / 2;
    const double bottom = slider->height() - 2, top = 2;
    std::vector<QPointF> up, down;
    for (int i = 1; i <= 20; ++i) {
        up.emplace_back(x, bottom + (top - bottom) * i / 20);
        down.emplace_back(x, top + (bottom - top) * i / 20);
    }
    auto lastIs = [&](int value) {
        return waitForFrames(
            [&](const WireRecording& r) {
                const auto u = onUniverse(r, 1);
                return !u.empty() && u.back().slot(1) == value;
            },
            3000);
    };
    // Up slowly, down fast, then three more quick round trips: every step a chance for a
    // flush to fall inside it.
    dragThrough(slider, {x, bottom}, up, 100);
    ASSERT_TRUE(lastIs(255)) << "the fader never reached full on the wire";
    dragThrough(slider, {x, top}, down, 20);
    ASSERT_TRUE(lastIs(0)) << "the fader never came back to 0 on the wire";
    for (int round = 0; round < 3; ++round) {
        dragThrough(slider, {x, bottom}, up, 20);
        dragThrough(slider, {x, top}, down, 20);
    }
    ASSERT_TRUE(lastIs(0));

    const WireRecording r = onUniverse(node().frames(), 1);
    int distinct = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].data.left(4) != r[i - 1].data.left(4)) ++distinct;
    EXPECT_GE(distinct, 20) << "the output did not follow the drag";
    EXPECT_THAT(outsideLooks(r, dark, full, 4), IsEmpty());
    EXPECT_THAT(offTheLine(r, dark, full, 4), IsEmpty());
}

// A panel's Fader cue raised to about half with the mouse, and a Show button of the same panel
// for a show on the same fixture, pressed with the mouse: the queue show player's first use
// takes the cues' layer off the output, and the page writes the cues again; the two reach the
// wire as one, so the rig goes from the cue's look straight to the merge of cue and show (the
// higher level of each channel), never through a dark frame or a look without the cue.
TEST_F(WireJourney, AShowButtonOverARaisedFaderGoesFromTheCueToTheMergeInOneFrame) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchFixture(
        1, R"([{"name":"Dimmer","channelNumber":1},{"name":"Red","channelNumber":2}])");
    auto& c = db();
    const int show = sceneShow(rig, "Red",
                               R"([{"channelName":"Dimmer","value":60},)"
                               R"({"channelName":"Red","value":200}])",
                               20000);
    const int panel = faderPanel(rig, R"([{"channelName":"dimmer","value":255}])");
    await(c.queuePlaybackPanelItemRepo->upsert(QueuePlaybackPanelItemSnapshot{.panelLocalId = panel,
                                                                              .name = "Go",
                                                                              .type = "Show",
                                                                              .orderIndex = 1,
                                                                              .showLocalId = show},
                                               WriteSource::server));

    app().navigator()->push("queue-playback-panel", Kelvora::pageUrl("queue-playback-panel"),
                            RouteKind::slideLeft, QVariantMap{{"panelId", panel}});
    QQuickItem* slider = waitForItem("cueSlider_Wash", 15000);
    ASSERT_NE(slider, nullptr) << "no fader on the panel page";
    QQuickItem* go = waitForItem("showPad_Go", 15000);
    ASSERT_NE(go, nullptr) << "no show button on the panel page";
    settleNavigation();
    spin(500); // the page's entry has settled

    // The fader up to about half.
    const double x = slider->width() / 2;
    const double bottom = slider->height() - 2, middle = slider->height() / 2;
    std::vector<QPointF> up;
    for (int i = 1; i <= 10; ++i)
        up.emplace_back(x, bottom + (middle - bottom) * i / 10);
    dragThrough(slider, {x, bottom}, up, 30);
    ASSERT_TRUE(waitForFrames(
        [&](const WireRecording& r) {
            const auto u = onUniverse(r, 1);
            return !u.empty() && u.back().slot(1) > 80 && u.back().slot(1) < 180;
        },
        3000))
        << "the fader never reached half way on the wire";
    spin(300);
    const WireRecording raised = onUniverse(node().frames(), 1);
    ASSERT_FALSE(raised.empty());
    const Look cue{raised.back().slot(1), raised.back().slot(2)};
    const Look merged{std::max(cue[0], 60), std::max(cue[1], 200)};

    node().clearFrames();
    click(go);
    ASSERT_TRUE(waitForFrames(
        [&](const WireRecording& r) {
            const auto u = onUniverse(r, 1);
            return !u.empty() && u.back().slot(2) == merged[1];
        },
        15000))
        << "the show never reached the wire";
    spin(500);
    const WireRecording r = onUniverse(node().frames(), 1);
    container().read(queueShowPlayerProvider)->stop();

    std::vector<std::string> wrong;
    bool merge = false;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const Look look{r[i].slot(1), r[i].slot(2)};
        const bool isMerge = look == merged;
        if (isMerge) merge = true;
        if (!isMerge && (merge || look != cue))
            wrong.push_back("frame " + std::to_string(i) + ": " + std::to_string(look[0]) + ", " +
                            std::to_string(look[1]));
    }
    EXPECT_TRUE(merge);
    EXPECT_THAT(wrong, IsEmpty()) << "frames neither the cue's look before the show's nor the "
                                     "merge after it (cue "
                                  << cue[0] << ", " << cue[1] << "; merge " << merged[0] << ", "
                                  << merged[1] << ")";
    EXPECT_THAT(blackBetweenLooks(r, 2), IsEmpty());
}

// A show whose last scene is a 2 s fade from full to an empty frame, played once from the
// play-show page with the mouse: the fade falls frame by frame all the way to 0, and 0 is what
// stays on the wire after "Show complete" (the page holds the last look), not the fade's last
// step 25 ms short of its end.
TEST_F(WireJourney, AShowThatEndsInAFadeEndsOnItsTargetAndStaysThere) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchOneDimmer(1);
    auto& c = db();
    const int show = sceneShow(rig, "Full", R"([{"channelName":"Dimmer","value":255}])", 1000);
    const int empty = int(await(c.effectRepo->upsert(
        EffectSnapshot{.name = "Empty", .type = "sliders", .channelUpdates = "[]", .duration = 0},
        WriteSource::server)));
    const int fade = int(await(c.effectRepo->upsert(
        EffectSnapshot{.name = "Out",
                       .type = "fade",
                       .channelUpdates = R"([{"channelName":"Dimmer","value":0}])",
                       .duration = 2000,
                       .fadeToLocalId = empty},
        WriteSource::server)));
    const auto rows = await(c.timelineRowRepo->getRowsForShow(show));
    ASSERT_EQ(rows.size(), 1u);
    await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = fade,
                                                            .timelineRowLocalId = rows[0].localId,
                                                            .name = "Out",
                                                            .layoutIndex = 1,
                                                            .duration = 2000},
                                      WriteSource::server));

    app().navigator()->push("play-show", Kelvora::pageUrl("play-show"), RouteKind::slideLeft,
                            QVariantMap{{"show", QVariantMap{{"id", show}, {"name", "Out"}}}});
    QQuickItem* play = waitForItem("playButton", 20000);
    ASSERT_NE(play, nullptr) << "no play button on the play-show page";
    settleNavigation();
    spin(300);
    node().clearFrames();
    click(play);
    QQuickItem* label = waitForItem("playLabel", 5000);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(
        waitFor([&] { return label->property("text").toString() != QLatin1String("Play"); }, 5000))
        << "the click did not start the show";
    QQuickItem* complete = waitForItem("completeText", 5000);
    ASSERT_NE(complete, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return complete->property("text").toString() == QLatin1String("Show complete"); },
        15000))
        << "the show never completed";
    // Long enough for the still look to be sent again.
    spin(1500);
    const WireRecording r = onUniverse(node().frames(), 1);

    ASSERT_FALSE(r.empty());
    EXPECT_TRUE(seen(r, 1, 1, 255));
    EXPECT_EQ(r.back().slot(1), 0) << "the look left on the wire after the show";
    EXPECT_THAT(turnsBack(r, {255}, {0}, 1), IsEmpty());
    int falling = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (r[i].slot(1) < r[i - 1].slot(1)) ++falling;
    EXPECT_GE(falling, 40) << "the fade did not reach the wire step by step";
}

// A recording played from "Your Recordings" to the node drives its universe 0 while the
// engine also holds values for that universe (a look the user set there before): while the
// recording plays, it is the only stream of that universe to the node.
TEST_F(WireJourney, ARecordingDrivingANodesUniverseIsItsOnlyWriter) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const NodeId id{Mac::fromString(nodeMac()), TransportType::udp};
    ASSERT_TRUE(waitFor([&] { return registry()->node(id) != nullptr; }, 15000));
    // The engine's own look on universe 0, refreshed as a still look is.
    output()->setValue(DmxSource::manual, 0, 2, 30);
    output()->flush();
    ASSERT_TRUE(waitForFrames([&](const WireRecording& r) { return seen(r, 0, 2, 30); }, 5000));

    app().navigator()->push("playback-file-list", Kelvora::pageUrl("playback-file-list"),
                            RouteKind::slideLeft);
    auto player = container().read(playbackFilePlaybackProvider);
    ASSERT_TRUE(waitFor([&] { return player->service() != nullptr; }, 15000));

    // A recording of sixteen frames, slot 1 climbing, half a second each: 8 s, longer than
    // the engine's refresh of a still look (every few seconds).
    PlaybackFileRecording rec = PlaybackFileRecording::empty();
    rec.title = "Climb";
    rec.filename = "climb.opf";
    for (int i = 1; i <= 16; ++i) {
        QByteArray values(PlaybackFileRecording::kChannels, '\0');
        values[0] = char(i * 15);
        PlaybackFileRecordingFrame f = rec.buildFrameFromDMX(values);
        f.holdTime = 500;
        rec.frames.push_back(f);
        rec.totalTime += f.holdTime;
        ++rec.frameCount;
    }
    ShowPlaybackFileInfo info(rec.filename);
    info.title = rec.title;
    info.recordingLength = int(rec.totalTime);
    info.frameCount = rec.frameCount;
    info.repeat = false;
    player->service()->switchDevice(
        DeviceModel{Mac::fromString(nodeMac()), QHostAddress("127.0.0.2"), "Wire node"});
    node().clearFrames();
    player->service()->initiateWithBytes(info, rec.toZazezevuPlaybackFile());
    ASSERT_TRUE(waitForFrames([&](const WireRecording& r) { return seen(r, 0, 1, 240); }, 15000))
        << "the recording never reached its last frame on the wire";
    spin(300);
    // What reached the node while the recording still held the universe.
    const WireRecording r = onUniverse(node().frames(), 0);
    player->service()->stop();

    // The recording's frames in their order, each climbing.
    int last = 0;
    for (const auto& f : r)
        if (f.slot(1) != 0) {
            EXPECT_GE(f.slot(1), last) << "slot 1 fell back";
            last = f.slot(1);
        }
    EXPECT_THAT(twoWriters(r), IsEmpty());
    int engineLook = 0;
    for (const auto& f : r)
        if (f.slot(1) == 0 && f.slot(2) == 30) ++engineLook;
    EXPECT_EQ(engineLook, 0) << "frames of the engine's look between the recording's";
}

// A show stepping up and down in 40 scenes of 50 ms, looping, while the main menu's red save
// uploads 500 edits to the cloud: every frame on the wire is one of the show's looks, and
// frames keep coming through the upload. How evenly they come is the pacing benchmark's to
// say (it needs the machine to itself); the gaps are printed here for the record.
TEST_F(WireJourney, AShowKeepsItsLooksWhileTheMenusSaveUploads500Edits) {
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchOneDimmer(1);
    auto& c = db();
    const int show = int(await(c.showRepo->upsert(
        ShowSnapshot{.name = "Ramp", .patchLocalId = rig.patchId}, WriteSource::server)));
    const int row =
        int(await(c.timelineRowRepo->upsert(TimelineRowSnapshot{.showLocalId = show,
                                                                .fixtureLocalId = rig.fixtureId,
                                                                .layoutIndex = 0,
                                                                .name = "Front"},
                                            WriteSource::server)));
    std::set<int> looks{0};
    for (int i = 0; i < 40; ++i) {
        const int level = 10 + 5 * (i < 20 ? i : 39 - i);
        looks.insert(level);
        const int effect = int(await(c.effectRepo->upsert(
            EffectSnapshot{.name = QString::number(i),
                           .type = "sliders",
                           .channelUpdates =
                               QString(R"([{"channelName":"Dimmer","value":%1}])").arg(level),
                           .duration = 50},
            WriteSource::server)));
        await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                .timelineRowLocalId = row,
                                                                .name = QString::number(i),
                                                                .layoutIndex = i,
                                                                .duration = 50},
                                          WriteSource::server));
    }
    // The user's 500 edits, queued for the cloud.
    for (int i = 0; i < 500; ++i)
        await(c.patchRepo->upsert(PatchSnapshot{.name = QString("Edit %1").arg(i)},
                                  WriteSource::user, uid()));

    const ShowStore store = ShowStore::of(c);
    const PatchPtr patch = await(
        store.reading([store, id = rig.patchId](SqlSession&) { return loadPatchIn(store, id); }));
    ASSERT_TRUE(patch);
    auto queue = container().read(queueShowPlayerProvider);
    queue->setPlayMode(ShowPlayMode::loop, true);
    queue->playIndex(0,
                     QueueShowRef{.defaultFrameTime = 50,
                                  .hydrate = [store, patch, show]() -> ShowPtr {
                                      return hydrateFullShowFromRepos(store, patch, show).result();
                                  },
                                  .showLocalId = show});
    ASSERT_TRUE(
        waitFor([&] { return queue->state().status == QueuePlayerStatus::playing; }, 20000));
    spin(500);

    // The menu, opened as the bubble opens it, and its red save pressed with the mouse.
    app().state()->menu()->forward();
    QQuickItem* save = waitForItem("menuSave", 10000);
    ASSERT_NE(save, nullptr) << "no save in the menu";
    spin(600); // the menu has slid open
    auto* loader = app().rootItem()->findChild<QQuickItem*>("mainMenuLoader");
    ASSERT_NE(loader, nullptr);
    QObject* menuState = nullptr;
    if (auto* menu = loader->property("item").value<QQuickItem*>())
        menuState = menu->property("menuState").value<QObject*>();
    ASSERT_NE(menuState, nullptr);
    node().clearFrames();
    click(save);
    ASSERT_TRUE(waitFor([&] { return menuState->property("saving").toBool(); }, 5000))
        << "the save did not start";
    const bool ended = waitFor([&] { return !menuState->property("saving").toBool(); }, 120000);
    const WireRecording r = onUniverse(node().frames(), 1);
    queue->stop();
    EXPECT_TRUE(ended) << "the save never ended";

    ASSERT_GE(r.size(), 10u) << "no frames while the save ran";
    std::vector<std::string> foreign;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (!looks.contains(r[i].slot(1)))
            foreign.push_back("frame " + std::to_string(i) + ": " + std::to_string(r[i].slot(1)));
    EXPECT_THAT(foreign, IsEmpty()) << "values no scene of the show holds";
    std::cout << "show during the save, universe 1: " << describe(frameGaps(r, kFlush)) << "\n";
}

// The show of the next two journeys: three snap scenes of 1.5 s on a fixture of four colours
// (Red, Green, Blue, White), the scenes apart on every channel.
const Look kSceneA{150, 100, 90, 30}, kSceneB{60, 200, 30, 120}, kSceneC{0, 50, 160, 255};
const std::vector<Look> kScenes{kSceneA, kSceneB, kSceneC};
constexpr int kSceneMs = 1500;

// A panel's Fader cue on every colour of a fixture and a Show button for a show of three snap
// scenes on the same fixture, looping, on virtual time; the cue raised with the mouse step by
// step while the show plays, steps landing 35, 20 and 8 ms before the show's next scene (inside
// the 40 ms in which that scene is made ahead), others far from it. Each step reaches the wire
// at once as the merge of the cue with the scene on stage (the higher of each channel), never
// with the next scene, on the channels it changed or on any other; each scene change then
// brings the next scene merged with the cue as it stands.
TEST_F(WireJourney, AFaderStepJustBeforeAShowsNextSceneMergesWithTheSceneOnStage) {
    virtualTime = true;
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchFixture(1, R"([{"name":"Red","channelNumber":1},)"
                                    R"({"name":"Green","channelNumber":2},)"
                                    R"({"name":"Blue","channelNumber":3},)"
                                    R"({"name":"White","channelNumber":4}])");
    auto& c = db();
    const int show =
        scenesShow(rig, "Scenes", {rgbw(kSceneA), rgbw(kSceneB), rgbw(kSceneC)}, kSceneMs);
    const int panel = faderPanel(rig, R"([{"channelName":"red","value":255},)"
                                      R"({"channelName":"green","value":255},)"
                                      R"({"channelName":"blue","value":255},)"
                                      R"({"channelName":"white","value":255}])");
    await(c.queuePlaybackPanelItemRepo->upsert(
        QueuePlaybackPanelItemSnapshot{.panelLocalId = panel,
                                       .name = "Go",
                                       .type = "Show",
                                       .iconDataJson = R"({"loop":true,"play_mode":"loop"})",
                                       .orderIndex = 1,
                                       .showLocalId = show},
        WriteSource::server));

    app().navigator()->push("queue-playback-panel", Kelvora::pageUrl("queue-playback-panel"),
                            RouteKind::slideLeft, QVariantMap{{"panelId", panel}});
    QQuickItem* slider = waitForItem("cueSlider_Wash", 15000);
    ASSERT_NE(slider, nullptr) << "no fader on the panel page";
    QQuickItem* go = waitForItem("showPad_Go", 15000);
    ASSERT_NE(go, nullptr) << "no show button on the panel page";
    settleNavigation();
    spin(500);

    // From here the show's time is the test's: the show starts at t0, its scenes change at
    // t0 + 1.5 s, 3 s and 4.5 s (the loop's next pass).
    holdClock();
    const Monotonic t0 = clock().monotonic();
    click(go);
    auto queue = container().read(queueShowPlayerProvider);
    ASSERT_TRUE(waitFor([&] { return queue->state().status == QueuePlayerStatus::playing; }, 20000))
        << "the show never started";
    ASSERT_TRUE(lastFrameIs(1, [](const WireFrame& f) { return cueOver(f, kSceneA) == -1; }))
        << "the show's first scene never reached the wire";

    const double x = slider->width() / 2;
    const double bottom = slider->height() - 2, top = 2;
    const auto pointAt = [&](int level) {
        return slider->mapToScene({x, bottom + (top - bottom) * level / 255.0}).toPoint();
    };
    QTest::mousePress(&window(), Qt::LeftButton, {}, pointAt(0));
    QCoreApplication::processEvents();
    const auto sceneAt = [&](Micros t) {
        return kScenes[std::size_t((t.count() / 1000 / kSceneMs) % 3)];
    };
    struct Step {
        int atMs; // after t0
        int level;
    };
    const std::vector<Step> steps{
        {1200, 40},  {1465, 55},  {1480, 70}, {1492, 85}, {1600, 100}, // around the first change
        {2970, 115}, {2988, 130},                                      // the second
        {4475, 145}, {4495, 160},                                      // the loop's next pass
    };
    std::vector<std::string> wrong;
    int level = 0;
    Micros at{0};
    const auto advanceTo = [&](Micros to) {
        // Through each scene change: it reaches the wire merged with the cue as it stands.
        for (int b = kSceneMs; b <= 3 * kSceneMs; b += kSceneMs) {
            const Micros change = Millis(b);
            if (at >= change || to < change) continue;
            advance(change + Millis(2) - at);
            at = change + Millis(2);
            const Look next = sceneAt(change);
            if (!lastFrameIs(1, [&](const WireFrame& f) {
                    const auto cue = cueOver(f, next);
                    return cue && std::abs(std::max(*cue, 0) - level) <= 2;
                }))
                wrong.push_back("after the change at " + std::to_string(b) +
                                " ms: " + lookOf(onUniverse(node().frames(), 1).back(), 4));
        }
        if (to > at) advance(to - at);
        at = to;
    };
    for (const auto& step : steps) {
        advanceTo(Millis(step.atMs));
        ASSERT_EQ(clock().monotonic() - t0, Millis(step.atMs));
        QTest::mouseMove(&window(), pointAt(step.level));
        QCoreApplication::processEvents();
        level = int(std::lround(slider->property("value").toDouble()));
        ASSERT_GE(level, step.level - 15) << "the fader did not follow the mouse";
        const Look onStage = sceneAt(Millis(step.atMs));
        if (!lastFrameIs(1, [&](const WireFrame& f) {
                const auto cue = cueOver(f, onStage);
                return cue && std::abs(*cue - level) <= 2;
            }))
            wrong.push_back("the step at " + std::to_string(step.atMs) + " ms to " +
                            std::to_string(level) + ": " +
                            lookOf(onUniverse(node().frames(), 1).back(), 4));
    }
    advanceTo(Millis(4600));
    QTest::mouseRelease(&window(), Qt::LeftButton, {}, pointAt(level));
    QCoreApplication::processEvents();
    spin(100);
    const WireRecording r = onUniverse(node().frames(), 1);
    queue->stop();

    EXPECT_THAT(wrong, IsEmpty()) << "frames that were not the cue merged with the scene on stage";
    // No frame of the run mixes two scenes: each is one scene merged with one level of the cue.
    std::vector<std::string> torn;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (std::none_of(kScenes.begin(), kScenes.end(),
                         [&](const Look& s) { return cueOver(r[i], s).has_value(); }))
            torn.push_back("frame " + std::to_string(i) + ": " + lookOf(r[i], 4));
    EXPECT_THAT(torn, IsEmpty());
}

// A show of three snap scenes played from the play-show page with the mouse, on virtual time,
// paused 20 ms before its second scene (inside the 40 ms in which that scene is made ahead):
// the rig keeps the first scene, the look of the position the page shows, and nothing made for
// a later time leaves; resumed, the second scene comes when the rest of the first has played.
TEST_F(WireJourney, APauseJustBeforeAShowsNextSceneKeepsTheSceneOnStage) {
    virtualTime = true;
    ASSERT_TRUE(startApp()) << startError().toStdString();
    const Rig rig = patchFixture(1, R"([{"name":"Red","channelNumber":1},)"
                                    R"({"name":"Green","channelNumber":2},)"
                                    R"({"name":"Blue","channelNumber":3},)"
                                    R"({"name":"White","channelNumber":4}])");
    const int show =
        scenesShow(rig, "Scenes", {rgbw(kSceneA), rgbw(kSceneB), rgbw(kSceneC)}, kSceneMs);
    app().navigator()->push("play-show", Kelvora::pageUrl("play-show"), RouteKind::slideLeft,
                            QVariantMap{{"show", QVariantMap{{"id", show}, {"name", "Scenes"}}}});
    QQuickItem* play = waitForItem("playButton", 20000);
    ASSERT_NE(play, nullptr) << "no play button on the play-show page";
    QQuickItem* label = waitForItem("playLabel", 5000);
    ASSERT_NE(label, nullptr);
    settleNavigation();
    spin(300);
    const auto labelIs = [&](const char* text) {
        return waitFor([&] { return label->property("text").toString() == QLatin1String(text); },
                       10000);
    };
    ASSERT_TRUE(labelIs("Play"));

    holdClock();
    const Monotonic t0 = clock().monotonic();
    click(play);
    ASSERT_TRUE(labelIs("Pause")) << "the click did not start the show";
    ASSERT_TRUE(lastFrameIs(1, [](const WireFrame& f) { return cueOver(f, kSceneA) == -1; }))
        << "the show's first scene never reached the wire";

    advance(Millis(kSceneMs - 20));
    ASSERT_EQ(clock().monotonic() - t0, Millis(kSceneMs - 20));
    click(play);
    ASSERT_TRUE(labelIs("Resume")) << "the click did not pause the show";
    const std::size_t paused = node().frames().size();
    advance(Millis(1000), Millis(5));
    spin(300); // long enough for anything sent meanwhile to have reached the node
    const WireRecording all = onUniverse(node().frames(), 1);
    std::vector<std::string> later;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].universe == 1 && cueOver(all[i], kSceneA) != -1)
            later.push_back("frame " + std::to_string(i) + ": " + lookOf(all[i], 4));
    EXPECT_THAT(later, IsEmpty()) << "frames other than the first scene, " << all.size() - paused
                                  << " frames since the pause";
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(cueOver(all.back(), kSceneA), -1) << lookOf(all.back(), 4);

    // Resumed, the 20 ms left of the first scene play before the second comes.
    click(play);
    ASSERT_TRUE(labelIs("Pause"));
    advance(Millis(15));
    spin(200);
    EXPECT_EQ(cueOver(onUniverse(node().frames(), 1).back(), kSceneA), -1);
    advance(Millis(10));
    EXPECT_TRUE(lastFrameIs(1, [](const WireFrame& f) { return cueOver(f, kSceneB) == -1; }))
        << "the second scene did not follow the rest of the first";
}

} // namespace
} // namespace kltest
