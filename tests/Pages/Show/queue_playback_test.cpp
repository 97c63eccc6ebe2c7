// The queue playback panels: the cue output engine on virtual time (precedence, inhibitors,
// minimum hold, fades, solo, writes of changed channels only) over a patch read from a real
// SQLite file; the manual layer's per-writer ownership; the panel page over a stored panel with
// the DMX output wired to a fake node on loopback (ArtDmx captured there), fired by real mouse
// and touch events, by keyboard and by MIDI through the fake MIDI library; its settings kept
// in the panel UI document across a restart. Pages are grabbed at 1280x720 to PNG files.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Controllers/QueuePlayback/cue_output_engine.h"
#include "Models/Data/color_palette.h"
#include "Models/Data/midi/panel_midi_map.h"
#include "Pages/Show/Queue_Playback/circle_color_picker.h"
#include "Pages/Show/Queue_Playback/list_row.h"
#include "Pages/Show/Queue_Playback/panel_grid_layout.h"
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/queue_playback_session.h"
#include "Pages/Show/Show_Queue/edge_auto_scroll.h"
#include "Providers/auth_provider.h"
#include "Providers/core/shell_providers.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/patch/patch_providers.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/queue_playback_panel_providers.h"
#include "Providers/views/queue_show_player_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QQuickItem>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <tuple>

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

QPoint centre(QQuickItem* i) {
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

// A patch of three RGB dimmers: A on universe 1 from 1, B on universe 1 from 11, C without a
// universe; each has Dimmer, Red, Green, Blue.
struct PanelDb : kltest::RepoDb {
    ShowStore store = ShowStore::of(*cache);
    int patchId = 0;
    int a = 0, b = 0, c = 0;
    int panelId = 0;

    PanelDb() {
        patchId = int(patch());
        a = fixture("A", 1, 1);
        b = fixture("B", 1, 11);
        c = fixture("C", std::nullopt, 1);
        panelId = int(kltest::await(cache->queuePlaybackPanelRepo->upsert(
            QueuePlaybackPanelSnapshot{.name = "Friday", .patchLocalId = patchId},
            WriteSource::server)));
    }
    static constexpr const char* kRgb = R"([{"name":"Dimmer","channelNumber":1},)"
                                        R"({"name":"Red","channelNumber":2},)"
                                        R"({"name":"Green","channelNumber":3},)"
                                        R"({"name":"Blue","channelNumber":4}])";
    int fixture(const QString& name, std::optional<int> universe, int address,
                const char* channels = kRgb) {
        const auto id =
            kltest::await(cache->fixtureRepo->upsert(FixtureSnapshot{.name = name,
                                                                     .startingDmxAddress = address,
                                                                     .patchId = patchId,
                                                                     .universe = universe},
                                                     WriteSource::server));
        const int profile = int(kltest::await(cache->fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{.channelsJson = channels, .fixtureLocalId = id},
            WriteSource::server)));
        kltest::await(cache->fixtureRepo->upsert(FixtureSnapshot{.localId = id,
                                                                 .name = name,
                                                                 .activeProfileId = profile,
                                                                 .startingDmxAddress = address,
                                                                 .patchId = patchId,
                                                                 .universe = universe},
                                                 WriteSource::server));
        return int(id);
    }
    PatchPtr loadPatch() {
        auto p = kltest::await(store.reading(
            [st = store, id = patchId](SqlSession&) { return assemblePatchIn(st, id); }));
        return p ? std::make_shared<Patch>(std::move(*p)) : nullptr;
    }
    int cues = 0;
    int addCue(QueuePlaybackPanelItem item) {
        auto snap = QueuePlaybackPanelItemToSnapshot::toSnapshot(item, panelId);
        snap.localId = 0;
        snap.orderIndex = cues++;
        return int(
            kltest::await(cache->queuePlaybackPanelItemRepo->upsert(snap, WriteSource::server)));
    }
};

QueuePlaybackPanelItem makeCue(int id, const QString& type,
                               std::vector<std::pair<int, ChannelUpdates>> effects,
                               const QString& name = {}) {
    QueuePlaybackPanelItem c;
    c.id = id;
    c.localId = id;
    c.name = name.isEmpty() ? type + QString::number(id) : name;
    c.type = type;
    c.orderIndex = id;
    for (auto& [fixture, updates] : effects)
        c.effects.push_back(QueuePlaybackItemEffect{fixture, std::move(updates)});
    return c;
}

// The engine over a recorder: what reached each channel, and how many writes.
struct EngineRig {
    std::map<std::pair<int, int>, int> out;
    int writes = 0;
    std::vector<CueOutputEngine::Factors> inhibits;
    CueOutputEngine engine{CueOutputPort{
        .write =
            [this](int u, int ch, int v) {
                out[{u, ch}] = v;
                ++writes;
            },
        .flush = [] {},
        .setInhibits = [this](const CueOutputEngine::Factors& f) { inhibits.push_back(f); },
    }};
    PatchPtr patch;
    std::vector<QueuePlaybackPanelItemPtr> items;

    explicit EngineRig(PatchPtr p) : patch(std::move(p)) {}
    QueuePlaybackPanelItemPtr add(QueuePlaybackPanelItem c) {
        items.push_back(std::make_shared<QueuePlaybackPanelItem>(std::move(c)));
        return items.back();
    }
    void load() {
        engine.setPanel(
            std::make_shared<QueuePlaybackPanelData>(1, "P", items, patch, std::nullopt));
    }
    int at(int ch, int u = 1) {
        auto it = out.find({u, ch});
        return it == out.end() ? -1 : it->second;
    }
};

// ---- the engine ----

class CueEngine : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    PanelDb db;
    PatchPtr patch = db.loadPatch();
    void SetUp() override { ASSERT_TRUE(patch && patch->fixtures.size() == 3); }
};

TEST_F(CueEngine, PrecedenceModesComposeEveryChannelFromTheLevels) {
    struct Step {
        int cue;
        double level;
        int expect; // channel 1 (A's dimmer) after the step; -1: never written
    };
    struct Case {
        const char* mode;
        int first, second; // the two faders' channel values on A's dimmer
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"htp", 100, 180, {{1, 255, 100}, {2, 255, 180}, {2, 0, 100}}},
        {"ltp", 200, 50, {{1, 255, 200}, {2, 255, 50}, {1, 255, 200}, {1, 0, 50}}},
        {"merge", 100, 201, {{1, 255, 100}, {2, 255, 150}, {1, 0, 201}}},
        {"htp", 255, 0, {{1, 128, 128}, {1, 0, 0}}}, // 255 at 128 gives 128, then off once
    };
    for (const auto& c : cases) {
        EngineRig rig(patch);
        rig.add(makeCue(1, "Fader", {{db.a, {{"Dimmer", c.first}}}}));
        rig.add(makeCue(2, "Fader", {{db.a, {{"dimmer ", c.second}}}}));
        rig.load();
        rig.engine.setPrecedence(c.mode);
        for (const auto& s : c.steps) {
            vc->advance(5ms); // distinct activation times
            rig.engine.apply(s.level, s.cue);
            EXPECT_EQ(rig.at(1), s.expect) << c.mode << " cue " << s.cue << " at " << s.level;
        }
    }
}

TEST_F(CueEngine, ArmedInhibitorsScaleThePanelAndReachTheShowPlayer) {
    EngineRig rig(patch);
    rig.add(makeCue(1, "Button", {{db.a, {{"Red", 200}, {"Green", 200}}}}));
    auto inh = makeCue(2, "Fader", {{db.a, {{"Red", 255}}}});
    inh.inhibitor = true;
    auto inh2 = makeCue(3, "Fader", {{db.a, {{"Red", 51}}}});
    inh2.inhibitor = true;
    rig.add(inh);
    rig.add(inh2);
    rig.load();
    rig.engine.apply(255, 1);
    EXPECT_EQ(rig.at(2), 200);
    rig.engine.apply(0, 2); // not armed: no effect
    EXPECT_EQ(rig.at(2), 200);
    rig.engine.setInhibitorArmed(2, true); // armed at level 0: red to 0
    EXPECT_EQ(rig.at(2), 0);
    EXPECT_EQ(rig.at(3), 200);
    ASSERT_FALSE(rig.inhibits.empty());
    EXPECT_EQ(rig.inhibits.back(), (CueOutputEngine::Factors{{1, {{2, 0.0}}}}));
    rig.engine.apply(255, 2); // full level, full value: nothing dimmed
    EXPECT_EQ(rig.at(2), 200);
    rig.engine.apply(255, 3);
    rig.engine.setInhibitorArmed(3, true); // the smaller factor (0.2) wins
    EXPECT_EQ(rig.at(2), 40);
}

// A blackout empties the show player's inhibits; armed inhibitors stay armed, so the next
// recomposition, whichever cue it is for, hands all of them over again.
TEST_F(CueEngine, AfterABlackoutTheNextRecompositionHandsTheArmedInhibitsOverAgain) {
    EngineRig rig(patch);
    auto inh = makeCue(1, "Fader", {{db.a, {{"Red", 255}, {"Green", 255}}}});
    inh.inhibitor = true;
    rig.add(inh);
    rig.add(makeCue(2, "Fader", {{db.b, {{"Dimmer", 255}}}}));
    rig.load();
    rig.engine.setInhibitorArmed(1, true);
    const CueOutputEngine::Factors armed{{1, {{2, 0.0}, {3, 0.0}}}};
    ASSERT_EQ(rig.inhibits.back(), armed);
    rig.engine.blackout();
    EXPECT_TRUE(rig.inhibits.back().empty());
    rig.engine.apply(200, 2); // a cue on no inhibited channel
    EXPECT_EQ(rig.inhibits.back(), armed);
    EXPECT_EQ(rig.at(11), 200);
    rig.engine.liftInhibits(); // the panel was left
    EXPECT_TRUE(rig.inhibits.back().empty());
    const auto pushes = rig.inhibits.size();
    rig.engine.liftInhibits(); // nothing held: nothing to tell
    EXPECT_EQ(rig.inhibits.size(), pushes);
    rig.engine.apply(100, 2);
    EXPECT_EQ(rig.inhibits.back(), armed);
    EXPECT_EQ(rig.at(11), 100);
}

TEST_F(CueEngine, FlashHoldsItsMinimumAndFadesStepOnTheirTick) {
    struct Case {
        const char* what;
        QString type;
        int fadeIn, fadeOut;
        std::vector<std::pair<int, double>> inputs; // (ms, level)
        std::vector<std::pair<int, int>> expect;    // (ms, channel 1)
    };
    const std::vector<Case> cases = {
        {"flash released after 20 ms holds until 100 ms",
         "Flash",
         0,
         0,
         {{0, 255}, {20, 0}},
         {{0, 255}, {20, 255}, {99, 255}, {100, 0}}},
        {"flash held past the hold goes off at once",
         "Flash",
         0,
         0,
         {{0, 255}, {300, 0}},
         {{299, 255}, {300, 0}}},
        {"fade in of 1000 ms lands on 200 at its 76th step",
         "Fader",
         1000,
         0,
         {{0, 200}},
         {{0, -1}, {13, 5}, {975, 197}, {988, 200}}},
        {"a release halfway fades out over the share of the fade-out time",
         "Button",
         1000,
         1000,
         {{0, 255}, {494, 0}},
         {{494, 129}, {507, 122}, {975, 3}, {988, 0}}},
    };
    for (const auto& c : cases) {
        EngineRig rig(patch);
        auto cue = makeCue(1, c.type, {{db.a, {{"Dimmer", 255}}}});
        cue.fadeInTime = c.fadeIn;
        cue.fadeOutTime = c.fadeOut;
        rig.add(cue);
        rig.load();
        int now = 0;
        std::size_t in = 0;
        for (const auto& [ms, expected] : c.expect) {
            while (in < c.inputs.size() && c.inputs[in].first <= ms) {
                vc->advance(std::chrono::milliseconds(c.inputs[in].first - now));
                now = c.inputs[in].first;
                rig.engine.apply(c.inputs[in].second, 1);
                ++in;
            }
            vc->advance(std::chrono::milliseconds(ms - now));
            now = ms;
            EXPECT_EQ(rig.at(1), expected) << c.what << " at " << ms << " ms";
        }
        vc->advance(2s);
    }
}

TEST_F(CueEngine, AFinishedFadeIsGoneSoAnExtraZeroSilencesNoSoloCue) {
    EngineRig rig(patch);
    auto a = makeCue(1, "Button", {{db.a, {{"Dimmer", 255}}}});
    a.soloMode = true;
    a.fadeOutTime = 100;
    auto b = makeCue(2, "Button", {{db.b, {{"Dimmer", 255}}}});
    b.soloMode = true;
    rig.add(a);
    rig.add(b);
    rig.load();
    rig.engine.apply(255, 1);
    rig.engine.apply(0, 1);
    EXPECT_TRUE(rig.engine.isLive(1)); // fading out
    vc->advance(200ms);
    EXPECT_EQ(rig.at(1), 0);
    EXPECT_EQ(rig.engine.fadeCount(), 0u);
    EXPECT_FALSE(rig.engine.isLive(1)); // the old fade no longer counts
    rig.engine.apply(255, 2);
    EXPECT_EQ(rig.at(11), 255);
}

TEST_F(CueEngine, SoloReleasesTheOthersOfItsGroupOnly) {
    EngineRig rig(patch);
    auto mk = [&](int id, const QString& channel, bool solo, bool byCat, const QString& cat) {
        auto c = makeCue(id, "Button", {{db.b, {{channel, 255}}}});
        c.soloMode = solo;
        c.soloByCategory = byCat;
        c.category = cat;
        return rig.add(c);
    };
    mk(1, "Dimmer", true, false, "Main");
    mk(2, "Red", true, false, "Main");
    mk(3, "Green", false, true, "Wash");
    mk(4, "Blue", false, true, "Main");
    rig.load();
    rig.engine.apply(255, 1);
    rig.engine.apply(255, 3);
    rig.engine.apply(255, 4);
    rig.engine.apply(255, 2); // solo mode: cue 1 goes
    EXPECT_EQ(rig.at(11), 0);
    EXPECT_EQ(rig.at(12), 255);
    EXPECT_EQ(rig.at(13), 255); // solo by category of another category stays
    EXPECT_EQ(rig.at(14), 255);
    auto c5 = makeCue(5, "Button", {{db.b, {{"Dimmer", 10}}}});
    c5.soloByCategory = true;
    c5.category = "Wash";
    rig.add(c5);
    rig.load();
    rig.engine.apply(255, 5); // solo by category "Wash": cue 3 goes, cue 4 stays
    EXPECT_EQ(rig.at(13), 0);
    EXPECT_EQ(rig.at(14), 255);
}

TEST_F(CueEngine, OnlyChangedChannelsAreWrittenAndAChannelNoLongerDrivenGoesToZeroOnce) {
    EngineRig rig(patch);
    rig.add(makeCue(1, "Fader", {{db.a, {{"Red", 255}, {"Green", 255}, {"Blue", 255}}}}));
    rig.add(makeCue(2, "Fader", {{db.b, {{"Dimmer", 255}}}}));
    rig.add(makeCue(3, "Button", {{db.c, {{"Dimmer", 255}}}})); // no universe: nothing
    rig.load();
    rig.engine.apply(255, 1);
    EXPECT_EQ(rig.writes, 3);
    rig.engine.apply(100, 2);
    EXPECT_EQ(rig.writes, 4); // only B's dimmer
    rig.engine.apply(100, 2);
    EXPECT_EQ(rig.writes, 4); // nothing changed
    rig.engine.apply(255, 3);
    EXPECT_EQ(rig.writes, 4);
    rig.items.erase(rig.items.begin()); // cue 1 deleted while on
    rig.load();
    EXPECT_EQ(rig.at(2), 0);
    EXPECT_EQ(rig.at(3), 0);
    EXPECT_EQ(rig.writes, 7);
    rig.engine.apply(50, 2);
    EXPECT_EQ(rig.writes, 8); // the zeroed channels are not written again
}

// The engine keeps running figures per channel so that a level change touches only its own
// channels; whatever the sequence, they must give what a full walk of every channel gives.
// Two engines take the same random panel and inputs; the second is recomposed from scratch
// after each input, the first never is.
TEST_F(CueEngine, RunningFiguresAlwaysGiveWhatAFullWalkGives) {
    const QString names[] = {"Dimmer", "Red", "Green", "Blue"};
    for (const char* mode : {"htp", "ltp", "merge"})
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << mode << " seed " << seed);
            std::mt19937 rnd(seed);
            auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
            EngineRig incremental(patch), full(patch);
            constexpr int kCues = 9;
            for (int id = 1; id <= kCues; ++id) {
                std::vector<std::pair<int, ChannelUpdates>> effects;
                for (int e = 0, n = 1 + pick(4); e < n; ++e) {
                    ChannelUpdates updates;
                    // Values repeat (grouped by value) and a channel may come twice in a cue.
                    for (int k = 0, m = 1 + pick(4); k < m; ++k)
                        updates.push_back({names[pick(4)], pick(3) == 0 ? 255 : pick(256)});
                    effects.emplace_back(pick(2) == 0 ? db.a : db.b, std::move(updates));
                }
                auto c = makeCue(id, pick(3) == 0 ? "Button" : "Fader", std::move(effects));
                c.inhibitor = id == 9;
                c.soloMode = id <= 2;
                c.fadeInTime = pick(2) == 0 ? 0 : 30 + pick(300);
                c.fadeOutTime = pick(2) == 0 ? 0 : 30 + pick(300);
                auto item = std::make_shared<QueuePlaybackPanelItem>(std::move(c));
                incremental.items.push_back(item);
                full.items.push_back(item);
            }
            for (EngineRig* rig : {&incremental, &full}) {
                rig->load();
                rig->engine.setPrecedence(mode);
            }
            for (int step = 0; step < 400; ++step) {
                const int op = pick(10);
                const int id = 1 + pick(kCues);
                const double value = op < 2 ? 0.0 : op < 4 ? 255.0 : pick(2560) / 10.0;
                if (op < 7) {
                    incremental.engine.apply(value, id);
                    full.engine.apply(value, id);
                } else if (op == 7) {
                    incremental.engine.setInhibitorArmed(id, pick(2) == 0);
                    full.engine.setInhibitorArmed(id, incremental.engine.isInhibitorArmed(id));
                } else {
                    vc->advance(std::chrono::milliseconds(1 + pick(40))); // fade steps
                }
                // Every input its own time (the order "ltp" goes by). In "ltp" a fade given a
                // new target takes the lead at its next step, so a whole tick passes there.
                vc->advance(std::string_view(mode) == "ltp" ? CueOutputEngine::kFadeTick : 1ms);
                full.engine.forgetWritten();
                full.engine.recomposeAll();
                for (int u : {1})
                    for (int ch : {1, 2, 3, 4, 11, 12, 13, 14}) {
                        const auto written = incremental.engine.written(u, ch);
                        ASSERT_EQ(written, full.engine.written(u, ch))
                            << "step " << step << " channel " << ch;
                        // What reached the output is what the engine says it wrote: its
                        // value, or 0 once a channel is let go (-1: never written).
                        const int sent = incremental.at(ch, u);
                        ASSERT_EQ(sent, written    ? *written
                                        : sent < 0 ? -1
                                                   : 0)
                            << "step " << step << " channel " << ch;
                    }
                ASSERT_EQ(incremental.engine.shownValues(), full.engine.shownValues());
            }
        }
}

