// The play-show page offscreen at 1280x720 over a show stored in a real SQLite file, its
// player wired to a fake node on loopback: preparing, ready, playing with the wake lock held,
// the page covered, the lock-out, the texts; grabs go to PNG files in the working directory.
// Also the waveform on its own. The lock-out itself: play_show_lockout_test.cpp.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/page_container.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Controllers/ShowPlayback/show_waveform.h"
#include "Pages/Show/play_show_page.h"
#include "Pages/Show/play_show_session.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

// ---- Waveform ----

EffectPtr effect(const QString& type, ChannelUpdates u) {
    // Only the type and the channel values are set; all else in the Effect keeps its default, so a
    // waveform test depends on nothing but these two.
    auto e = std::make_shared<Effect>();
    e->type = type;
    e->channelUpdates = std::move(u);
    return e;
}

// Each inner list is one row, and each pair in it is a look with its length in milliseconds. One
// counter hands out the ids of frames and rows alike, so no two share one; a row takes its id
// after its frames, since it is built from them. The frame index starts again at 0 in each row.
ShowData showOf(std::vector<std::vector<std::pair<EffectPtr, int>>> rows, int frameTime = 1000) {
    std::vector<RowPtr> out;
    int id = 1;
    for (auto& r : rows) {
        std::vector<FramePtr> frames;
        int index = 0;
        for (auto& [e, d] : r)
            frames.push_back(std::make_shared<TimelineFrameData>(id++, "S", e, false, index++, d));
        out.push_back(std::make_shared<TimelineRowData>(id++, nullptr, nullptr, frames, "Row",
                                                        int(out.size())));
    }
    return ShowData(1, "Show", nullptr, out, false, 0, frameTime, 0);
}

