// The show queues: the overrides' resolution, tap tempo on virtual time, the play surface,
// and the show-queue page over a queue stored in a real SQLite file with its queue player
// wired to a fake node on loopback (ArtDmx captured there); the override editor's save
// roads. Pages are grabbed offscreen at 1280x720 to PNG files in the working directory.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Show_Queue/override_editor.h"
#include "Pages/Show/Show_Queue/panel_play_surface.h"
#include "Pages/Show/Show_Queue/show_queue_list.h"
#include "Pages/Show/Show_Queue/show_queue_page.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Pages/Show/Show_Queue/style_picker.h"
#include "Pages/Show/Show_Queue/tap_tempo.h"
#include "Pages/Show/device_sync_fixtures.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/show_override_effects_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

QQuickItem* findVisible(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findVisible(c, name)) return f;
    return nullptr;
}

// The window delivers touch moves with its next frame: one drawn frame hands them over.
void nextFrame(QQuickWindow& window) {
    bool swapped = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    kltest::waitFor([&] { return swapped; }, 2000);
    QObject::disconnect(c);
}

QPoint centre(QQuickItem* i) {
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

EffectsPanelItemPtr overrideItem(const QString& name, ChannelUpdates updates, bool latch,
                                 bool slider = false, bool inhibitor = false,
                                 FixturePtr fixture = nullptr, FixtureGroupPtr group = nullptr) {
    auto ui = EffectsPanelUIData::defaultUI().copyWithLook({.inhibit = inhibitor});
    auto item = std::make_shared<EffectsPanelItem>(
        0, name, 0, Effect::make(0, name, "sliders", std::move(updates), 0), slider, latch,
        std::move(fixture), std::move(group), ui);
    item->inhibitor = inhibitor;
    return item;
}

// ---- resolution ----

TEST(ShowOverrideResolution, HighestLevelAndStrongestDimmingWinOnTheirTargets) {
    kltest::ShowDb db;
    const PatchPtr patch = kltest::await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    ASSERT_TRUE(patch && patch->fixtures.size() == 1);
    const FixturePtr dim = patch->fixtures[0];
    auto noUniverse = std::make_shared<Fixture>(*dim);
    noUniverse->id = 99;
    noUniverse->universe.reset();
    Patch withStray = *patch;
    withStray.fixtures.push_back(noUniverse);

    struct Case {
        const char* what;
        std::vector<std::pair<EffectsPanelItemPtr, int>> on; // item, level
        std::map<int, int> levels;                           // channel -> level on universe 1
        std::map<int, double> factors;
    };
    auto item = [](int id, ChannelUpdates u, bool inhibit = false, FixturePtr f = nullptr,
                   FixtureGroupPtr g = nullptr) {
        auto i = overrideItem("o", std::move(u), false, false, inhibit, f, g);
        i->id = id;
        return i;
    };
    auto missingGroup = std::make_shared<FixtureGroup>(77, "Gone", std::vector<FixturePtr>{},
                                                       std::vector<FixtureProfileChannel>{}, 0);
    const std::vector<Case> cases = {
        {"200 at 128 is truncated", {{item(1, {{"Dimmer", 200}}), 128}}, {{1, 100}}, {}},
        {"full at full", {{item(1, {{"dimmer", 255}}), 255}}, {{1, 255}}, {}},
        {"the higher of two wins",
         {{item(1, {{"Red", 90}}), 255}, {item(2, {{"red", 60}}), 255}},
         {{2, 90}},
         {}},
        {"the smaller factor wins",
         {{item(1, {{"Red", 255}}, true), 128}, {item(2, {{"Red", 51}}, true), 255}},
         {},
         {{2, 0.2}}},
        {"level 0 holds the channel at 0", {{item(1, {{"Dimmer", 255}}), 0}}, {{1, 0}}, {}},
        {"intensity finds the dimmer", {{item(1, {{"Intensity", 30}}), 255}}, {{1, 30}}, {}},
        {"a group the patch lacks gives nothing",
         {{item(1, {{"Dimmer", 255}}, false, nullptr, missingGroup), 255}},
         {},
         {}},
        {"a fixture without universe gives nothing",
         {{item(1, {{"Dimmer", 255}}, false, noUniverse), 255}},
         {},
         {}},
    };
    for (const auto& c : cases) {
        ShowOverrideEffectsNotifier n;
        for (const auto& [i, level] : c.on)
            n.setOverrideValue(*i, level);
        const auto r = resolveOverrides(n.map(), withStray);
        const auto levels = r.levels.contains(1) ? r.levels.at(1) : std::map<int, int>{};
        EXPECT_EQ(levels, c.levels) << c.what;
        const auto factors = r.factors.contains(1) ? r.factors.at(1) : std::map<int, double>{};
        ASSERT_EQ(factors.size(), c.factors.size()) << c.what;
        for (const auto& [ch, f] : c.factors)
            EXPECT_NEAR(factors.at(ch), f, 1e-9) << c.what;
        EXPECT_FALSE(r.levels.contains(0)) << c.what; // the stray fixture never lands anywhere
    }
}

TEST(ShowOverrideResolution, EntriesCompareByTheirFieldsNotByObject) {
    auto a = overrideItem("a", {{"Red", 10}}, false);
    auto b = overrideItem("a", {{"Red", 10}}, false); // an equal effect, another object
    a->id = b->id = 4;
    ShowOverrideEffectsNotifier n;
    int changes = 0;
    QObject::connect(&n, &ShowOverrideEffectsNotifier::changed, [&] { ++changes; });
    n.addOverride(*a);
    n.addOverride(*b);
    EXPECT_EQ(changes, 1); // nothing changed the second time
    b->effect->channelUpdates[0].value = 11;
    n.addOverride(*b);
    EXPECT_EQ(changes, 2);
    n.removeOverride(5);
    EXPECT_EQ(changes, 2);
}

// ---- tap tempo ----

TEST(TapTempo, TapTimesGiveTheTempoAndThePauseStoresIt) {
    struct Case {
        const char* what;
        std::vector<int> tapsMs; // offsets of the taps
        int shown;
        std::optional<int> stored; // what reached onTempo after the 3 s pause
    };
    const std::vector<Case> cases = {
        {"500 ms apart", {0, 500, 1000, 1500}, 120, 120},
        {"700 ms apart, truncated", {0, 700, 1400}, 85, 85},
        {"irregular taps count alike", {0, 400, 1200}, 100, 100},
        {"one tap stores nothing", {0}, 0, std::nullopt},
        {"two taps in one millisecond keep the tempo", {0, 500, 500}, 120, 120},
        {"only taps in one millisecond", {0, 0}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        ScopedVirtualClock vc;
        std::vector<int> stored;
        EffectsPanelTapTempoState t(90, [&](int v) { stored.push_back(v); });
        EXPECT_EQ(t.tempoText(), "90");
        t.recordPressed(); // "Record\n New Tempo"
        EXPECT_TRUE(t.isRecording()) << c.what;
        EXPECT_EQ(t.tempoText(), "0");
        EXPECT_FALSE(t.canApply());
        int at = 0;
        for (int ms : c.tapsMs) {
            vc->advance(std::chrono::milliseconds(ms - at));
            at = ms;
            t.recordPressed();
        }
        EXPECT_EQ(t.tempo(), c.shown) << c.what;
        vc->advance(2999ms);
        EXPECT_TRUE(stored.empty()) << c.what;
        vc->advance(1ms);
        EXPECT_FALSE(t.isRecording()) << c.what;
        EXPECT_EQ(stored.empty() ? std::nullopt : std::optional<int>(stored.back()), c.stored)
            << c.what;
    }
}

TEST(TapTempo, TypingStoresOnlyThroughApplyAndResetStoresSixty) {
    ScopedVirtualClock vc;
    std::vector<int> stored;
    EffectsPanelTapTempoState t(90, [&](int v) { stored.push_back(v); });
    t.setTempoText("12a8");
    EXPECT_EQ(t.tempoText(), "128");
    EXPECT_EQ(t.tempo(), 128);
    EXPECT_TRUE(stored.empty());
    t.setApply(false);
    t.setApply(true);
    EXPECT_EQ(stored, std::vector<int>{128});
    t.reset();
    EXPECT_EQ(t.tempoText(), "60");
    EXPECT_EQ(stored.back(), 60);
}

// ---- the play surface ----

TEST(PlaySurface, MomentaryHoldsLatchedTogglesAndSlidesHandOver) {
    kltest::prepareAppQml();
    QQuickWindow window;
    window.resize(400, 200);
    window.show();
    auto box = [&](qreal x) {
        auto* i = new QQuickItem(window.contentItem());
        i->setPosition({x, 0});
        i->setSize({100, 100});
        return i;
    };
    QQuickItem *a = box(0), *b = box(150), *latched = box(300);
    auto* unsized = new QQuickItem(window.contentItem());
    PanelPlaySurfaceCoordinator c;
    std::map<char, bool> on;
    std::map<char, int> calls;
    auto key = [&](char name, QQuickItem* item, bool latch) {
        PlaySurfaceKey k;
        k.activate = [&, name] { on[name] = true, ++calls[name]; };
        k.deactivate = [&, name] { on[name] = false, ++calls[name]; };
        k.isActive = [&, name] { return on[name]; };
        k.latch = latch;
        k.globalKey = item;
        return k;
    };
    c.registerTile(1, key('a', a, false));
    c.registerTile(2, key('b', b, false));
    c.registerTile(3, key('l', latched, true));
    c.registerTile(4, key('u', unsized, false));

    // Two fingers on A: on at the first, off only when both have lifted.
    c.pointerDown(10, {50, 50});
    c.pointerDown(11, {60, 50});
    EXPECT_TRUE(on['a']);
    EXPECT_EQ(calls['a'], 1);
    c.pointerUpOrCancel(10);
    EXPECT_TRUE(on['a']);
    c.pointerUpOrCancel(11);
    EXPECT_FALSE(on['a']);
    // A slide from A across the gap onto B hands over; the latched tile ignores slides.
    c.pointerDown(12, {50, 50});
    c.pointerMove(12, {120, 50});
    EXPECT_FALSE(on['a']);
    c.pointerMove(12, {200, 50});
    EXPECT_TRUE(on['b']);
    c.pointerMove(12, {350, 50});
    EXPECT_FALSE(on['b']);
    EXPECT_FALSE(on['l']);
    c.pointerUpOrCancel(12);
    EXPECT_FALSE(on['l']);
    // Latched: each pointer-down toggles.
    c.pointerDown(13, {350, 50});
    c.pointerUpOrCancel(13);
    EXPECT_TRUE(on['l']);
    c.pointerDown(14, {350, 50});
    c.pointerUpOrCancel(14);
    EXPECT_FALSE(on['l']);
    // Re-registering a held tile keeps it held; unregistering it releases it once.
    c.pointerDown(15, {50, 50});
    c.registerTile(1, key('a', a, false));
    EXPECT_EQ(calls['a'], 5);
    c.unregisterTile(1);
    EXPECT_FALSE(on['a']);
    EXPECT_EQ(calls['a'], 6);
    EXPECT_FALSE(c.tracks(15));
    // A blocker is never tracked; a tile not laid out never matches.
    c.registerBlocker(2, b);
    EXPECT_FALSE(c.pointerDown(16, {200, 50}));
    EXPECT_FALSE(c.tracks(16));
    EXPECT_EQ(calls['u'], 0);
}

// ---- the page over a stored queue, on the wire ----

class ShowQueuePageTest : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    int queueId = 0;
    std::vector<int> shows; // show i holds the dimmer at 10 * (i + 1) for 2 s
    std::unique_ptr<EffectsPanelState> page;
    AppNavigator nav;

    void SetUp() override {
        PlaybackOutput::SetUp();
        if (HasFatalFailure()) return;
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
        container->overrideValue(showBufferCacheProvider, std::static_pointer_cast<ShowBufferCache>(
                                                              std::make_shared<FileShowBufferCache>(
                                                                  [d = dir.path()] { return d; })));
        AppNavigator::setInstance(&nav);
        for (int i = 0; i < 2; ++i) {
            db.showId = i == 0 ? db.showId : int(db.show(db.patchId, QString("S%1").arg(i)));
            const int row = db.addRow(0, "Front");
            db.addFrame(row, 0, "A", 2000, db.addEffect("A", 10 * (i + 1), 2000));
            shows.push_back(db.showId);
        }
        queueId = int(kltest::await(
            db.cache->effectsPanelRepo->upsert(EffectsPanelSnapshot{.patchLocalId = db.patchId,
                                                                    .name = "Friday",
                                                                    .tempo = 60,
                                                                    .type = "show-queue",
                                                                    .repeat = 1},
                                               WriteSource::server)));
        std::vector<EffectsPanelShowSnapshot> links;
        for (int id : shows)
            links.push_back({.effectsPanelLocalId = queueId,
                             .showLocalId = id,
                             .orderIndex = int(links.size())});
        kltest::await(db.cache->effectsPanelRepo->addShowsToPanel(links, WriteSource::server));
    }
    void TearDown() override {
        page.reset();
        AppNavigator::setInstance(nullptr);
        PlaybackOutput::TearDown();
    }
    void open(ShowQueuePageServices s = {}) {
        page = std::make_unique<EffectsPanelState>(*container, queueId, std::move(s));
        ASSERT_TRUE(kltest::waitFor([&] { return page->screen() == "queue"; }));
    }
    bool playing(int index) {
        return kltest::waitFor([&] {
            const auto s = page->player()->state();
            return s.status == QueuePlayerStatus::playing && s.index == index;
        });
    }
    // Lets the pushes of this turn and the network worker's flush run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            vc->advance(30ms);
        }
    }
    void addOverride(EffectsPanelItemPtr item) {
        kltest::await(page->saveOverride(item));
        ASSERT_TRUE(kltest::waitFor([&] { return item->id != 0; }));
    }
};