// ---- the panel's read side ----

TEST(QueuePlaybackProviders, BrokenCueTextsLoadTheCueWithDefaults) {
    struct Case {
        const char* what;
        std::optional<QString> effects, style;
        std::size_t effectCount;
    };
    const std::vector<Case> cases = {
        {"an object is not a list", R"({})", std::nullopt, 0},
        {"not JSON", "{oops", "", 0},
        {"a good list", R"([{"fixture_id":"7","effects":[{"channelName":"Red","value":9}]}])",
         "not json", 1},
    };
    for (const auto& c : cases) {
        QueuePlaybackPanelItemSnapshot s{.localId = 3,
                                         .name = "X",
                                         .type = "Flash",
                                         .effectsJson = c.effects,
                                         .iconDataJson = c.style};
        auto item = hydrateQueuePlaybackItem(s);
        EXPECT_EQ(item->effects.size(), c.effectCount) << c.what;
        EXPECT_EQ(item->iconData.colorName, EffectsPanelUIData::defaultUI().colorName) << c.what;
        EXPECT_EQ(item->id, 3) << c.what;
    }
}

TEST(QueuePlaybackLayout, TheWindowsSizePicksTheGridAndItsHeights) {
    using A = PanelGridArea;
    struct Case {
        double w, h, inset;
        PanelGridMode mode;
        double strip, wideTile;
        A area, movingArea; // without and with "Move Cues"
        bool scrolls, movingScrolls;
    } cases[] = {
        {1280, 720, 0, PanelGridMode::wide, 570, 510, A::wrap, A::row, false, true},
        {900, 500, 0, PanelGridMode::wide, 350, 290, A::wrap, A::row, false, true}, // 900 is wide
        // A wide box is at most 560; a moving tile of a window higher than wide is 500.
        {900, 1200, 0, PanelGridMode::wide, 500, 560, A::wrap, A::row, false, true},
        {899, 900, 0, PanelGridMode::portrait, 500, 560, A::column, A::column, true, true},
        {899, 899, 0, PanelGridMode::portrait, 500, 560, A::column, A::column, true,
         true}, // square
        {899, 600, 0, PanelGridMode::landscape, 450, 390, A::row, A::row, false, false},
        // The bottom inset is left out.
        {800, 720, 20, PanelGridMode::landscape, 550, 490, A::row, A::row, false, false},
        {600, 1000, 0, PanelGridMode::portrait, 500, 560, A::column, A::column, true, true},
        {600, 120, 0, PanelGridMode::landscape, 0, 0, A::row, A::row, false, false}, // never < 0
    };
    for (const auto& c : cases) {
        for (const bool moving : {false, true}) {
            const PanelGridLayout l = panelGridLayout(c.w, c.h, c.inset, moving);
            const QString at = QString("%1x%2 moving %3").arg(c.w).arg(c.h).arg(moving);
            EXPECT_EQ(l.mode, c.mode) << at.toStdString();
            EXPECT_EQ(l.area, moving ? c.movingArea : c.area) << at.toStdString();
            EXPECT_EQ(l.categoryScrolls, moving ? c.movingScrolls : c.scrolls) << at.toStdString();
            EXPECT_EQ(l.stripHeight, c.strip) << at.toStdString();
            EXPECT_EQ(l.wideTileHeight, c.wideTile) << at.toStdString();
        }
    }
}

TEST(ColorWheelTile, TheSubtitleCountsPaintableTargetsAsTheCueAims) {
    struct Case {
        bool all, group;
        int paintable, targets;
        const char* expected;
    } cases[] = {
        {true, false, 3, 5, "All fixtures (3 of 5)"},
        {true, false, 5, 5, "All fixtures (5)"},
        {false, true, 4, 4, "4 in group"},
        {false, true, 1, 4, "1 of 4 in group"},
        {false, false, 0, 2, "0 of 2 fixtures"},
        {false, false, 1, 1, "Spot"},
        {false, false, 0, 1, "Spot"},
        {false, false, 0, 0, "0 fixtures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorWheelTargetLabel(c.all, c.group, c.paintable, c.targets, "Spot"), c.expected)
            << c.expected;
}

TEST(QueuePlaybackLayout, PackingKeepsOrderAndClosesAColumnAtSix) {
    struct Case {
        std::vector<QString> cues; // "F" fader, else a style size
        std::vector<int> columns;  // cues per column
    };
    const std::vector<Case> cases = {
        {{"small", "large", "small"}, {1, 1, 1}}, {{"small", "small", "small"}, {3}},
        {{"medium", "medium", "small"}, {2, 1}},  {{"F", "small"}, {1, 1}},
        {{"small", "medium", "small"}, {2, 1}},   {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<QueuePlaybackPanelItemPtr> cues;
        for (const auto& k : c.cues) {
            auto i = std::make_shared<QueuePlaybackPanelItem>();
            i->type = k == "F" ? "Fader" : "Flash";
            i->iconData.size = k;
            cues.push_back(i);
        }
        std::vector<int> got;
        for (const auto& col : packIntoColumns(cues))
            got.push_back(int(col.size()));
        EXPECT_EQ(got, c.columns);
    }
}

// ---- the page over a stored panel, on the wire ----

// The MIDI engine is up with the fake library's "keys" connected, and the panel's map loaded.
std::shared_ptr<PanelMidiMapper> connectKeys(ProviderContainer& container, int panelId,
                                             ScopedVirtualClock& vc) {
    auto engine = container.read(midiEngineProvider);
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return engine->state().active;
    }));
    std::optional<bool> ok;
    engine->connect("keys", [&](bool r) { ok = r; });
    EXPECT_TRUE(ok.value_or(false));
    auto mapper = container.read(panelMidiMapperProvider(panelId));
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return mapper->state().loaded && !mapper->state().installId.isEmpty();
    }));
    return mapper;
}

class PanelPageTest : public kltest::PlaybackOutput {
protected:
    PanelDb db;
    std::shared_ptr<FakeMidiLibrary> lib = std::make_shared<FakeMidiLibrary>();
    std::unique_ptr<QueuePlaybackState> page;
    AppNavigator nav;
    QString current = QueuePlaybackState::kRoute;
    int flash = 0, button = 0, fader = 0, wheel = 0, map = 0;

    void SetUp() override {
        PlaybackOutput::SetUp();
        if (HasFatalFailure()) return;
        preferences().setValue("midi-control-enabled", true);
        preferences().setValue("midi-install-id", "abc123");
        lib->addDevice({.id = "keys", .name = "Keys", .kind = "serial", .inputPorts = 1});
        midiEngineConfig().makeLibrary = [this] { return lib; };
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
        container->overrideValue(showBufferCacheProvider, std::static_pointer_cast<ShowBufferCache>(
                                                              std::make_shared<FileShowBufferCache>(
                                                                  [d = dir.path()] { return d; })));
        AppNavigator::setInstance(&nav);
        flash = db.addCue(makeCue(0, "Flash", {{db.a, {{"Dimmer", 255}}}}, "Strobe"));
        button = db.addCue(makeCue(0, "Button", {{db.a, {{"Red", 200}}}}, "Red wash"));
        auto f = makeCue(0, "Fader", {{db.b, {{"Dimmer", 255}}}}, "Front");
        fader = db.addCue(f);
        auto w = makeCue(0, "ColorWheel", {}, "Wheel");
        w.targetsAllFixtures = true;
        wheel = db.addCue(w);
        auto m = makeCue(0, "DmxMap", {}, "Map");
        m.category = "Monitor";
        map = db.addCue(m);
    }
    void TearDown() override {
        page.reset();
        settle();
        AppNavigator::setInstance(nullptr);
        midiEngineConfig().makeLibrary = {};
        PlaybackOutput::TearDown();
        AppShutdownHooks::clear();
    }
    // The cue editor's opener, when a test wants to see it opened.
    std::function<bool(PanelItemRequest*)> editor;
    // `services` adds to what the page is given (a close action, a cue editor).
    void open(const std::function<void(QueuePlaybackServices&)>& services = {}) {
        QueuePlaybackServices s;
        s.currentPage = [this] { return current; };
        s.openItemEditor = editor;
        if (services) services(s);
        page = std::make_unique<QueuePlaybackState>(*container, db.panelId, std::move(s));
        ASSERT_TRUE(kltest::waitFor([&] {
            vc->runDue();
            return page->screen() == "panel" && page->cueCount() >= 3;
        }));
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            vc->advance(20ms);
        }
    }
    // Lets events and the network worker run with the clock all but still.
    void pump() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            vc->advance(1ms);
        }
    }
    // A show of one frame: fixture B's dimmer at `value` for `ms`.
    int storeShow(const QString& name, int value, int ms) {
        const int showId = int(db.show(db.patchId, name));
        const auto row = kltest::await(db.cache->timelineRowRepo->upsert(
            TimelineRowSnapshot{
                .showLocalId = showId, .fixtureLocalId = db.b, .layoutIndex = 0, .name = "Front"},
            WriteSource::server));
        const auto effect = kltest::await(db.cache->effectRepo->upsert(
            EffectSnapshot{
                .name = "Look",
                .type = "sliders",
                .channelUpdates =
                    QStringLiteral(R"([{"channelName":"Dimmer","value":%1}])").arg(value),
                .duration = ms},
            WriteSource::server));
        kltest::await(
            db.cache->timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                      .timelineRowLocalId = row,
                                                                      .name = "Look",
                                                                      .layoutIndex = 0,
                                                                      .duration = ms},
                                                WriteSource::server));
        return showId;
    }
    int addShowButton(const QString& name, std::optional<int> showId, const QString& category,
                      bool endHold = false, bool loop = false) {
        auto b = makeCue(0, "Show", {}, name);
        b.showId = showId;
        b.category = category;
        b.iconData.endHold = endHold;
        b.iconData.loop = loop;
        b.iconData.playMode = loop ? "loop" : "once";
        return db.addCue(b);
    }
    // Runs the clock until the player reaches `status` for `index`.
    bool playerReaches(QueuePlayerStatus status, int index) {
        auto player = container->read(queueShowPlayerProvider);
        return kltest::waitFor([&] {
            QCoreApplication::processEvents();
            vc->advance(20ms);
            return player->state().status == status && player->state().index == index;
        });
    }
    QueuePanelUIConfig stored() {
        auto row = kltest::await(db.cache->queuePlaybackPanelRepo->getById(db.panelId));
        return QueuePanelUIConfig::fromJsonString(row->panelUIJson);
    }
};

TEST_F(PanelPageTest, MouseTouchAndKeysFireCuesAndArtDmxFollowsWithTheMinimumHold) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* strobe = kltest::findItem(view.page, "cuePad_Strobe");
    auto* red = kltest::findItem(view.page, "cuePad_Red wash");
    ASSERT_TRUE(strobe && red);
    view.grab("queue_playback_grid.png");

    // A flash tapped by the mouse for 20 ms holds for 100 ms.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(strobe));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    vc->advance(14ms);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(strobe));
    pump();
    EXPECT_EQ(slot(1, 1), 255); // within the hold
    vc->advance(70ms);
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    vc->advance(100ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0);

    // Two fingers: the flash while held and the latched button, at once.
    auto* touch = QTest::createTouchDevice();
    QTest::touchEvent(&view.window, touch).press(0, centre(strobe)).press(1, centre(red));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    EXPECT_EQ(slot(1, 2), 200);
    QTest::touchEvent(&view.window, touch).release(0, centre(strobe)).release(1, centre(red));
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(slot(1, 2), 200); // latched

    // The keyboard: "2" is the second cue (the button): off again.
    view.window.requestActivate();
    view.page->forceActiveFocus();
    QTest::keyClick(&view.window, Qt::Key_2);
    settle();
    EXPECT_EQ(slot(1, 2), 0);
}

// A pad's name reads the same lit and unlit: a lit face shrinks as a whole (to 0.96 of its
// size) and its name keeps the lines it had, at most two, cut with an ellipsis only past them.
TEST_F(PanelPageTest, APadsNameIsLaidOutAlikeLitAndUnlit) {
    const QStringList names{"Toggle Green", "Toggle Green Wash"};
    for (const QString& name : names)
        db.addCue(makeCue(0, "Button", {{db.a, {{"Red", 90}}}}, name));
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    settle();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* pad = kltest::findItem(view.page, "cuePad_" + name);
        ASSERT_TRUE(pad);
        // The label that draws the name on the pad.
        std::function<QQuickItem*(QQuickItem*)> named = [&](QQuickItem* i) -> QQuickItem* {
            if (i->property("text").toString() == name) return i;
            for (QQuickItem* c : i->childItems())
                if (QQuickItem* f = named(c)) return f;
            return nullptr;
        };
        QQuickItem* label = named(pad);
        ASSERT_TRUE(label);
        const auto layout = [&] {
            return std::make_tuple(label->width(), label->property("lineCount").toInt(),
                                   label->property("truncated").toBool());
        };
        const auto unlit = layout();
        EXPECT_FALSE(std::get<2>(unlit)) << "the name fits in two lines";
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
        settle();
        // Lit: the face shrinks to 0.96 over its animation.
        kltest::waitFor([&] { return pad->scale() == qreal(0.96); });
        EXPECT_EQ(pad->scale(), qreal(0.96));
        EXPECT_EQ(layout(), unlit)
            << "lit: " << std::get<0>(layout()) << " wide, " << std::get<1>(layout()) << " lines, "
            << (std::get<2>(layout()) ? "cut" : "whole");
        if (name == names.front()) view.grab("queue_playback_lit_pad_name.png");
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
        settle();
        ASSERT_TRUE(kltest::waitFor([&] { return pad->scale() == qreal(1.0); }));
        EXPECT_EQ(layout(), unlit);
    }
}

TEST_F(PanelPageTest, AFlashFollowsEveryFingerOnItAndASecondFingerFiresAnotherCue) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* strobe = kltest::findItem(view.page, "cuePad_Strobe");
    auto* red = kltest::findItem(view.page, "cuePad_Red wash");
    ASSERT_TRUE(strobe && red);
    view.grab("queue_playback_fingers.png");
    auto* touch = QTest::createTouchDevice();
    // A finger that stays down is sent where it is, as a touch screen does (a stationary point
    // of the test's own would carry no position).
    const QPoint s = centre(strobe);
    const QPoint s2 = s + QPoint(10, 10);

    // One finger holds the flash; a second lands on the button later and latches it.
    QTest::touchEvent(&view.window, touch).press(0, s);
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::touchEvent(&view.window, touch).move(0, s).press(1, centre(red));
    pump();
    EXPECT_EQ(slot(1, 2), 200) << "the second finger's button";
    EXPECT_EQ(slot(1, 1), 255);
    QTest::touchEvent(&view.window, touch).move(0, s).release(1, centre(red));
    pump();
    EXPECT_EQ(slot(1, 2), 200); // latched

    // A second finger joins the held flash; lifting the first keeps it lit.
    QTest::touchEvent(&view.window, touch).move(0, s).press(1, s2);
    pump();
    vc->advance(200ms);
    QTest::touchEvent(&view.window, touch).release(0, s).move(1, s2);
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 255) << "the second finger still holds the flash";
    QTest::touchEvent(&view.window, touch).release(1, s2);
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0);

    // A finger that slides off the flash lets it go; sliding back on fires it again.
    const QPoint off = s + QPoint(int(strobe->width()), 0);
    QTest::touchEvent(&view.window, touch).press(0, s);
    pump();
    vc->advance(200ms);
    QTest::touchEvent(&view.window, touch).move(0, off);
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0) << "slid off";
    QTest::touchEvent(&view.window, touch).move(0, s);
    pump();
    EXPECT_EQ(slot(1, 1), 255) << "slid back on";
    QTest::touchEvent(&view.window, touch).release(0, s);
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0);
}

// A cue on several channels of a fixture: every step of it (a fader's level, a fade's tick)
// reaches the output as one change, so the network worker, which flushes on its own thread,
// never sends half of one step beside half of the next. One merged change of the universe per
// step is what the output tells when a step went to the worker as one message.
TEST_F(PanelPageTest, EveryStepOfAMultiChannelCueReachesTheOutputAsOneChange) {
    const ChannelUpdates look{{"Dimmer", 255}, {"Red", 200}, {"Green", 120}, {"Blue", 57}};
    const int colour = db.addCue(makeCue(0, "Fader", {{db.a, look}}, "Colour"));
    auto slow = makeCue(0, "Button", {{db.a, look}}, "Slow colour");
    slow.fadeInTime = 130;
    const int fading = db.addCue(slow);
    open();
    auto dmx = container->read(dmxOutputProvider);
    int changes = 0;
    auto counter = QObject::connect(dmx.get(), &DmxOutput::mergedChanged,
                                    [&](int u) { changes += u == 1 || u == -1; });
    for (const int level : {255, 128, 37, 0}) {
        changes = 0;
        page->setFaderLevel(colour, level);
        EXPECT_EQ(changes, 1) << "fader at " << level;
    }
    page->press(fading);
    for (int tick = 0; tick < 10; ++tick) {
        changes = 0;
        vc->advance(CueOutputEngine::kFadeTick);
        EXPECT_LE(changes, 1) << "fade tick " << tick;
    }
    QObject::disconnect(counter);
    settle();
    EXPECT_EQ(slot(1, 4), 57);
}

TEST_F(PanelPageTest, ATapStopsAButtonWhileItFadesInAndStartsItAgainWhileItFadesOut) {
    auto slow = makeCue(0, "Button", {{db.b, {{"Red", 200}}}}, "Slow");
    slow.fadeInTime = 1000;
    slow.fadeOutTime = 1000;
    db.addCue(slow);
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    // A tap does the same whether the tile takes it or, with glissando on, the play surface.
    for (const bool glissando : {false, true}) {
        SCOPED_TRACE(glissando ? "glissando" : "plain");
        page->setGlissando(glissando);
        settle();
        auto* pad = kltest::findItem(view.page, "cuePad_Slow");
        ASSERT_TRUE(pad);
        view.grab("queue_playback_slow_button.png"); // lays the tiles out where the surface looks
        const auto tap = [&] {
            QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
            pump();
        };

        // Fired by mistake: the second tap, half-way up, takes it down from where it stands.
        tap();
        vc->advance(500ms);
        settle();
        const int halfWay = slot(1, 12);
        EXPECT_GT(halfWay, 50);
        EXPECT_LT(halfWay, 150);
        tap();
        vc->advance(100ms);
        settle();
        EXPECT_LT(slot(1, 12), halfWay);
        vc->advance(1000ms);
        settle();
        EXPECT_EQ(slot(1, 12), 0);

        // Fully up, a tap starts the fade out; a tap during it brings the cue back up.
        tap();
        vc->advance(1100ms);
        settle();
        EXPECT_EQ(slot(1, 12), 200);
        tap();
        vc->advance(500ms);
        settle();
        const int dimming = slot(1, 12);
        EXPECT_LT(dimming, 150);
        tap();
        vc->advance(2000ms);
        settle();
        EXPECT_EQ(slot(1, 12), 200);

        tap(); // and down again for the next round
        vc->advance(1100ms);
        settle();
        ASSERT_EQ(slot(1, 12), 0);
    }
}