TEST(ShowWaveform, SamplesBrightnessAndColourOfTheRows) {
    const QColor base("#1F8CF9");
    // A show without rows has nothing to sample, so the result is empty and the 200-sample minimum
    // does not apply.
    EXPECT_TRUE(computeShowWaveform(showOf({}, 0), base, 300).samples.empty());

    auto red = effect("sliders", {{"Red", 255}, {"Dimmer", 128}});
    auto dimOnly = effect("sliders", {{"dimmer", 255}});
    // The scenes last 1000 + 3000 = 4000 ms. A width of 100 is raised to 200 samples, so one
    // sample covers 20 ms and is read at its middle: sample 0 at 10 ms lies in the first scene.
    const auto w = computeShowWaveform(showOf({{{dimOnly, 1000}, {red, 3000}}}), base, 100);
    ASSERT_EQ(w.samples.size(), 200u);           // at least 200
    EXPECT_DOUBLE_EQ(w.samples[0].intensity, 1); // dimmer alone: full, no colour
    EXPECT_EQ(w.samples[0].color, base);
    // t = (50 + 0.5) * 4000 / 200 = 1010: the second scene (an end is exclusive).
    EXPECT_NEAR(w.samples[50].intensity, 128 / 255.0, 1e-9);
    // The colour stays full red although the dimmer is at 128: brightness goes into the intensity
    // alone and does not darken the colour.
    EXPECT_EQ(w.samples[50].color, QColor(255, 0, 0));

    // A "color" value acts as a hue in degrees, so 120 must come out as pure green. With no dimmer
    // beside it the look counts as fully bright.
    auto green = effect("sliders", {{"color", 120}});
    auto blue = effect("sliders", {{"Blue", 255}, {"Dimmer", 128}});
    const auto two = computeShowWaveform(
        showOf({{{effect("x", {{"Red", 255}}), 1000}}, {{blue, 1000}}}), base, 200);
    EXPECT_DOUBLE_EQ(two.samples[0].intensity, 1);
    // Colours of rows that overlap are averaged by brightness. Red has no dimmer and weighs 1,
    // blue weighs 128/255 = 0.502, together 1.502: red is 255 / 1.502 = 170 and blue is 255 *
    // 0.502 / 1.502 = 85. The intensity stays at 1 and does not become the sum.
    EXPECT_EQ(two.samples[0].color, QColor(170, 0, 85)) << two.samples[0].toString().toStdString();
    const auto g = computeShowWaveform(showOf({{{green, 1000}}}), base, 200);
    EXPECT_EQ(g.samples[0].color, QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(g.samples[0].intensity, 1);
}

// ---- The page ----

class PlayShowPageTest : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    // The directory's path is copied into the callback while the fixture is constructed, which
    // works because the base class and its members exist before this field is initialised.
    std::shared_ptr<FileShowBufferCache> cache =
        std::make_shared<FileShowBufferCache>([d = dir.path()] { return d; });
    // Owned here, while the page state gets only a raw pointer to it, so the player has to outlive
    // the state.
    std::unique_ptr<ShowPlayer> player;
    PlaybackLockout lockout;
    std::unique_ptr<PlayShowPageState> state;
    QQmlEngine engine;
    QQuickWindow window;
    // An owning raw pointer: the window is only its visual parent and does not delete it. A test
    // that removes the page early must also set this to nullptr, or TearDown would delete it
    // twice.
    QQuickItem* page = nullptr;
    ShowPtr show;

    // Stores a show of one row with six scenes, reads it back through the same loading code the
    // application uses, and opens the page over a player and a state of its own. The show is not
    // handed to the page here: each test decides when, and whether, to call showLoaded.
    void SetUp() override {
        PlaybackOutput::SetUp();
        // A failed ASSERT in the base class only leaves the base's own SetUp, so it has to be
        // checked here before its members are used.
        if (HasFatalFailure()) return;
        const int row = db.addRow(0, "Front");
        // Scene i holds 40 * (i + 1) for 2 s: 40 from 0 s, 80 from 2 s, 120 from 4 s and so on up
        // to 240, 12 s in all. The slot values and times in the tests below follow from this.
        for (int i = 0; i < 6; ++i)
            db.addFrame(row, i, QStringLiteral("S%1").arg(i), 2000,
                        db.addEffect("S", 40 * (i + 1), 2000));
        // The patch is read first because hydrating the show takes it as an argument.
        const PatchPtr patch = kltest::await(db.store.reading(
            [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
        show = kltest::await(hydrateFullShowFromRepos(db.store, patch, db.showId));
        // The engine is reported as started at all times, so playback does not depend on a real
        // one; the timecode and dropout parts are left at their defaults.
        player = std::make_unique<ShowPlayer>(
            ShowPlayerDeps{.mixer = container->read(timelineLayerMixerProvider),
                           .cache = cache,
                           .store = db.store,
                           .timecode = {},
                           .dropout = {},
                           .engineStarted = [] { return true; }});
        state = std::make_unique<PlayShowPageState>(player.get(), &lockout, wakelock.get(),
                                                    QStringLiteral("Friday Night"));
        kltest::prepareAppQml();
        window.resize(1280, 720);
        window.show();
        QQmlComponent c(&engine, QUrl("qrc:/Pages/Show/PlayShowPage.qml"));
        ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
        // The state is passed at creation, not set afterwards, so the page's bindings find it the
        // first time they are evaluated.
        QObject* o =
            c.createWithInitialProperties({{"pageState", QVariant::fromValue(state.get())}});
        page = qobject_cast<QQuickItem*>(o);
        ASSERT_NE(page, nullptr) << c.errorString().toStdString();
        // Without a visual parent in the window the page would be neither drawn nor reached by
        // mouse and keys.
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1280, 720));
    }
    // Order matters: the page's bindings read the state, and the state points at the player, so
    // each goes before what it uses. The base class, which holds the container with the player's
    // mixer, is torn down last.
    void TearDown() override {
        delete page;
        state.reset();
        player.reset();
        PlaybackOutput::TearDown();
    }
    // The play-show route of the stored show, drawn in the window, and the page state it made.
    void openRouteInWindow(std::unique_ptr<QObject>& route, PlayShowPageState*& opened) {
        // Call useStore and useContainerFor first, as the route takes its store from the engine's
        // container. An ASSERT in here ends only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null page state.
        QQmlComponent c(&engine, QUrl("qrc:/Pages/Show/PlayShowRoute.qml"));
        ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
        route.reset(c.createWithInitialProperties(
            {{"show", QVariantMap{{"id", db.showId}, {"name", "Saturday"}}}}));
        auto* routeItem = qobject_cast<QQuickItem*>(route.get());
        ASSERT_NE(routeItem, nullptr) << c.errorString().toStdString();
        routeItem->setParentItem(window.contentItem());
        routeItem->setSize(QSizeF(1280, 720));
        auto* session = route->findChild<PlayShowSession*>();
        ASSERT_NE(session, nullptr);
        opened = session->pageState();
        ASSERT_NE(opened, nullptr);
    }
    // The application's store for the route: opened, and read by the repositories.
    void useStore() {
        // The test database keeps ownership of the cache: the empty deleter stops the container
        // from freeing it a second time. Both providers get the same pointer, so a write through a
        // repository lands in the database that the route reads.
        auto shared = std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {});
        container->overrideValue(databaseProvider, shared);
        container->overrideValue(sqlCacheProvider, shared);
    }
    // Reads from the fixture's own page, so it cannot be used once a test has deleted that page. A
    // name that is not found gives "<missing>", which makes the comparison fail with a readable
    // value.
    QString text(const char* name) {
        auto* item = page->findChild<QObject*>(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    void grab(const QString& file) {
        // The condition is never true, so this simply runs the event loop for 300 ms and lets
        // transitions and pending redraws finish before the picture is taken.
        kltest::waitFor([] { return false; }, 300);
        const QImage image = window.grabWindow();
        // grabWindow counts in device pixels, so this size holds only where the device pixel ratio
        // is 1.
        EXPECT_EQ(image.size(), QSize(1280, 720));
        image.save(QDir::current().filePath(file));
    }
};

TEST_F(PlayShowPageTest, PreparesPlaysAndStopsWhenCovered) {
    EXPECT_EQ(state->body(), "preparing");
    // Handing over the show starts the bake, which ends later on the event loop, so the change to
    // "player" has to be waited for.
    state->showLoaded(show);
    EXPECT_TRUE(kltest::waitFor([&] { return state->body() == "player"; }));
    EXPECT_EQ(text("totalText"), "0:12");
    EXPECT_EQ(text("playLabel"), "Play");
    state->togglePlay();
    EXPECT_TRUE(wakelock->isHeld("play-show"));
    // The value travels over the network to the fake node, so it is polled. Waiting for it also
    // makes certain that playback has begun before the clock moves.
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    // The test's clock jumps without real waiting. At 3.5 s the position reads 0:03, cut down and
    // not rounded, and the second scene (2 s to 4 s) puts out 80.
    vc->advance(3500ms);
    EXPECT_EQ(text("positionText"), "0:03");
    EXPECT_EQ(text("playLabel"), "Pause");
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 80; })) << slot(1, 1);
    state->setChase(true);
    grab("kelvora_play_show_playing.png");

    // A pause keeps the position, hence "Resume" on the button, but lets the wake lock go, as the
    // screen need not stay on for a show that stands still.
    state->togglePlay();
    EXPECT_EQ(text("playLabel"), "Resume");
    EXPECT_FALSE(wakelock->isHeld("play-show"));
    // The show runs again here so that covering the page has something to stop.
    state->togglePlay();
    // Another page on top stops the show and frees its channels.
    state->currentPageChanged("settings");
    // "Play" and not "Resume": covering the page is a full stop, not a pause.
    EXPECT_EQ(text("playLabel"), "Play");
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);

    // The page state was given this same lockout object, so engaging it directly, without the
    // dialog, has to show on the page.
    EXPECT_TRUE(lockout.engage("1234", false));
    EXPECT_EQ(text("lockLabel"), "Locked");
    grab("kelvora_play_show_locked.png");
}

