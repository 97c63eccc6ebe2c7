// The single patch page, the group page and the add-fixture wizard over a real SQLite file:
// offscreen at 1280x720, driven from C++ through their state holders, and grabbed to PNG.
#include "Pages/Patch/patch_routes.h"

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Patch/patch_list_page.h"
#include "Pages/Patch/patch_map_page.h"
#include "Pages/Profiles/create_custom_fixture_page.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/forms/fixture_form.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QPointingDevice>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace kl;
using kltest::await;

namespace {

// Sixteen channels numbered 1 to 16 without a gap, in the shape the profile's channelsJson takes.
// The count has to agree with the channel count of 16 that copies() and the wizard test pass
// beside it, because the addresses the tests expect (17, 33) come from blocks of sixteen.
const char* kSixteen = R"([{"name":"Dimmer","channelNumber":1},{"name":"Pan","channelNumber":2},)"
                       R"({"name":"Tilt","channelNumber":3},{"name":"Ch4","channelNumber":4},)"
                       R"({"name":"Ch5","channelNumber":5},{"name":"Ch6","channelNumber":6},)"
                       R"({"name":"Ch7","channelNumber":7},{"name":"Ch8","channelNumber":8},)"
                       R"({"name":"Ch9","channelNumber":9},{"name":"Ch10","channelNumber":10},)"
                       R"({"name":"Ch11","channelNumber":11},{"name":"Ch12","channelNumber":12},)"
                       R"({"name":"Ch13","channelNumber":13},{"name":"Ch14","channelNumber":14},)"
                       R"({"name":"Ch15","channelNumber":15},{"name":"Ch16","channelNumber":16}])";

// Answers a future that is already finished, for fake services that have nothing to wait for. The
// result is added before finish(), since a finished promise takes no more results.
template <class T> QFuture<T> ready(T v) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(v));
    p.finish();
    return p.future();
}

// A page of this folder, or (no file) the window alone.
struct PageView : kltest::PageView {
    // With a null file the base class gets an empty address, so a test can use the view's window
    // and engine and create the page component itself, as the route test does.
    PageView(const char* file, QObject* state)
        : kltest::PageView(file ? QStringLiteral("qrc:/Pages/Patch/") + file : QString(), state) {}
};

// GoogleTest makes a new object of this class for each test, so each has its own database,
// container, user and toast list. The member order matters: the container is declared after the
// database and so destroyed before it, while the cache it points to still exists.
class PatchPages : public ::testing::Test {
protected:
    // Owns the SqlCache that the container and the helpers below work on, and the SQLite file that
    // cell() and RawDb read.
    kltest::RepoDb db;
    ProviderContainer container;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    std::vector<QString> toasts;

    void SetUp() override {
        // The shared pointer has a deleter that does nothing, because the cache belongs to `db`.
        // With an ordinary deleter the container would free an object it does not own, and `db`
        // would then free it again.
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        // The tests keep this notifier and call setUserId("u2") on it later. The container holds
        // the same object, so the change of user reaches the right-to-edit check without a new
        // container.
        user->setUserId("u1");
        container.overrideValue(currentUserIdProvider, user);
        // The custom fixture's channel list drives no real output here.
        container.overrideValue(dmxOutputProvider, std::make_shared<DmxOutput>(nullptr, nullptr));
    }
    // Generous: it returns as soon as the condition holds, and a full parallel test run can
    // stall a page's database writes for seconds.
    template <class F> bool until(F f) { return kltest::waitFor(f, 20000); }
    // Waits out a condition that never holds, so it takes the full 60 ms. It stands before checks
    // that something did not happen: without it they could pass merely because the work had not
    // run yet.
    void settle() {
        kltest::waitFor([] { return false; }, 60);
    }
    ShowStore store() { return ShowStore::of(db.c()); }

    // Stores the patch through the same action provider that the pages use and waits for it, so
    // the row exists when this returns. The answer is the local id, which the tests narrow to int
    // for the page states.
    std::int64_t newPatch(const QString& name) {
        return await(container.read(patchActionsProvider)->upsertPatch(PatchSnapshot{.name = name}))
            .localId;
    }
    // A new snapshot at each call and tied to no fixture: libraryFixture() fills in the owner's
    // id, while patchFixtureCopies() takes it as it is.
    FixtureProfileSnapshot sixteen() {
        return FixtureProfileSnapshot{.channelsJson = QString::fromUtf8(kSixteen), .name = "16ch"};
    }
    // Patches `count` fixtures one after another from address `start`, each taking 16 channels:
    // two from 17 land at 17 and 33. Several copies get numbered names ("Spot 1", "Spot 2"). The
    // caller has to leave room, as 30 from address 1 already fill 1 to 480 of a universe's 512.
    void copies(std::int64_t patchId, const QString& name, int count, int start) {
        await(container.read(fixtureActionsProvider)
                  ->patchFixtureCopies(FixtureSnapshot{.name = name,
                                                       .startingDmxAddress = start,
                                                       .patchId = patchId,
                                                       .universe = 1},
                                       count, QString("Acme"), 16, sixteen()));
    }
    // A library fixture with a 16-channel profile of its own.
    std::int64_t libraryFixture(const QString& name, const QString& creator, bool verified) {
        // The fixture is stored first because the profile row needs its local id. No patchId is
        // set, and that is what tells a library row from a patched one in the queries further
        // down.
        const auto id = await(db.c().fixtureRepo->upsert(
            FixtureSnapshot{.name = name, .createdById = creator, .verified = verified},
            WriteSource::server));
        auto p = sixteen();
        p.fixtureLocalId = id;
        await(db.c().fixtureProfileRepo->upsert(p, WriteSource::server));
        return id;
    }
    // A reading of the patch as it is stored now; later writes do not reach the copy, so a test
    // that changes the patch has to ask again. The id must be that of a stored patch, since the
    // answer is dereferenced at once. The lambda holds its own copy of the store.
    Patch storedPatch(std::int64_t id) {
        return *await(
            store().reading([st = store(), id](SqlSession&) { return assemblePatchIn(st, id); }));
    }
    // Answers the single value as text, which is why counts are compared with "0" or "2" and ids
    // go through toLongLong().
    QString cell(const QString& sql) { return db.scalar(sql); }
};

} // namespace