TEST_F(PanelPageTest, WithGlissandoAFingerSlidesAcrossFlashesAndASecondLatchesAButton) {
    auto slide = makeCue(0, "Flash", {{db.b, {{"Red", 255}}}}, "Sweep");
    db.addCue(slide);
    open();
    page->setGlissando(true);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* strobe = kltest::findItem(view.page, "cuePad_Strobe");
    auto* sweep = kltest::findItem(view.page, "cuePad_Sweep");
    auto* red = kltest::findItem(view.page, "cuePad_Red wash");
    ASSERT_TRUE(strobe && sweep && red);
    ASSERT_TRUE(page->playSurface()->hasTile(flash));
    view.grab("queue_playback_glissando.png"); // a frame lays the tiles out where they show
    auto* touch = QTest::createTouchDevice();
    QTest::touchEvent(&view.window, touch).press(0, centre(strobe));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::touchEvent(&view.window, touch).move(0, centre(sweep));
    QTest::touchEvent(&view.window, touch).stationary(0).press(1, centre(red));
    pump();
    EXPECT_EQ(slot(1, 12), 255); // the finger entered the next flash
    EXPECT_EQ(slot(1, 2), 200);  // the second finger latched the button, once
    vc->advance(150ms);          // the left flash ends after its minimum hold
    pump();
    EXPECT_EQ(slot(1, 1), 0);
    QTest::touchEvent(&view.window, touch).release(0, centre(sweep)).release(1, centre(red));
    vc->advance(150ms);
    pump();
    EXPECT_EQ(slot(1, 12), 0);
    EXPECT_EQ(slot(1, 2), 200);
}

// Glissando drag turns the body into a play surface that listens without taking the pointer
// away: the mouse still slides across tiles, and the edit buttons, the scrollbars and the wheel
// still do what they do without it.
TEST_F(PanelPageTest, WithGlissandoTheMouseSlidesAcrossTilesAndEditButtonsScrollbarsAndWheelWork) {
    db.addCue(makeCue(0, "Flash", {{db.b, {{"Red", 255}}}}, "Sweep"));
    for (int i = 0; i < 20; ++i) { // a category tall enough to scroll the window
        auto c = makeCue(0, "Flash", {{db.b, {{"Green", 255}}}}, QStringLiteral("Z%1").arg(i));
        c.category = "Zeta";
        db.addCue(c);
    }
    std::vector<int> edited;
    open([&](QueuePlaybackServices& s) {
        s.openItemEditor = [&](PanelItemRequest* r) {
            edited.push_back(r->existing ? r->existing->id : 0);
            return false;
        };
    });
    page->setGlissando(true);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* grid = kltest::findItem(view.page, "queuePlaybackGrid");
    auto* strobe = kltest::findItem(view.page, "cuePad_Strobe");
    auto* sweep = kltest::findItem(view.page, "cuePad_Sweep");
    auto* red = kltest::findItem(view.page, "cuePad_Red wash");
    auto* pencil = kltest::findItem(view.page, "cueEdit_Strobe");
    auto* bar = kltest::findItem(view.page, "gridVerticalBar");
    ASSERT_TRUE(grid && strobe && sweep && red && pencil && bar);
    view.grab("queue_playback_glissando_mouse.png"); // lays the tiles out where they show
    ASSERT_GT(grid->property("contentHeight").toDouble(), grid->height());
    auto contentY = [&] { return grid->property("contentY").toDouble(); };

    // A drag from one flash onto the next plays both in turn and scrolls nothing.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(strobe));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::mouseMove(&view.window, centre(sweep));
    pump();
    EXPECT_EQ(slot(1, 12), 255);
    vc->advance(150ms);
    pump();
    EXPECT_EQ(slot(1, 1), 0); // left behind, after its minimum hold
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(sweep));
    vc->advance(150ms);
    settle();
    EXPECT_EQ(slot(1, 12), 0);
    EXPECT_EQ(contentY(), 0);

    // One click toggles a latched button once, though the press passes several items.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(red));
    settle();
    EXPECT_EQ(slot(1, 2), 200);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(red));
    settle();
    EXPECT_EQ(slot(1, 2), 0);

    // The pencil opens the editor for its cue, and plays nothing.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pencil));
    settle();
    EXPECT_EQ(edited, std::vector<int>{flash});
    EXPECT_EQ(slot(1, 1), 0);

    // The wheel scrolls the panel.
    const QPointF at = centre(strobe);
    QWheelEvent wheel(at, view.window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view.window, &wheel);
    settle();
    const double wheeled = contentY();
    EXPECT_GT(wheeled, 0);

    // So does dragging the scrollbar's thumb.
    const double pos = bar->property("position").toDouble();
    const double size = bar->property("size").toDouble();
    const QPoint thumb =
        bar->mapToScene(QPointF(bar->width() / 2, bar->height() * (pos + size / 2))).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, thumb);
    for (int dy = 20; dy <= 100; dy += 20)
        QTest::mouseMove(&view.window, thumb + QPoint(0, dy));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, thumb + QPoint(0, 100));
    settle();
    EXPECT_GT(contentY(), wheeled + 50);
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(slot(1, 2), 0);
}

// Leaving the panel releases the whole `manual` layer, a live page's values with it; the cues
// stay on in the `effects` layer until the page goes or blacks out.
TEST_F(PanelPageTest, LeavingThePanelReleasesTheManualLayerAndBlackoutClearsAll) {
    open();
    auto dmx = container->read(dmxOutputProvider);
    page->press(button);
    ASSERT_TRUE(page->wheelPaint(wheel, 0, 1, 0.5));
    dmx->setValue(DmxSource::manual, 1, 20, 77); // a live page
    dmx->flush();
    settle();
    EXPECT_EQ(slot(1, 12), 255); // the wheel's red on B
    current = "home";
    page->onCurrentPageChanged();
    settle();
    EXPECT_EQ(slot(1, 12), 0); // the wheel's colour is gone
    EXPECT_EQ(slot(1, 20), 0); // and the live page's value with it
    EXPECT_FALSE(dmx->sourceHasOutput(DmxSource::manual));
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(slot(1, 2), 200); // the cues stay on until the page goes
    current = QueuePlaybackState::kRoute;
    page->onCurrentPageChanged();
    page->blackout();
    settle();
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(page->engine().shownValue(button), 0);
}

// Leaving the panel stops the show and lifts the inhibits from the player; back on the panel,
// a show started again is dimmed by the inhibitor that is still armed.
TEST_F(PanelPageTest, AnArmedInhibitorDimsAShowStartedAfterComingBackToThePanel) {
    const int show = addShowButton("Look", storeShow("Look", 200, 60000), "Shows");
    auto d = makeCue(0, "Fader", {{db.b, {{"Dimmer", 102}}}}, "Damp");
    d.inhibitor = true;
    const int damp = db.addCue(d);
    open();
    page->setFaderLevel(damp, 255);
    page->toggleInhibitor(damp); // 102/255: the show's dimmer at 40 %
    page->playShowItem(show);
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        return page->showPlaying(show) && slot(1, 11) == 80;
    }));
    current = "home";
    page->onCurrentPageChanged();
    settle();
    EXPECT_FALSE(page->showPlaying(show));
    current = QueuePlaybackState::kRoute;
    page->onCurrentPageChanged();
    page->playShowItem(show);
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        return page->showPlaying(show) && slot(1, 11) > 0;
    }));
    settle();
    EXPECT_EQ(slot(1, 11), 80);
}

// The page can go without the current page changing first (the navigator cleared, a sign-out):
// its wheel tile, which is on, goes with it and releases the `manual` layer.
TEST_F(PanelPageTest, AWheelThatIsOnReleasesTheManualLayerWhenThePageGoes) {
    open();
    auto dmx = container->read(dmxOutputProvider);
    ASSERT_TRUE(page->wheelPaint(wheel, 0, 1, 0.5));
    dmx->setValue(DmxSource::manual, 1, 20, 77); // a live page
    dmx->flush();
    settle();
    ASSERT_EQ(slot(1, 2), 255); // A's red
    page.reset();
    settle();
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(slot(1, 12), 0); // B's red
    EXPECT_EQ(slot(1, 20), 0);
    EXPECT_FALSE(dmx->sourceHasOutput(DmxSource::manual));
}

// The stored panel deleted (from another device, say) while its wheel is on: the page shows
// "Panel not found", and the wheel's colour goes with its tile.
TEST_F(PanelPageTest, AWheelThatIsOnLetsGoWhenThePanelIsDeleted) {
    open();
    ASSERT_TRUE(page->wheelPaint(wheel, 0, 1, 0.5));
    settle();
    ASSERT_EQ(slot(1, 2), 255);
    kltest::await(db.cache->queuePlaybackPanelRepo->deleteById(db.panelId, WriteSource::server));
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return page->screen() == "missing";
    }));
    settle();
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(slot(1, 12), 0);
}

// Turning a wheel off releases the whole `manual` layer: a value another writer (a live
// control page) put there goes with the wheel's colour.
TEST_F(PanelPageTest, AWheelPaintsItsTargetsAndTurningItOffReleasesTheWholeManualLayer) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    // C's colour mode is paintable; having no universe, it is skipped when painting.
    EXPECT_EQ(page->wheelInfo(wheel)["paintable"].toInt(), 3);
    auto* power = kltest::findItem(view.page, "colorWheelPower_Wheel");
    ASSERT_TRUE(power);
    auto dmx = container->read(dmxOutputProvider);
    dmx->setValue(DmxSource::manual, 1, 30, 45); // a live page's value
    dmx->flush();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(power));
    pump();
    EXPECT_TRUE(page->wheelOn(wheel));
    const int red = slot(1, 2), green = slot(1, 3), blue = slot(1, 4);
    EXPECT_GT(blue, red); // the default colour is a blue
    EXPECT_EQ(slot(1, 14), blue);
    EXPECT_EQ(slot(1, 30), 45);
    vc->advance(150ms); // the DMX map tile reads the merged values
    settle();
    view.grab("queue_playback_tiles.png");
    EXPECT_EQ(page->dmxMapValues(1)[3].toInt(), blue);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(power));
    pump();
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(slot(1, 3), 0);
    EXPECT_EQ(slot(1, 14), 0);
    EXPECT_EQ(slot(1, 30), 0); // the live page's value went with the layer
    (void)green;
}

// A wheel paints in each fixture's own colour mode (white on an RGBW par, on top of its red,
// green and blue); a profile without red, green and blue in its mode is not painted at all.
TEST_F(PanelPageTest, AWheelPaintsEachFixtureInItsColourModeAndSkipsModesWithoutRgb) {
    db.fixture("Par", 2, 1,
               R"([{"name":"Red","channelNumber":1},{"name":"Green","channelNumber":2},)"
               R"({"name":"Blue","channelNumber":3},{"name":"White","channelNumber":4}])");
    db.fixture("Amber", 2, 11,
               R"([{"name":"Dimmer","channelNumber":1},{"name":"Amber","channelNumber":2}])");
    open();
    EXPECT_EQ(page->wheelInfo(wheel)["targets"].toInt(), 5);
    EXPECT_EQ(page->wheelInfo(wheel)["paintable"].toInt(), 4);
    ASSERT_TRUE(page->wheelPaint(wheel, 0, 0, 1)); // white
    pump();
    // "rgbw" white: the white channel takes the bulk, the colour channels the rest.
    EXPECT_EQ(slot(2, 1), 64);
    EXPECT_EQ(slot(2, 2), 64);
    EXPECT_EQ(slot(2, 3), 64);
    EXPECT_EQ(slot(2, 4), 191);
    EXPECT_EQ(slot(1, 2), 255); // A, plain RGB
    EXPECT_EQ(slot(2, 12), 0);  // the amber fixture is left alone
    page->wheelRelease(wheel);
    pump();
    EXPECT_EQ(slot(2, 4), 0);
}

// The wheel follows the output's releases: when someone else clears the `manual` layer it is
// off; a release that leaves the layer holding something keeps it on.
TEST_F(PanelPageTest, AWheelGoesOffWhenAnotherWriterReleasesTheManualLayer) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* power = kltest::findItem(view.page, "colorWheelPower_Wheel");
    ASSERT_TRUE(power);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(power));
    pump();
    ASSERT_TRUE(page->wheelOn(wheel));
    auto dmx = container->read(dmxOutputProvider);
    dmx->releaseSource(DmxSource::effects); // a revision, but the manual layer still holds
    pump();
    EXPECT_TRUE(page->wheelOn(wheel));
    EXPECT_EQ(power->property("text").toString(), "On");
    dmx->releaseSource(DmxSource::manual); // the live page's "clear", say
    dmx->flush();
    pump();
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(power->property("text").toString(), "Off");
    EXPECT_EQ(slot(1, 4), 0);
    // On again, it paints once more.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(power));
    pump();
    EXPECT_TRUE(page->wheelOn(wheel));
    EXPECT_GT(slot(1, 4), 0);
}

// Two wheels on at once share the layer: turning one off releases it, so the other is off too.
TEST_F(PanelPageTest, AnotherWheelTurnedOffTurnsThisOneOffToo) {
    auto w = makeCue(0, "ColorWheel", {}, "Second");
    w.targetsAllFixtures = true;
    const int second = db.addCue(w);
    open();
    ASSERT_TRUE(page->wheelPaint(wheel, 0, 1, 0.5));
    ASSERT_TRUE(page->wheelPaint(second, 120, 1, 0.5));
    pump();
    ASSERT_TRUE(page->wheelOn(wheel) && page->wheelOn(second));
    page->wheelTurnOff(second);
    pump();
    EXPECT_FALSE(page->wheelOn(second));
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(slot(1, 12), 0);
    EXPECT_EQ(slot(1, 13), 0);
}

// A wheel that is on and is given other fixtures lets go of the old ones and paints the new;
// when the new ones take nothing (C has no universe), it is off.
TEST_F(PanelPageTest, AWheelThatIsOnFollowsItsNewTargets) {
    open();
    page->wheelTurnOn(wheel);
    pump();
    ASSERT_GT(slot(1, 14), 0); // B's blue
    auto item = *page->panel()->panelItems.front();
    for (const auto& c : page->panel()->panelItems)
        if (c->id == wheel) item = *c;
    item.targetsAllFixtures = false;
    item.effects = {QueuePlaybackItemEffect{db.a, {}}};
    ASSERT_TRUE(kltest::await(page->saveItem(item)));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return slot(1, 14) == 0;
    }));
    EXPECT_GT(slot(1, 4), 0); // A keeps the colour
    EXPECT_TRUE(page->wheelOn(wheel));
    item.effects = {QueuePlaybackItemEffect{db.c, {}}};
    ASSERT_TRUE(kltest::await(page->saveItem(item)));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return !page->wheelOn(wheel);
    }));
    EXPECT_EQ(slot(1, 4), 0);
}

// The DMX map tile: the fixtures on each channel as colour bands, and its "Patch map" button
// opening the patch map on the tile's universe, gone while the panel is locked.
TEST_F(PanelPageTest, TheDmxMapShowsFixtureBandsAndOpensThePatchMapUnlessLocked) {
    std::vector<std::pair<int, int>> opened;
    QueuePlaybackServices s;
    s.currentPage = [this] { return current; };
    s.openPatchMap = [&](int patchId, int universe) { opened.emplace_back(patchId, universe); };
    page = std::make_unique<QueuePlaybackState>(*container, db.panelId, std::move(s));
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return page->screen() == "panel" && page->cueCount() >= 3;
    }));
    const auto bands = page->dmxMapBands(1);
    ASSERT_EQ(bands.size(), 512);
    EXPECT_EQ(bands[0].toList().size(), 1);   // A's dimmer
    EXPECT_EQ(bands[13].toList().size(), 1);  // B's blue
    EXPECT_TRUE(bands[4].toList().isEmpty()); // between A and B
    EXPECT_NE(bands[0].toList()[0].value<QColor>(), bands[10].toList()[0].value<QColor>());
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* patchMap = kltest::findItem(view.page, "dmxMapPatchMap_Map");
    ASSERT_TRUE(patchMap);
    ASSERT_TRUE(kltest::waitFor([&] { return patchMap->isVisible() && patchMap->width() > 0; }));
    view.grab("queue_playback_dmx_map.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(patchMap));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), std::make_pair(db.patchId, 1));
    auto lock = container->read(lockoutProvider);
    ASSERT_TRUE(lock->engage("1234", false));
    pump();
    EXPECT_FALSE(patchMap->isVisible());
    EXPECT_FALSE(kltest::findItem(view.page, "dmxMapEdit_Map")->isVisible());
}

TEST_F(PanelPageTest, AShowButtonPlaysItsShowOnTheWireAndATapStopsIt) {
    const int showId = int(db.show(db.patchId, "Intro"));
    const auto row = kltest::await(db.cache->timelineRowRepo->upsert(
        TimelineRowSnapshot{
            .showLocalId = showId, .fixtureLocalId = db.b, .layoutIndex = 0, .name = "Front"},
        WriteSource::server));
    const auto effect = kltest::await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Look",
                       .type = "sliders",
                       .channelUpdates = R"([{"channelName":"Dimmer","value":90}])",
                       .duration = 4000},
        WriteSource::server));
    kltest::await(
        db.cache->timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                  .timelineRowLocalId = row,
                                                                  .name = "Look",
                                                                  .layoutIndex = 0,
                                                                  .duration = 4000},
                                            WriteSource::server));
    auto linked = makeCue(0, "Show", {}, "Intro");
    linked.showId = showId;
    linked.category = "Shows";
    const int show = db.addCue(linked);
    auto unlinked = makeCue(0, "Show", {}, "Empty");
    unlinked.category = "Shows";
    const int empty = db.addCue(unlinked);
    open();
    std::vector<QString> messages;
    QObject::connect(page.get(), &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* pad = kltest::findItem(view.page, "showPad_Intro");
    ASSERT_TRUE(pad);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        return page->showPlaying(show) && slot(1, 11) == 90;
    }));
    vc->advance(1000ms);
    settle();
    EXPECT_GT(page->showProgress(), 0.1);
    view.grab("queue_playback_show.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    settle();
    EXPECT_FALSE(page->showPlaying(show));
    page->playShowItem(empty);
    EXPECT_EQ(messages, std::vector<QString>{"This button has no show linked to it."});
}