TEST_F(ShowQueuePageTest, ShowsPlayBackToBackLoopAndFollowTheTempo) {
    open();
    EXPECT_EQ(page->repeat(), 1);
    page->playPressed(); // no current show: nothing
    EXPECT_EQ(page->player()->state().status, QueuePlayerStatus::idle);
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    EXPECT_EQ(slot(1, 1), 10);
    vc->advance(2100ms); // the first show ends: the second follows
    ASSERT_TRUE(playing(1));
    settle();
    EXPECT_EQ(slot(1, 1), 20);
    EXPECT_EQ(page->currentIndex(), 1);
    vc->advance(2100ms); // repeat 1: the queue starts over
    ASSERT_TRUE(playing(0));

    // 120 BPM doubles the rate of the running show without restarting it.
    page->updateTempo(120);
    ASSERT_TRUE(kltest::waitFor([&] { return page->tempo() == 120; }));
    EXPECT_DOUBLE_EQ(page->player()->userRate(), 2.0);
    vc->advance(1100ms);
    ASSERT_TRUE(playing(1));

    // Repeat 0: the last show ends the queue.
    page->repeatPressed(); // 2: the show repeats
    ASSERT_TRUE(kltest::waitFor([&] { return page->repeat() == 2; }));
    vc->advance(1100ms);
    ASSERT_TRUE(playing(1));
    page->repeatPressed(); // 0
    ASSERT_TRUE(kltest::waitFor([&] { return page->repeat() == 0; }));
    vc->advance(1100ms);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_EQ(page->player()->state().status, QueuePlayerStatus::completed);
    EXPECT_EQ(page->currentIndex(), 1);

    // Stopping resets the bar and starts nothing.
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    vc->advance(500ms);
    page->playPressed();
    EXPECT_EQ(page->progress(), 0);
    EXPECT_EQ(page->player()->state().status, QueuePlayerStatus::stopped);
}

// The current position is a plain number: removing or moving another show leaves it as it
// is, so the highlight and "next" follow the position, not the show.
TEST_F(ShowQueuePageTest, RemovingOrMovingAnotherShowLeavesTheCurrentPositionAsItIs) {
    const int third = int(db.show(db.patchId, "S2"));
    open();
    ShowPtr s2 = std::make_shared<ShowData>(third, "S2", page->queue()->patch,
                                            std::vector<RowPtr>{}, false, 0, 1000, 0);
    kltest::await(page->addShow(s2));
    page->playShow(1);
    const int playedId = page->queue()->shows[1]->id;
    page->removeShow(shows[0]); // an earlier show goes
    ASSERT_TRUE(kltest::waitFor([&] { return page->queue()->shows.size() == 2; }));
    EXPECT_EQ(page->currentIndex(), 1);
    EXPECT_TRUE(page->shows()[1].toMap()["isCurrent"].toBool()); // now S2's row
    EXPECT_EQ(page->shows()[1].toMap()["id"].toInt(), third);
    page->moveShow(1, 0); // another show moves above the position
    ASSERT_TRUE(kltest::waitFor([&] { return page->queue()->shows[0]->id == third; }));
    EXPECT_EQ(page->currentIndex(), 1);
    EXPECT_TRUE(page->shows()[1].toMap()["isCurrent"].toBool());
    // Removing the current show stops the player and clears the selection.
    page->removeShow(playedId);
    EXPECT_EQ(page->currentIndex(), -1);
    EXPECT_FALSE(page->hasCurrent());
}