// Walks one page state through its fixtures tab, groups tab, multiple selection and the answers of
// the configure pages, then opens the same patch as another user. The steps build on each other:
// the list compared near the end holds what was opened along the way, in order.
TEST_F(PatchPages, SinglePatchListsFixturesAndGroupsAndOffersOnlyWhatTheUserMayDo) {
    const auto id = newPatch("Stage");
    copies(id, "Spot", 2, 17); // Spot 1 at 17, Spot 2 at 33
    // A fixture without a profile or an address: "Not configured!", listed first.
    await(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Hazer", .createdById = "u1", .patchId = id, .universe = 1},
        WriteSource::server));
    // copies() hands back no ids, so the id is looked up by the name the copy was given.
    const auto spot1 =
        cell("SELECT local_id FROM drift_fixtures WHERE name = 'Spot 1'").toLongLong();
    // One member, Spot 1, gives the group row its "Contains 1 fixture" below.
    await(container.read(fixtureGroupActionsProvider)
              ->upsertFixtureGroup(FixtureGroupSnapshot{.name = "Front", .patchLocalId = id},
                                   {spot1}));

    // The fake services write to this one list, so comparing it checks the order of the openings
    // as well as their content.
    std::vector<QString> opened;
    std::vector<int> remembered;
    SinglePatchServices s;
    // Just the multi-configure route is reported as present. The main button can then hand the
    // ticked fixtures on, while live control stays unavailable.
    s.routeExists = [](const QString& r) { return r == "multi-fixture-edit"; };
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    // The suffix makes a lost right to edit show up in the comparison of `opened`. The callback is
    // left unused, as no group result is needed here.
    s.openGroup = [&](const Patch&, const FixtureGroup& g, bool mayEdit,
                      std::function<void(GroupPageResult)>) {
        opened.push_back("group:" + g.name + (mayEdit ? "" : ":readonly"));
    };
    // The callbacks are kept instead of answered at once, so the test can later give several
    // answers in turn, as the configure pages would, and look at the list after each.
    PageResultCallback configured, multiConfigured;
    s.openMultiConfigure = [&](const std::vector<FixturePtr>& f, const Patch&,
                               PageResultCallback done) {
        opened.push_back(QString("multi:%1").arg(f.size()));
        multiConfigured = done;
    };
    s.openConfigure = [&](int fixtureId, const Patch&, PageResultCallback done) {
        opened.push_back(QString("configure:%1").arg(fixtureId));
        configured = done;
    };
    // Asks the real rule through the container instead of a fixed answer, so the same services
    // refuse once the user is "u2".
    s.mayEditPatch = [this](int pid) { return mayEditPatch(container, pid); };
    s.rememberLastPatch = [&](int pid) { remembered.push_back(pid); };
    // The test owns the state and deletes it itself further down, before it opens the patch again
    // as another user.
    auto* state = new SinglePatchPageState(container, int(id), "Stage", s);
    PageView view("SinglePatchPage.qml", state);
    // The rows and the right to edit arrive separately, so both are waited for. With the rows
    // alone, the button checks below could run too early.
    ASSERT_TRUE(until([&] { return state->fixtures().size() == 3 && state->canEdit(); }));
    state->firstFrameShown();
    state->firstFrameShown();
    EXPECT_EQ(remembered, (std::vector<int>{int(id)})); // once per opening

    // A copy of the list at this moment. Its first entry is still used for Hazer's id after the
    // page has changed.
    const auto rows = state->fixtures();
    EXPECT_EQ(rows[0].toMap()["name"], "Hazer");
    EXPECT_EQ(rows[0].toMap()["subtitle"], "Not configured!");
    EXPECT_EQ(rows[1].toMap()["name"], "Spot 1");
    EXPECT_EQ(rows[1].toMap()["subtitle"], "16ch");
    EXPECT_FALSE(state->interactionAvailable()); // live control is not in this build
    EXPECT_TRUE(state->raisedButtons());
    view.grab("kelvora_single_patch.png");
    kltest::expectButtonsAsWorded(view.window);

    // Sub-tab 1 holds the groups and 0 the fixtures; the main button changes its meaning with
    // them.
    state->selectSubTab(1);
    ASSERT_EQ(state->groups().size(), 1);
    EXPECT_EQ(state->groups()[0].toMap()["subtitle"], "Contains 1 fixture");
    EXPECT_EQ(state->mainButton(), "group");
    EXPECT_EQ(state->newGroupProposal(), "Group 1");
    // An empty name falls back to the proposal, so this opens the group page as "Group 1", the
    // first entry expected in `opened`. The next call opens the stored group, "Front".
    state->createGroup("");
    state->openGroup(state->groups()[0].toMap()["id"].toInt());
    view.grab("kelvora_single_patch_groups.png");

    state->selectSubTab(0);
    // The long press starts choosing with Spot 1 ticked. The tap on Hazer adds the second fixture,
    // which gives "multi:2" when the main button is pressed.
    state->longPressFixture(int(spot1));
    EXPECT_TRUE(state->multiSelect());
    state->openFixture(rows[0].toMap()["id"].toInt()); // a tap ticks while choosing
    EXPECT_EQ(state->mainButtonIcon(), "edit");
    view.grab("kelvora_single_patch_multiselect.png");
    // Pressing the button hands over the ticked fixtures and ends the choosing, so the next
    // openFixture() opens the configure page again instead of ticking.
    state->mainButton();
    EXPECT_FALSE(state->multiSelect());
    state->openFixture(int(spot1));
    EXPECT_EQ(opened, (std::vector<QString>{"group:Group 1", "group:Front", "multi:2",
                                            QString("configure:%1").arg(spot1)}));
    // What the configure pages hand back: a save changes nothing here (the stream brings it),
    // "deleted" takes the fixture out of the list at once; for the multi-configure page, every
    // ticked one (Hazer and Spot 1).
    ASSERT_TRUE(configured && multiConfigured);
    // A list of ids stands for a save, 0 for a deletion and an empty QVariant for backing out. The
    // count goes from 3 to 2 when Spot 1 is reported deleted, stays at 2 on the empty answer, and
    // falls to 1 when the multi-configure page answers 0: Hazer goes, Spot 1 is already out and
    // Spot 2 stays. The ticked ids have to outlive the selection, which ended before that answer.
    configured(QVariantList{int(spot1)});
    EXPECT_EQ(state->fixtures().size(), 3);
    configured(0);
    ASSERT_EQ(state->fixtures().size(), 2);
    EXPECT_EQ(state->fixtures()[0].toMap()["name"], "Hazer");
    multiConfigured(QVariant());
    EXPECT_EQ(state->fixtures().size(), 2);
    multiConfigured(0);
    ASSERT_EQ(state->fixtures().size(), 1);
    EXPECT_EQ(state->fixtures()[0].toMap()["name"], "Spot 2");
    state->cancelMultiSelect();

    // A fixture stored elsewhere shows up in the working copy, which takes the stored patch
    // again (the fixtures taken out above were not deleted in the store).
    copies(id, "Wash", 1, 100);
    // Four again: Hazer, Spot 1, Spot 2 and the new Wash. Rows that were only taken out of the
    // working copy return with the stored patch.
    ASSERT_TRUE(until([&] { return state->fixtures().size() == 4; }));
    delete state;

    // Another user's patch: shown, but nothing that changes it is offered.
    user->setUserId("u2");
    // Emptied so that the check for no openings speaks of the second user's page alone.
    opened.clear();
    auto* other = new SinglePatchPageState(container, int(id), "Stage", s);
    ASSERT_TRUE(until([&] { return other->fixtures().size() == 4; }));
    // Before the right to edit is known canEdit() may be false as well. Waiting gives the answer
    // time to arrive, so the checks below test a refusal and not a page still loading.
    settle();
    EXPECT_FALSE(other->canEdit());
    EXPECT_FALSE(other->mainButtonVisible());
    other->openFixture(int(spot1));
    other->longPressFixture(int(spot1));
    EXPECT_EQ(other->mainButton(), "");
    EXPECT_TRUE(opened.empty());
    delete other;
}

// The fixture rows answer a hand as they answer the mouse: a short tap opens the fixture, a
// press held long starts choosing with that fixture ticked, a tap then ticks another, and the
// main button hands the ticked ones, in the order they were ticked, to the multi-configure page.
// The list shows the patch's stored rows as soon as they are read, before every fixture is
// hydrated into the working copy, and the working copy then changes no row: the same names,
// profiles, addresses and order, and the list is not remade.
TEST_F(PatchPages, TheStoredRowsAreListedBeforeTheWorkingCopyWhichChangesNoRow) {
    // The proof lies in the handler on changed(): it takes a copy of the rows at the first moment
    // there are rows but no working copy, and the rows after hydration are compared with that
    // copy.
    const auto id = newPatch("Stage");
    copies(id, "Spot", 2, 17);
    await(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Hazer", .createdById = "u1", .patchId = id, .universe = 1},
        WriteSource::server));
    // No services are needed, since nothing is opened or edited. The signals are connected before
    // until() runs the event loop, so rows that arrive through it are seen by the handler.
    std::unique_ptr<SinglePatchPageState> state(
        new SinglePatchPageState(container, int(id), "Stage", {}));
    auto* model = qobject_cast<QAbstractItemModel*>(state->fixtureModel());
    ASSERT_NE(model, nullptr);
    QVariantList early;
    // A reset would rebuild the list and a dataChanged would redraw rows. Both are counted because
    // the working copy must cause neither.
    int remade = 0, changed = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, state.get(), [&] { ++remade; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, state.get(), [&] { ++changed; });
    QObject::connect(state.get(), &SinglePatchPageState::changed, state.get(), [&] {
        // Taken once, at the first change that shows rows while patch() is still empty; the
        // isEmpty() guard keeps later changes from overwriting it.
        if (early.isEmpty() && !state->patch() && !state->fixtures().isEmpty()) {
            early = state->fixtures();
            EXPECT_FALSE(state->loading());
            EXPECT_TRUE(state->hasFixtures());
            // Filling the list for the first time may count as a reset, so the counters start over
            // here. Whatever they hold at the end came after the stored rows were listed.
            remade = changed = 0;
        }
    });
    ASSERT_TRUE(until([&] { return state->patch().has_value(); }));
    // If the working copy came first, the handler never stored anything and this is where the test
    // stops.
    ASSERT_EQ(early.size(), 3) << "listed before the working copy";
    std::vector<std::string> rows;
    // One string per row, so a failure prints readable text. The unconfigured fixture has an empty
    // address and comes first; the copies follow by address.
    for (const auto& r : early) {
        const auto m = r.toMap();
        rows.push_back(
            (m["name"].toString() + "|" + m["subtitle"].toString() + "|" + m["address"].toString())
                .toStdString());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Hazer|Not configured!|", "Spot 1|16ch|U1 · 17",
                                              "Spot 2|16ch|U1 · 33"}));
    // Compares the whole maps, so a change in any value a row carries fails here, not just in the
    // three values joined above.
    EXPECT_EQ(state->fixtures(), early);
    EXPECT_EQ(remade + changed, 0);
}