TEST_F(PanelPageTest, AHeldLastLookCountsAsPlayingUntilTheNextPressTakesItAway) {
    const int held = addShowButton("Held", storeShow("Short", 90, 500), "Shows", true);
    const int plain = addShowButton("Plain", storeShow("Other", 60, 500), "Shows");
    open();
    page->playShowItem(held);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::completed, held));
    settle();
    vc->advance(300ms); // the progress ticker goes on over the held look
    settle();
    EXPECT_TRUE(page->showPlaying(held));
    EXPECT_GT(page->showProgress(), 0.9); // the button stays filled
    EXPECT_EQ(slot(1, 11), 90);
    page->playShowItem(held);
    settle();
    EXPECT_FALSE(page->showPlaying(held));
    EXPECT_EQ(slot(1, 11), 0);
    // Without the hold the look goes black at the end, and a press plays it again.
    page->playShowItem(plain);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::completed, plain));
    settle();
    EXPECT_FALSE(page->showPlaying(plain));
    EXPECT_EQ(page->showProgress(), 0.0);
    EXPECT_EQ(slot(1, 11), 0);
    page->playShowItem(plain);
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        return slot(1, 11) == 60;
    }));
}

TEST_F(PanelPageTest, ShowsPlayInSequenceByCategoryThenOrderAndStopAtALoopOrTheEnd) {
    // Stored order: b1 (B), a1 (A), a2 (A), l (L, loops), last (Z). Categories sort A, B, L, Z.
    const int show = storeShow("Short", 90, 300);
    const int b1 = addShowButton("B1", show, "B");
    const int a1 = addShowButton("A1", show, "A");
    const int a2 = addShowButton("A2", show, "A");
    const int looping = addShowButton("Loop", show, "L", false, true);
    const int last = addShowButton("Last", show, "Z");
    open();
    page->setSequence(true);
    auto player = container->read(queueShowPlayerProvider);
    std::vector<int> started;
    QObject::connect(player.get(), &QueueShowPlayer::stateChanged, [&] {
        const auto st = player->state();
        if (st.status == QueuePlayerStatus::playing &&
            (started.empty() || started.back() != st.index))
            started.push_back(st.index);
    });
    page->playShowItem(a1);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::playing, looping));
    // b1 was followed by the looping button, which never completes; a loop does not advance
    // even when told its show ended.
    EXPECT_EQ(started, (std::vector<int>{a1, a2, b1, looping}));
    page->advanceShowSequence(looping);
    settle();
    EXPECT_EQ(container->read(queueShowPlayerProvider)->state().index, looping);
    // A stop by hand is no completion; the last button starts nothing after it.
    page->playShowItem(looping);
    settle();
    EXPECT_EQ(container->read(queueShowPlayerProvider)->state().status, QueuePlayerStatus::stopped);
    page->playShowItem(last);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::completed, last));
    vc->advance(500ms);
    settle();
    EXPECT_EQ(container->read(queueShowPlayerProvider)->state().index, last);
    EXPECT_EQ(container->read(queueShowPlayerProvider)->state().status,
              QueuePlayerStatus::completed);
}

TEST_F(PanelPageTest, ThePanelsShowsAreWarmedOnceAndAPressLogsItsTimingAndSlowFrames) {
    const int intro = storeShow("Intro", 90, 2000);
    const int outro = storeShow("Outro", 40, 2000);
    const int first = addShowButton("One", intro, "Shows");
    addShowButton("Two", intro, "Shows");
    addShowButton("Three", outro, "Shows");
    addShowButton("Nothing", std::nullopt, "Shows");
    std::vector<std::pair<QString, QString>> logs;
    auto previous =
        Logs::setSink([&](const LogRecord& r) { logs.emplace_back(r.name, r.message); });
    auto count = [&](const QString& name, const QString& start) {
        return std::count_if(logs.begin(), logs.end(), [&](const auto& l) {
            return l.first == name && l.second.startsWith(start);
        });
    };
    open();
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        return count("QueuePlayer", "warmed 2 queued show(s)") == 1;
    }));
    EXPECT_EQ(page->warmedShowIds(), (std::set<int>{intro, outro}));
    // A rebuild warms nothing again; only a show added later is.
    addShowButton("Again", intro, "Shows");
    settle();
    settle();
    EXPECT_EQ(count("QueuePlayer", "warmed"), 1);

    page->playShowItem(first);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::playing, first));
    settle();
    EXPECT_EQ(count("GoTiming", "Go item " + QString::number(first) + ": recompose "), 1);
    EXPECT_EQ(count("GoTiming", "Go item " + QString::number(first) + ": snapshot "), 1);
    page->onFrameDrawn();
    page->onFrameDrawn();
    EXPECT_EQ(count("GoTiming", "Go item " + QString::number(first) + ": first frame painted"), 1);
    // Frames from vsync to raster finish: 49 ms passes, 62 ms is slow.
    const FrameTiming quick{0, 1000, 20'000, 21'000, 49'000};
    const FrameTiming slow{0, 2000, 32'900, 33'000, 62'400};
    page->onFrameTimings({quick, slow});
    EXPECT_EQ(count("GoTiming", "slow frame: build 30ms, raster 29ms, total 62ms"), 1);
    vc->advance(3100ms);
    page->onFrameTimings({slow}); // the window has passed: closed, nothing logged
    page->onFrameTimings({slow});
    EXPECT_EQ(count("GoTiming", "slow frame"), 1);
    for (const auto& [name, message] : logs)
        EXPECT_FALSE(message.contains("user-1")) << message.toStdString();
    Logs::setSink(previous);
}

TEST(ShowChaseOffset, FollowsAFreshTimecodePastHalfASecond) {
    const WallTime now(std::chrono::seconds(1'700'000'000));
    struct Case {
        bool on;
        int positionMs;
        Micros age;
        int offset;
    } cases[] = {
        {true, 2000, Micros(100'000), -2000}, {true, 400, Micros(100'000), 0},
        {true, 2000, Micros(600'000), 0},     {false, 2000, Micros(100'000), 0},
        {true, 501, Micros(500'000), -501},
    };
    for (const auto& c : cases) {
        TimecodeState tc;
        tc.positionMs = c.positionMs;
        tc.receivedAt = now - c.age;
        EXPECT_EQ(showChaseOffsetMs(c.on, &tc, now), c.offset) << c.positionMs;
    }
    EXPECT_EQ(showChaseOffsetMs(true, nullptr, now), 0);
}

TEST_F(PanelPageTest, LockingLeavesTheEditingModesAndKeepsTheDrawerShut) {
    open();
    page->setMoveCues(true);
    auto lock = container->read(lockoutProvider);
    ASSERT_TRUE(lock->engage("1234", false));
    EXPECT_TRUE(page->locked());
    EXPECT_FALSE(page->moveCues());
    page->setDrawerOpen(true);
    EXPECT_FALSE(page->drawerOpen());
    page->press(flash); // playing goes on while locked
    pump();
    EXPECT_EQ(slot(1, 1), 255);
}

// "Lock Out" in the drawer locks the panel through the shared lock-out's dialogs; while locked
// the lock takes the back button's place, editing goes, and every way out asks for the code.
TEST_F(PanelPageTest, LockOutFromTheDrawerGuardsThePanelUntilTheCodeIsEntered) {
    int closed = 0;
    open([&](QueuePlaybackServices& s) { s.closePage = [&] { ++closed; }; });
    auto lock = container->read(lockoutProvider);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    QQuickItem* root = view.window.contentItem();
    auto shown = [&](const char* name) {
        auto* i = kltest::findItem(root, name);
        return i && i->isVisible() && i->width() > 0;
    };
    auto click = [&](const char* name) {
        ASSERT_TRUE(kltest::waitFor([&] { return shown(name); })) << name;
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(kltest::findItem(root, name)));
        kltest::waitFor([] { return false; }, 50);
    };
    auto typeText = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(&view.window, *c);
    };
    auto opened = [&](const char* dialog) {
        return kltest::waitFor([&] {
            auto* d = view.page->findChild<QObject*>(dialog);
            return d && d->property("opened").toBool();
        });
    };
    auto gone = [&](const char* dialog) {
        return kltest::waitFor([&] {
            auto* d = view.page->findChild<QObject*>(dialog);
            return d && !d->property("visible").toBool();
        });
    };
    EXPECT_TRUE(shown("queuePlaybackBack"));
    EXPECT_FALSE(shown("lockout-leading"));

    // The drawer's switch closes the drawer and asks for a code; Lock engages the lock.
    click("queuePlaybackOptions");
    view.grab("queue_playback_drawer_lockout.png"); // the drawer has slid in
    EXPECT_FALSE(kltest::findItem(root, "panel-lockout-switch")->property("checked").toBool());
    click("panel-lockout-switch");
    ASSERT_TRUE(opened("lockoutSetupDialog"));
    EXPECT_FALSE(page->drawerOpen());
    typeText("1234");
    click("lockout-setup-confirm");
    ASSERT_TRUE(gone("lockoutSetupDialog"));
    ASSERT_TRUE(lock->locked());
    EXPECT_TRUE(page->locked());

    // Locked: the lock in the back button's place, no edit buttons, no floating button.
    EXPECT_TRUE(shown("lockout-leading"));
    EXPECT_FALSE(shown("queuePlaybackBack"));
    EXPECT_FALSE(shown("cueEdit_Strobe"));
    EXPECT_FALSE(shown("queuePlaybackFab"));
    view.grab("queue_playback_locked.png");

    // The lock button, back and the options button each ask for the code and leave nothing.
    for (const char* way : {"lockout-leading", "back", "queuePlaybackOptions"}) {
        if (std::string(way) == "back")
            page->back();
        else
            click(way);
        ASSERT_TRUE(opened("lockoutUnlockDialog")) << way;
        EXPECT_EQ(closed, 0) << way;
        EXPECT_FALSE(page->drawerOpen()) << way;
        click("lockout-unlock-cancel");
        ASSERT_TRUE(gone("lockoutUnlockDialog")) << way;
        EXPECT_TRUE(lock->locked()) << way;
    }

    // Playing goes on while locked.
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(root, "cuePad_Red wash")));
    settle();
    EXPECT_EQ(slot(1, 2), 200);

    // The code unlocks; then back leaves the panel.
    click("lockout-leading");
    ASSERT_TRUE(opened("lockoutUnlockDialog"));
    typeText("1234");
    ASSERT_TRUE(gone("lockoutUnlockDialog"));
    EXPECT_FALSE(lock->locked());
    EXPECT_TRUE(shown("cueEdit_Strobe"));
    click("queuePlaybackBack");
    EXPECT_EQ(closed, 1);

    // Lock-all: the shell's overlay covers the panel; a tap on a cue plays nothing and asks
    // for the code.
    ASSERT_TRUE(lock->engage("4321", true));
    EXPECT_TRUE(kltest::waitFor([&] { return shown("lockout-overlay"); }));
    click("cuePad_Strobe");
    settle();
    EXPECT_EQ(slot(1, 1), 0);
    ASSERT_TRUE(opened("lockoutUnlockDialog"));
    typeText("4321");
    ASSERT_TRUE(gone("lockoutUnlockDialog"));
    EXPECT_FALSE(lock->locked());
}

// The lock-out's dialogs give the keyboard back: locked, the panel's cue keys still play once
// the code dialog has closed; in lock-all the overlay takes the keys again after a cancelled
// unlock, so Space asks for the code and a cue key plays nothing.
TEST_F(PanelPageTest, TheKeyboardFollowsTheLockOutAfterItsDialogsClose) {
    open();
    auto lock = container->read(lockoutProvider);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    QQuickItem* root = view.window.contentItem();
    auto clickOn = [&](const char* name) {
        auto* i = kltest::findItem(root, name);
        ASSERT_TRUE(kltest::waitFor([&] { return i && i->isVisible(); })) << name;
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(i));
        settle();
    };
    auto dialogOpen = [&](const char* name) {
        auto* d = view.page->findChild<QObject*>(name);
        return d && d->property("opened").toBool();
    };
    // Closed, and the keyboard handed back: the shell does that in a call queued from the
    // dialog's closed signal, which the loop runs after the popup has hidden.
    auto dialogGone = [&](const char* name) {
        auto* d = view.page->findChild<QObject*>(name);
        if (!d || d->property("visible").toBool()) return false;
        settle();
        return true;
    };
    auto key = [&](Qt::Key k) {
        QTest::keyClick(&view.window, k);
        settle();
    };
    view.window.requestActivate();
    view.page->forceActiveFocus();

    // Locked through the setup dialog: "2" (the button) still plays.
    QMetaObject::invokeMethod(view.page, "openSetup");
    ASSERT_TRUE(kltest::waitFor([&] { return dialogOpen("lockoutSetupDialog"); }));
    for (char c : std::string("1234"))
        QTest::keyClick(&view.window, c);
    clickOn("lockout-setup-confirm");
    ASSERT_TRUE(kltest::waitFor([&] { return dialogGone("lockoutSetupDialog"); }));
    ASSERT_TRUE(lock->locked());
    key(Qt::Key_2);
    EXPECT_EQ(slotOnceSent(1, 2, 200), 200);
    key(Qt::Key_2);
    EXPECT_EQ(slotOnceSent(1, 2, 0), 0);

    // Lock-all, an unlock dialog cancelled: Space asks again, "2" plays nothing.
    ASSERT_TRUE(lock->engage("4321", true));
    clickOn("lockout-overlay");
    ASSERT_TRUE(kltest::waitFor([&] { return dialogOpen("lockoutUnlockDialog"); }));
    clickOn("lockout-unlock-cancel");
    ASSERT_TRUE(kltest::waitFor([&] { return dialogGone("lockoutUnlockDialog"); }));
    EXPECT_TRUE(kltest::findItem(root, "lockout-overlay")->hasActiveFocus());
    key(Qt::Key_2);
    EXPECT_EQ(slotOnceSent(1, 2, 0), 0);
    key(Qt::Key_Space);
    ASSERT_TRUE(kltest::waitFor([&] { return dialogOpen("lockoutUnlockDialog"); }));

    // Unlocked by the code: the cue keys play again.
    for (char c : std::string("4321"))
        QTest::keyClick(&view.window, c);
    ASSERT_TRUE(kltest::waitFor([&] { return dialogGone("lockoutUnlockDialog"); }));
    ASSERT_FALSE(lock->locked());
    key(Qt::Key_2);
    EXPECT_EQ(slotOnceSent(1, 2, 200), 200);
}

TEST_F(PanelPageTest, SettingsAndTempoAreStoredAndSurviveARestart) {
    open();
    page->setFlow(true);
    page->setGlissando(true);
    settle();
    EXPECT_EQ(stored().flow, std::optional<bool>(true));
    const int writes = page->uiWrites();
    for (int i = 0; i < 5; ++i) {
        page->tapTempo();
        vc->advance(500ms);
    }
    EXPECT_EQ(page->tempo(), 120);
    EXPECT_EQ(page->uiWrites(), writes); // still waiting: 500 ms since the last tap
    vc->advance(250ms);
    EXPECT_EQ(page->uiWrites(), writes + 1);
    settle();
    EXPECT_EQ(stored().tempo, std::optional<int>(120));
    page.reset();
    settle();
    open();
    EXPECT_TRUE(page->flow());
    EXPECT_TRUE(page->glissando());
    EXPECT_EQ(page->tempo(), 120);
}

// Tempo and timecode exclude each other and reach the show player at once, so a show that is
// already playing follows the switch; the BPM field keeps the tempo within 20..300.
TEST_F(PanelPageTest, TempoAndTimecodeSwitchesReachThePlayerAndTheBpmFieldClamps) {
    open();
    auto player = container->read(queueShowPlayerProvider);
    page->setTempoOn(true);
    page->submitTempo("90");
    EXPECT_EQ(page->tempo(), 90);
    EXPECT_DOUBLE_EQ(player->userRate(), 1.5);
    page->setTimecodeOn(true);
    EXPECT_FALSE(page->tempoOn());
    EXPECT_TRUE(player->chaseEnabled());
    EXPECT_DOUBLE_EQ(player->userRate(), 1.0); // 60 BPM while tap tempo is off
    page->setTempoOn(true);
    EXPECT_FALSE(page->timecodeOn());
    EXPECT_FALSE(player->chaseEnabled());

    struct Case {
        const char* typed;
        int tempo;
    } cases[] = {{"5", 20}, {"1000", 300}, {"abc", 300}, {"", 300}, {" 128 ", 128}, {"12.5", 128}};
    for (const auto& c : cases) {
        page->submitTempo(c.typed);
        EXPECT_EQ(page->tempo(), c.tempo) << c.typed;
    }
    settle();
    EXPECT_EQ(stored().tempo, std::optional<int>(128));
}

TEST_F(PanelPageTest, ASettingSwitchedWhileAnEarlierWriteIsOnItsWayNeverFlipsBack) {
    open();
    // Each switch is stored at once, and the stored text of an earlier switch can come back
    // after a later one was made: whatever the page shows must always be the last switch made.
    bool wanted = false;
    int flips = 0;
    QObject::connect(page.get(), &QueuePlaybackState::settingsChanged, page.get(), [&] {
        if (page->glissando() != wanted) ++flips;
    });
    for (int i = 0; i < 40; ++i) {
        wanted = !wanted;
        page->setGlissando(wanted);
        for (int k = 0; k < i % 7; ++k) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
    }
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(flips, 0);
    EXPECT_EQ(page->glissando(), wanted);
    EXPECT_EQ(stored().glissando, std::optional<bool>(wanted));
}

TEST_F(PanelPageTest, ReorderIsStoredInOneWriteAndComesBack) {
    open();
    page->setMoveCues(true);
    EXPECT_TRUE(page->swapCues(flash, button));
    page->saveOrder();
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        const auto cues = page->cues();
        return cues.size() == 5 && cues[0].toMap()["id"].toInt() == button;
    }));
    auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(db.panelId));
    std::set<int> indexes;
    for (const auto& r : rows)
        indexes.insert(r.orderIndex);
    EXPECT_EQ(indexes.size(), rows.size());
}

TEST_F(PanelPageTest, AMidiNoteLearnedForAFlashFiresItWithTheMinimumHold) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper->state().loaded);
    EXPECT_TRUE(page->midiWakelockHeld());
    mapper->setLearning(true);
    mapper->arm(mapper->state().keyFor(flash, std::nullopt));
    lib->send("keys", QByteArray::fromHex("903c7f")); // C4 on
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    mapper->setLearning(false);
    ASSERT_TRUE(mapper->state().bindingFor(flash, std::nullopt).has_value());
    lib->send("keys", QByteArray::fromHex("903c7f"));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    lib->send("keys", QByteArray::fromHex("803c00"));
    pump();
    EXPECT_EQ(slot(1, 1), 255) << "the minimum hold of 100 ms";
    vc->advance(100ms);
    settle();
    EXPECT_EQ(slot(1, 1), 0);
}