// A save gives the show's scenes their server ids one by one, and the page gets the show again
// after each: the bars stay as they are unless the looks changed.
TEST_F(PlayShowPageTest, AReloadThatLeavesTheLooksKeepsTheWaveformsBars) {
    state->showLoaded(show);
    ASSERT_TRUE(kltest::waitFor([&] { return state->body() == "player"; }));
    // The bars depend on the width. If the layout has not reported one yet, a width is set by hand
    // so that there are samples to compare.
    if (state->waveformWidth() <= 0) state->setWaveformWidth(700);
    ASSERT_FALSE(state->waveformSamples().isEmpty());
    // The spy starts after the first load, so it counts only what the later loads cause.
    QSignalSpy redrawn(state.get(), &PlayShowPageState::waveformChanged);
    ShowPtr saved = show->copyWithMap({});
    for (const RowPtr& row : saved->timelineRows) {
        // Both ids move while lengths and looks stay the same, as they do after a save.
        row->id += 100;
        for (const FramePtr& frame : row->frames)
            frame->id += 1000;
    }
    state->showLoaded(saved);
    EXPECT_EQ(redrawn.count(), 0);

    ShowPtr edited = saved->copyWithMap({});
    // The first scene grows from 2 s to 6 s and the show from 12 s to 16 s, so all the bars shift;
    // one load must announce that exactly once.
    edited->timelineRows[0]->frames[0]->duration = 6000;
    state->showLoaded(edited);
    EXPECT_EQ(redrawn.count(), 1);
}