// Runs the same gestures twice on one page, first by mouse and then by finger. Each pass has to
// end with choosing switched off, because the next one begins with a tap that is meant to open a
// fixture.
TEST_F(PatchPages, FixtureRowsTakeTapsAndLongPressesByMouseAndByFinger) {
    const auto id = newPatch("Stage");
    copies(id, "Spot", 3, 1); // Spot 1, 2, 3 at 1, 17, 33
    std::vector<QString> opened;
    SinglePatchServices s;
    s.routeExists = [](const QString& r) { return r == "multi-fixture-edit"; };
    s.openConfigure = [&](int fixtureId, const Patch&, PageResultCallback) {
        opened.push_back(QString("configure:%1").arg(fixtureId));
    };
    // The names are joined in the order they are handed over, so the test can tell the order of
    // ticking from the order of addresses.
    s.openMultiConfigure = [&](const std::vector<FixturePtr>& f, const Patch&, PageResultCallback) {
        QStringList names;
        for (const auto& x : f)
            names << x->name;
        opened.push_back("multi:" + names.join(","));
    };
    s.mayEditPatch = [this](int pid) { return mayEditPatch(container, pid); };
    auto* state = new SinglePatchPageState(container, int(id), "Stage", s);
    PageView view("SinglePatchPage.qml", state);
    ASSERT_TRUE(until([&] { return state->fixtures().size() == 3 && state->canEdit(); }));
    settle();
    // Looks the id up in the present rows; 0 means no row has that name.
    auto idOf = [&](const QString& name) {
        for (const auto& r : state->fixtures())
            if (r.toMap()["name"] == name) return r.toMap()["id"].toInt();
        return 0;
    };
    // Finds the visible title with this text and answers a point on it in scene coordinates.
    // Hidden items are passed over, since a press sent to their place would land on something
    // else.
    auto rowCentre = [&](const QString& name) {
        QQuickItem* found = nullptr;
        // A std::function because the lambda calls itself. Once `found` is set, later matches are
        // ignored, so the first one in the tree wins.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            // The row's title in the shared list.
            if (!found && i->isVisible() && i->objectName().startsWith("list-title-") &&
                i->property("text").toString() == name)
                found = i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(view.page);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a point. When nothing is found, the answer is the point (0, 0) and the failure is
        // already recorded.
        EXPECT_TRUE(found) << name.toStdString();
        // On the title: clear of the row's buttons at the right end.
        return found ? found->mapToScene({20, found->height() / 2}).toPoint() : QPoint();
    };
    // Static, so the touch device is registered once for the process and not once per pass.
    static QPointingDevice* finger = QTest::createTouchDevice();
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "finger" : "mouse");
        opened.clear();
        // The temporary that touchEvent() returns sends its touch point when it is destroyed at
        // the end of the statement. The events are then processed so the page has reacted before
        // the next step.
        auto press = [&](QPoint p) {
            if (touch)
                QTest::touchEvent(&view.window, finger).press(0, p, &view.window);
            else
                QTest::mousePress(&view.window, Qt::LeftButton, {}, p);
            QCoreApplication::processEvents();
        };
        auto release = [&](QPoint p) {
            if (touch)
                QTest::touchEvent(&view.window, finger).release(0, p, &view.window);
            else
                QTest::mouseRelease(&view.window, Qt::LeftButton, {}, p);
            QCoreApplication::processEvents();
        };
        // The points are worked out once per pass, which holds as long as ticking does not move
        // the rows.
        const QPoint spot2 = rowCentre("Spot 2"), spot3 = rowCentre("Spot 3");
        press(spot2);
        release(spot2);
        ASSERT_TRUE(until([&] { return !opened.empty(); }));
        EXPECT_EQ(opened.back(), QString("configure:%1").arg(idOf("Spot 2")));
        EXPECT_FALSE(state->multiSelect());

        press(spot3); // held: the toolkit's press-and-hold
        // until() keeps the event loop running while the button is down. The hold is timed there,
        // so releasing without this wait would be an ordinary tap.
        ASSERT_TRUE(until([&] { return state->multiSelect(); }));
        release(spot3);
        press(spot2);
        release(spot2);
        // Two ticks: Spot 3 from the hold and Spot 2 from the tap. It also shows that letting go
        // of Spot 3 did not count as a tap that would untick it.
        ASSERT_TRUE(until([&] {
            const QVariantList rows = state->fixtures();
            return std::count_if(rows.begin(), rows.end(), [](const QVariant& r) {
                       return r.toMap()["selected"].toBool();
                   }) == 2;
        }));
        EXPECT_EQ(opened.size(), 1u) << "a tap while choosing ticks, it opens nothing";
        // Held again while choosing, a ticked row is unticked; a tap ticks it once more.
        const auto ticked = [&] {
            const QVariantList rows = state->fixtures();
            return std::count_if(rows.begin(), rows.end(),
                                 [](const QVariant& r) { return r.toMap()["selected"].toBool(); });
        };
        // From two ticks the hold on Spot 2 leaves one, and the tap after it makes two again. The
        // release must not count as a further tap.
        press(spot2);
        ASSERT_TRUE(until([&] { return ticked() == 1; }));
        release(spot2);
        EXPECT_TRUE(state->multiSelect());
        press(spot2);
        release(spot2);
        ASSERT_TRUE(until([&] { return ticked() == 2; }));
        state->mainButton();
        // Spot 3 was ticked first, so it comes first although its address, 33, is higher than Spot
        // 2's 17.
        EXPECT_EQ(opened.back(), "multi:Spot 3,Spot 2");
        EXPECT_FALSE(state->multiSelect());
        // Gives the page time to leave the selection before the next pass looks up the rows and
        // starts tapping.
        settle();
    }
    delete state;
}