TEST_F(ShowQueuePageTest, OverrideTilesSwitchTheWireAtOnceUnderARealPointer) {
    open();
    auto latched = overrideItem("Red Bump", {{"Red", 200}}, /*latch=*/true);
    auto held = overrideItem("Flash", {{"Dimmer", 255}}, /*latch=*/false);
    auto fader = overrideItem("Master", {{"Red", 255}}, false, /*slider=*/true);
    addOverride(latched);
    addOverride(held);
    addOverride(fader);
    page->toggleOverridesSection();
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* pad = nullptr;
    QQuickItem* flash = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        pad = findVisible(view.page, "overridePad_Red Bump");
        flash = findVisible(view.page, "overridePad_Flash");
        return pad && flash && pad->width() > 0 && page->playSurface()->hasTile(latched->id);
    }));
    kltest::waitFor([] { return false; }, 300); // the section has opened

    // Overrides act without a show: the latched tile toggles on a press.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    settle();
    EXPECT_TRUE(page->activeOverrides()->contains(latched->id));
    EXPECT_EQ(slot(1, 2), 200);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    settle();
    EXPECT_EQ(slot(1, 2), 0);
    // The momentary tile is on while held, off at the release.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    EXPECT_EQ(slot(1, 1), 0);

    // A finger on the fader drives the fader, not the play surface: the level follows it.
    QQuickItem* master = findVisible(view.page, "overrideFader_Master");
    ASSERT_NE(master, nullptr);
    const QPoint low =
        master->mapToScene(QPointF(master->width() / 2, master->height() * 0.6)).toPoint();
    const QPoint high =
        master->mapToScene(QPointF(master->width() / 2, master->height() * 0.2)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, low);
    for (int i = 1; i <= 8; ++i) {
        QTest::mouseMove(&view.window, low + (high - low) * i / 8);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, high);
    settle();
    ASSERT_TRUE(page->activeOverrides()->contains(fader->id));
    const int level = *page->activeOverrides()->valueOf(fader->id);
    EXPECT_GT(level, 0);
    EXPECT_EQ(slot(1, 2), level);
    EXPECT_FALSE(page->activeOverrides()->contains(latched->id)); // nothing else fired
    page->activeOverrides()->removeOverride(fader->id);
    settle();
    EXPECT_EQ(slot(1, 2), 0);

    // Over a playing show an override wins its channel; stopping keeps it.
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    EXPECT_EQ(slot(1, 1), 255);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    EXPECT_EQ(slot(1, 1), 10);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    page->stopShow();
    settle();
    EXPECT_EQ(slot(1, 2), 200);
    view.grab("show_queue_page.png");

    // Deleting the latched tile in edit mode takes its override off the wire.
    page->toggleEditMode();
    QQuickItem* del = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        del = findVisible(view.page, "overrideDelete_Red Bump");
        return del != nullptr;
    }));
    view.grab("show_queue_edit_mode.png");

    // A card dragged onto another swaps exactly those two.
    QQuickItem* from = findVisible(view.page, "overrideCard_Red Bump");
    QQuickItem* onto = findVisible(view.page, "overrideCard_Master");
    ASSERT_TRUE(from && onto);
    const QPoint a = centre(from), b = centre(onto);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(&view.window, a + (b - a) * i / 10);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, b);
    auto names = [&] {
        std::string out;
        for (const auto& o : page->overrides())
            out += o.toMap()["name"].toString().toStdString() + ",";
        return out;
    };
    ASSERT_TRUE(kltest::waitFor([&] { return names() == "Master,Flash,Red Bump,"; })) << names();
    ASSERT_TRUE(kltest::waitFor([&] {
        del = findVisible(view.page, "overrideDelete_Red Bump");
        return del != nullptr && centre(del).x() > b.x() - 60;
    }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
    settle();
    EXPECT_FALSE(page->activeOverrides()->contains(latched->id));
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(page->overrideCount(), 2);
}

// The strip in play mode: the play surface listens around it without taking the pointers, so a
// finger sliding across the tiles plays each in turn, and two fingers play at once.
TEST_F(ShowQueuePageTest, ASlideAcrossTheStripPlaysEachTileInTurnAndTwoFingersPlayAtOnce) {
    open();
    std::vector<EffectsPanelItemPtr> tiles;
    const int levels[] = {100, 150, 200};
    for (int level : levels) {
        tiles.push_back(overrideItem(QString("Dim %1").arg(level), {{"Dimmer", level}}, false));
        addOverride(tiles.back());
    }
    auto latched = overrideItem("Red Bump", {{"Red", 200}}, /*latch=*/true);
    addOverride(latched);
    page->toggleOverridesSection();
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    std::vector<QPoint> at;
    QQuickItem* strip = nullptr;
    QQuickItem* red = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        strip = findVisible(view.page, "overrideStrip");
        red = findVisible(view.page, "overridePad_Red Bump");
        return strip && red && red->width() > 0 && page->playSurface()->hasTile(latched->id);
    }));
    view.grab("show_queue_strip.png"); // the section has opened and laid the tiles out
    for (const auto& t : tiles)
        at.push_back(centre(findVisible(view.page, "overridePad_" + t->name)));
    const auto on = [&] {
        std::string out;
        for (const auto& t : tiles)
            if (page->activeOverrides()->contains(t->id)) out += t->name.toStdString() + ",";
        return out;
    };

    // The mouse: each tile is on while the pointer is over it, the one left behind goes off.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, at[0]);
    settle();
    EXPECT_EQ(on(), "Dim 100,");
    EXPECT_EQ(slot(1, 1), 100);
    for (size_t i = 1; i < at.size(); ++i) {
        QTest::mouseMove(&view.window, (at[i - 1] + at[i]) / 2); // the gap between two tiles
        QTest::mouseMove(&view.window, at[i]);
        settle();
        EXPECT_EQ(on(), tiles[i]->name.toStdString() + ",");
        EXPECT_EQ(slot(1, 1), levels[i]);
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, at.back());
    settle();
    EXPECT_EQ(on(), "");
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(strip->property("contentX").toDouble(), 0); // the drag played, it did not scroll

    // Two fingers: one slides across the three while the other latches a tile, once.
    auto* touch = QTest::createTouchDevice();
    QTest::touchEvent(&view.window, touch).press(0, at[0]).press(1, centre(red));
    settle();
    EXPECT_EQ(on(), "Dim 100,");
    EXPECT_TRUE(page->activeOverrides()->contains(latched->id));
    for (size_t i = 1; i < at.size(); ++i) {
        QTest::touchEvent(&view.window, touch).move(0, at[i]).stationary(1);
        nextFrame(view.window);
        settle();
        EXPECT_EQ(on(), tiles[i]->name.toStdString() + ",");
    }
    EXPECT_EQ(slot(1, 1), 200);
    EXPECT_EQ(slot(1, 2), 200);
    QTest::touchEvent(&view.window, touch).release(0, at.back()).release(1, centre(red));
    settle();
    EXPECT_EQ(on(), "");
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(slot(1, 2), 200); // latched: it stays on
    QTest::touchEvent(&view.window, touch).press(2, centre(red));
    QTest::touchEvent(&view.window, touch).release(2, centre(red));
    settle();
    EXPECT_FALSE(page->activeOverrides()->contains(latched->id));
    EXPECT_EQ(slot(1, 2), 0);

    // In edit mode a press on a tile's card plays nothing.
    page->toggleEditMode();
    QQuickItem* card = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        card = findVisible(view.page, "overrideCard_Dim 100");
        return card && card->width() > 0;
    }));
    EXPECT_FALSE(page->playSurface()->hasTile(tiles[0]->id));
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(card));
    settle();
    EXPECT_EQ(on(), "");
    EXPECT_EQ(slot(1, 1), 0);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(card));
    QTest::touchEvent(&view.window, touch).press(3, centre(card));
    settle();
    EXPECT_EQ(on(), "");
    QTest::touchEvent(&view.window, touch).release(3, centre(card));
    settle();
    EXPECT_EQ(on(), "");
    EXPECT_EQ(slot(1, 1), 0);
}