// A note learned for the flash and another for the button; touch and MIDI on the same cue:
// MIDI taking over a flash cancels the touch's delayed release, and a button latched by hand
// after a pedal press stays on when the pedal comes up, however long it was held.
TEST_F(PanelPageTest, TouchAndMidiOnOneCueEachKeepWhatTheOtherLeft) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper->state().loaded);
    mapper->setLearning(true);
    for (const auto& [cue, on, off] :
         {std::tuple{flash, "903c7f", "803c00"}, std::tuple{button, "903e7f", "803e00"}}) {
        mapper->arm(mapper->state().keyFor(cue, std::nullopt));
        lib->send("keys", QByteArray::fromHex(on));
        lib->send("keys", QByteArray::fromHex(off));
        settle();
    }
    mapper->setLearning(false);
    settle();
    ASSERT_TRUE(mapper->state().bindingFor(flash, std::nullopt).has_value());
    ASSERT_TRUE(mapper->state().bindingFor(button, std::nullopt).has_value());

    // The flash: tapped for 20 ms (held to 100 ms), then the note goes down at 30 ms.
    page->press(flash);
    vc->advance(20ms);
    page->release(flash);
    vc->advance(10ms);
    lib->send("keys", QByteArray::fromHex("903c7f"));
    pump();
    vc->advance(200ms);
    settle();
    EXPECT_EQ(slot(1, 1), 255) << "the note still holds it";
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    EXPECT_EQ(slot(1, 1), 0);

    // The button: the note switches it on, a tap off, a tap on again; the note lifted 600 ms
    // after its press leaves the latched button on.
    lib->send("keys", QByteArray::fromHex("903e7f"));
    pump();
    EXPECT_EQ(slot(1, 2), 200);
    page->press(button);
    page->release(button);
    pump();
    EXPECT_EQ(slot(1, 2), 0);
    page->press(button);
    page->release(button);
    pump();
    EXPECT_EQ(slot(1, 2), 200);
    vc->advance(600ms);
    lib->send("keys", QByteArray::fromHex("803e00"));
    settle();
    EXPECT_EQ(slot(1, 2), 200);
}

// Learning from the page with a real mouse: the switch silences the panel, a tap arms a cue
// (its badge listens, the drawer opens), a note from the fake library binds it, the drawer
// closes, and the floating check mark ends learning.
TEST_F(PanelPageTest, MidiLearnArmsByTapShowsBadgesAndTheDrawerAndBindsANote) {
    auto damp = makeCue(0, "Fader", {{db.b, {{"Red", 255}}}}, "Damp");
    damp.inhibitor = true;
    const int inhibitor = db.addCue(damp);
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper->state().loaded);
    page->press(button); // latched on before learning
    pump();
    EXPECT_EQ(slot(1, 2), 200);

    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* learn = page->midiLearn();
    ASSERT_NE(learn, nullptr);
    EXPECT_TRUE(learn->badge(flash).isEmpty()) << "no badge without learning or a binding";
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(view.page, "queuePlaybackOptions")));
    QQuickItem* toggle = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        toggle = kltest::findItem(view.window.contentItem(), "panel-midi-learn-switch");
        return toggle && toggle->isVisible() && toggle->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 400); // the drawer has slid in
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(toggle));
    ASSERT_TRUE(kltest::waitFor([&] { return page->midiLearning(); }));
    settle();
    EXPECT_EQ(slot(1, 2), 0) << "learning silences the panel";
    EXPECT_FALSE(page->drawerOpen());
    EXPECT_EQ(learn->badge(flash).value("text").toString(), "Tap to learn");
    EXPECT_EQ(learn->badge(inhibitor, true).value("text").toString(), "Tap toggle to learn");
    EXPECT_EQ(learn->badge(wheel, true).value("text").toString(), "Tap power to learn");
    EXPECT_TRUE(learn->badge(map).isEmpty());
    EXPECT_TRUE(learn->drawer().isEmpty());
    kltest::waitFor([] { return false; }, 300); // the options drawer has gone

    auto* strobe = kltest::findItem(view.page, "cuePad_Strobe");
    ASSERT_NE(strobe, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(strobe));
    settle();
    EXPECT_EQ(slot(1, 1), 0) << "the tap that arms lights nothing";
    EXPECT_EQ(learn->badge(flash).value("text").toString(), "Listening...");
    auto d = learn->drawer();
    EXPECT_EQ(d.value("title").toString(), "Strobe");
    EXPECT_EQ(d.value("role").toString(), "Flash button");
    EXPECT_EQ(d.value("status").toString(), "Listening for MIDI signal...");
    auto* drawer = kltest::findItem(view.page, "midiLearnDrawer");
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->isVisible());
    view.grab("queue_playback_learn_listening.png");

    lib->send("keys", QByteArray::fromHex("903c7f")); // C4 on
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    const auto bound = mapper->state().bindingFor(flash, std::nullopt);
    ASSERT_TRUE(bound.has_value());
    const QString label = bound->trigger.label();
    EXPECT_EQ(learn->badge(flash).value("text").toString(), label);
    EXPECT_EQ(learn->badge(flash).value("tone").toString(), "learning");
    d = learn->drawer();
    EXPECT_EQ(d.value("status").toString(), "Learned " + label);
    EXPECT_EQ(d.value("learnButton").toString(), "Relearn");
    EXPECT_EQ(d.value("options").toMap().value("mode").toString(), "flash");
    EXPECT_EQ(slot(1, 1), 0) << "a note while learning fires nothing";
    view.grab("queue_playback_learn_learned.png");

    // The inhibitor's arm toggle: the drawer names it so.
    mapper->arm(midikeys::armKey(mapper->state().keyFor(inhibitor, std::nullopt)));
    d = learn->drawer();
    EXPECT_EQ(d.value("title").toString(), "Damp arm toggle");
    EXPECT_EQ(d.value("role").toString(), "Inhibitor toggle");

    // Close: disarmed and gone until something is armed again.
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(view.page, "midiLearnClose")));
    settle();
    EXPECT_TRUE(learn->drawer().isEmpty());
    EXPECT_FALSE(mapper->state().armedItemKey.has_value());
    EXPECT_FALSE(drawer->isVisible());
    mapper->arm(mapper->state().keyFor(button, std::nullopt));
    EXPECT_EQ(learn->drawer().value("title").toString(), "Red wash");

    // The floating check mark ends learning; the bound note plays the flash again.
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(view.page, "queuePlaybackFab")));
    ASSERT_TRUE(kltest::waitFor([&] { return !page->midiLearning(); }));
    EXPECT_TRUE(learn->drawer().isEmpty());
    EXPECT_EQ(learn->badge(flash).value("tone").toString(), "bound");
    view.grab("queue_playback_learn_done.png");
    lib->send("keys", QByteArray::fromHex("903c7f"));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
}

// The learn drawer's options line is worded as the options of a binding are everywhere: "On
// press:" with the chips "Toggle" and "Momentary" for an arm binding, "Flash" for a flash or a
// button, "Velocity sets the level" for a fader bound to a note, and otherwise a line that says
// what the binding does for the cue. The chips and switches act on the binding.
TEST_F(PanelPageTest, TheLearnDrawersOptionsAreWordedAsABindingsOptions) {
    auto damp = makeCue(0, "Fader", {{db.b, {{"Red", 255}}}}, "Damp");
    damp.inhibitor = true;
    const int inhibitor = db.addCue(damp);
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper->state().loaded);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMidiLearn(true);
    settle();
    struct Case {
        int cue;
        bool arm;
        const char* message; // what the control sends
        const char* label;   // "" for a line of help
        std::vector<const char*> controls;
        const char* help;
        const char* png;
    };
    const Case cases[] = {
        {flash,
         false,
         "903c7f803c00",
         "Flash",
         {"midi-learn-drawer-flash"},
         "",
         "queue_playback_learn_option_flash.png"},
        {inhibitor,
         true,
         "903e7f803e00",
         "On press:",
         {"midi-learn-drawer-toggle", "midi-learn-drawer-momentary"},
         "",
         "queue_playback_learn_option_arm.png"},
        {fader,
         false,
         "90407f804000",
         "Velocity sets the level",
         {"midi-learn-drawer-velocity"},
         "",
         "queue_playback_learn_option_velocity.png"},
        {fader,
         false,
         "b0077f",
         "",
         {},
         "The control's value sets the fader level.",
         "queue_playback_learn_option_help.png"},
    };
    const std::vector<const char*> all = {"midi-learn-drawer-toggle", "midi-learn-drawer-momentary",
                                          "midi-learn-drawer-flash", "midi-learn-drawer-velocity"};
    auto* drawer = kltest::findItem(view.page, "midiLearnDrawer");
    ASSERT_NE(drawer, nullptr);
    auto shown = [&](const char* name) {
        QQuickItem* i = kltest::findItem(drawer, name);
        return i && i->isVisible();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        const QString key = mapper->state().keyFor(c.cue, std::nullopt);
        mapper->arm(c.arm ? midikeys::armKey(key) : key);
        settle();
        const QByteArray message = QByteArray::fromHex(c.message);
        for (int at = 0; at < message.size(); at += 3)
            lib->send("keys", message.mid(at, 3));
        settle();
        ASSERT_TRUE(kltest::waitFor([&] { return drawer->isVisible(); }));
        kltest::waitFor([] { return false; }, 100);
        QQuickItem* label = kltest::findItem(drawer, "midi-learn-drawer-label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isVisible(), *c.label != 0);
        if (*c.label) {
            EXPECT_EQ(label->property("text").toString(), c.label);
        }
        for (const char* name : all) {
            const bool wanted = std::find_if(c.controls.begin(), c.controls.end(), [&](auto n) {
                                    return QLatin1String(n) == QLatin1String(name);
                                }) != c.controls.end();
            EXPECT_EQ(shown(name), wanted) << name;
        }
        EXPECT_EQ(shown("midi-learn-drawer-help"), *c.help != 0);
        if (*c.help) {
            EXPECT_EQ(kltest::findItem(drawer, "midi-learn-drawer-help")->property("text"),
                      QString::fromLatin1(c.help));
        }
        view.grab(c.png);
        if (!c.arm) continue;
        // The chips say which behaviour the binding has and change it.
        auto* toggle = kltest::findItem(drawer, "midi-learn-drawer-toggle");
        auto* momentary = kltest::findItem(drawer, "midi-learn-drawer-momentary");
        EXPECT_TRUE(toggle->property("selected").toBool());
        EXPECT_EQ(kltest::findItem(toggle, "chipLabel")->property("text").toString(), "Toggle");
        EXPECT_EQ(kltest::findItem(momentary, "chipLabel")->property("text").toString(),
                  "Momentary");
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(momentary));
        settle();
        const auto bound = mapper->state().armBindingFor(inhibitor, std::nullopt);
        ASSERT_TRUE(bound.has_value());
        EXPECT_EQ(bound->behaviour, MidiBindingBehaviour::followPedal);
        EXPECT_TRUE(momentary->property("selected").toBool());
    }
}

// One body at a time: the flow view before the category reorder before the list before the grid;
// the list view stays a setting under the others and shows again when they end.
TEST_F(PanelPageTest, OnlyOneBodyShowsFlowThenMoveCategoriesThenListThenGrid) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    const std::map<QString, QString> views = {{"grid", "queuePlaybackGrid"},
                                              {"list", "queuePlaybackList"},
                                              {"flow", "queuePlaybackFlow"},
                                              {"moveCategories", "categoryReorder"}};
    struct Step {
        const char* what;
        std::function<void()> act;
        QString shown;
    };
    const std::vector<Step> steps = {
        {"nothing on",
         [&] {
             page->setFlow(false);
             page->setList(false);
         },
         "grid"},
        {"list on", [&] { page->setList(true); }, "list"},
        {"move categories over the list", [&] { page->setMoveCategories(true); }, "moveCategories"},
        {"move categories ended", [&] { page->setMoveCategories(false); }, "list"},
        {"flow on", [&] { page->setFlow(true); }, "flow"},
        {"list on again ends the flow", [&] { page->setList(true); }, "list"},
        {"flow on over the list", [&] { page->setFlow(true); }, "flow"},
        {"flow off", [&] { page->setFlow(false); }, "grid"},
        {"list on", [&] { page->setList(true); }, "list"},
        {"list off", [&] { page->setList(false); }, "grid"},
    };
    // Each switch is a settings write whose echo comes back through the panel; the next
    // switch waits for it (a user does not flip two switches within one write).
    auto echoed = [&] {
        return kltest::waitFor([&] {
            pump();
            auto row = kltest::await(db.cache->queuePlaybackPanelRepo->getById(db.panelId));
            return row && page->panel() && page->panel()->panelUIJson == row->panelUIJson;
        });
    };
    for (const auto& step : steps) {
        step.act();
        ASSERT_TRUE(echoed()) << step.what;
        settle();
        EXPECT_EQ(page->body(), step.shown) << step.what;
        for (const auto& [body, name] : views) {
            auto* item = kltest::findItem(view.page, name);
            ASSERT_TRUE(item) << name.toStdString();
            EXPECT_EQ(item->isVisible(), body == step.shown)
                << step.what << ": " << name.toStdString();
        }
    }
}

// Removing: a stored item is deleted from the store; an item with no stored id only leaves the
// page, and no row is touched (here a row at id 0 stands in for one the store would never name).
TEST_F(PanelPageTest, RemovingAnUnstoredItemOnlyDropsItFromThePage) {
    kltest::await(db.store.db->run([id = db.panelId](SqlSession& s) {
        s.execute(QStringLiteral("INSERT INTO drift_queue_playback_panel_items (local_id, "
                                 "panel_local_id, name, type, category, order_index) VALUES (0, "
                                 "%1, 'Draft', 'Button', 'Main', 99)")
                      .arg(id));
    }));
    open();
    auto shown = [&](int id) {
        for (const auto& c : page->cues())
            if (c.toMap()["id"].toInt() == id) return true;
        return false;
    };
    auto rowExists = [&](int id) {
        return kltest::await(db.cache->queuePlaybackPanelItemRepo->getById(id)).has_value();
    };
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return shown(0);
    }));

    page->removeItem(button);
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return !shown(button);
    }));
    EXPECT_FALSE(rowExists(button));

    page->press(flash);
    pump();
    page->removeItem(0);
    EXPECT_FALSE(shown(0)) << "gone from the page at once";
    settle();
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(rowExists(0)) << "the store is not asked";
    EXPECT_TRUE(shown(flash) && shown(fader) && shown(wheel) && shown(map));
    EXPECT_EQ(slot(1, 1), 255) << "the other cues play on";
}

// The drawer's switches say what they do, and the views' texts follow the switch under a click.
TEST_F(PanelPageTest, TheDrawersSwitchesCarryTheirSubtitles) {
    open();
    page->setFlow(false);
    page->setList(false);
    page->setFlowScrollLocked(false);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    // The drawer slides in on the animation clock, not the virtual one.
    auto openDrawer = [&] {
        page->setDrawerOpen(true);
        settle();
        kltest::waitFor([] { return false; }, 400);
    };
    openDrawer();
    auto subtitle = [&](const QString& name) {
        auto* label = kltest::findItem(view.window.contentItem(), name + "Subtitle");
        return label && label->isVisible() ? label->property("text").toString() : QString();
    };
    auto click = [&](const QString& name) {
        auto* sw = kltest::findItem(view.window.contentItem(), name);
        ASSERT_TRUE(sw && sw->isVisible()) << name.toStdString();
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(sw));
        settle();
    };
    view.grab("queue_playback_drawer.png");
    EXPECT_EQ(subtitle("drawerList"), "Button grid with swipe-to-play");
    EXPECT_EQ(subtitle("drawerFlow"), "Place and size every cue yourself, like a console");
    EXPECT_EQ(subtitle("drawerMoveCategories"), "Drag categories to reorder them");
    EXPECT_EQ(subtitle("drawerRearrange"), "") << "flow view only";

    click("drawerList");
    EXPECT_TRUE(page->list());
    EXPECT_EQ(subtitle("drawerList"), "Rows with horizontal faders");

    openDrawer();
    click("drawerFlow");
    ASSERT_TRUE(page->flow());
    openDrawer();
    view.grab("queue_playback_drawer_flow.png");
    EXPECT_EQ(subtitle("drawerFlow"), "Cues placed and sized by hand on a grid");
    EXPECT_EQ(subtitle("drawerRearrange"), "Drag cues to move them, drag a corner to resize");
    EXPECT_EQ(subtitle("drawerMoveCategories"), "") << "not in the flow view";
    EXPECT_EQ(subtitle("drawerLockScrolling"),
              "The canvas scrolls by its rails, the wheel and the trackpad");
    click("drawerLockScrolling");
    EXPECT_TRUE(page->flowScrollLocked());
    EXPECT_EQ(subtitle("drawerLockScrolling"),
              "The canvas stays put; with glissando drag on, a swipe plays keys");
}

TEST_F(PanelPageTest, TheListViewAndTheMissingPanelArePages) {
    open();
    page->setList(true);
    page->setFaderLevel(fader, 128);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    view.grab("queue_playback_list.png");
    QueuePlaybackServices s;
    QueuePlaybackState missing(*container, 999, std::move(s));
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return missing.screen() == "missing";
    }));
    kltest::PageView view2("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", &missing);
    view2.grab("queue_playback_missing.png");
    EXPECT_TRUE(kltest::findItem(view2.page, "queuePlaybackMessage")->isVisible());
}

} // namespace

namespace {

std::map<int, GridPlacement> storedGrids(PanelDb& db) {
    std::map<int, GridPlacement> out;
    for (const auto& r :
         kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(db.panelId))) {
        if (!r.iconDataJson) continue;
        const Json ui = json::parseText(*r.iconDataJson);
        if (ui.is_object() && ui.contains("grid"))
            if (auto g = GridPlacement::fromJson(ui["grid"])) out[int(r.localId)] = *g;
    }
    return out;
}

// A mouse drag in small steps, as a hand would make it.
void drag(QQuickWindow& window, QPoint from, QPoint to, const std::function<void()>& midway = {}) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(&window, from + (to - from) * i / steps);
        if (i == steps / 2 && midway) midway();
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
}

} // namespace