// A long fixture list keeps its place while the technician works down it: the shows arriving
// and the ticks of a multiple selection scroll nothing back to the top.
TEST_F(PatchPages, TheFixtureListKeepsItsPlaceThroughChangesAndTicks) {
    // Scrolls a long list, then changes the page in three ways (new shows, a hold, a tap) and
    // compares the scroll position after each.
    const auto id = newPatch("Stage");
    // Thirty fixtures of 16 channels take addresses 1 to 480, which still fits one universe and
    // makes the list long enough to scroll.
    copies(id, "Spot", 30, 1);
    SinglePatchServices s;
    s.mayEditPatch = [this](int pid) { return mayEditPatch(container, pid); };
    auto* state = new SinglePatchPageState(container, int(id), "Stage", s);
    PageView view("SinglePatchPage.qml", state);
    ASSERT_TRUE(until([&] { return state->fixtures().size() == 30 && state->canEdit(); }));
    settle();
    // Searches an item and its descendants, the item itself first, and answers null when the name
    // does not occur. Hidden items count too.
    std::function<QQuickItem*(QQuickItem*, const QString&)> named =
        [&](QQuickItem* i, const QString& name) -> QQuickItem* {
        if (i->objectName() == name) return i;
        for (auto* c : i->childItems())
            if (auto* f = named(c, name)) return f;
        return nullptr;
    };
    auto* fixtures = named(view.page, "fixtureList");
    ASSERT_TRUE(fixtures);
    // Searched for inside "fixtureList", because the list component is shared and its inner name
    // can occur elsewhere on the page.
    auto* list = named(fixtures, "list-view"); // the shared list's scrolling view
    ASSERT_TRUE(list);
    const auto contentY = [&] { return list->property("contentY").toDouble(); };
    // A scene point in the middle of the list's height. It serves for the wheel here and later for
    // the press, where it falls on whichever row the scrolling has brought there.
    const QPointF at = list->mapToScene(QPointF(list->width() / 3, list->height() / 2));
    for (int i = 0; i < 3; ++i) {
        // An angle of -120 is one notch towards the bottom of the list. Each notch is waited out
        // until the list stops moving, so the position read afterwards is a resting one.
        QWheelEvent wheel(at, view.window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view.window, &wheel);
        ASSERT_TRUE(until([&] { return !list->property("moving").toBool(); }));
    }
    const double scrolled = contentY();
    // Without a real scroll the later comparisons would hold even for a list that jumped back to
    // the top.
    ASSERT_GT(scrolled, 40);

    state->setShows({QVariantMap{{"id", 5}, {"name", "Opening"}}});
    settle();
    // Compared exactly on purpose: the list must not be moved at all, so there is no rounding to
    // allow for.
    EXPECT_EQ(contentY(), scrolled);

    // The row under the pointer, held and then tapped: ticked, and the list stays put.
    const QPoint p = at.toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, p);
    ASSERT_TRUE(until([&] { return state->multiSelect(); }));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, p);
    settle();
    EXPECT_EQ(contentY(), scrolled);
    // Eighty points lower, to reach a different row. A second press on the same row would untick
    // it, and the count of two below would fail.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, p + QPoint(0, 80));
    settle();
    EXPECT_EQ(contentY(), scrolled);
    int ticked = 0;
    for (const auto& r : state->fixtures())
        ticked += r.toMap()["selected"].toBool();
    EXPECT_EQ(ticked, 2);
    // The rows in view show the ticks: changed in place, not remade.
    int shown = 0;
    // Counts the ticked check boxes on screen, by class name since their type is private to Qt
    // Quick Controls. The state's own count above says nothing about whether the rows were
    // redrawn.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->isVisible() && i->inherits("QQuickCheckBox") && i->property("checked").toBool())
            ++shown;
        for (auto* c : i->childItems())
            walk(c);
    };
    walk(list);
    EXPECT_EQ(shown, 2);
    delete state;
}

// The shows, show queues and panels tabs: a row or a "+" whose page this version lacks says
// why and stores nothing; a show row opens the play-show page; a create in flight is not
// repeated.
TEST_F(PatchPages, RowsAndAddButtonsOpenTheirPageOrSayWhyNot) {
    // The first part runs with just the play-show page present and expects reasons and toasts. The
    // second adds the panel page and expects a create.
    const auto id = newPatch("Stage");
    copies(id, "Spot", 1, 1);
    // Captured by reference in routeExists, so a page can be added while the state is alive.
    std::set<QString> routes{"play-show"};
    std::vector<QString> opened;
    std::vector<std::shared_ptr<QPromise<int>>> panelCreates;
    int queueCreates = 0;
    SinglePatchServices s;
    s.routeExists = [&](const QString& r) { return routes.count(r) > 0; };
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    s.mayEditPatch = [this](int pid) { return mayEditPatch(container, pid); };
    s.openShow = [&](int showId, const QString& name) {
        opened.push_back(QString("show:%1:%2").arg(showId).arg(name));
    };
    s.openPanel = [&](int panelId) { opened.push_back(QString("panel:%1").arg(panelId)); };
    s.openShowQueue = [&](int queueId) { opened.push_back(QString("queue:%1").arg(queueId)); };
    // Hands out a future that stays unfinished until the test answers, which keeps the create in
    // flight while the button is pressed again. The promise is held by a shared pointer because
    // QPromise cannot be copied.
    s.createPanel = [&](int, const QString&) {
        auto p = std::make_shared<QPromise<int>>();
        p->start();
        panelCreates.push_back(p);
        return p->future();
    };
    // Finishes at once, as the test expects no call: the counter is what matters.
    s.createShowQueue = [&](int, const QString&) {
        ++queueCreates;
        QPromise<int> p;
        p.start();
        p.addResult(0);
        p.finish();
        return p.future();
    };
    auto* state = new SinglePatchPageState(container, int(id), "Stage", s);
    PageView view("SinglePatchPage.qml", state);
    // The rows show before the working copy; the buttons wait for it.
    ASSERT_TRUE(until([&] { return state->patch() && state->canEdit(); }));
    // The rows are set straight into the state and nothing is stored for them. The ids 5, 6 and 7
    // differ so that a mix-up between the lists would show in `opened`.
    state->setShows({QVariantMap{{"id", 5}, {"name", "Opening"}}});
    state->setQueues({QVariantMap{{"id", 6}, {"name", "Stage 1"}}});
    state->setPanels({QVariantMap{{"id", 7}, {"name", "Stage 1"}}});

    const QString noCreateShow = "Creating a show is not available in this version yet.";
    const QString noQueue = "Show queues are not available in this version yet.";
    const QString noPanel = "Cue panels are not available in this version yet.";
    state->selectTab(1);
    // The button stays visible without its page, so that pressing it can give the reason.
    EXPECT_TRUE(state->mainButtonVisible());
    EXPECT_EQ(state->mainButtonReason(), noCreateShow);
    EXPECT_EQ(state->shows()[0].toMap()["reason"], "");
    // A real tap on the show's row.
    settle();
    // Asks for visibility as well, because the lists of the other tabs may be on the page but
    // hidden, and a click at their place would hit the tab in front.
    std::function<QQuickItem*(QQuickItem*, const QString&)> findVisible =
        [&](QQuickItem* item, const QString& name) -> QQuickItem* {
        if (item->objectName() == name && item->isVisible()) return item;
        for (auto* child : item->childItems())
            if (auto* found = findVisible(child, name)) return found;
        return nullptr;
    };
    auto* list = findVisible(view.page, "showList");
    ASSERT_TRUE(list);
    auto* row = findVisible(list, "list-row-0"); // the show's row in the shared list
    ASSERT_TRUE(row);
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    EXPECT_EQ(opened, (std::vector<QString>{"show:5:Opening"}));
    // Adds the first of the five toasts. The button and the row of the queues tab add two, and
    // those of the panels tab the last two.
    state->mainButton();
    view.grab("kelvora_single_patch_shows.png");

    state->selectShowsSubTab(1);
    EXPECT_EQ(state->mainButtonReason(), noQueue);
    EXPECT_EQ(state->queues()[0].toMap()["reason"], noQueue);
    state->mainButton();
    state->openShowQueue(6);
    state->selectTab(2);
    EXPECT_EQ(state->mainButtonReason(), noPanel);
    state->mainButton();
    state->openPanel(7);
    view.grab("kelvora_single_patch_panels.png");
    EXPECT_EQ(toasts, (std::vector<QString>{noCreateShow, noQueue, noQueue, noPanel, noPanel}));
    EXPECT_TRUE(panelCreates.empty()) << "no row is stored that nothing could open";
    EXPECT_EQ(queueCreates, 0);
    EXPECT_EQ(opened.size(), 1u);

    // With the panel page in place: one create at a time, and its page opens once stored.
    routes.insert("queue-playback-panel");
    // The reason is asked for anew through routeExists, so the added route takes effect on the
    // living state without a reload.
    EXPECT_EQ(state->mainButtonReason(), "");
    // Pressed twice while the first create is unanswered; the one promise counted below shows that
    // the second press was dropped.
    state->mainButton();
    state->mainButton();
    ASSERT_EQ(panelCreates.size(), 1u);
    // 12 is the id of the stored panel. The page opens after the future finishes, hence the wait,
    // and becomes the second entry after the show's.
    panelCreates[0]->addResult(12);
    panelCreates[0]->finish();
    ASSERT_TRUE(until([&] { return opened.size() == 2u; }));
    EXPECT_EQ(opened.back(), "panel:12");
    state->openPanel(7);
    EXPECT_EQ(opened.back(), "panel:7");
    delete state;
}