// A strip wider than the window: in play mode the wheel, the bar and a pointer at the window's
// edge scroll it, a drag across it does not.
TEST_F(ShowQueuePageTest, TheStripScrollsByTheWheelTheBarAndTheEdgesButNotByADrag) {
    open();
    for (int i = 0; i < 16; ++i)
        addOverride(overrideItem(QString("T%1").arg(i), {{"Dimmer", 10 + i}}, false));
    page->toggleOverridesSection();
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* strip = nullptr;
    QQuickItem* bar = nullptr;
    QQuickItem* t2 = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        strip = findVisible(view.page, "overrideStrip");
        bar = findVisible(view.page, "overrideStripBar");
        t2 = findVisible(view.page, "overridePad_T2");
        return strip && bar && t2 && t2->width() > 0 &&
               strip->property("contentWidth").toDouble() > strip->width() + 300;
    }));
    kltest::waitFor([] { return false; }, 300); // the section has opened
    auto contentX = [&] { return strip->property("contentX").toDouble(); };
    ASSERT_EQ(contentX(), 0);

    const auto playing = [&] {
        std::string out;
        for (const auto& o : page->overrides())
            if (page->activeOverrides()->contains(o.toMap()["id"].toInt()))
                out += o.toMap()["name"].toString().toStdString() + ",";
        return out;
    };

    // A drag across the tiles plays them and leaves the strip where it is.
    const QPoint from = centre(t2);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
    settle();
    EXPECT_EQ(playing(), "T2,");
    for (int dx = 26; dx <= 416; dx += 26)
        QTest::mouseMove(&view.window, from + QPoint(dx, 0));
    settle();
    EXPECT_EQ(playing(), "T6,");
    EXPECT_EQ(slot(1, 1), 16);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, from + QPoint(416, 0));
    settle();
    EXPECT_EQ(playing(), "");
    EXPECT_EQ(contentX(), 0);

    // The wheel over the tiles scrolls the strip, a vertical wheel too.
    QWheelEvent wheel(QPointF(from), view.window.mapToGlobal(QPointF(from)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view.window, &wheel);
    settle();
    const double wheeled = contentX();
    EXPECT_GT(wheeled, 0);

    // So does dragging the bar's thumb.
    const double pos = bar->property("position").toDouble();
    const double size = bar->property("size").toDouble();
    const QPoint thumb =
        bar->mapToScene(QPointF(bar->width() * (pos + size / 2), bar->height() / 2)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, thumb);
    for (int dx = 20; dx <= 100; dx += 20)
        QTest::mouseMove(&view.window, thumb + QPoint(dx, 0));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, thumb + QPoint(100, 0));
    settle();
    const double barred = contentX();
    EXPECT_GT(barred, wheeled + 50);
    EXPECT_EQ(playing(), "");

    // A finger that plays its way to the right edge scrolls the strip by 100 over 200 ms.
    auto* touch = QTest::createTouchDevice();
    const QPoint edge(int(view.window.width()) - 20, from.y());
    QTest::touchEvent(&view.window, touch).press(0, from);
    for (int i = 1; i <= 8; ++i) {
        QTest::touchEvent(&view.window, touch).move(0, from + (edge - from) * i / 8);
        nextFrame(view.window);
    }
    EXPECT_NE(playing(), "");
    vc->advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_GT(contentX(), barred + 30);
    EXPECT_LT(contentX(), barred + 70);
    vc->advance(200ms);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(contentX(), barred + 100);
    QTest::touchEvent(&view.window, touch).release(0, edge);
    settle();
    EXPECT_EQ(playing(), "");
    EXPECT_EQ(slot(1, 1), 0);
    view.grab("show_queue_strip_scrolled.png", 50);
}

TEST_F(ShowQueuePageTest, ATileAddedOnAnOpenPageFiresAndAHeldTileOutlivesQueueChanges) {
    open();
    auto held = overrideItem("Flash", {{"Dimmer", 255}}, /*latch=*/false);
    addOverride(held);
    page->toggleOverridesSection();
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return page->playSurface()->hasTile(held->id); }));
    kltest::waitFor([] { return false; }, 300); // the section has opened

    // An override saved while the strip shows: its tile plays under its stored id.
    auto latched = overrideItem("Red Bump", {{"Red", 200}}, /*latch=*/true);
    addOverride(latched);
    QQuickItem* pad = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        pad = findVisible(view.page, "overridePad_Red Bump");
        return pad && pad->width() > 0 && page->playSurface()->hasTile(latched->id);
    }));
    kltest::waitFor([] { return false; }, 100); // laid out
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    settle();
    EXPECT_TRUE(page->activeOverrides()->contains(latched->id));
    EXPECT_EQ(slot(1, 2), 200);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    settle();
    EXPECT_EQ(slot(1, 2), 0);

    // A finger held on a momentary tile keeps it on while the queue changes under it: a show
    // starts, the tempo and the repeat mode are stored, another show moves to the end.
    QQuickItem* flash = findVisible(view.page, "overridePad_Flash");
    ASSERT_NE(flash, nullptr);
    QTest::mousePress(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    ASSERT_EQ(slot(1, 1), 255);
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    page->updateTempo(90);
    page->repeatPressed();
    page->moveShow(0, 2);
    ASSERT_TRUE(kltest::waitFor([&] { return page->tempo() == 90 && page->repeat() == 2; }));
    settle();
    EXPECT_TRUE(page->activeOverrides()->contains(held->id));
    EXPECT_EQ(slot(1, 1), 255);
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre(flash));
    settle();
    EXPECT_FALSE(page->activeOverrides()->contains(held->id));
    EXPECT_EQ(slot(1, 1), 10);
}

TEST_F(ShowQueuePageTest, BlackoutAllZeroesTheUniversesOfAShowPickedFromTheList) {
    open();
    auto latched = overrideItem("Red Bump", {{"Red", 200}}, /*latch=*/true);
    addOverride(latched);
    page->blackoutAll(); // no show selected: nothing
    page->activeOverrides()->addOverride(*latched);
    settle();
    ASSERT_EQ(slot(1, 2), 200);
    page->blackoutAll();
    settle();
    EXPECT_EQ(slot(1, 2), 200);
    // A tapped row makes its light record current; the blackout reaches its rows' universes.
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    page->stopShow();
    settle();
    ASSERT_EQ(slot(1, 2), 200); // the override outlives the stop
    page->blackoutAll();
    ASSERT_TRUE(kltest::waitFor([&] {
        settle();
        return slot(1, 2) == 0;
    }));
}

TEST_F(ShowQueuePageTest, TheTempoSectionGoesWithTheCurrentShowAndStoresNoTapsLeftOver) {
    open();
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    auto* taps = page->tapTempo();
    ASSERT_NE(taps, nullptr);
    taps->recordPressed();
    taps->recordPressed();
    vc->advance(500ms);
    taps->recordPressed();
    ASSERT_EQ(taps->tempo(), 120);
    page->toggleEditMode(); // no current show: the section is gone within the 3 s
    vc->advance(3500ms);
    settle();
    EXPECT_EQ(page->tempo(), 60);
    page->doneMoving();
    page->playShow(1);
    ASSERT_NE(page->tapTempo(), nullptr);
    EXPECT_EQ(page->tapTempo()->tempoText(), "60");
    EXPECT_FALSE(page->tapTempo()->isRecording());
    // The new section's taps are stored as ever.
    page->tapTempo()->reset();
    ASSERT_TRUE(kltest::waitFor([&] { return page->tempo() == 60; }));
    page->tapTempo()->setTempoText("90");
    page->tapTempo()->setApply(false);
    page->tapTempo()->setApply(true);
    ASSERT_TRUE(kltest::waitFor([&] { return page->tempo() == 90; }));
}

TEST_F(ShowQueuePageTest, OverridesStayOnTheWireWhenTheLastShowEndsInBlack) {
    open();
    auto latched = overrideItem("Red Bump", {{"Red", 200}}, /*latch=*/true);
    addOverride(latched);
    page->activeOverrides()->addOverride(*latched);
    page->repeatPressed();
    page->repeatPressed(); // 0: the queue ends after its last show
    ASSERT_TRUE(kltest::waitFor([&] { return page->repeat() == 0; }));
    page->playShow(1);
    ASSERT_TRUE(playing(1));
    settle();
    EXPECT_EQ(slot(1, 1), 20);
    EXPECT_EQ(slot(1, 2), 200);
    vc->advance(2100ms);
    ASSERT_TRUE(kltest::waitFor(
        [&] { return page->player()->state().status == QueuePlayerStatus::completed; }));
    settle();
    EXPECT_EQ(slot(1, 1), 0);
    EXPECT_EQ(slot(1, 2), 200);
}