TEST_F(PanelPageTest, FlowViewMovesAndResizesCuesByMouseAndTheLayoutSurvivesARestart) {
    open();
    page->setFlow(true);
    settle();
    std::map<int, GridPlacement> before;
    {
        kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
        ASSERT_TRUE(view.page);
        view.grab("queue_playback_flow.png");
        ASSERT_EQ(page->flowPlacements().size(), 5u);
        const auto shown = page->flowPlacements();
        EXPECT_TRUE(storedGrids(db).empty());

        page->setRearrange(true);
        settle();
        view.grab("queue_playback_flow_rearrange.png");
        int right = 0;
        for (const auto& [id, p] : shown)
            right = std::max(right, p.x + p.w);
        auto* strobe = kltest::findItem(view.page, "flow-move-" + QString::number(flash));
        ASSERT_TRUE(strobe);
        const QPoint from = centre(strobe);
        const int cells = right - shown.at(flash).x;

        // The strobe is dragged to the free cells on the right: it is stored there, and the cues
        // that were placed automatically are stored where they were shown.
        drag(view.window, from, from + QPoint(72 * cells + 10, 0));
        ASSERT_TRUE(kltest::waitFor([&] {
            vc->runDue();
            return !page->flowCommitting() && storedGrids(db).size() == 5;
        }));
        auto grids = storedGrids(db);
        EXPECT_EQ(grids.at(flash), shown.at(flash).copyWith({.x = right}));
        for (int id : {button, fader, wheel, map})
            EXPECT_EQ(grids.at(id), shown.at(id)) << id;
        ASSERT_TRUE(kltest::waitFor([&] {
            vc->runDue();
            return page->flowPlacements().at(flash).x == right;
        }));

        // The button dropped onto the fader overlaps it: refused, nothing stored; the drop
        // highlight says so while dragging.
        auto* red = kltest::findItem(view.page, "flow-move-" + QString::number(button));
        auto* front = kltest::findItem(view.page, "flow-move-" + QString::number(fader));
        ASSERT_TRUE(red && front);
        bool sawRefusal = false;
        drag(view.window, centre(red), centre(front), [&] {
            QCoreApplication::processEvents();
            sawRefusal = page->flowDragId() == button && !page->flowCandidate()["fits"].toBool();
            view.grab("queue_playback_flow_refused.png", 100);
        });
        settle();
        EXPECT_TRUE(sawRefusal);
        EXPECT_EQ(storedGrids(db).at(button), shown.at(button));

        // The fader's corner: its width stays, its height stops at three cells.
        auto* handle = kltest::findItem(view.page, "flow-resize-" + QString::number(fader));
        ASSERT_TRUE(handle);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(handle));
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&view.window, centre(handle) + QPoint(20 * i, -40 * i));
        view.grab("queue_playback_flow_resize.png", 100);
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(handle));
        ASSERT_TRUE(kltest::waitFor([&] {
            vc->runDue();
            return !page->flowCommitting() && storedGrids(db).at(fader).h == 3;
        }));
        EXPECT_EQ(storedGrids(db).at(fader), shown.at(fader).copyWith({.h = 3}));

        before = storedGrids(db);
    }

    // A restart shows every cue where it was left.
    page.reset();
    settle();
    open();
    page->setFlow(true);
    page->flowLayout(1280, 600);
    EXPECT_EQ(page->flowPlacements(), before);
}

TEST_F(PanelPageTest, MoveCuesAndMoveCategoriesSwapByMouseDragAndStoreTheOrder) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMoveCues(true);
    settle();
    view.grab("queue_playback_move_cues.png");
    auto tile = [&](int id) {
        return kltest::findItem(view.page, "moving-" + QString::number(id));
    };
    ASSERT_TRUE(tile(flash) && tile(button) && tile(map));
    auto firstIds = [&] {
        std::vector<int> ids;
        for (const auto& c : page->cues())
            ids.push_back(c.toMap()["id"].toInt());
        return ids;
    };
    const auto before = firstIds();

    // Onto a cue of another category: refused.
    drag(view.window, centre(tile(flash)), centre(tile(map)));
    settle();
    EXPECT_EQ(firstIds(), before);

    // Onto the button of its own category: they swap, and the save stores the order.
    drag(view.window, centre(tile(flash)), centre(tile(button)),
         [&] { view.grab("queue_playback_move_cues_drag.png", 50); });
    settle();
    auto after = firstIds();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], button);
    EXPECT_EQ(after[1], flash);
    auto* fab = kltest::findItem(view.page, "queuePlaybackFab");
    ASSERT_TRUE(fab);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(fab));
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(db.panelId));
        return !page->moveCues() && !rows.empty() && int(rows[0].localId) == button;
    }));

    // "Move Categories": Main dropped on Monitor swaps them, saved at once.
    page->setMoveCategories(true);
    settle();
    const QStringList names = page->categoryNames();
    ASSERT_EQ(names.size(), 2);
    auto* first = kltest::findItem(view.page, "category-tile-" + names[0]);
    auto* second = kltest::findItem(view.page, "category-tile-" + names[1]);
    ASSERT_TRUE(first && second);
    view.grab("queue_playback_move_categories.png");
    drag(view.window, centre(first), centre(first) + QPoint(0, 0)); // on itself: nothing
    settle();
    EXPECT_EQ(page->categoryNames(), names);
    drag(view.window, centre(first), centre(second));
    settle();
    EXPECT_EQ(page->categoryNames(), (QStringList{names[1], names[0]}));
    EXPECT_EQ(stored().categoryOrder, (std::optional<std::vector<QString>>({names[1], names[0]})));
}

// Every drop is stored as it lands: leaving the mode without the save button loses nothing, and
// a store that refuses the order says so and shows the stored order again.
TEST_F(PanelPageTest, EachMoveCuesDropIsStoredAtOnceAndARefusedOneKeepsTheOldOrder) {
    open();
    std::vector<QString> messages;
    QObject::connect(page.get(), &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto tile = [&](int id) {
        return kltest::findItem(view.page, "moving-" + QString::number(id));
    };
    auto storedIds = [&] {
        auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(db.panelId));
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.orderIndex < b.orderIndex; });
        std::vector<int> ids;
        for (const auto& r : rows)
            ids.push_back(int(r.localId));
        return ids;
    };
    auto shownIds = [&] {
        std::vector<int> ids;
        for (const auto& c : page->cues())
            ids.push_back(c.toMap()["id"].toInt());
        return ids;
    };
    page->setMoveCues(true);
    settle();
    ASSERT_TRUE(tile(flash) && tile(button));
    drag(view.window, centre(tile(flash)), centre(tile(button)));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        const auto ids = storedIds();
        return ids.size() >= 2 && ids[0] == button && ids[1] == flash;
    })) << "stored without the save button";
    page->setMoveCues(false); // the switch, not the save button
    settle();
    const auto swapped = storedIds();
    EXPECT_EQ(shownIds(), swapped);

    kltest::await(db.store.db->run([](SqlSession& s) {
        s.execute("CREATE TRIGGER refuse_order BEFORE UPDATE ON drift_queue_playback_panel_items "
                  "WHEN NEW.order_index != OLD.order_index BEGIN SELECT RAISE(ABORT, 'refused'); "
                  "END");
    }));
    page->setMoveCues(true);
    settle();
    ASSERT_TRUE(tile(flash) && tile(button));
    drag(view.window, centre(tile(button)), centre(tile(flash)));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return !messages.empty();
    }));
    EXPECT_EQ(messages.back(), "The cue order could not be saved.");
    settle();
    EXPECT_EQ(storedIds(), swapped);
    EXPECT_EQ(shownIds(), swapped) << "the refused drop is not kept on screen";
}

TEST(EdgeAutoScroll, AStepOnlyNearAnEdgeAndOnlyWhereThereIsRoomToScroll) {
    struct Case {
        double x, offset, maxOffset;
        int step;
    } cases[] = {
        {400, 200, 500, 0},   // mid-window
        {49, 200, 500, -100}, // left edge
        {50, 200, 500, 0},    // on the boundary
        {10, 0, 500, 0},      // already at the start
        {751, 200, 500, 100}, // right edge
        {790, 500, 500, 0},   // nothing left to the right
        {790, 0, -20, 0},     // a strip narrower than the view
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgeScrollStep(c.x, 800, c.offset, c.maxOffset), c.step)
            << c.x << " " << c.offset << " " << c.maxOffset;
}

// "Move Cues" on a narrow window: dragging a tile to the right edge scrolls the strip by 100,
// linearly over 200 ms of the virtual clock.
TEST_F(PanelPageTest, DraggingACueToTheWindowsEdgeScrollsTheStrip) {
    for (int i = 0; i < 8; ++i)
        db.addCue(makeCue(0, "Flash", {{db.a, {{"Dimmer", 10}}}}, QString("Extra %1").arg(i)));
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    view.page->setSize(QSizeF(800, 720));
    page->setMoveCues(true);
    settle();
    auto* grid = qobject_cast<QQuickItem*>(kltest::findItem(view.page, "queuePlaybackGrid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->property("contentWidth").toDouble() - grid->width(), 200);
    EXPECT_EQ(grid->property("contentX").toDouble(), 0);
    // Landscape: strips of the window's height less 150 side by side, the row's 17 px bar on
    // top.
    auto* strip = kltest::findItem(view.page, "category_Main");
    auto* bar = kltest::findItem(view.page, "gridHorizontalBar");
    ASSERT_TRUE(strip && bar);
    EXPECT_EQ(strip->height(), 720 - 150);
    EXPECT_EQ(bar->height(), 17);
    EXPECT_EQ(bar->mapToScene({0, 0}).y(), grid->mapToScene({0, 0}).y());
    auto* tile = kltest::findItem(view.page, "moving-" + QString::number(flash));
    ASSERT_NE(tile, nullptr);
    const QPoint from = centre(tile);
    const QPoint to(770, from.y());
    QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(&view.window, from + (to - from) * i / 12);
    QCoreApplication::processEvents();
    vc->advance(100ms);
    QCoreApplication::processEvents();
    const double half = grid->property("contentX").toDouble();
    EXPECT_GT(half, 30);
    EXPECT_LT(half, 70);
    vc->advance(200ms);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(grid->property("contentX").toDouble(), 100);
    view.grab("queue_playback_move_cues_edge.png", 50);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
    settle();
}

// The same panel with the network worker on a thread of its own, flushing on its own 25 ms
// tick while the UI thread drives the cue: every frame the node receives for the universe is
// one whole step of the fader, never a mix of two.
class PanelWireTest : public PanelPageTest {
protected:
    PanelWireTest() { spawner = spawnEngineThread; }
};

TEST_F(PanelWireTest, EveryFrameOfADraggedFaderIsOneWholeStep) {
    const std::array<int, 4> full{255, 200, 120, 57}; // Dimmer, Red, Green, Blue
    const int colour = db.addCue(makeCue(
        0, "Fader",
        {{db.a, {{"Dimmer", full[0]}, {"Red", full[1]}, {"Green", full[2]}, {"Blue", full[3]}}}},
        "Colour"));
    open();
    const auto stepAt = [&](int level) {
        std::array<int, 4> v{};
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = int(full[i] * level / 255.0);
        return v;
    };
    std::set<std::array<int, 4>> steps{stepAt(0)};
    const std::size_t from = node->received.size();
    // From 0 to full and back, with the worker's flushes falling where they will.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 255; i += 3) {
            const int level = pass == 0 ? i : 255 - i;
            page->setFaderLevel(colour, level);
            steps.insert(stepAt(level));
            // The node reads its socket as it goes, so that no datagram is lost to a full
            // receive buffer.
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
    ASSERT_EQ(slotOnceSent(1, 1, 0), 0);
    int frames = 0;
    for (std::size_t i = from; i < node->received.size(); ++i) {
        const QByteArray d = node->received[i].data();
        if (!d.startsWith("Art-Net") || d.size() < 22 || kltest::universeOf(d) != 1) continue;
        ++frames;
        const std::array<int, 4> seen{kltest::slotOf(d, 1), kltest::slotOf(d, 2),
                                      kltest::slotOf(d, 3), kltest::slotOf(d, 4)};
        EXPECT_TRUE(steps.count(seen)) << "frame " << frames << ": " << seen[0] << "," << seen[1]
                                       << "," << seen[2] << "," << seen[3];
    }
    EXPECT_GT(frames, 100);
}

// A portrait window: the categories stack as strips 500 high in a column that scrolls by the
// wheel and by a drag, and each strip scrolls its own cues sideways.
class PortraitPanelTest : public PanelPageTest {
protected:
    void SetUp() override {
        PanelPageTest::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < 8; ++i) // wider than the window
            db.addCue(makeCue(0, "Flash", {{db.a, {{"Dimmer", 10}}}}, QString("Extra %1").arg(i)));
        auto c = makeCue(0, "Button", {{db.b, {{"Green", 90}}}}, "Haze");
        c.category = "Zeta"; // a third strip: the column is taller than the window
        db.addCue(c);
    }
    // The page at 600 x 1000, in a window of that size.
    std::unique_ptr<kltest::PageView> show() {
        auto view = std::make_unique<kltest::PageView>(
            "qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
        view->window.resize(600, 1000);
        if (view->page) view->page->setSize(QSizeF(600, 1000));
        settle();
        return view;
    }
    QQuickItem* item(kltest::PageView& v, const QString& name) {
        return kltest::findItem(v.page, name);
    }
    void wheel(kltest::PageView& v, QPoint at, QPoint angle) {
        QWheelEvent e(at, v.window.mapToGlobal(QPointF(at)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&v.window, &e);
        settle();
    }
    static double num(QQuickItem* i, const char* p) { return i->property(p).toDouble(); }
};

TEST_F(PortraitPanelTest, StripsStackInAColumnThatScrollsByWheelAndDrag) {
    open();
    auto view = show();
    ASSERT_TRUE(view->page);
    const QStringList names = page->categoryNames();
    ASSERT_EQ(names, (QStringList{"Main", "Monitor", "Zeta"}));
    auto* grid = item(*view, "queuePlaybackGrid");
    ASSERT_TRUE(grid);
    view->grab("queue_playback_portrait.png");

    // One strip under the other, each 500 high and as wide as the window's margins allow.
    std::vector<QQuickItem*> strips;
    for (const auto& n : names) {
        auto* s = item(*view, "category_" + n);
        ASSERT_TRUE(s) << n.toStdString();
        strips.push_back(s);
        EXPECT_EQ(s->height(), 500);
        EXPECT_EQ(s->width(), 600 - 16);
    }
    for (size_t i = 1; i < strips.size(); ++i) {
        EXPECT_EQ(strips[i]->x(), strips[0]->x());
        EXPECT_GE(strips[i]->y(), strips[i - 1]->y() + 500);
    }
    EXPECT_FALSE(item(*view, "gridHorizontalBar")->isVisible());
    ASSERT_GT(num(grid, "contentHeight"), grid->height());
    EXPECT_EQ(num(grid, "contentWidth"), grid->width());

    // The first strip holds more cues than it shows: it scrolls, the column does not move.
    auto* main = item(*view, "stripScroll_" + names[0]);
    ASSERT_TRUE(main);
    ASSERT_GT(num(main, "contentWidth"), main->width());
    const QPoint cuesAt = centre(main);
    drag(view->window, cuesAt, cuesAt - QPoint(250, 0));
    settle();
    EXPECT_GT(num(main, "contentX"), 50);
    EXPECT_EQ(num(grid, "contentY"), 0);

    // An upright wheel over a strip scrolls the column, not the strip.
    ASSERT_TRUE(kltest::waitFor([&] { return !main->property("moving").toBool(); }));
    const double stripX = num(main, "contentX");
    wheel(*view, cuesAt, QPoint(0, -120));
    const double wheeled = num(grid, "contentY");
    EXPECT_GT(wheeled, 0);
    EXPECT_EQ(num(main, "contentX"), stripX);

    // So does a drag up from a strip's name line.
    const QPoint from = strips[1]->mapToScene(QPointF(strips[1]->width() / 2, 16)).toPoint();
    ASSERT_GT(from.y(), 300);
    drag(view->window, from, from - QPoint(0, 300));
    ASSERT_TRUE(kltest::waitFor([&] { return !grid->property("moving").toBool(); }));
    EXPECT_GT(num(grid, "contentY"), wheeled + 100);
}

// With glissando the column and its strips take no drag (a drag plays the tiles), while the
// wheel and the bars still scroll them.
TEST_F(PortraitPanelTest, WithGlissandoTheColumnScrollsOnlyByWheelAndBars) {
    open();
    page->setGlissando(true);
    auto view = show();
    ASSERT_TRUE(view->page);
    const QStringList names = page->categoryNames();
    auto* grid = item(*view, "queuePlaybackGrid");
    auto* main = item(*view, "stripScroll_" + names[0]);
    auto* stripBar = item(*view, "stripBar_" + names[0]);
    auto* columnBar = item(*view, "gridVerticalBar");
    auto* strobe = item(*view, "cuePad_Strobe");
    ASSERT_TRUE(grid && main && stripBar && columnBar && strobe);
    view->grab("queue_playback_portrait_glissando.png");
    EXPECT_EQ(stripBar->property("policy").toInt(), 2 /* AlwaysOn */);
    EXPECT_EQ(columnBar->property("policy").toInt(), 2);
    EXPECT_EQ(stripBar->height(), 12);
    EXPECT_EQ(columnBar->width(), 12);

    // A finger drag up from a flash plays it and scrolls nothing.
    auto* touch = QTest::createTouchDevice();
    const QPoint at = centre(strobe);
    QTest::touchEvent(&view->window, touch).press(0, at);
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    for (int dy = 30; dy <= 300; dy += 30)
        QTest::touchEvent(&view->window, touch).move(0, at - QPoint(0, dy));
    QTest::touchEvent(&view->window, touch).release(0, at - QPoint(0, 300));
    settle();
    EXPECT_EQ(num(grid, "contentY"), 0);
    EXPECT_EQ(num(main, "contentX"), 0);

    // A sideways wheel moves the strip, an upright one the column.
    wheel(*view, centre(main), QPoint(-120, 0));
    EXPECT_GT(num(main, "contentX"), 0);
    EXPECT_EQ(num(grid, "contentY"), 0);
    wheel(*view, centre(main), QPoint(0, -120));
    const double wheeled = num(grid, "contentY");
    EXPECT_GT(wheeled, 0);

    // And the column's thumb drags it further.
    const double pos = num(columnBar, "position");
    const double size = num(columnBar, "size");
    const QPoint thumb =
        columnBar->mapToScene(QPointF(6, columnBar->height() * (pos + size / 2))).toPoint();
    drag(view->window, thumb, thumb + QPoint(0, 100));
    settle();
    EXPECT_GT(num(grid, "contentY"), wheeled + 50);
}

// "Move Cues" in a portrait window: the moving tiles fill their strip's row, a drop swaps two
// cues, a drag to the window's edge scrolls the cue's own strip, and the strip keeps its offset
// when the swap rebuilds it.
TEST_F(PortraitPanelTest, MoveCuesSwapsAndEdgeScrollsTheCuesOwnStrip) {
    open();
    auto view = show();
    ASSERT_TRUE(view->page);
    page->setMoveCues(true);
    settle();
    const QStringList names = page->categoryNames();
    auto* grid = item(*view, "queuePlaybackGrid");
    auto tile = [&](int id) { return item(*view, "moving-" + QString::number(id)); };
    ASSERT_TRUE(grid && tile(flash) && tile(button));
    view->grab("queue_playback_portrait_move_cues.png");
    auto* strip = item(*view, "category_" + names[0]);
    EXPECT_EQ(strip->height(), 500);
    EXPECT_EQ(tile(flash)->height(), 500 - 46); // the row under the strip's name

    auto ids = [&] {
        std::vector<int> out;
        for (const auto& c : page->cues())
            out.push_back(c.toMap()["id"].toInt());
        return out;
    };
    drag(view->window, centre(tile(flash)), centre(tile(button)));
    settle();
    ASSERT_GE(ids().size(), 2u);
    EXPECT_EQ(ids()[0], button);
    EXPECT_EQ(ids()[1], flash);
    // The stored order comes back as a reload, which rebuilds the strips: let it land, in the
    // store and then in the page's panel (a commit can reach the disk well before the reload).
    auto storedIndex = [&](int id) {
        for (const auto& c : page->panel()->panelItems)
            if (c && c->id == id) return c->orderIndex;
        return -1;
    };
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(db.panelId));
        return !rows.empty() && int(rows[0].localId) == button && page->panel() &&
               storedIndex(button) < storedIndex(flash);
    }));
    settle();

    // To the right edge: the strip scrolls by 100 over 200 ms; the column stays.
    auto* main = item(*view, "stripScroll_" + names[0]);
    ASSERT_TRUE(main && tile(flash));
    ASSERT_GT(num(main, "contentWidth") - main->width(), 200);
    const QPoint from = centre(tile(flash));
    const QPoint to(575, from.y());
    QTest::mousePress(&view->window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(&view->window, from + (to - from) * i / 12);
    QCoreApplication::processEvents();
    vc->advance(300ms);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(num(main, "contentX"), 100);
    EXPECT_EQ(num(grid, "contentX"), 0);
    EXPECT_EQ(num(grid, "contentY"), 0);
    view->grab("queue_playback_portrait_move_cues_edge.png", 50);
    QTest::mouseRelease(&view->window, Qt::LeftButton, {}, to);
    settle();

    // A drop on a cue shown after the scroll: the rebuilt strip is where it was.
    const auto before = ids();
    auto* last = tile(before[2]);
    ASSERT_TRUE(last);
    drag(view->window, centre(tile(before[1])), centre(last));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return ids() != before;
    }));
    settle();
    main = item(*view, "stripScroll_" + names[0]);
    ASSERT_TRUE(main);
    EXPECT_DOUBLE_EQ(num(main, "contentX"), 100);
}