// The step needs the first frame, the working copy and the right to edit, whichever comes last,
// and must run once however often these are reported again.
TEST_F(PatchPages, AFixtureToAddIsConfiguredOnceWhenThePatchIsShown) {
    const auto id = newPatch("Stage");
    copies(id, "Spot", 1, 1);
    std::vector<QString> opened;
    PageResultCallback done;
    SinglePatchServices s;
    s.mayEditPatch = [this](int pid) { return mayEditPatch(container, pid); };
    // Records the fixture's id and name with the patch's id, and keeps the callback so the test
    // can answer as the page would.
    s.openAddFixture = [&](const FixtureToAdd& f, const Patch& p, PageResultCallback d) {
        opened.push_back(QString("%1:%2:%3").arg(f.id).arg(f.name).arg(p.id));
        done = d;
    };
    auto* state = new SinglePatchPageState(container, int(id), "Stage", s);
    state->setFixtureToAdd(FixtureToAdd{42, "Spot 300"});
    // The first frame comes before the working copy and the right to edit: the step waits.
    state->firstFrameShown();
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(until([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, (std::vector<QString>{QString("42:Spot 300:%1").arg(id)}));
    // Later redraws and store changes do not open it again.
    copies(id, "Wash", 1, 100);
    ASSERT_TRUE(until([&] { return state->fixtures().size() == 2; }));
    // Both things that could start the step again, a store change and another first frame, have
    // happened by now; the settle() gives a wrong repeat time to show.
    state->firstFrameShown();
    settle();
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(done);
    done(QVariant()); // backed out: nothing changes
    EXPECT_EQ(state->fixtures().size(), 2);
    delete state;

    // Someone else's patch is not patched into.
    user->setUserId("u2");
    auto* other = new SinglePatchPageState(container, int(id), "Stage", s);
    other->setFixtureToAdd(FixtureToAdd{42, "Spot 300"});
    other->firstFrameShown();
    // Waits until the patch is loaded for the second user. Otherwise the unchanged count could
    // come from a page that had not got that far.
    ASSERT_TRUE(until([&] { return other->fixtures().size() == 2; }));
    settle();
    EXPECT_EQ(opened.size(), 1u);
    delete other;
}

TEST_F(PatchPages, EmptyPatchKeepsToTheFixturesTabAndIdZeroShowsNothing) {
    const auto id = newPatch("Empty");
    SinglePatchServices s;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    // Editing is granted to everyone here, so the hidden button for id 0 further down comes from
    // the lost patch and not from a refused right.
    s.mayEditPatch = [](int) { return ready(true); };
    auto* state = new SinglePatchPageState(container, int(id), "Empty", s);
    PageView view("SinglePatchPage.qml", state);
    // hasFixtures() is false before the patch is read too, so the end of loading is awaited first.
    ASSERT_TRUE(until([&] { return !state->loading(); }));
    EXPECT_FALSE(state->hasFixtures());
    EXPECT_FALSE(view.find("subTabBar")->property("visible").toBool());
    // The choice is refused: the tab stays at 0 and a toast gives the reason.
    state->selectTab(2);
    EXPECT_EQ(state->tab(), 0);
    EXPECT_EQ(toasts, (std::vector<QString>{
                          "You need to patch your fixtures before you can control them."}));
    view.grab("kelvora_single_patch_empty.png");
    delete state;

    // Id 0 is known to be no patch from the start, so there is nothing to wait for.
    auto* none = new SinglePatchPageState(container, 0, "Lost", s);
    EXPECT_TRUE(none->missing());
    EXPECT_FALSE(none->mainButtonVisible());
    delete none;
}

// Follows one group from new to stored to deleted, then a delete that fails and a user without the
// right to edit. `results` collects what the pages hand back over the whole test, so its size is
// one after the save and two after the delete.
TEST_F(PatchPages, GroupPageStoresMembersAndDeletesOnlyWhatItReallyDid) {
    const auto id = newPatch("Stage");
    copies(id, "Spot", 3, 1);
    Patch patch = storedPatch(id);
    std::vector<GroupPageResult> results;
    auto done = [&](GroupPageResult r) { results.push_back(std::move(r)); };

    // A new group, handed in by the fixtures tab with no members.
    auto* state = makeGroupState(container, patch, FixtureGroup(0, "Group 1", {}, {}, int(id)),
                                 true, done, nullptr);
    PageView view("FixtureGroupPage.qml", state);
    // The group has id 0, which marks it as not stored yet, so there is nothing to delete.
    EXPECT_FALSE(state->showDelete());
    EXPECT_EQ(state->title(), "Group 1");
    state->save();
    EXPECT_TRUE(results.empty()); // "Please select at least one fixture." and nothing stored
    EXPECT_EQ(cell("SELECT count(*) FROM drift_fixture_groups"), "0");
    const auto rows = state->rows();
    ASSERT_EQ(rows.size(), 3);
    // Ticks the first and third of the three fixtures and leaves the second, so the stored group
    // can be checked for the right members and not just for the right number.
    state->toggle(rows[0].toMap()["id"].toInt(), true);
    state->toggle(rows[2].toMap()["id"].toInt(), true);
    state->confirmName("");
    EXPECT_EQ(state->title(), "Group 1"); // the patch has no group yet: 0 + 1
    state->confirmName("Front Wash");
    view.grab("kelvora_fixture_group_new.png");
    state->save();
    ASSERT_TRUE(until([&] { return !results.empty(); }));
    ASSERT_TRUE(results[0].saved);
    // The answer carries the id given by the store in place of the 0 the page was opened with.
    EXPECT_GT(results[0].saved->id, 0);
    EXPECT_EQ(cell("SELECT name FROM drift_fixture_groups"), "Front Wash");
    EXPECT_EQ(cell("SELECT count(*) FROM drift_fixture_group_fixtures"), "2");
    delete state;

    // The stored group: its members ticked, delete offered; delete really deletes.
    patch = storedPatch(id);
    // Read again from the store, because the Patch taken at the start does not know the new group.
    ASSERT_EQ(patch.fixtureGroups.size(), 1u);
    auto* edit = makeGroupState(container, patch, patch.fixtureGroups[0], true, done, nullptr);
    PageView editView("FixtureGroupPage.qml", edit);
    // The form of a stored group is filled after the page is made, so its ticks cannot be checked
    // before this.
    ASSERT_TRUE(until([&] { return edit->hasForm(); }));
    EXPECT_TRUE(edit->showDelete());
    EXPECT_TRUE(edit->rows()[0].toMap()["ticked"].toBool());
    EXPECT_FALSE(edit->rows()[1].toMap()["ticked"].toBool());
    editView.grab("kelvora_fixture_group_edit.png");
    kltest::expectButtonsAsWorded(editView.window);
    edit->deleteGroup();
    ASSERT_TRUE(until([&] { return results.size() == 2; }));
    EXPECT_TRUE(results[1].deleted);
    EXPECT_EQ(cell("SELECT count(*) FROM drift_fixture_groups"), "0");
    delete edit;

    // A delete that fails: "Error deleting group: " followed by the error's text, and the page
    // stays.
    std::vector<QString> told;
    bool closed = false;
    // Only the services this step needs are set. The delete is a fake that answers with an error
    // text, so it does not matter that the group held in `patch` is already gone from the store.
    GroupPageServices failing;
    failing.toast = [&](const QString& t) { told.push_back(t); };
    failing.close = [&](GroupPageResult) { closed = true; };
    failing.deleteGroup = [](std::int64_t) {
        return kl::readyFuture(WriteOutcome{QStringLiteral("disk I/O error")});
    };
    ConfigureFixtureGroupPageState refused(container, patch, patch.fixtureGroups[0], true, failing);
    refused.deleteGroup();
    // The outcome is told through a future, so the toast may come after deleteGroup() has
    // returned. Once it is there, `closed` can be checked as well.
    ASSERT_TRUE(until([&] { return !told.empty(); }));
    EXPECT_EQ(told[0], "Error deleting group: disk I/O error");
    EXPECT_FALSE(closed);

    // Without the right to change the patch: no delete, no save.
    auto* readOnly = makeGroupState(container, patch, FixtureGroup(0, "X", {}, {}, int(id)), false,
                                    done, nullptr);
    EXPECT_FALSE(readOnly->canEdit());
    // A tick is tried before the save so that both ways of changing the group are covered.
    // `results` has to stay at the two entries from the earlier pages.
    readOnly->toggle(rows[0].toMap()["id"].toInt(), true);
    readOnly->save();
    settle();
    EXPECT_EQ(results.size(), 2u);
    delete readOnly;
}

// The wizard by hand, with the mouse and with a finger: the kind toggles, the search field
// typed into, and a tap on a library row that opens the configure step for that fixture.
TEST_F(PatchPages, WizardAnswersTapsAndTyping) {
    const auto id = newPatch("Stage");
    // A verified library fixture is listed from the start. The unverified one of another user
    // shows only with the Public kind, so the row count tells which kinds are on.
    const auto spot = libraryFixture("Spot 300", "System", true);
    libraryFixture("Their Beam", "u2", false);
    static QPointingDevice* finger = QTest::createTouchDevice();
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "finger" : "mouse");
        std::vector<std::int64_t> configured;
        // The default services work on the real container; only the configure step is replaced. It
        // notes the fixture and backs out at once, so the wizard stays open.
        auto services = defaultWizardServices(container, [](WizardResult) {});
        services.openConfigure = [&](std::int64_t libraryId, const QString&, const Patch&,
                                     PageResultCallback done) {
            configured.push_back(libraryId);
            done(QVariant());
        };
        auto* state = makeWizardState(container, storedPatch(id), true, services, nullptr);
        PageView view("AddFixtureWizard.qml", state);
        ASSERT_TRUE(until([&] { return state->rows().size() == 1; }));
        settle();
        // ASSERT returns from this lambda alone, not from the test, so a missing item is reported
        // and the test goes on to its next check.
        auto tap = [&](QQuickItem* item) {
            ASSERT_TRUE(item);
            const QPoint p = item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
            if (touch) {
                QTest::touchEvent(&view.window, finger).press(0, p, &view.window);
                QTest::touchEvent(&view.window, finger).release(0, p, &view.window);
            } else {
                QTest::mouseClick(&view.window, Qt::LeftButton, {}, p);
            }
            QCoreApplication::processEvents();
        };
        auto item = [&](const QString& name) { return kltest::findItem(view.page, name); };

        tap(item("filter2")); // Public
        ASSERT_TRUE(until([&] { return state->rows().size() == 2; }));
        EXPECT_EQ(state->filterSelection(), (QVariantList{true, true, true}));

        auto* search = item("searchField");
        tap(search);
        // Keys sent to a window go to the item with the active focus, so typing before the field
        // has it would be lost.
        ASSERT_TRUE(until([&] { return search->hasActiveFocus(); }));
        for (const char c : {'s', 'p', 'o', 't'})
            QTest::keyClick(&view.window, c);
        // "spot" matches Spot 300 and not Their Beam, so the two rows become one.
        ASSERT_TRUE(until([&] { return state->rows().size() == 1; }));
        settle();
        tap(item(QString("goto-%1").arg(spot)));
        ASSERT_TRUE(until([&] { return !configured.empty(); }));
        EXPECT_EQ(configured, (std::vector<std::int64_t>{spot}));
        delete state;
    }
}