TEST_F(ShowQueuePageTest, AShowRowDraggedByItsHandleMovesInTheQueue) {
    const int third = int(db.show(db.patchId, "S2"));
    open();
    kltest::await(page->addShow(std::make_shared<ShowData>(
        third, "S2", page->queue()->patch, std::vector<RowPtr>{}, false, 0, 1000, 0)));
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    auto order = [&] {
        std::vector<int> out;
        for (const auto& s : page->queue()->shows)
            out.push_back(s->id);
        return out;
    };
    auto drag = [&](int index, int rows) {
        QQuickItem* handle = nullptr;
        EXPECT_TRUE(kltest::waitFor([&] {
            handle = findVisible(view.page, QString("showRowHandle_%1").arg(index));
            return handle && handle->height() > 0;
        }));
        if (!handle) return;
        const QPoint from = centre(handle), to = from + QPoint(0, rows * 66);
        QTest::mousePress(&view.window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(&view.window, from + (to - from) * i / 8);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, to);
    };
    drag(0, 2); // the first show to the end
    ASSERT_TRUE(kltest::waitFor([&] { return order() == std::vector{shows[1], third, shows[0]}; }));
    drag(2, -1); // and back up by one
    ASSERT_TRUE(kltest::waitFor([&] { return order() == std::vector{shows[1], shows[0], third}; }));
    drag(1, 0); // a press without a move moves nothing
    kltest::waitFor([] { return false; }, 50);
    EXPECT_EQ(order(), (std::vector{shows[1], shows[0], third}));
    EXPECT_EQ(page->currentIndex(), -1); // nothing played
}

TEST_F(ShowQueuePageTest, TheNewEffectSheetStepsAsideForTheOverrideEditorAndWaitsForIt) {
    ShowQueuePageServices s;
    std::unique_ptr<OverrideEditorRequest> asked;
    s.openOverrideEditor = [&](OverrideEditorRequest* r) {
        asked.reset(r);
        nav.push("create-custom-override", QUrl("qrc:/none.qml"), RouteKind::slideUp);
    };
    nav.push("single-effects-panel", QUrl("qrc:/none.qml"), RouteKind::slideLeft);
    open(std::move(s));
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* add = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] { return (add = findVisible(view.page, "showQueueAdd")); }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(add));
    QQuickItem* addOverride = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        addOverride = findVisible(view.window.contentItem(), "newEffectAddOverride");
        return addOverride && addOverride->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300); // the sheet has opened
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(addOverride));
    ASSERT_TRUE(asked);
    // The editor is on top: the sheet is not in its way.
    EXPECT_TRUE(kltest::waitFor(
        [&] { return !findVisible(view.window.contentItem(), "newEffectAddOverride"); }));
    // Back from the editor: the sheet is still open.
    nav.pop();
    EXPECT_TRUE(kltest::waitFor(
        [&] { return findVisible(view.window.contentItem(), "newEffectAddOverride") != nullptr; }));
}

// "Add Show" in the "New Effect" sheet: the show list opens over the queue, and once it has
// answered (a show, or nothing when the user went back) the user is back on the queue itself,
// the sheet closed; a chosen show is at the end of the queue.
TEST_F(ShowQueuePageTest, AddingAShowFromTheNewEffectSheetReturnsToTheQueueWithTheSheetClosed) {
    const int third = int(db.show(db.patchId, "S2"));
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "a show chosen" : "back from the list");
        std::function<void(std::optional<QVariantMap>)> answer;
        ShowQueuePageServices s;
        s.chooseShow = [&](int, std::function<void(std::optional<QVariantMap>)> done) {
            answer = std::move(done);
            nav.push("add-show-to-panel", QUrl("qrc:/none.qml"), RouteKind::slideUp);
        };
        s.popToQueue = [&] {
            while (nav.depth() > 1 && nav.routeNames().last() != "single-effects-panel")
                nav.pop();
        };
        nav.push("single-effects-panel", QUrl("qrc:/none.qml"), RouteKind::slideLeft);
        open(std::move(s));
        const std::size_t before = page->queue()->shows.size();
        {
            kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
            ASSERT_NE(view.page, nullptr);
            QQuickItem* add = nullptr;
            ASSERT_TRUE(
                kltest::waitFor([&] { return (add = findVisible(view.page, "showQueueAdd")); }));
            QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(add));
            QQuickItem* addShow = nullptr;
            ASSERT_TRUE(kltest::waitFor([&] {
                addShow = findVisible(view.window.contentItem(), "newEffectAddShow");
                return addShow && addShow->width() > 0;
            }));
            kltest::waitFor([] { return false; }, 300); // the sheet has opened
            QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(addShow));
            ASSERT_TRUE(answer);
            ASSERT_EQ(nav.routeNames().last(), "add-show-to-panel");
            // The list is on top: the sheet is not in its way.
            EXPECT_TRUE(kltest::waitFor(
                [&] { return !findVisible(view.window.contentItem(), "newEffectAddShow"); }));
            if (chosen)
                answer(QVariantMap{{"id", third}, {"name", "S2"}});
            else
                answer(std::nullopt);
            // The show is read from the store first: then the routes above the queue close.
            ASSERT_TRUE(
                kltest::waitFor([&] { return nav.routeNames().last() == "single-effects-panel"; }));
            if (chosen) {
                ASSERT_TRUE(
                    kltest::waitFor([&] { return page->queue()->shows.size() == before + 1; }));
            }
            // Long enough for the sheet to have come back, had it been going to.
            kltest::waitFor([] { return false; }, 500);
            EXPECT_EQ(findVisible(view.window.contentItem(), "newEffectAddShow"), nullptr);
            EXPECT_EQ(page->queue()->shows.size(), chosen ? before + 1 : before);
            if (chosen) {
                EXPECT_EQ(page->queue()->shows.back()->id, third);
                view.grab("kelvora_show_queue_show_added.png");
            }
        }
        page.reset();
        nav.popToFirst();
    }
}

TEST_F(ShowQueuePageTest, TheDeviceCheckListsThePatchsFixturesWithOrWithoutAShow) {
    std::vector<std::pair<int, std::size_t>> asked;
    ShowQueuePageServices s;
    s.openDeviceSync = [&](int showId, std::vector<FixturePtr> fixtures) {
        asked.emplace_back(showId, fixtures.size());
    };
    open(std::move(s));
    const std::size_t all = page->queue()->patch->fixtures.size();
    ASSERT_GT(all, 0u);
    page->openDeviceSync();
    page->playShow(1);
    page->openDeviceSync();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(0, all));
    EXPECT_EQ(asked[1], std::make_pair(shows[1], all));
    // The route lists the fixtures it is handed, though no show is named.
    kltest::PageView view(
        Kelvora::pageUrl("device-sync").toString(),
        QVariantMap{{"showId", 0},
                    {"fixtures", QVariant::fromValue<QObject*>(
                                     new DeviceSyncFixtures(page->queue()->patch->fixtures))}},
        container.get());
    ASSERT_NE(view.page, nullptr);
    QObject* list = nullptr;
    for (auto* o : view.page->findChildren<QObject*>())
        if (QByteArray(o->metaObject()->className()) == "kl::DeviceSyncSession")
            list = o->property("pageState").value<QObject*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::size_t(list->property("lines").toList().size()), all);
}

TEST_F(ShowQueuePageTest, EditsAreStoredAndSurviveAnImmediateClose) {
    open();
    auto item = overrideItem("Keep", {{"Red", 9}}, true);
    page->saveOverride(item);
    page->moveShow(1, 0);
    page->updateTempo(128);
    page->updateTempo(1000); // refused: out of range
    page->repeatPressed();   // 1 -> 2
    page.reset();            // closed at once: the queued steps still land
    kltest::await(container->read(editorDrainsProvider)->drainAll());

    ShowQueueEditorNotifier again(db.store, queueId, std::nullopt);
    kltest::await(again.build());
    ASSERT_TRUE(again.hasQueue());
    EXPECT_EQ(again.tempo(), 128);
    EXPECT_EQ(again.repeat(), 2);
    ASSERT_EQ(again.queue()->shows.size(), 2u);
    EXPECT_EQ(again.queue()->shows[0]->id, shows[1]);
    ASSERT_EQ(again.queue()->panelItems.size(), 1u);
    EXPECT_EQ(again.queue()->panelItems[0]->name, "Keep");
    EXPECT_TRUE(again.queue()->panelItems[0]->latch);
}