// "Move Cues" in a wide window (1280 x 720): the boxes that wrap onto lines otherwise stand in
// one row that scrolls sideways, each box keeping its cues on one line that scrolls once it
// would outgrow the window; a drag to the window's edge scrolls the cue's own box.
TEST_F(PanelPageTest, MoveCuesInAWideWindowSetsTheBoxesInOneScrollingRow) {
    for (int i = 0; i < 12; ++i) // Main outgrows the window in a line of moving tiles
        db.addCue(makeCue(0, "Flash", {{db.a, {{"Dimmer", 10}}}}, QString("Extra %1").arg(i)));
    for (const char* name : {"Haze", "Smoke"}) {
        auto c = makeCue(0, "Button", {{db.b, {{"Green", 90}}}}, name);
        c.category = "Zeta";
        db.addCue(c);
    }
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    settle();
    const QStringList names = page->categoryNames();
    ASSERT_EQ(names, (QStringList{"Main", "Monitor", "Zeta"}));
    auto* grid = kltest::findItem(view.page, "queuePlaybackGrid");
    auto box = [&](const QString& n) { return kltest::findItem(view.page, "category_" + n); };
    auto num = [](QQuickItem* i, const char* p) { return i->property(p).toDouble(); };
    ASSERT_TRUE(grid && box("Main") && box("Zeta"));
    ASSERT_GT(box("Zeta")->y(), box("Main")->y()) << "without moving, the boxes wrap";

    page->setMoveCues(true);
    settle();
    view.grab("queue_playback_wide_move_cues.png");
    // One line of boxes, each 510 high rows (720 less 150 less 60) under its name.
    std::vector<QQuickItem*> boxes;
    for (const auto& n : names) {
        ASSERT_TRUE(box(n)) << n.toStdString();
        boxes.push_back(box(n));
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->y(), boxes[0]->y());
        EXPECT_EQ(boxes[i]->height(), 30 + 510 + 16);
        if (i > 0) {
            EXPECT_GE(boxes[i]->x(), boxes[i - 1]->x() + boxes[i - 1]->width());
        }
    }
    auto* flashTile = kltest::findItem(view.page, "moving-" + QString::number(flash));
    ASSERT_TRUE(flashTile);
    EXPECT_EQ(flashTile->height(), 510);
    // The row scrolls sideways, its 17 px bar on top; Main is as wide as the window allows.
    auto* bar = kltest::findItem(view.page, "gridHorizontalBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 17);
    EXPECT_EQ(bar->mapToScene({0, 0}).y(), grid->mapToScene({0, 0}).y());
    EXPECT_GT(num(grid, "contentWidth"), grid->width());
    EXPECT_EQ(num(grid, "contentHeight"), grid->height());
    EXPECT_EQ(boxes[0]->width(), grid->width() - 16);
    auto* main = kltest::findItem(view.page, "stripScroll_Main");
    ASSERT_TRUE(main);
    ASSERT_GT(num(main, "contentWidth") - main->width(), 200);

    // A cue dragged to the right edge scrolls its box by 100 over 200 ms; the row stays.
    const QPoint from = centre(flashTile);
    const QPoint to(1260, from.y());
    QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(&view.window, from + (to - from) * i / 12);
    QCoreApplication::processEvents();
    vc->advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_GT(num(main, "contentX"), 30);
    EXPECT_LT(num(main, "contentX"), 70);
    vc->advance(200ms);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(num(main, "contentX"), 100);
    EXPECT_EQ(num(grid, "contentX"), 0);
    view.grab("queue_playback_wide_move_cues_edge.png", 50);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
    // The release may land on a cue of Main: let its swap be stored and the boxes rebuilt.
    kltest::waitFor(
        [&] {
            pump();
            return false;
        },
        300);
    settle();
    main = kltest::findItem(view.page, "stripScroll_Main");
    ASSERT_TRUE(main && box("Main"));
    EXPECT_DOUBLE_EQ(num(main, "contentX"), 100) << "a rebuilt box keeps its offset";

    // A drag along a box's name line scrolls the row, bringing the last box into view.
    const QPoint nameLine = box("Main")->mapToScene(QPointF(640, 16)).toPoint();
    drag(view.window, nameLine, nameLine - QPoint(400, 0));
    ASSERT_TRUE(kltest::waitFor([&] {
        settle();
        return !grid->property("moving").toBool();
    }));
    EXPECT_GT(num(grid, "contentX"), 100);
    EXPECT_EQ(num(grid, "contentY"), 0);
    view.grab("queue_playback_wide_move_cues_row.png");

    // Leaving the mode wraps the boxes again.
    page->setMoveCues(false);
    settle();
    ASSERT_TRUE(box("Main") && box("Zeta"));
    EXPECT_GT(box("Zeta")->y(), box("Main")->y());
    EXPECT_FALSE(kltest::findItem(view.page, "gridHorizontalBar")->isVisible());
    EXPECT_EQ(num(grid, "contentX"), 0) << "the row's offset does not shift the wrapped boxes";
}

TEST(CircleColorPicker, ReportsInItsOrderAndAHueFromOutsideMovesOnlyTheThumb) {
    CircleColorPickerState st;
    QStringList got;
    QObject::connect(&st, &CircleColorPickerState::colorPicked,
                     [&](double h, double, double) { got << QString("hsl %1").arg(qRound(h)); });
    QObject::connect(&st, &CircleColorPickerState::saturationPicked,
                     [&](double s) { got << QString("s %1").arg(qRound(s * 100)); });
    QObject::connect(&st, &CircleColorPickerState::lightnessPicked,
                     [&](double l) { got << QString("l %1").arg(qRound(l * 100)); });
    st.setInitialColor(QColor(255, 0, 0));
    EXPECT_EQ(got, QStringList({"s 100", "l 50"})) << "set up: saturation, then lightness";
    got.clear();
    st.setLightness(0.25);
    EXPECT_EQ(got, QStringList({"hsl 0", "s 100", "l 25"}));
    EXPECT_EQ(st.hex(), "#800000");
    got.clear();
    st.setHueInput(480);
    EXPECT_DOUBLE_EQ(st.hue(), 120);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_FALSE(st.setHex("#12345"));
    EXPECT_TRUE(got.isEmpty());
    EXPECT_TRUE(st.setHex("00f"));
    EXPECT_EQ(got, QStringList({"hsl 240", "s 100", "l 50"}));

    struct Case {
        double x, y;
        std::optional<double> hue;
    } cases[] = {{100, 50, 0}, {50, 0, 90}, {0, 50, 180}, {50, 100, 270}, {50, 50, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(CircleColorPickerState::hueAt(c.x, c.y, 100), c.hue) << c.x << "," << c.y;
    for (const char* bad : {"", "#GGGGGG", "12", "#1234567", "red"})
        EXPECT_FALSE(CircleColorPickerState::parseHex(bad)) << bad;

    // Its palette is the basic palette, in that palette's order.
    const QVariantList palette = st.palette();
    const std::vector<KLColorSwatch> basic = ColorPalette::basicPalette().swatches;
    ASSERT_EQ(size_t(palette.size()), basic.size());
    for (size_t i = 0; i < basic.size(); ++i)
        EXPECT_EQ(palette[qsizetype(i)].value<QColor>(), basic[i].color()) << i;
}

// The wheel tile's HSL picker: a click on the ring's right side paints red on the wire, and
// the lightness slider pulled to its start paints black; both by a real mouse.
// The wheel tile is the HSL wheel's ring with its hue knob, however tall the tile: a click on
// the ring paints; no saturation or lightness slider stands on the tile.
TEST_F(PanelPageTest, TheWheelTilesRingPaintsByMouseAndTheTileHasNoSliders) {
    open();
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* picker = kltest::findItem(view.page, "colorWheelRing_Wheel");
    ASSERT_NE(picker, nullptr);
    QQuickItem* ring = nullptr;
    for (auto* child : picker->findChildren<QQuickItem*>()) {
        if (child->objectName() == "colorPickerWheel") ring = child;
        if (child->objectName() == "colorPickerLightness" ||
            child->objectName() == "colorPickerSaturation") {
            EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
        }
    }
    ASSERT_TRUE(ring);
    settle();
    const double thumb = picker->property("thumbSize").toDouble();
    const QPoint right =
        ring->mapToScene(QPointF(ring->width() - thumb / 2, ring->height() / 2)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, right);
    pump();
    EXPECT_TRUE(page->wheelOn(wheel));
    EXPECT_GT(slot(1, 2), 200);
    EXPECT_LT(slot(1, 4), 40);
    view.grab("queue_playback_wheel_picker.png");
}

// While learning, the wheel tile's ring and power button arm its keys and paint nothing.
TEST_F(PanelPageTest, WhileLearningTheWheelsRingAndPowerArmItsKeysInsteadOfPainting) {
    open();
    auto mapper = container->read(panelMidiMapperProvider(db.panelId));
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return mapper->state().loaded && !mapper->state().installId.isEmpty();
    }));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMidiLearn(true);
    settle();
    auto* picker = kltest::findItem(view.page, "colorWheelRing_Wheel");
    ASSERT_NE(picker, nullptr);
    QQuickItem* ring = nullptr;
    for (auto* child : picker->findChildren<QQuickItem*>())
        if (child->objectName() == "colorPickerWheel") ring = child;
    ASSERT_NE(ring, nullptr);
    const QString key = mapper->state().keyFor(wheel, std::nullopt);
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      ring->mapToScene(QPointF(ring->width() - 4, ring->height() / 2)).toPoint());
    pump();
    EXPECT_EQ(mapper->state().armedItemKey, key);
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_LE(slot(1, 2), 0); // nothing painted on the wire
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(view.page, "colorWheelPower_Wheel")));
    pump();
    EXPECT_EQ(mapper->state().armedItemKey, midikeys::armKey(key));
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(page->midiLearn()->drawer().value("title").toString(), "Wheel power");
    EXPECT_EQ(page->midiLearn()->drawer().value("role").toString(), "Power button");
}

namespace {

CircleColorPickerState* pickerOf(QQuickItem* root, const QString& name) {
    auto* picker = kltest::findItem(root, name);
    return picker ? qobject_cast<CircleColorPickerState*>(
                        qvariant_cast<QObject*>(picker->property("pickerState")))
                  : nullptr;
}

} // namespace

// A controller learned for the wheel turns its hue round the ring (value x 360 degrees) and the
// colour goes out at once; a note learned for its power switches it off and on again; while
// "Move Cues" is on the controller does nothing.
TEST_F(PanelPageTest, AControllerTurnsTheWheelsHueAndANoteOnItsPowerSwitchesIt) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* picker = pickerOf(view.page, "colorWheelRing_Wheel");
    ASSERT_NE(picker, nullptr);
    const QString key = mapper->state().keyFor(wheel, std::nullopt);
    mapper->setLearning(true);
    mapper->arm(key);
    lib->send("keys", QByteArray::fromHex("b00740")); // CC 7 on channel 1
    settle();
    mapper->arm(midikeys::armKey(key));
    lib->send("keys", QByteArray::fromHex("903e7f")); // D4
    lib->send("keys", QByteArray::fromHex("803e00"));
    settle();
    mapper->setLearning(false);
    settle();
    ASSERT_EQ(mapper->state().bindingFor(wheel, std::nullopt)->trigger.type, MidiTriggerType::cc);
    ASSERT_TRUE(mapper->state().armBindingFor(wheel, std::nullopt).has_value());
    EXPECT_FALSE(page->wheelOn(wheel)) << "learning painted nothing";

    struct Step {
        const char* message;
        double hue;
        int dominant; // the channel of the strongest of red (2), green (3), blue (4)
    } steps[] = {
        {"b00700", 0, 2}, {"b0072a", 42 * 360.0 / 127, 3}, {"b00755", 85 * 360.0 / 127, 4}};
    for (const auto& s : steps) {
        lib->send("keys", QByteArray::fromHex(s.message));
        pump();
        EXPECT_TRUE(page->wheelOn(wheel)) << s.message;
        EXPECT_NEAR(picker->hue(), s.hue, 0.01) << "the thumb follows " << s.message;
        for (int ch = 2; ch <= 4; ++ch)
            if (ch != s.dominant) {
                EXPECT_GT(slot(1, s.dominant), slot(1, ch) + 100) << s.message;
            }
        EXPECT_EQ(slot(1, 12), slot(1, 2)) << "fixture B takes the same colour";
    }
    view.grab("queue_playback_wheel_midi.png");
    const int blue = slot(1, 4);

    lib->send("keys", QByteArray::fromHex("903e7f")); // power: off
    lib->send("keys", QByteArray::fromHex("803e00"));
    pump();
    EXPECT_FALSE(page->wheelOn(wheel));
    EXPECT_EQ(slot(1, 4), 0);
    lib->send("keys", QByteArray::fromHex("903e7f")); // and on again, in its last colour
    lib->send("keys", QByteArray::fromHex("803e00"));
    pump();
    EXPECT_TRUE(page->wheelOn(wheel));
    EXPECT_EQ(slot(1, 4), blue);

    page->setMoveCues(true);
    lib->send("keys", QByteArray::fromHex("b00700"));
    lib->send("keys", QByteArray::fromHex("903e7f"));
    pump();
    EXPECT_TRUE(page->wheelOn(wheel)) << "a press while moving cues does nothing";
    EXPECT_EQ(slot(1, 4), blue);
    EXPECT_NEAR(picker->hue(), 85 * 360.0 / 127, 0.01);
}

// A power pedal that follows the foot: down lights the wheel, up puts it out, and a pedal still
// down when the panel goes into "Move Cues" lets go of it; a toggling power keeps it lit.
TEST_F(PanelPageTest, AWheelsFollowingPowerPedalLetsGoWithTheFootAndWhenMidiReleases) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper);
    const QString arm = midikeys::armKey(mapper->state().keyFor(wheel, std::nullopt));
    mapper->setLearning(true);
    mapper->arm(arm);
    lib->send("keys", QByteArray::fromHex("903e7f"));
    lib->send("keys", QByteArray::fromHex("803e00"));
    settle();
    mapper->setLearning(false);
    ASSERT_NE(mapper->state().map.find(arm), nullptr);

    struct Case {
        MidiBindingBehaviour behaviour;
        bool onAfterUp, onAfterMoveCues;
    } cases[] = {{MidiBindingBehaviour::followPedal, false, false},
                 {MidiBindingBehaviour::toggleOnPress, true, true}};
    for (const auto& c : cases) {
        const std::string name = toString(c.behaviour).toStdString();
        mapper->setBehaviour(arm, c.behaviour);
        settle();
        page->wheelTurnOff(wheel);
        lib->send("keys", QByteArray::fromHex("903e7f"));
        pump();
        EXPECT_TRUE(page->wheelOn(wheel)) << name;
        lib->send("keys", QByteArray::fromHex("803e00"));
        pump();
        EXPECT_EQ(page->wheelOn(wheel), c.onAfterUp) << name;
        page->wheelTurnOff(wheel);
        lib->send("keys", QByteArray::fromHex("903e7f")); // down again, held into Move Cues
        pump();
        ASSERT_TRUE(page->wheelOn(wheel)) << name;
        page->setMoveCues(true);
        pump();
        EXPECT_EQ(page->wheelOn(wheel), c.onAfterMoveCues) << name;
        EXPECT_EQ(slot(1, 4) > 0, c.onAfterMoveCues) << name;
        page->setMoveCues(false);
        lib->send("keys", QByteArray::fromHex("803e00"));
        pump();
    }
}

// While learning, a tap on a show button arms it and the drawer under the panel shows its
// playback: a chip chosen and a step length typed there are stored at once. A note learned for
// the blackout that a cue already answers shows a snackbar naming the clash.
TEST_F(PanelPageTest, TheLearnDrawerSetsAShowButtonsPlaybackAndAClashShowsASnackbar) {
    const int showId = storeShow("Intro", 90, 500);
    const int intro = addShowButton("Intro", showId, "Shows");
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper);
    std::vector<QString> messages;
    QObject::connect(page.get(), &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    const int frameTime = kltest::await(page->showFrameTime(showId));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMidiLearn(true);
    settle();
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(view.page, "showPad_Intro")));
    settle();
    auto* learn = page->midiLearn();
    EXPECT_EQ(learn->drawer().value("role").toString(), "Show button");
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return learn->drawer().contains("show");
    }));
    EXPECT_FALSE(page->showPlaying(intro)) << "the tap that arms plays nothing";
    auto* drawer = kltest::findItem(view.page, "midiLearnDrawer");
    ASSERT_NE(drawer, nullptr);
    auto stored = [&] {
        auto row = kltest::await(db.cache->queuePlaybackPanelItemRepo->getById(intro));
        return EffectsPanelUIData::fromStoredText(row->iconDataJson);
    };
    auto click = [&](const char* name) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(kltest::waitFor([&] {
            item = kltest::findItem(drawer, name);
            return item && item->isVisible() && item->width() > 0;
        })) << name;
        // The drawer scrolls: the wheel brings the control into view, as a hand would. Each
        // turn waits until the rows stand still (they move while the drawer settles and while
        // it scrolls), and the control is clicked only once it stands still in view.
        const double bottom = drawer->mapToScene(QPointF(0, drawer->height())).y() - 12;
        // A press on a drawer still scrolling stops the scroll instead of reaching the row.
        QQuickItem* flick = item->parentItem();
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        auto standStill = [&] {
            QPointF last = item->mapToScene(QPointF(0, 0));
            int still = 0;
            kltest::waitFor([&] {
                const QPointF now = item->mapToScene(QPointF(0, 0));
                const bool moving = flick && flick->property("moving").toBool();
                still = now == last && !moving ? still + 1 : 0;
                last = now;
                QThread::msleep(20);
                return still >= 5;
            });
        };
        for (int i = 0; i < 40; ++i) {
            standStill();
            if (item->mapToScene(QPointF(0, item->height())).y() <= bottom) break;
            const QPointF at = centre(drawer);
            QWheelEvent wheel(at, view.window.mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view.window, &wheel);
        }
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item));
    };
    click("showMode_step");
    ASSERT_TRUE(kltest::waitFor([&] { return stored().playMode == "step"; }));
    ASSERT_TRUE(kltest::waitFor([&] {
        return learn->drawer().value("show").toMap().value("playMode").toString() == "step";
    }));
    EXPECT_EQ(learn->drawer().value("show").toMap().value("lengthSubtitle").toString(),
              QStringLiteral("Milliseconds of show per press. Blank uses the show's frame time "
                             "(%1 ms).")
                  .arg(frameTime));
    click("showStepPlay");
    ASSERT_TRUE(kltest::waitFor([&] { return !stored().stepJump; }));
    click("showStepLength");
    for (char c : std::string("250"))
        QTest::keyClick(&view.window, c);
    QTest::keyClick(&view.window, Qt::Key_Return);
    ASSERT_TRUE(kltest::waitFor([&] { return stored().stepMs == 250; }));
    settle();
    view.grab("queue_playback_learn_show.png");

    // The clash: Strobe learns C4, then the blackout learns it too.
    mapper->arm(mapper->state().keyFor(flash, std::nullopt));
    lib->send("keys", QByteArray::fromHex("903c7f"));
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    EXPECT_TRUE(messages.empty());
    const QString label = mapper->state().bindingFor(flash, std::nullopt)->trigger.label();
    mapper->armAction(PanelMidiAction::blackout);
    lib->send("keys", QByteArray::fromHex("903c7f"));
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), label + " also triggers Strobe");
    EXPECT_EQ(learn->drawer().value("title").toString(), "Blackout");
    EXPECT_EQ(learn->drawer().value("conflict").toString(),
              label + " also triggers Strobe. Both fire on that press.");
    view.grab("queue_playback_learn_clash.png");
}