// One wizard from its first list to its closing: kinds, search, download, a configure step backed
// out of and one that patches. The order matters, since the kinds and search term set by one step
// are the starting point of the next.
TEST_F(PatchPages, WizardPatchesALibraryFixtureThroughTheConfigureStep) {
    const auto id = newPatch("Stage");
    const auto spot = libraryFixture("Spot 300", "System", true);
    libraryFixture("My Wash", "u1", false);
    libraryFixture("Their Beam", "u2", false);
    std::vector<WizardResult> results;
    auto services = defaultWizardServices(container, [&](WizardResult r) { results.push_back(r); });
    std::vector<QString> shown;
    services.toast = [&](const QString& t, const QColor&) { shown.push_back(t); };
    int downloads = 0;
    // Twelve items and no failures, which the second toast below puts into words.
    services.download = [&] {
        ++downloads;
        return ready(std::optional<DownloadCounts>(DownloadCounts{12, 0}));
    };
    // Captured by reference: at 3 the download asks first, and once set to 0 it goes ahead.
    int pending = 3;
    services.pendingCount = [&] { return pending; };
    // The configure page as the route would open it: the form from the library fixture, then
    // the copies through the fixture actions.
    std::unique_ptr<FixtureFormNotifier> form;
    services.openConfigure = [&](std::int64_t libraryId, const QString& name, const Patch& p,
                                 PageResultCallback done) {
        if (name != "Spot 300") {
            done(QVariant()); // the user backs out without patching
            return;
        }
        form = std::make_unique<FixtureFormNotifier>();
        await(form->initializeFromParent(store(), libraryId, p.id, QString("1"), std::nullopt));
        auto snap = toSnapshot(*form->value());
        // Set after the form is turned into a snapshot, so that each copy refers to the library
        // fixture it was made from.
        snap.parentFixtureId = libraryId;
        const auto r = await(container.read(fixtureActionsProvider)
                                 ->patchFixtureCopies(snap, 3, form->value()->brandName, 16,
                                                      toSnapshot(*form->value()->activeProfile)));
        QVariantList ids;
        for (const auto& f : r.copies)
            ids.push_back(int(f.localId));
        // A list of ids tells the wizard what was stored. Everything before it is awaited inside
        // the service, so the wizard has its result by the time selectFixture() returns, and the
        // test checks it without waiting.
        done(ids);
    };
    auto* state = makeWizardState(container, storedPatch(id), true, services, nullptr);
    PageView view("AddFixtureWizard.qml", state);
    // The user's own fixture and the library's. Their Beam stays out because the Public kind is
    // off at the start.
    ASSERT_TRUE(until([&] { return state->rows().size() == 2; }));
    const auto rows = state->rows();
    EXPECT_EQ(rows[0].toMap()["name"], "My Wash");
    EXPECT_TRUE(rows[0].toMap()["editable"].toBool());
    EXPECT_FALSE(rows[1].toMap()["editable"].toBool()); // the shared library is nobody's
    view.grab("kelvora_add_fixture_wizard.png");

    // The kind toggles: one kind always stays selected.
    state->toggleFilter(0);
    // The start is {true, true, false}. Switching 0 off leaves {false, true, false}, and switching
    // 1 off would leave none, so it is refused, here and once more below. The two toggles after
    // that end at {true, false, false}, which is why the "wash" search later has to switch kind 1
    // on again.
    state->toggleFilter(1);
    EXPECT_EQ(state->filterSelection(), (QVariantList{false, true, false}));
    state->toggleFilter(1);
    EXPECT_EQ(state->filterSelection(), (QVariantList{false, true, false}));
    state->toggleFilter(0);
    state->toggleFilter(1);

    state->setSearchTerm("zzz");
    EXPECT_TRUE(state->emptyState());
    view.grab("kelvora_add_fixture_wizard_empty.png");
    kltest::expectButtonsAsWorded(view.window);
    // Watches for the question the wizard asks before it downloads over changes that are not saved
    // yet.
    QSignalSpy asked(state, &AddFixtureWizardState::forceAsked);
    state->redownload();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked[0][0].toString().startsWith("You still have 3 updates"));
    EXPECT_EQ(downloads, 0);
    pending = 0;
    state->redownload();
    ASSERT_TRUE(until([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<QString>{"Downloading fixture data...", "Downloaded 12 items"}));

    state->setSearchTerm("wash");
    state->toggleFilter(1); // the user's own again
    ASSERT_EQ(state->rows().size(), 1);
    // The fake configure step backs out for every name but "Spot 300", so this choice ends without
    // a result.
    state->selectFixture(state->rows()[0].toMap()["id"].toInt()); // "My Wash": backed out
    settle();
    EXPECT_TRUE(results.empty()) << "the wizard stays open on the same list";
    state->setSearchTerm("spot");
    ASSERT_EQ(state->rows().size(), 1);
    state->selectFixture(int(spot));
    // The configure page stored three copies and hands them back: the wizard closes with them.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].storedIds.size(), 3u);
    EXPECT_FALSE(results[0].databaseChanged);
    // Reads the file through a connection of its own, so the check is on what was written and not
    // on a cached copy. The condition on patch_id leaves out the library rows. Three copies of 16
    // channels from address 1 give 1, 17 and 33.
    const auto stored = kltest::RawDb(db.path).rows(
        "SELECT name, starting_dmx_address, parent_fixture_id, active_profile_id FROM "
        "drift_fixtures WHERE patch_id IS NOT NULL ORDER BY starting_dmx_address");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0][0], "Spot 300 1");
    EXPECT_EQ(stored[1][1], "17");
    EXPECT_EQ(stored[2][1], "33");
    EXPECT_EQ(stored[0][2], QString::number(spot));
    EXPECT_NE(stored[0][3], stored[1][3]); // each copy has its own profile row
    delete state;
}