// The store refuses an edit, as a full disk would: the editor takes it back when it loads the
// queue again, and the user is told, also for an edit still on its way when the page closes.
TEST_F(ShowQueuePageTest, ARefusedSaveIsToldAndThePageShowsWhatTheStoreHolds) {
    kltest::RawDb(db.path).exec(
        "CREATE TRIGGER refuse_edits BEFORE UPDATE ON drift_effects_panels "
        "WHEN NEW.repeat != OLD.repeat OR NEW.tempo = 128 BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END");
    toastMessenger().clear();
    std::vector<QString> toasts;
    ShowQueuePageServices s;
    s.toast = [&](const QString& text, const QColor& color) {
        toasts.push_back(text);
        toast(text, {.color = color});
    };
    open(s);
    const QString told = "Could not save your change.";
    {
        kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
        ASSERT_NE(view.page, nullptr);
        view.showToasts();
        auto shown = [&](const char* name) {
            QQuickItem* i = nullptr;
            kltest::waitFor([&] {
                i = findVisible(view.page, name);
                return i && i->width() > 0 && i->height() > 0;
            });
            return i;
        };
        auto click = [&](const char* name) {
            QQuickItem* i = shown(name);
            ASSERT_NE(i, nullptr) << name;
            QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(i));
        };
        click("showRow_0");
        ASSERT_TRUE(playing(0));

        // Repeat 1 -> 2: refused, back to 1, with a message.
        click("queueRepeat");
        ASSERT_TRUE(kltest::waitFor([&] { return !toasts.empty(); }));
        EXPECT_EQ(toasts[0], told); // the store's own words go to the log
        ASSERT_TRUE(kltest::waitFor([&] { return page->repeat() == 1; }));
        EXPECT_EQ(page->currentIndex(), 0); // the playing show is still the current one
        ASSERT_TRUE(toastMessenger().current());
        EXPECT_EQ(toastMessenger().current()->text, toasts[0]);
        view.grab("show_queue_save_failed.png");

        // A tempo typed into the field and applied: refused, and the header shows 60 again.
        // The field keeps what was typed, so that it can be applied again.
        click("tempoHeaderValue");
        kltest::waitFor([] { return false; }, 300); // the section has opened
        click("tempoField");
        QTest::keyClick(&view.window, Qt::Key_A, Qt::ControlModifier);
        for (const char ch : std::string("128"))
            QTest::keyClick(&view.window, ch);
        EXPECT_EQ(page->tapTempo()->tempo(), 128);
        click("tempoApply"); // off: the typed tempo waits
        EXPECT_FALSE(page->tapTempo()->applyTempo());
        click("tempoApply"); // on again: applied
        ASSERT_TRUE(kltest::waitFor([&] { return toasts.size() == 2; }));
        EXPECT_EQ(toasts[1], told);
        ASSERT_TRUE(kltest::waitFor([&] { return page->tempo() == 60; }));
        auto* header = findVisible(view.page, "tempoHeaderValue");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->property("text").toString(), "60BPM");
        EXPECT_EQ(page->tapTempo()->tempo(), 128);
    }

    // Closed at once after an edit: the edit is stored after the page has gone, and its
    // refusal is told all the same.
    page->repeatPressed();
    page.reset();
    kltest::await(container->read(editorDrainsProvider)->drainAll());
    ASSERT_TRUE(kltest::waitFor([&] { return toasts.size() == 3; }));
    EXPECT_EQ(toasts[2], told);
    ShowQueueEditorNotifier again(db.store, queueId, std::nullopt);
    kltest::await(again.build());
    EXPECT_EQ(again.repeat(), 1);
    EXPECT_EQ(again.tempo(), 60);
    toastMessenger().clear();
}

TEST_F(ShowQueuePageTest, TheRouteOpensTheQueueAndTapsSetItsTempo) {
    ASSERT_FALSE(Kelvora::pageUrl("single-effects-panel").isEmpty());
    ASSERT_FALSE(Kelvora::pageUrl("add-show-to-panel").isEmpty());
    ASSERT_FALSE(Kelvora::pageUrl("create-custom-override").isEmpty());
    kltest::PageView view(Kelvora::pageUrl("single-effects-panel").toString(),
                          QVariantMap{{"panelId", queueId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        row = findVisible(view.page, "showRow_0");
        return row && row->height() > 0;
    }));
    auto* state = view.page->findChild<ShowQueueSession*>()->pageState();
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(row));
    ASSERT_TRUE(kltest::waitFor(
        [&] { return state->player()->state().status == QueuePlayerStatus::playing; }));
    EXPECT_EQ(state->currentIndex(), 0);
    state->toggleTempoSection();
    QQuickItem* record = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        record = findVisible(view.page, "tempoRecord");
        return record && record->height() > 60;
    }));
    kltest::waitFor([] { return false; }, 300);                          // the section has opened
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(record)); // "Record\n New Tempo"
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(record));
        vc->advance(500ms);
    }
    EXPECT_EQ(state->tapTempo()->tempo(), 120);
    vc->advance(2600ms); // 3 s after the last tap the tempo is stored
    ASSERT_TRUE(kltest::waitFor([&] { return state->tempo() == 120; }));
    EXPECT_DOUBLE_EQ(state->player()->userRate(), 2.0);
    view.grab("show_queue_tempo.png");
}

// "Select A Show": a row's own add button hands back the same show as a tap on the row.
TEST_F(ShowQueuePageTest, ThePickersAddButtonHandsBackTheRowsShow) {
    std::optional<std::optional<QVariantMap>> answer;
    auto* request = new ShowChoiceRequest; // the route's session takes it over
    request->onResult = [&](std::optional<QVariantMap> show) { answer = std::move(show); };
    kltest::PageView view(
        Kelvora::pageUrl("add-show-to-panel").toString(),
        QVariantMap{{"patchId", db.patchId}, {"request", QVariant::fromValue<QObject*>(request)}},
        container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* add = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        add = findVisible(view.page, QStringLiteral("selectShowAdd_%1").arg(shows[1]));
        return add && add->width() > 0;
    }));
    view.grab("show_queue_select_show.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(add));
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->value("id").toInt(), shows[1]);
}

// The show picker over a show list that cannot be read says so, where an empty list would tell
// the user that the patch has no shows.
TEST_F(ShowQueuePageTest, ThePickerOfAShowListThatCannotBeReadSaysSo) {
    // The shows' table gone behind the connection's back makes their query fail.
    kltest::RawDb(db.path).exec("ALTER TABLE drift_shows RENAME TO drift_shows_gone");
    std::optional<std::optional<QVariantMap>> answer;
    auto* request = new ShowChoiceRequest; // the route's session takes it over
    request->onResult = [&](std::optional<QVariantMap> show) { answer = std::move(show); };
    {
        kltest::PageView view(Kelvora::pageUrl("add-show-to-panel").toString(),
                              QVariantMap{{"patchId", db.patchId},
                                          {"request", QVariant::fromValue<QObject*>(request)}},
                              container.get());
        ASSERT_NE(view.page, nullptr);
        auto* session = view.page->findChild<SelectShowSession*>();
        ASSERT_NE(session, nullptr);
        auto* list = session->listState();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return list->failed(); }));
        const bool shown = kltest::waitFor([&] { return findVisible(view.page, "showListError"); });
        view.grab("show_queue_select_show_error.png");
        ASSERT_TRUE(shown);
        EXPECT_EQ(findVisible(view.page, "showListError")->property("text").toString(),
                  "Error loading shows");
        for (auto* label : view.page->findChildren<QQuickItem*>())
            if (label->isVisible() && label->objectName() != "showListError" &&
                (label->property("text").toString().contains("shows yet") ||
                 label->property("running").toBool()))
                ADD_FAILURE() << "the empty text or the spinner shows beside the error";
        EXPECT_FALSE(answer.has_value()) << "no show is handed back";
    }
}