TEST_F(PlayShowPageTest, ErrorsOfferRetryAndTheTextsFollowTheRules) {
    state->showFailed("disk on fire");
    EXPECT_EQ(state->body(), "error");
    EXPECT_EQ(text("errorText"), "Could not load this show.\ndisk on fire");
    grab("kelvora_play_show_error.png");
    // A missing show replaces the earlier failure's text entirely, including its "Could not load"
    // line.
    state->showMissing();
    EXPECT_EQ(text("errorText"), "Show not found.");

    struct Width {
        double available;
        int samples;
    };
    // The count does not simply equal the width: 400 gives 320 samples and 1200 gives 768, while
    // 200 gives 200, the least the waveform uses.
    for (auto c : {Width{400, 320}, Width{1200, 768}, Width{200, 200}})
        EXPECT_EQ(state->sampleCountFor(c.available), c.samples) << c.available;
    EXPECT_EQ(PlayShowPageState::formatMs(0), "0:00");
    // Part seconds are dropped, not rounded, so 59,999 ms is still 0:59.
    EXPECT_EQ(PlayShowPageState::formatMs(59'999), "0:59");
    EXPECT_EQ(PlayShowPageState::formatMs(61'000), "1:01");
    // There is no hours field: 3,725 s is 62 * 60 + 5, and the minutes simply run past 59.
    EXPECT_EQ(PlayShowPageState::formatMs(3'725'000), "62:05");
    // Zero carries no sign, while a positive offset shows its plus.
    EXPECT_EQ(PlayShowPageState::formatOffset(0), "0 ms");
    EXPECT_EQ(PlayShowPageState::formatOffset(20), "+20 ms");
    EXPECT_EQ(PlayShowPageState::formatOffset(-30), "-30 ms");
}

TEST_F(PlayShowPageTest, ASecondBakeWhileOneRunsIsDroppedAndTheStateIsACopy) {
    // The page normally brings the service; here the player is used without showLoaded, so the
    // test attaches one before it bakes.
    player->attach(std::make_unique<ShowPlayerService>());
    auto first = player->bake(show);
    // Asked for before the event loop has run again, so the first bake is still going.
    auto second = player->bake(show);
    EXPECT_TRUE(second.isFinished()); // dropped at once
    // Dropping the second request must not clear the flag that belongs to the first.
    EXPECT_TRUE(player->baking());
    kltest::await(first);
    EXPECT_FALSE(player->baking());
    ShowPlayerState s = player->state();
    EXPECT_EQ(s.status, ShowPlayerStatus::ready);
    EXPECT_EQ(s.universes, std::vector<int>{1});
    // Changing the returned state must leave the player alone: 99 goes into the copy, and a fresh
    // read still gives universe 1 only.
    s.universes.push_back(99);
    EXPECT_EQ(player->state().universes, std::vector<int>{1});
    // Without a service nothing plays and the diagnostics keep their defaults.
    ShowPlayer bare(ShowPlayerDeps{.mixer = container->read(timelineLayerMixerProvider)});
    bare.play();
    EXPECT_EQ(bare.positionMs(), 0);
    EXPECT_EQ(bare.chaseRate(), 1.0);
}

// The route opens with the show's list row and builds the page from the shared parts.
TEST_F(PlayShowPageTest, TheRouteOpensTheStoredShowAndPlaysIt) {
    useStore();
    // The route builds its own player, so the cache reaches it through the container; like all
    // overrides here it is set before the route is created.
    container->overrideValue(showBufferCacheProvider,
                             std::static_pointer_cast<ShowBufferCache>(cache));
    useContainerFor(engine, *container);
    QQmlComponent c(&engine, QUrl("qrc:/Pages/Show/PlayShowRoute.qml"));
    ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
    std::unique_ptr<QObject> route(c.createWithInitialProperties(
        {{"show", QVariantMap{{"id", db.showId}, {"name", "Saturday"}}}}));
    ASSERT_NE(route, nullptr) << c.errorString().toStdString();
    auto* session = route->findChild<PlayShowSession*>();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->pageState(), nullptr);
    PlayShowPageState* opened = session->pageState();
    // The title is the name in the list row that was passed in, so it can be shown before the show
    // has been loaded.
    EXPECT_EQ(opened->title(), "Saturday");
    // No showLoaded call here: the route reads the show from the store and bakes it by itself.
    ASSERT_TRUE(kltest::waitFor([&] { return opened->body() == "player"; }))
        << opened->body().toStdString();
    EXPECT_NE(route->findChild<QObject*>("playShowPage"), nullptr);
    opened->togglePlay();
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    // Destroyed while playing and without a call to stop, so the clean-up has to come from the
    // route going away.
    route.reset();
    // Leaving the route takes the show's channels off stage.
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);

    // A row without an id opens nothing.
    PlayShowSession none;
    none.setShow({{"name", "No id"}});
    EXPECT_EQ(none.pageState(), nullptr);
}

TEST_F(PlayShowPageTest, AShowWhosePatchIsMissingSaysWhyInsteadOfPlayingNothing) {
    useStore();
    container->overrideValue(showBufferCacheProvider,
                             std::static_pointer_cast<ShowBufferCache>(cache));
    // Written straight into the file before the route opens, so the show's row is still there but
    // points at a patch that does not exist.
    kltest::RawDb(db.path).exec(
        QString("UPDATE drift_shows SET patch_local_id = 999 WHERE local_id = %1").arg(db.showId));
    useContainerFor(engine, *container);
    QQmlComponent c(&engine, QUrl("qrc:/Pages/Show/PlayShowRoute.qml"));
    std::unique_ptr<QObject> route(
        c.createWithInitialProperties({{"show", QVariantMap{{"id", db.showId}}}}));
    ASSERT_NE(route, nullptr) << c.errorString().toStdString();
    auto* session = route->findChild<PlayShowSession*>();
    ASSERT_NE(session, nullptr);
    PlayShowPageState* opened = session->pageState();
    ASSERT_NE(opened, nullptr);
    // The load fails after the route is already up, so the reason is waited for; it is the shared
    // text from the hydration helpers.
    EXPECT_TRUE(kltest::waitFor([&] {
        return opened->errorMessage().contains(missingPatchReason());
    })) << opened->errorMessage().toStdString();
    EXPECT_NE(opened->body(), "player");
    route.reset();
}

QQuickItem* findItem(QQuickItem* root, const QString& name);

// The lock-out as a user meets it on the page: real clicks and keys on the window.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    // Walks the visual tree, not the QObject tree, because an open dialog's items hang under the
    // window's content item and not under the page. isVisible also takes the parents into account,
    // so an item in a closed dialog is not found. A null root gives null.
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (auto* f = findItem(c, name)) return f;
    return nullptr;
}

TEST_F(PlayShowPageTest, TheLockOutGuardsThePage) {
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    // Two entries, so that the back button has a page to return to: depth 2 means back was
    // refused, depth 1 that it worked.
    nav.push("patches", QUrl(), RouteKind::swipeable);
    nav.push("play-show", QUrl(), RouteKind::slideLeft);
    state->showLoaded(show);
    ASSERT_TRUE(kltest::waitFor([&] { return state->body() == "player"; }));
    // Clicks the centre of the item's place in the window, so whatever lies on top there receives
    // the click. An item that is not found is recorded as a failure and the test goes on. The 50
    // ms let the page react before the next step.
    auto click = [&](const QString& name) {
        QQuickItem* item = findItem(window.contentItem(), name);
        if (!item) {
            ADD_FAILURE() << "no " << name.toStdString();
            return;
        }
        const QPoint at =
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        kltest::waitFor([] { return false; }, 50);
    };
    // The keys go to the window and from there to the item with focus. No test step clicks the
    // code field, so this also relies on the dialog giving it focus when it opens.
    auto typeText = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    };
    // Looks on the page and not in the visual tree, since a dialog is a popup object and not an
    // item. "opened" turns true only when the opening transition is over, so keys sent after it do
    // not arrive too early.
    auto opened = [&](const char* dialog) {
        auto* d = page->findChild<QObject*>(dialog);
        return d && d->property("opened").toBool();
    };
    // "visible" stays true until the closing transition ends. A dialog that does not exist counts
    // as neither opened nor gone, so waiting for it fails.
    auto gone = [&](const char* dialog) {
        auto* d = page->findChild<QObject*>(dialog);
        return d && !d->property("visible").toBool();
    };

    // The lock button opens the setup dialog; a code and Lock engage the lock.
    click("lockButton");
    ASSERT_TRUE(kltest::waitFor([&] { return opened("lockoutSetupDialog"); }));
    QQuickItem* confirm = findItem(window.contentItem(), "lockout-setup-confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isEnabled());
    // The letter is refused and the code stops at four digits: of 1, 2, a, 3, 4, 5 the field keeps
    // 1234.
    typeText("12a345");
    EXPECT_EQ(findItem(window.contentItem(), "lockout-code-field")->property("text"), "1234");
    EXPECT_TRUE(confirm->isEnabled());
    grab("kelvora_lockout_setup.png");
    click("lockout-setup-confirm");
    ASSERT_TRUE(kltest::waitFor([&] { return gone("lockoutSetupDialog"); }));
    EXPECT_TRUE(lockout.locked());
    // Lock-all is a choice in the dialog that starts switched off, so this lock only withholds
    // parts of the page.
    EXPECT_FALSE(lockout.lockAll());
    EXPECT_FALSE(findItem(window.contentItem(), "chaseSwitch")); // editing withheld

    // Back is refused while locked and asks for the code instead.
    click("leadingButton");
    EXPECT_EQ(nav.depth(), 2);
    ASSERT_TRUE(kltest::waitFor([&] { return opened("lockoutUnlockDialog"); }));
    // The fourth digit checks the code at once, with no button to press. A wrong one keeps the
    // lock and empties the field, so the next try can be typed straight away.
    typeText("0000");
    EXPECT_TRUE(lockout.locked());
    EXPECT_EQ(findItem(window.contentItem(), "lockout-wrong-code")->property("text"), "Wrong code");
    EXPECT_EQ(findItem(window.contentItem(), "lockout-code-field")->property("text"), "");
    grab("kelvora_lockout_wrong_code.png");
    typeText("1234");
    EXPECT_FALSE(lockout.locked());
    ASSERT_TRUE(kltest::waitFor([&] { return gone("lockoutUnlockDialog"); }));
    EXPECT_FALSE(lockout.dialogOpen());

    // Lock-all: nothing on the page responds; a tap or Enter opens one unlock dialog.
    click("lockButton");
    ASSERT_TRUE(kltest::waitFor([&] { return opened("lockoutSetupDialog"); }));
    // The switch is clicked before the code is typed, so the digits must still reach the code
    // field after the focus could have moved to the switch.
    click("lockout-lock-all-switch");
    typeText("4321");
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(kltest::waitFor([&] { return gone("lockoutSetupDialog"); }));
    ASSERT_TRUE(lockout.lockAll());
    QQuickItem* overlay = findItem(window.contentItem(), "lockout-overlay");
    ASSERT_NE(overlay, nullptr);
    // The overlay needs the focus: keys go to the focused item, so controls under it could
    // otherwise still be worked from the keyboard.
    EXPECT_TRUE(overlay->hasActiveFocus());
    grab("kelvora_lockout_lock_all.png");
    // Tab must not move the focus to a control beneath, and an ordinary letter must not open the
    // unlock dialog.
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_TRUE(overlay->hasActiveFocus());
    EXPECT_FALSE(opened("lockoutUnlockDialog"));
    // findItem still finds the covered button, as covered is not the same as invisible, but the
    // click lands on the overlay, which asks for the code.
    click("playButton"); // under the overlay: the show does not start
    EXPECT_FALSE(state->playing());
    ASSERT_TRUE(kltest::waitFor([&] { return opened("lockoutUnlockDialog"); }));
    lockout.requestUnlock(); // a second request while one is open shows nothing more
    EXPECT_TRUE(lockout.dialogOpen());
    typeText("4321");
    ASSERT_TRUE(kltest::waitFor([&] { return gone("lockoutUnlockDialog"); }));
    EXPECT_FALSE(lockout.locked());

    // Unlocked, back leaves the page.
    click("leadingButton");
    EXPECT_EQ(nav.depth(), 1);
    // The navigator lives on this test's stack, so the global pointer to it is cleared before it
    // goes.
    AppNavigator::setInstance(nullptr);
}

} // namespace