// The configure pages find their opener's pageResult(QVariant) by name, as here.
TEST_F(PatchPages, AResultTargetHandsOnOneResultAndGoes) {
    // The target must pass on the first answer alone, be callable by name and delete itself
    // afterwards.
    std::vector<QVariant> got;
    QObject owner;
    QPointer<PageResultTarget> target =
        new PageResultTarget(&owner, [&](const QVariant& r) { got.push_back(r); });
    // Callers go by this signature as text, so renaming the method or changing its argument would
    // break them without a compile error.
    ASSERT_GE(target->metaObject()->indexOfMethod("pageResult(QVariant)"), 0);
    // Two answers in a row: the 0 is handed on and the `true` after it is dropped.
    QMetaObject::invokeMethod(target, "pageResult", Q_ARG(QVariant, QVariant(0)));
    QMetaObject::invokeMethod(target, "pageResult", Q_ARG(QVariant, QVariant(true)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(isDeletedResult(got[0]));
    EXPECT_FALSE(isChangedResult(got[0]));
    // An object marked for later deletion is freed by the event loop. The test runs none here, so
    // it delivers those events itself before it looks at the guarded pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(target.isNull());
    EXPECT_TRUE(isFixturesResult(QVariantList{3, 4}));
    EXPECT_FALSE(isFixturesResult(QVariantList{}));
    // An empty QVariant converts to 0, the value that means deleted, so backing out has to be told
    // apart from it explicitly.
    EXPECT_FALSE(isDeletedResult(QVariant()));
}

// Works on the wizard's state without a page, as only the answers of the RDM page matter.
TEST_F(PatchPages, WizardClosesOnlyWhenTheRdmAutoPatchPatched) {
    const auto id = newPatch("Stage");
    std::vector<WizardResult> results;
    auto services = defaultWizardServices(container, [&](WizardResult r) { results.push_back(r); });
    services.routeExists = [](const QString& r) { return r == "rdm-patch"; };
    PageResultCallback rdmDone;
    services.openRdm = [&](const Patch&, PageResultCallback done) { rdmDone = done; };
    auto* state = makeWizardState(container, storedPatch(id), true, services, nullptr);
    ASSERT_TRUE(state->rdmAvailable());
    state->findByRdm();
    ASSERT_TRUE(rdmDone);
    // Three ways of coming back with nothing patched: no answer, false and an empty list. None of
    // them may close the wizard.
    for (const QVariant& r : {QVariant(), QVariant(false), QVariant(QVariantList{})})
        rdmDone(r);
    EXPECT_TRUE(results.empty()) << "backing out of the RDM page leaves the wizard open";
    // Opened once more to get a new callback, as a user would who tries again.
    state->findByRdm();
    rdmDone(true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].databaseChanged);
    rdmDone(true); // a late second answer closes nothing twice
    EXPECT_EQ(results.size(), 1u);
    delete state;
}

// Two pages deep: the wizard opens the custom fixture page, and that page stores a library fixture
// and hands it to the configure step. The answer then travels back the same way.
TEST_F(PatchPages, WizardPatchesACustomFixture) {
    const auto id = newPatch("Stage");
    std::vector<WizardResult> results;
    auto services = defaultWizardServices(container, [&](WizardResult r) { results.push_back(r); });
    // Held outside the service, because the page has to live on after openCustomFixture() has
    // returned.
    std::unique_ptr<CreateCustomFixturePageState> custom;
    services.openCustomFixture = [&](const Patch& p, std::function<void(WizardResult)> back) {
        CustomFixtureServices cs;
        cs.toast = [this](const QString& t) { toasts.push_back(t); };
        // Any answer but an empty or null one reaches the wizard as "the database changed",
        // without ids.
        cs.close = [back](QVariant r) { back(WizardResult{{}, r.isValid() && !r.isNull()}); };
        cs.storeFixture = [this](const FixtureSnapshot& f, const QString& brand) {
            return storeLibraryFixture(container, f, brand);
        };
        // The configure step: one copy of the new library fixture into the patch.
        cs.openConfigure = [this, p](std::int64_t libraryId, const QString& name,
                                     const std::vector<FixtureProfile>& profiles,
                                     std::function<void(QVariant)> done) {
            ASSERT_FALSE(profiles.empty());
            FixtureSnapshot snap{.name = name,
                                 .parentFixtureId = libraryId,
                                 .startingDmxAddress = 1,
                                 .patchId = p.id,
                                 .universe = 0};
            // The channel count comes from the profile the custom page hands over, four in this
            // test, so the copy takes as many addresses as the fixture has channels.
            const auto r =
                await(container.read(fixtureActionsProvider)
                          ->patchFixtureCopies(snap, 1, QString(), int(profiles[0].channels.size()),
                                               toSnapshot(profiles[0])));
            done(r.ok() ? QVariant(true) : QVariant());
        };
        custom = std::make_unique<CreateCustomFixturePageState>(container, p.id, cs);
    };
    auto* state = makeWizardState(container, storedPatch(id), true, services, nullptr);
    state->createCustomFixture();
    ASSERT_TRUE(custom);
    custom->setFixtureName("Garage Par");
    custom->setManufacturer("Homebrew");
    // Goes straight to the step with the channels; name and manufacturer are set before it because
    // patch() needs a filled-in form.
    custom->setStep(2);
    custom->form().setProfile(createBlankFixtureProfile(4));
    custom->patch();
    // On a timeout the last toast is printed, as it usually says why the fixture was refused.
    ASSERT_TRUE(until([&] { return !results.empty(); }))
        << (toasts.empty() ? "" : toasts.back().toStdString());
    EXPECT_TRUE(results[0].databaseChanged);
    const auto library = kltest::RawDb(db.path).rows(
        "SELECT local_id, created_by_id FROM drift_fixtures WHERE parent_fixture_id IS NULL");
    // One row without a parent: the library fixture was stored once, under the current user, and
    // the patched copy refers to it. A single copy keeps the plain name, with no number added.
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0][1], "u1");
    const auto patched = kltest::RawDb(db.path).rows(
        "SELECT name, parent_fixture_id FROM drift_fixtures WHERE patch_id IS NOT NULL");
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(patched[0][0], "Garage Par");
    EXPECT_EQ(patched[0][1], library[0][0]);
    delete state;
}