TEST_F(ShowQueuePageTest, AnUnknownQueueSaysSoAndAnEmptyQueueInvites) {
    page = std::make_unique<EffectsPanelState>(*container, 9999, ShowQueuePageServices{});
    ASSERT_TRUE(kltest::waitFor([&] { return page->screen() != "loading"; }));
    EXPECT_EQ(page->screen(), "missing");
    {
        kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
        ASSERT_NE(view.page, nullptr);
        ASSERT_TRUE(kltest::waitFor([&] { return findVisible(view.page, "showQueueMessage"); }));
        view.grab("show_queue_missing.png");
    }
    page.reset();
    const int empty = int(kltest::await(db.cache->effectsPanelRepo->upsert(
        EffectsPanelSnapshot{.patchLocalId = db.patchId, .name = "Empty", .type = "show-queue"},
        WriteSource::server)));
    page = std::make_unique<EffectsPanelState>(*container, empty, ShowQueuePageServices{});
    ASSERT_TRUE(kltest::waitFor([&] { return page->screen() == "queue"; }));
    page->toggleOverridesSection();
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueuePage.qml", page.get());
    ASSERT_TRUE(kltest::waitFor([&] {
        return findVisible(view.page, "addShowPrompt") &&
               findVisible(view.page, "addOverridePrompt");
    }));
    EXPECT_EQ(page->overrideCount(), 0);
    view.grab("show_queue_empty.png");

    // The options: a fixture on a universe without a route is missing on the network.
    EXPECT_EQ(page->coverage(), "error");
    QQuickItem* options = findVisible(view.page, "showQueueOptions");
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(options));
    QQuickItem* moveRemove = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        moveRemove = findVisible(view.window.contentItem(), "optionsMoveRemove");
        return moveRemove && moveRemove->width() > 0 &&
               findVisible(view.window.contentItem(), "optionsStatus");
    }));
    view.grab("show_queue_options.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(moveRemove));
    ASSERT_TRUE(kltest::waitFor([&] { return page->isEditMode(); }));
}

TEST_F(ShowQueuePageTest, TheAddShowFlowAppendsTheChosenShowAndReturnsToTheQueue) {
    const int third = int(db.show(db.patchId, "Encore"));
    std::function<void(std::optional<QVariantMap>)> answer;
    int chosenFor = 0, popped = 0;
    ShowQueuePageServices s;
    s.chooseShow = [&](int patchId, std::function<void(std::optional<QVariantMap>)> done) {
        chosenFor = patchId;
        answer = std::move(done);
    };
    s.popToQueue = [&] { ++popped; };
    open(std::move(s));
    page->addShowFlow();
    ASSERT_TRUE(answer);
    EXPECT_EQ(chosenFor, db.patchId);
    answer(std::nullopt); // back from the list: nothing added
    EXPECT_EQ(popped, 1);
    page->addShowFlow();
    answer(QVariantMap{{"id", third}, {"name", "Encore"}});
    ASSERT_TRUE(kltest::waitFor([&] { return page->queue()->shows.size() == 3 && popped == 2; }));
    EXPECT_EQ(page->queue()->shows[2]->name, "Encore");
    // The first show added while none is current becomes current without a position.
    ASSERT_TRUE(kltest::waitFor([&] { return page->hasCurrent(); }));
    EXPECT_EQ(page->currentShow()->id, third);
    EXPECT_EQ(page->currentIndex(), -1);
    EXPECT_EQ(page->bottomBarHeight(), 100);
    // The play button does nothing until a show row is tapped.
    page->playPressed();
    kltest::waitFor([] { return false; }, 50);
    EXPECT_EQ(page->currentIndex(), -1);
    EXPECT_NE(page->player()->state().status, QueuePlayerStatus::playing);
    EXPECT_NE(page->player()->state().status, QueuePlayerStatus::preparing);
    // A show that is gone from the store adds nothing.
    page->addShowFlow();
    answer(QVariantMap{{"id", 4242}});
    ASSERT_TRUE(kltest::waitFor([&] { return popped == 3; }));
    EXPECT_EQ(page->queue()->shows.size(), 3u);
}

TEST_F(ShowQueuePageTest, TheAddOverrideFlowStopsThePlayerAndAppendsTheEditorsAnswer) {
    OverrideEditorRequest* asked = nullptr;
    ShowQueuePageServices s;
    s.openOverrideEditor = [&](OverrideEditorRequest* r) { asked = r; };
    open(std::move(s));
    page->playShow(0);
    ASSERT_TRUE(playing(0));
    page->addOverrideFlow(true);
    ASSERT_NE(asked, nullptr);
    std::unique_ptr<OverrideEditorRequest> request(asked);
    EXPECT_EQ(page->player()->state().status, QueuePlayerStatus::stopped);
    // "All Fixtures" and "None" beside the patch's own targets.
    ASSERT_GE(request->groups.size(), 1u);
    EXPECT_EQ(request->groups[0].second->name, "All Fixtures");
    EXPECT_EQ(request->fixtures[0].second->name, "None");
    EXPECT_EQ(request->fixtures.size(), 2u);

    std::vector<QString> toasts;
    SlidersOverrideBody body(std::make_unique<EditorPreview>(), int(request->existingNames.size()));
    EffectsPanelFormWrapperState editor(
        request.get(), &body,
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [] {}});
    EXPECT_EQ(editor.name(), "Custom Effect");
    editor.save();
    EXPECT_EQ(toasts.back(), "You need to select at least one thing to effect.");
    ASSERT_TRUE(body.sliders()->hasChannels());
    body.sliders()->moveFader(1, 180.4); // Dimmer, Red
    editor.setKind(false);
    editor.save();
    ASSERT_TRUE(kltest::waitFor([&] { return page->overrideCount() == 1; }));
    const auto saved = page->queue()->panelItems[0];
    EXPECT_EQ(saved->name, "Custom Effect");
    EXPECT_FALSE(saved->slider);
    EXPECT_FALSE(saved->latch);
    EXPECT_FALSE(saved->fixture); // "All Fixtures": neither a group nor a fixture
    EXPECT_FALSE(saved->fixtureGroup);
    ASSERT_EQ(saved->effect->channelUpdates.size(), 1u);
    EXPECT_EQ(saved->effect->channelUpdates[0].value, 180);
}

// "None" in "Apply to" aims the override at nothing: the store cannot hold such a target, so the
// editor refuses it with its message and stays open, rather than closing on an override that
// the store then throws away. A fixture of the patch is saved and comes back after a reload.
TEST_F(ShowQueuePageTest, AnOverrideOnNoneIsRefusedInTheEditorAndOneOnAFixtureIsStored) {
    std::vector<QString> pageToasts;
    OverrideEditorRequest* asked = nullptr;
    ShowQueuePageServices s;
    s.openOverrideEditor = [&](OverrideEditorRequest* r) { asked = r; };
    s.toast = [&](const QString& t, const QColor&) { pageToasts.push_back(t); };
    open(std::move(s));
    page->addOverrideFlow(true);
    ASSERT_NE(asked, nullptr);
    std::unique_ptr<OverrideEditorRequest> request(asked);
    std::vector<QString> toasts;
    int closed = 0;
    SlidersOverrideBody body(std::make_unique<EditorPreview>(), 0);
    EffectsPanelFormWrapperState editor(
        request.get(), &body,
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [&] { ++closed; }});
    ASSERT_TRUE(body.sliders()->hasChannels());
    body.sliders()->moveFader(1, 150); // Red, on "All Fixtures"
    editor.pickTarget("f-0");
    editor.save();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "You need to select at least one thing to effect.");
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(editor.back()); // "Save?": its "Yep" refuses the same way
    EXPECT_FALSE(editor.saveDialogYep());
    EXPECT_EQ(closed, 0);

    editor.pickTarget(QString("f-%1").arg(db.fixtureId));
    editor.save();
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(kltest::waitFor([&] { return page->overrideCount() == 1; }));
    kltest::await(container->read(editorDrainsProvider)->drainAll());
    EXPECT_TRUE(pageToasts.empty());
    page.reset();
    open();
    ASSERT_EQ(page->queue()->panelItems.size(), 1u);
    const auto stored = page->queue()->panelItems[0];
    ASSERT_TRUE(stored->fixture);
    EXPECT_EQ(stored->fixture->id, db.fixtureId);
    page->activeOverrides()->addOverride(*stored);
    settle();
    EXPECT_EQ(slotOnceSent(1, 2, 150), 150);
}

// ---- the list of a patch's show queues ----

// A patch of many queues: each queue's counts arrive on their own, and the list takes them
// together instead of sorting every row again for each one.
TEST(ShowQueueList, ManyQueuesAreSortedOnceTheirCountsArrive) {
    kltest::ShowDb db;
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    constexpr int kQueues = 300;
    for (int i = 0; i < kQueues; ++i)
        kltest::await(db.cache->effectsPanelRepo->upsert(
            EffectsPanelSnapshot{.patchLocalId = db.patchId,
                                 .name = QString("Queue %1").arg(kQueues - i, 3, 10, QChar('0')),
                                 .type = "show-queue"},
            WriteSource::server));
    ShowQueueListState list(container, db.patchId, {});
    int rebuilt = 0;
    QObject::connect(&list, &NamedRowListState::changed, [&] { ++rebuilt; });
    ASSERT_TRUE(kltest::waitFor([&] { return list.rows().size() == kQueues; }, 20000));
    kltest::waitFor([] { return false; }, 100); // the last counts land
    EXPECT_EQ(list.rows().front().toMap().value("name").toString(), "Queue 001");
    EXPECT_EQ(list.rows().back().toMap().value("name").toString(), "Queue 300");
    EXPECT_LT(rebuilt, 50) << "once per count would be " << 2 * kQueues;
}