// A load that fails leaves the page on its error; Retry, clicked, loads and bakes the show
// again. Then the open page follows the stored show: a scene's new length reaches it.
TEST_F(PlayShowPageTest, RetryLoadsTheShowAgainAndThePageFollowsItsEdits) {
    useStore();
    container->overrideValue(showBufferCacheProvider,
                             std::static_pointer_cast<ShowBufferCache>(cache));
    // The scenes' table out of reach: every read of the show fails.
    kltest::RawDb(db.path).exec("ALTER TABLE drift_timeline_frames RENAME TO frames_away");
    useContainerFor(engine, *container);
    // The fixture's page would lie in the same window with the same object names, and findItem
    // could return its items in place of the route's.
    delete page;
    page = nullptr;
    std::unique_ptr<QObject> route;
    PlayShowPageState* opened = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRouteInWindow(route, opened));
    ASSERT_TRUE(kltest::waitFor([&] { return opened->body() == "error"; }))
        << opened->body().toStdString();
    EXPECT_TRUE(opened->errorMessage().startsWith("Could not load this show.\n"))
        << opened->errorMessage().toStdString();
    grab("kelvora_play_show_load_failed.png");

    // The table is back before the click, so the same load now succeeds; nothing but Retry starts
    // it again.
    kltest::RawDb(db.path).exec("ALTER TABLE frames_away RENAME TO drift_timeline_frames");
    QQuickItem* retry = findItem(window.contentItem(), "retryButton");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(
        &window, Qt::LeftButton, {},
        retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
    ASSERT_TRUE(kltest::waitFor([&] { return opened->body() == "player"; }))
        << opened->body().toStdString() << " " << opened->errorMessage().toStdString();
    ASSERT_NE(opened->show(), nullptr);
    // Playing shows that Retry also baked the show: the first scene's 40 has to reach the node.
    opened->togglePlay();
    EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 40; })) << slot(1, 1);
    opened->stop();

    // An edit of the show's scenes while the page is open reaches it.
    const auto firstDuration = [&] {
        // Returns -1 while there is no show or no scene, so it can be polled while the page swaps
        // one show for another.
        const ShowPtr s = opened->show();
        return s && !s->timelineRows.empty() && !s->timelineRows[0]->frames.empty()
                   ? s->timelineRows[0]->frames[0]->duration
                   : -1;
    };
    EXPECT_EQ(firstDuration(), 2000);
    const auto frames = kltest::await(
        db.cache->timelineFrameRepo->getFramesForRow(opened->show()->timelineRows[0]->id));
    ASSERT_FALSE(frames.empty());
    // Written through the repository that the route's store shares, as an edit elsewhere in the
    // application would be, and not behind its back with RawDb.
    kltest::await(db.cache->timelineFrameRepo->updateDuration(int(frames[0].localId), 3000,
                                                              WriteSource::user, "user-1"));
    EXPECT_TRUE(kltest::waitFor([&] { return firstDuration() == 3000; })) << firstDuration();
    EXPECT_EQ(opened->body(), "player");
    grab("kelvora_play_show_after_retry.png");
    route.reset();
}