// The list layout: while learning each row carries its plain badge over its top-right corner
// (no arm badge, a wheel's power included), and a tap on a row arms it.
TEST_F(PanelPageTest, ListRowsCarryTheirMidiBadgesAndATapArmsARowWhileLearning) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper);
    page->setList(true);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMidiLearn(true);
    settle();
    auto* list = kltest::findItem(view.page, "queuePlaybackList");
    ASSERT_NE(list, nullptr);
    auto text = [&](const QString& name) {
        auto* badge = kltest::findItem(list, name);
        return badge && badge->isVisible()
                   ? kltest::findItem(badge, name.left(name.indexOf('_')) + "Text" +
                                                 name.mid(name.indexOf('_')))
                         ->property("text")
                         .toString()
                   : QString();
    };
    const QString f = QString::number(flash), w = QString::number(wheel);
    EXPECT_EQ(text("midiBadge_" + f), "Tap to learn");
    EXPECT_EQ(text("midiArmBadge_" + f), "") << "a flash has no arm binding";
    EXPECT_EQ(text("midiBadge_" + w), "Tap to learn");
    EXPECT_EQ(text("midiArmBadge_" + w), "") << "a list row shows its plain badge alone";
    EXPECT_EQ(text("midiBadge_" + QString::number(map)), "") << "a DMX map is never learned";
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(kltest::findItem(list, "listRow_Strobe")));
    settle();
    EXPECT_EQ(text("midiBadge_" + f), "Listening...");
    EXPECT_LE(slot(1, 1), 0) << "the tap that arms lights nothing";
    lib->send("keys", QByteArray::fromHex("903c7f"));
    lib->send("keys", QByteArray::fromHex("803c00"));
    settle();
    const QString label = mapper->state().bindingFor(flash, std::nullopt)->trigger.label();
    EXPECT_EQ(text("midiBadge_" + f), label);
    view.grab("queue_playback_list_learn.png");
    mapper->setLearning(false);
    settle();
    EXPECT_EQ(text("midiBadge_" + f), label) << "a bound row keeps its badge";
    EXPECT_EQ(text("midiBadge_" + QString::number(button)), "");
}

// The grid while learning: a colour wheel and a fader carry their badges above the tile (the
// wheel its power's arm badge beside its plain one), the tile below them; a flash carries its
// plain badge over its top right corner.
TEST_F(PanelPageTest, GridTilesCarryTheirMidiBadgesAboveOrOverTheCorner) {
    open();
    auto mapper = connectKeys(*container, db.panelId, vc);
    ASSERT_TRUE(mapper);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    page->setMidiLearn(true);
    settle();
    auto rect = [&](QQuickItem* i) {
        return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    };
    // The drawn one of the items of that name (the page keeps its other bodies hidden).
    std::function<QQuickItem*(QQuickItem*, const QString&)> visibleIn =
        [&](QQuickItem* at, const QString& name) -> QQuickItem* {
        if (!at->isVisible()) return nullptr;
        if (at->objectName() == name && at->width() > 0) return at;
        for (auto* c : at->childItems())
            if (auto* hit = visibleIn(c, name)) return hit;
        return nullptr;
    };
    auto visibleItem = [&](const QString& name) { return visibleIn(view.page, name); };
    const QString w = QString::number(wheel), fl = QString::number(flash);
    QQuickItem* wheelTile = visibleItem("colorWheelTile_Wheel");
    QQuickItem* plain = visibleItem("midiBadge_" + w);
    QQuickItem* arm = visibleItem("midiArmBadge_" + w);
    ASSERT_TRUE(wheelTile && plain && arm);
    EXPECT_LE(rect(plain).bottom(), rect(wheelTile).top() + 0.5);
    EXPECT_LE(rect(arm).bottom(), rect(wheelTile).top() + 0.5);
    EXPECT_NEAR(rect(plain).top(), rect(arm).top(), 0.5); // one row
    QQuickItem* faderTile = visibleItem("cueTile_Front");
    QQuickItem* faderBadge = visibleItem("midiBadge_" + QString::number(fader));
    ASSERT_TRUE(faderTile && faderBadge);
    EXPECT_LE(rect(faderBadge).bottom(), rect(faderTile).top() + 0.5);
    QQuickItem* flashTile = visibleItem("cueTile_Strobe");
    QQuickItem* flashBadge = visibleItem("midiBadge_" + fl);
    ASSERT_TRUE(flashTile && flashBadge);
    EXPECT_TRUE(rect(flashTile).contains(rect(flashBadge).center()));       // over the tile
    EXPECT_GT(rect(flashBadge).center().x(), rect(flashTile).center().x()); // at its right
    EXPECT_EQ(visibleItem("midiArmBadge_" + fl), nullptr);
    view.grab("queue_playback_grid_badges.png");
}

// A show button's playback changed while its show runs reaches the player at once: holding the
// end keeps the look that would have blacked out. A save the store refuses says so, leaves the
// stored button and the page's as they were, and the running show keeps its settings.
TEST_F(PanelPageTest, AChangedShowButtonReachesItsRunningShowAndARefusedSaveLosesNothing) {
    const int intro = addShowButton("Intro", storeShow("Intro", 90, 500), "Shows");
    open();
    std::vector<QString> messages;
    QObject::connect(page.get(), &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    auto current = [&] {
        for (const auto& c : page->panel()->panelItems)
            if (c->id == intro) return *c;
        return QueuePlaybackPanelItem{};
    };
    auto stored = [&] {
        auto row = kltest::await(db.cache->queuePlaybackPanelItemRepo->getById(intro));
        return EffectsPanelUIData::fromStoredText(row->iconDataJson);
    };
    page->playShowItem(intro);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::playing, intro));
    ASSERT_TRUE(kltest::waitFor([&] {
        pump();
        return slot(1, 11) == 90;
    }));
    const auto saved = kltest::await(page->updateShowItem(current(), {.endHold = true}));
    ASSERT_TRUE(saved && saved->iconData.endHold);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::completed, intro));
    settle();
    EXPECT_EQ(slot(1, 11), 90) << "the end holds the last look";
    EXPECT_TRUE(page->showPlaying(intro));
    EXPECT_TRUE(stored().endHold);

    page->playShowItem(intro); // the held look goes
    settle();
    ASSERT_FALSE(page->showPlaying(intro));
    ASSERT_TRUE(kltest::waitFor([&] { return current().iconData.endHold; }));
    // The store refuses the next change of this button, as a full disk would.
    kltest::await(db.store.db->run([](SqlSession& s) {
        s.execute("CREATE TRIGGER refuse_bounce BEFORE UPDATE ON drift_queue_playback_panel_items "
                  "WHEN NEW.icon_data_json LIKE '%bounce%' BEGIN SELECT RAISE(ABORT, 'refused'); "
                  "END");
    }));
    page->playShowItem(intro);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::playing, intro));
    const auto refused = kltest::await(
        page->updateShowItem(current(), {.playMode = QStringLiteral("bounce"), .endHold = false}));
    EXPECT_FALSE(refused.has_value());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "The cue could not be saved.");
    EXPECT_EQ(stored().playMode, "once");
    EXPECT_TRUE(stored().endHold);
    EXPECT_TRUE(current().iconData.endHold);
    ASSERT_TRUE(playerReaches(QueuePlayerStatus::completed, intro))
        << "a bounce would never complete";
    settle();
    EXPECT_EQ(slot(1, 11), 90) << "the running show still holds its end";
}

// The page closed while a show button's change is being saved: the change is stored, and the
// future its caller holds ends (with the step the page would have run dropped) instead of
// staying open for good.
TEST_F(PanelPageTest, APageClosedWhileAShowButtonSavesEndsTheSavesFuture) {
    const int intro = addShowButton("Intro", storeShow("Intro", 90, 500), "Shows");
    open();
    QueuePlaybackPanelItem item;
    for (const auto& c : page->panel()->panelItems)
        if (c->id == intro) item = *c;
    ASSERT_EQ(item.id, intro);
    auto saving = page->updateShowItem(item, {.endHold = true});
    page.reset();
    ASSERT_TRUE(kltest::waitFor([&] { return saving.isFinished(); }))
        << "the save's future never ended";
    EXPECT_THROW(saving.result(), std::exception);
    ASSERT_TRUE(kltest::waitFor([&] {
        auto row = kltest::await(db.cache->queuePlaybackPanelItemRepo->getById(intro));
        return row && EffectsPanelUIData::fromStoredText(row->iconDataJson).endHold;
    }));
}

// What a list row shows, from the cue's kind and live level alone.
TEST(ListRow, ReadoutFillAndForegroundFollowTheLevel) {
    struct Case {
        int level;
        const char* raw;
        const char* percent;
    };
    for (const auto& c : {Case{255, "255", "100%"}, Case{1, "1", "0%"}, Case{128, "128", "50%"},
                          Case{0, "0", "0%"}, Case{300, "255", "100%"}, Case{-4, "0", "0%"}}) {
        EXPECT_EQ(listrow::faderReadout(c.level, false), c.raw) << c.level;
        EXPECT_EQ(listrow::faderReadout(c.level, true), c.percent) << c.level;
    }
    // Without fades a row is simply full or empty; with fades it shows the moving level.
    EXPECT_EQ(listrow::fill(1, false), 1.0);
    EXPECT_EQ(listrow::fill(0, false), 0.0);
    EXPECT_DOUBLE_EQ(listrow::fill(51, true), 0.2);
    EXPECT_EQ(listrow::fill(400, true), 1.0);
    EXPECT_FALSE(listrow::hasFades(0, 0));
    EXPECT_TRUE(listrow::hasFades(0, 1));
    EXPECT_TRUE(listrow::hasFades(1, 0));
    // Dark text only on a light colour filled at least halfway.
    EXPECT_TRUE(listrow::darkForeground(true, 0.5));
    EXPECT_FALSE(listrow::darkForeground(true, 0.49));
    EXPECT_FALSE(listrow::darkForeground(false, 1.0));
    for (const auto& [type, kind] : std::vector<std::pair<QString, QString>>{{"ColorWheel", "tile"},
                                                                             {"DmxMap", "tile"},
                                                                             {"Show", "show"},
                                                                             {"Fader", "fader"},
                                                                             {"Flash", "press"},
                                                                             {"Button", "toggle"},
                                                                             {"Other", "toggle"}})
        EXPECT_EQ(listrow::kindFor(type), kind) << type.toStdString();
}

// Every kind of row by real mouse events: a fader row dragged, a flash row held, a button row
// toggled twice, a long press opening the editor, a show row's tap playing its show; then the
// same rows locked: no edit buttons (their space stays) and no long press.
TEST_F(PanelPageTest, ListRowsFireByMouseAndALockedPageEditsNothing) {
    auto damp = makeCue(0, "Fader", {{db.b, {{"Dimmer", 255}}}}, "Damp");
    damp.inhibitor = true;
    damp.iconData.colorName = "yellow";
    damp.category = "Cues";
    db.addCue(damp);
    auto slow = makeCue(0, "Button", {{db.a, {{"Green", 255}}}}, "Slow amber");
    slow.fadeInTime = 400;
    slow.iconData.colorName = "yellow";
    slow.category = "Cues";
    const int faded = db.addCue(slow);
    const int show = addShowButton("Intro", storeShow("Intro", 90, 4000), "Cues");
    std::vector<int> edited;
    editor = [&](PanelItemRequest* r) {
        edited.push_back(r->existing ? r->existing->id : 0);
        return false; // not adopted: the page deletes the request
    };
    std::vector<int> showOptions;
    open();
    QObject::connect(page.get(), &QueuePlaybackState::showOptionsRequested,
                     [&](int id) { showOptions.push_back(id); });
    page->setList(true);
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackPage.qml", page.get());
    ASSERT_TRUE(view.page);
    auto* list = kltest::findItem(view.page, "queuePlaybackList");
    ASSERT_TRUE(list);
    auto item = [&](const QString& name) { return kltest::findItem(list, name); };
    view.grab("queue_playback_list_rows_idle.png"); // lays the rows out
    ASSERT_TRUE(item("listRow_Wheel") && item("listRow_Intro"));
    EXPECT_EQ(item("listRow_Wheel")->height(), 240);
    EXPECT_TRUE(kltest::findItem(item("listRow_Wheel"), "colorWheelTile_Wheel"));
    EXPECT_TRUE(item("listInhibit_Damp")->isVisible());
    EXPECT_FALSE(item("listInhibit_Front")->isVisible());

    // The fader row: a drag across the slider sets the level and the readout follows it.
    auto* slider = item("listSlider_Front");
    ASSERT_TRUE(slider);
    const QPoint left =
        slider->mapToScene({slider->width() * 0.05, slider->height() / 2}).toPoint();
    const QPoint right =
        slider->mapToScene({slider->width() * 0.95, slider->height() / 2}).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, left);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&view.window, left + (right - left) * i / 10);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, right);
    settle();
    const int level = page->values().value(QString::number(fader)).toInt();
    EXPECT_GT(level, 200);
    EXPECT_GT(slot(1, 11), 200);
    EXPECT_EQ(item("listReadout_Front")->property("text").toString(), QString::number(level));

    // A flash row is on only while held.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(item("listRow_Strobe")));
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    vc->advance(300ms);
    pump();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(item("listRow_Strobe")));
    settle();
    EXPECT_EQ(slot(1, 1), 0);

    // A button row toggles at each tap; its fill is full at once (animated) without fades.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    settle();
    EXPECT_EQ(slot(1, 2), 200);
    EXPECT_EQ(page->listRow(button).value("fill").toDouble(), 1.0);
    EXPECT_TRUE(page->listRow(button).value("animate").toBool());
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    settle();
    EXPECT_EQ(slot(1, 2), 0);

    // A faded row shows its moving level, and its light colour turns the text dark past half.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listRow_Slow amber")));
    vc->advance(100ms);
    pump();
    auto row = page->listRow(faded);
    EXPECT_GT(row.value("fill").toDouble(), 0.0);
    EXPECT_LT(row.value("fill").toDouble(), 0.5);
    EXPECT_FALSE(row.value("dark").toBool());
    EXPECT_FALSE(row.value("animate").toBool());
    vc->advance(400ms);
    settle();
    EXPECT_TRUE(page->listRow(faded).value("dark").toBool());

    // A long press opens the cue editor for that cue and toggles nothing.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    vc->advance(std::chrono::milliseconds(QueuePlaybackState::kListHoldMs + 50));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    settle();
    EXPECT_EQ(edited, std::vector<int>{button});
    EXPECT_EQ(slot(1, 2), 0);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listEdit_Front")));
    settle();
    EXPECT_EQ(edited, (std::vector<int>{button, fader}));

    // A show row: a tap plays its show; its edit button opens the show-button options.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listRow_Intro")));
    ASSERT_TRUE(kltest::waitFor([&] {
        QCoreApplication::processEvents();
        vc->advance(20ms);
        // Playing, and past its preparation: its progress has begun to move.
        return page->showPlaying(show) && page->showProgress() > 0;
    }));
    vc->advance(1000ms);
    settle();
    // The fill's width eases in over a real-time animation; the progress itself is held still
    // on the virtual clock, so wait for the fill to arrive rather than for a fixed spin.
    const auto fillArrived = [&] {
        return std::abs(item("listFill_Intro")->width() -
                        item("listFrame_Intro")->width() * page->showProgress()) <= 1.0;
    };
    EXPECT_GT(page->showProgress(), 0.0);
    kltest::waitFor(fillArrived, 3000);
    EXPECT_NEAR(item("listFill_Intro")->width(),
                item("listFrame_Intro")->width() * page->showProgress(), 1.0)
        << "the show's progress fills its row";
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listEdit_Intro")));
    settle();
    EXPECT_EQ(showOptions, std::vector<int>{show});
    view.grab("queue_playback_list_rows.png");

    // Locked: the edit buttons go (their 40 pixels stay), a long press opens nothing, and a
    // tap still plays.
    auto lock = container->read(lockoutProvider);
    ASSERT_TRUE(lock->engage("1234", false));
    settle();
    ASSERT_TRUE(page->locked());
    for (const char* name :
         {"listEdit_Front", "listEdit_Red wash", "listEdit_Strobe", "listEdit_Intro"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    EXPECT_EQ(item("listEdit_Front")->parentItem()->width(), 40);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    vc->advance(std::chrono::milliseconds(QueuePlaybackState::kListHoldMs + 50));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(item("listRow_Intro")));
    vc->advance(std::chrono::milliseconds(QueuePlaybackState::kListHoldMs + 50));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(item("listRow_Intro")));
    settle();
    EXPECT_EQ(edited, (std::vector<int>{button, fader}));
    EXPECT_EQ(showOptions, std::vector<int>{show});
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(item("listRow_Red wash")));
    settle();
    EXPECT_EQ(slot(1, 2), 200);
    view.grab("queue_playback_list_rows_locked.png");

    // The DMX map at the list's end: its grid tile in a 320-pixel box.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    ASSERT_TRUE(item("listRow_Map"));
    EXPECT_EQ(item("listRow_Map")->height(), 320);
    EXPECT_TRUE(kltest::findItem(item("listRow_Map"), "dmxMapTile_Map"));
    view.grab("queue_playback_list_rows_end.png");
}