TEST(ShowQueueList, CountsFollowTheStoreAndRowsRenameAndDeleteUnderARealPointer) {
    kltest::ShowDb db;
    auto user = std::make_shared<CurrentUserIdNotifier>();
    user->setUserId("user-1");
    ProviderContainer container;
    container.overrideValue(sqlCacheProvider,
                            std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
    container.overrideValue(currentUserIdProvider, user);
    auto queue = [&](const char* name) {
        return int(kltest::await(db.cache->effectsPanelRepo->upsert(
            EffectsPanelSnapshot{.patchLocalId = db.patchId, .name = name, .type = "show-queue"},
            WriteSource::server)));
    };
    std::vector<int> opened;
    ShowQueueListState list(container, db.patchId,
                            {.openQueue = [&](int id) { opened.push_back(id); }});
    ASSERT_TRUE(kltest::waitFor([&] { return !list.loading(); }));
    EXPECT_TRUE(list.rows().isEmpty());
    const int beta = queue("beta");
    queue("Alpha");
    queue("gamma");
    kltest::await(db.cache->effectsPanelRepo->addShowsToPanel(
        {{.effectsPanelLocalId = beta, .showLocalId = db.showId, .orderIndex = 0}},
        WriteSource::server));
    auto names = [&] {
        std::string out;
        for (const auto& r : list.rows())
            out += r.toMap()["name"].toString().toStdString() + ":" +
                   r.toMap()["subtitle"].toString().toStdString() + ",";
        return out;
    };
    ASSERT_TRUE(kltest::waitFor([&] {
        return names() == "Alpha:0 effects,beta:1 effects,gamma:0 effects,";
    })) << names();
    EXPECT_EQ(list.rename(beta, ""), "Please enter a name");
    EXPECT_EQ(list.deleteBody(beta), "beta will be gone forever.");

    kltest::PageView view("qrc:/Pages/Show/Show_Queue/ShowQueueList.qml",
                          QVariantMap{{"listState", QVariant::fromValue(&list)}});
    ASSERT_NE(view.page, nullptr);
    QQuickItem* rename = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        rename = findVisible(view.page, QString("showQueueRename_%1").arg(beta));
        return rename && rename->width() > 0;
    }));
    view.grab("show_queue_list.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(rename));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        field = findVisible(view.window.contentItem(), "showQueueNameField");
        return field != nullptr;
    }));
    field->setProperty("text", "Encore");
    QQuickItem* update = findVisible(view.window.contentItem(), "showQueueRenameConfirm");
    ASSERT_NE(update, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(update));
    ASSERT_TRUE(kltest::waitFor([&] {
        return names() == "Alpha:0 effects,Encore:1 effects,gamma:0 effects,";
    })) << names();
    kltest::waitFor([] { return false; }, 300); // the dialog has closed
    QQuickItem* del = findVisible(view.page, QString("showQueueDelete_%1").arg(beta));
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        confirm = findVisible(view.window.contentItem(), "showQueueDeleteConfirm");
        return confirm && confirm->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(confirm));
    ASSERT_TRUE(kltest::waitFor([&] { return names() == "Alpha:0 effects,gamma:0 effects,"; }))
        << names();
    // A click on the row itself (the shared list's title of the first row) opens it.
    QQuickItem* row = findVisible(view.page, "list-title-0");
    ASSERT_NE(row, nullptr);
    kltest::waitFor([] { return false; }, 300);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(row));
    EXPECT_EQ(opened.size(), 1u);
}

// ---- the override editor ----

// Save tests the name against the queue's other overrides; the "Yep" of "Save?" does not.
TEST(OverrideEditor, SaveTestsTheNameAndTheYepOfSaveDoesNot) {
    OverrideEditorRequest request;
    auto patch = std::make_shared<Patch>(Patch::emptyPatch(1));
    auto queue = std::make_shared<EffectsPanelData>(
        1, "Q",
        std::vector<EffectsPanelItemPtr>{overrideItem("Custom Effect", {{"Red", 1}}, false),
                                         overrideItem("Custom Effect Big", {{"Red", 1}}, false)},
        std::vector<ShowPtr>{}, 60, 1, patch, "");
    request.setTargetsFrom(queue);
    std::optional<std::optional<EffectsPanelItemPtr>> answer;
    request.onResult = [&](std::optional<EffectsPanelItemPtr> r) { answer = r; };
    std::vector<QString> toasts;
    int closed = 0;
    SlidersOverrideBody body(std::make_unique<EditorPreview>(), 2);
    EffectsPanelFormWrapperState editor(
        &request, &body,
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [&] { ++closed; }});
    EXPECT_EQ(editor.name(), "Custom Effect 3");
    editor.setName("Custom Effect");
    editor.save();
    EXPECT_EQ(toasts.back(), "You already have an effect with that name.");
    editor.nameTapped();
    ASSERT_TRUE(editor.back()); // changed: "Save?" first
    // Its "Yep" tests no names: it goes on to build, which finds nothing set.
    EXPECT_FALSE(editor.saveDialogYep());
    EXPECT_EQ(toasts.back(), "You need to select at least one thing to effect.");
    editor.setName("");
    EXPECT_FALSE(editor.saveDialogYep());
    EXPECT_EQ(editor.nameError(), "No");
    editor.setName("Custom Effect ");
    EXPECT_FALSE(editor.saveDialogYep()); // a new name, but nothing set
    EXPECT_EQ(toasts.back(), "You need to select at least one thing to effect.");
    EXPECT_FALSE(answer);
    editor.saveDialogNope();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(closed, 1);
}

TEST(OverrideEditor, TheStylePickerReturnsTheLookAndKeepsTheRest) {
    auto style = EffectsPanelUIData::defaultUI().copyWithLook({.inhibit = true});
    style.colorName = "mauve"; // not in the list
    TileStylePickerState kept(style, "  ", false);
    EXPECT_EQ(kept.previewText(), "Preview");
    EXPECT_EQ(kept.previewSize(), "medium");
    const auto same = kept.result();
    EXPECT_EQ(same.colorName, "mauve");
    EXPECT_EQ(same.color, EffectsPanelUIData::getColor("mauve"));
    EXPECT_EQ(same.size, style.size);
    EXPECT_TRUE(same.inhibit);

    TileStylePickerState picker(style, "Bump", true);
    picker.chooseColor("yellow");
    picker.chooseIcon("star");
    picker.chooseSize(0);
    EXPECT_TRUE(picker.previewDark());
    const auto r = picker.result();
    EXPECT_EQ(r.colorName, "yellow");
    EXPECT_EQ(r.iconName, "star");
    EXPECT_EQ(r.icon, EffectsPanelUIData::getIcon("star"));
    EXPECT_EQ(r.size, "small");
    EXPECT_TRUE(r.inhibit);
}

TEST(OverrideEditor, ThePageAndItsStyleDialogDrawOffscreen) {
    kltest::ShowDb db;
    const PatchPtr patch = kltest::await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    auto queue = std::make_shared<EffectsPanelData>(1, "Q", std::vector<EffectsPanelItemPtr>{},
                                                    std::vector<ShowPtr>{}, 60, 1, patch, "");
    OverrideEditorRequest request;
    request.setTargetsFrom(queue);
    SlidersOverrideBody body(std::make_unique<EditorPreview>(), 0);
    EffectsPanelFormWrapperState editor(&request, &body, {.toast = {}, .close = [] {}});
    kltest::PageView view("qrc:/Pages/Show/Show_Queue/OverrideEditorPage.qml", &editor);
    ASSERT_NE(view.page, nullptr);
    QQuickItem* red = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        red = findVisible(view.page, "fader-1");
        return red && red->height() > 0;
    }));
    view.grab("override_editor.png");
    QQuickItem* styleTile = findVisible(view.page, "overrideStyle");
    ASSERT_NE(styleTile, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(styleTile));
    ASSERT_TRUE(kltest::waitFor([&] { return editor.stylePicker() != nullptr; }));
    editor.stylePicker()->chooseColor("green");
    view.grab("override_style_picker.png");
    editor.saveStyle();
    EXPECT_EQ(editor.style().colorName, "green");
}

} // namespace