// A scene whose stored look no longer reads (a cut text in the file) is read as a scene
// without values: the show plays, that scene with nothing of its own (dark, or with tracking
// on what came before it still standing) and every other scene as stored, and the page names
// the scene and its row. The file keeps what it holds.
TEST_F(PlayShowPageTest, AShowWithAnUnreadableScenePlaysItWithoutItsLookAndSaysWhich) {
    useStore();
    container->overrideValue(showBufferCacheProvider,
                             std::static_pointer_cast<ShowBufferCache>(cache));
    const QString look = db.scalar("SELECT e.channel_updates FROM drift_effects e JOIN "
                                   "drift_timeline_frames f ON f.effect_local_id = e.local_id "
                                   "WHERE f.name = 'S2'");
    ASSERT_FALSE(look.isEmpty());
    // Half of the stored text breaks off in the middle, so it can no longer be parsed as a whole.
    const QString cut = look.left(look.size() / 2);
    // The scenes were each stored with an effect of their own, so cutting this one leaves the
    // looks of the other five as they are.
    kltest::RawDb(db.path).exec(QStringLiteral("UPDATE drift_effects SET channel_updates = '%1' "
                                               "WHERE local_id = (SELECT effect_local_id FROM "
                                               "drift_timeline_frames WHERE name = 'S2')")
                                    .arg(cut));
    useContainerFor(engine, *container);
    delete page;
    page = nullptr;
    // S0..S5 hold 40, 80, ... for 2 s each; S2 (120 as stored) cannot be read.
    struct Case {
        bool tracking;
        int duringS2;
    };
    // With tracking off the scene puts out nothing, so the slot falls to 0. With tracking on, the
    // 80 of S1 still stands.
    for (const Case c : {Case{false, 0}, Case{true, 80}}) {
        SCOPED_TRACE(c.tracking ? "tracking on" : "tracking off");
        // Set before the route opens, so that the show is baked with this case's choice.
        preferences().setValue("show-tracking-enabled", c.tracking);
        std::unique_ptr<QObject> route;
        PlayShowPageState* opened = nullptr;
        ASSERT_NO_FATAL_FAILURE(openRouteInWindow(route, opened));
        ASSERT_TRUE(kltest::waitFor([&] { return opened->body() == "player"; }))
            << opened->body().toStdString() << " " << opened->errorMessage().toStdString();
        const QString said = "The scene \"S2\" in the row \"Front\" could not be read, so it "
                             "plays without its look.";
        EXPECT_EQ(opened->notice(), said);
        auto* notice = findItem(window.contentItem(), "noticeText");
        ASSERT_NE(notice, nullptr) << "the page does not show which scene";
        EXPECT_EQ(notice->property("text").toString(), said);
        if (!c.tracking) grab("kelvora_play_show_unreadable_scene.png");
        // The scene comes marked, without values; its neighbours as stored.
        ASSERT_NE(opened->show(), nullptr);
        const auto& frames = opened->show()->timelineRows.at(0)->frames;
        // Guards the indexes 2 and 3 used below.
        ASSERT_GE(frames.size(), 4u);
        EXPECT_TRUE(frames[2]->errorMessage.has_value());
        EXPECT_TRUE(frames[2]->effect->channelUpdates.empty());
        EXPECT_FALSE(frames[3]->errorMessage.has_value());

        opened->togglePlay();
        EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 40; })) << slot(1, 1);
        vc->advance(2500ms);
        EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 80; })) << slot(1, 1);
        vc->advance(2000ms); // 4.5 s: inside S2
        EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == c.duringS2; })) << slot(1, 1);
        vc->advance(2000ms); // 6.5 s: S3 as stored
        EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 160; })) << slot(1, 1);
        opened->stop();
        route.reset();
        // Waiting for the dark slot keeps a value left over from this case from satisfying the
        // next case's first check.
        EXPECT_TRUE(kltest::waitFor([&] { return slot(1, 1) == 0; })) << slot(1, 1);
    }
    // Loading and playing the show twice must not write the emptied look back over the stored
    // text.
    EXPECT_EQ(db.scalar("SELECT e.channel_updates FROM drift_effects e JOIN "
                        "drift_timeline_frames f ON f.effect_local_id = e.local_id "
                        "WHERE f.name = 'S2'"),
              cut);
}