// No counts at all means the download failed. Otherwise the first number is what arrived and the
// second what did not, which is mentioned only when it is above zero. Green is kept for a download
// without failures.
TEST(WizardTexts, DownloadOutcomes) {
    struct Case {
        std::optional<DownloadCounts> counts;
        const char* text;
    } cases[] = {
        {std::nullopt, "Download failed — check your connection"},
        {DownloadCounts{40, 0}, "Downloaded 40 items"},
        {DownloadCounts{40, 2}, "Downloaded 40 items (2 failed)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(downloadToast(c.counts).text, QString::fromUtf8(c.text));
    EXPECT_EQ(downloadToast(DownloadCounts{1, 0}).color, QColor(Qt::darkGreen));
    EXPECT_NE(downloadToast(DownloadCounts{1, 1}).color, QColor(Qt::darkGreen));
}

// Opens the pages by route name, as the rest of the app does, with the app-wide container and
// navigator in place of the test's own. The navigator just records the routes; the test creates
// each page from what was recorded.
TEST_F(PatchPages, RoutesOpenThePagesByNameWithPlainIds) {
    EXPECT_FALSE(Kelvora::pageUrl("patches").isEmpty());
    EXPECT_FALSE(Kelvora::pageUrl("single-patch").isEmpty());
    EXPECT_FALSE(Kelvora::pageUrl("patch-map").isEmpty());
    EXPECT_FALSE(patchRouteExists("multi-fixture-edit")); // not in this build: not offered

    const auto id = newPatch("Stage");
    copies(id, "Spot", 2, 1);
    // This container is shared by the whole process, so it is emptied of what earlier tests left
    // before it is pointed at this test's database.
    resetAppContainer();
    appContainer().overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    appContainer().overrideValue(currentUserIdProvider, user);
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    // Opening a patch writes the last patch's id to the preferences, so they are moved into the
    // test's own folder.
    setPreferencesPath(db.dir.filePath("preferences.ini"));
    {
        // The way the home page and the main menu open a patch: its id alone.
        PageView view(nullptr, nullptr);
        QQmlComponent c(&view.engine, Kelvora::pageUrl("single-patch"));
        // The id goes in as a 64-bit number and no name is given, so the title checked below has
        // to come from the store.
        std::unique_ptr<QObject> route(
            c.createWithInitialProperties({{"patchId", QVariant::fromValue<qint64>(id)}}));
        ASSERT_TRUE(route) << c.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(route.get());
        // An item made from a component has no parent to give it a place or a size, so it is put
        // into the window and sized by hand.
        item->setParentItem(view.window.contentItem());
        item->setSize(QSizeF(1280, 720));
        auto* state =
            qobject_cast<SinglePatchPageState*>(route->property("state").value<QObject*>());
        ASSERT_TRUE(state);
        ASSERT_TRUE(until([&] { return state->fixtures().size() == 2 && state->patch(); }));
        EXPECT_EQ(state->title(), "Stage");
        view.grab("kelvora_single_patch_route.png");
        EXPECT_EQ(preferences().value("last-patch-id").toInt(), int(id)); // for the main menu
        // The tabs read the patch's shows and panels; a new panel is named after the patch.
        await(db.c().showRepo->upsert(ShowSnapshot{.name = "Opening", .patchLocalId = id},
                                      WriteSource::server));
        // The show was written past the page, so it has to arrive through the page's own watch on
        // the store.
        ASSERT_TRUE(until([&] { return state->shows().size() == 1; }));
        // The show-queue pages are in this build: the Queues sub-tab's "+" is offered. No cue
        // panel page is: there "+" says so and stores no row that nothing could open.
        state->selectTab(1);
        state->selectShowsSubTab(1);
        EXPECT_TRUE(state->mainButtonVisible());
        EXPECT_TRUE(state->mainButtonReason().isEmpty());
        view.grab("kelvora_single_patch_queues.png");
        state->selectTab(2);
        EXPECT_FALSE(state->mainButtonReason().isEmpty());
        EXPECT_EQ(state->mainButton(), "");
        settle();
        EXPECT_TRUE(state->queues().isEmpty());
        EXPECT_TRUE(state->panels().isEmpty());
        EXPECT_EQ(cell("SELECT COUNT(*) FROM drift_effects_panels"), "0");
        EXPECT_EQ(cell("SELECT COUNT(*) FROM drift_queue_playback_panels"), "0");
        // Pressing "+" must not have pushed a page either.
        EXPECT_EQ(nav.depth(), 0) << "no cue panel page in this build";
        state->selectTab(0);
        state->openPatchMap();
        // Depth 1 is the patch map. The patch opened from the list makes it 2 and the one opened
        // with a fixture 3; pop() brings it back to 2, where the call with id 0 leaves it.
        ASSERT_EQ(nav.depth(), 1);
        EXPECT_EQ(nav.routes().back().info.name, "patch-map");
        EXPECT_EQ(nav.routes().back().properties["patchId"].toInt(), int(id));

        QQmlComponent m(&view.engine, nav.routes().back().page);
        std::unique_ptr<QObject> map(m.createWithInitialProperties(nav.routes().back().properties));
        ASSERT_TRUE(map) << m.errorString().toStdString();
        auto* mapState = qobject_cast<PatchMapState*>(map->property("state").value<QObject*>());
        ASSERT_TRUE(mapState);
        ASSERT_TRUE(until([&] { return !mapState->loading(); }));
        // The cells count from 0 and the addresses from 1, so cell 16 is address 17, the first of
        // Spot 2's channels.
        EXPECT_EQ(mapState->cells()[16].toMap()["kind"], "used"); // Spot 2 starts at 17

        QQmlComponent l(&view.engine, Kelvora::pageUrl("patches"));
        std::unique_ptr<QObject> list(l.create());
        ASSERT_TRUE(list) << l.errorString().toStdString();
        auto* listState = qobject_cast<PatchListState*>(list->property("state").value<QObject*>());
        ASSERT_TRUE(until([&] { return listState->rows().size() == 1; }));
        listState->openPatch(int(id));
        EXPECT_EQ(nav.routes().back().info.name, "single-patch");
        EXPECT_FALSE(nav.routes().back().properties.contains("fixtureId"));
        // From the product page: the list hands its fixture on to the patch the user opens.
        std::unique_ptr<QObject> productList(
            l.createWithInitialProperties({{"fixtureId", 42}, {"fixtureName", "Spot 300"}}));
        ASSERT_TRUE(productList);
        auto* withFixture =
            qobject_cast<PatchListState*>(productList->property("state").value<QObject*>());
        ASSERT_TRUE(until([&] { return withFixture->rows().size() == 1; }));
        withFixture->openPatch(int(id));
        EXPECT_EQ(nav.routes().back().properties["fixtureId"].toInt(), 42);
        EXPECT_EQ(nav.routes().back().properties["fixtureName"].toString(), "Spot 300");
        nav.pop();
        openSinglePatch(0, "nothing"); // no page for id 0
        EXPECT_EQ(nav.depth(), 2);
    }
    // The navigator is a local object, so the app must let go of it before the test ends. The
    // container is reset last, after the block above has destroyed the pages that use it and
    // before the fixture's database goes.
    AppNavigator::setInstance(nullptr);
    setPreferencesPath(QString());
    resetAppContainer();
}
