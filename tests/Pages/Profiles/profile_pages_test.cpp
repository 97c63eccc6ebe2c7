// The profile pages offscreen at 1280x720 over a real SQLite file, driven from C++ through
// their states: saving an edit and a clone, a failed check that stores nothing, a failed store
// that keeps the page, the custom profile and custom fixture flows, and the profile list's
// ownership and delete. Each page is grabbed to a PNG in the working directory.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Profiles/create_custom_fixture_page.h"
#include "Pages/Profiles/edit_profile_page.h"
#include "Pages/Profiles/profile_list_page.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/forms/profile_checks.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <future>
#include <gtest/gtest.h>

#include "support/page_view.h"
#include "support/qt_wait.h"

using namespace kl;
using kltest::await;
using kltest::RawDb;

namespace {

struct PageView : kltest::PageView {
    PageView(const char* qml, QObject* state)
        : kltest::PageView(QStringLiteral("qrc:/Pages/Profiles/") + qml, state) {
        keepStatesOfType<ProfilePageState>();
    }
    void grab(const QString& file) { kltest::PageView::grab(file, 300); }
};

// Shown items of that name under `root`, through the visual tree (list rows included).
int visibleItemsNamed(QQuickItem* root, const QString& name) {
    int n = root->objectName() == name && root->isVisible() ? 1 : 0;
    for (auto* child : root->childItems())
        n += visibleItemsNamed(child, name);
    return n;
}

// Every shown item under `root` that `pick` accepts, in visual-tree order.
QList<QQuickItem*> shownItems(QQuickItem* root, const std::function<bool(QQuickItem*)>& pick) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (!i->isVisible()) return;
        if (pick(i)) out << i;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(root);
    return out;
}

// A real left click in the middle of the item, on its window.
void clickOn(QQuickItem* item) {
    ASSERT_TRUE(item);
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, c.toPoint());
    kltest::waitFor([] { return false; }, 60);
}

FixtureProfile segmented(int id, QString name, std::optional<QString> creator) {
    auto p = createBlankFixtureProfile(3);
    p.id = id;
    p.name = std::move(name);
    p.createdBy = std::move(creator);
    p.channels[0].name = "Dimmer";
    p.channels[1].name = "Strobe";
    p.channels[2].name = "Pan"; // a stored unnamed channel reads back as "Channel 3"
    p.channels[1].segments =
        std::vector<FixtureProfileChannelSegment>{{"Closed", 0, 9}, {"Slow", 10, 120}};
    return p;
}

class ProfilePages : public ::testing::Test {
protected:
    kltest::RepoDb db;
    ProviderContainer container;
    std::vector<QString> toasts;
    std::vector<std::optional<FixtureProfile>> closes;
    Fixture fixture = Fixture::empty();

    void SetUp() override {
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        container.overrideValue(dmxOutputProvider, std::make_shared<DmxOutput>(nullptr, nullptr));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("u1");
        container.overrideValue(currentUserIdProvider, user);
        fixture.id = int(db.fixture(db.patch()));
        fixture.name = "Spot 300";
    }
    ProfileEditorServices editorServices() {
        return {[this](const QString& t) { toasts.push_back(t); },
                [this](std::optional<FixtureProfile> r) { closes.push_back(r); }};
    }
    std::int64_t storeProfile(const FixtureProfile& p) {
        auto s = toSnapshot(p);
        s.fixtureLocalId = fixture.id;
        return await(db.c().fixtureProfileRepo->upsert(s, WriteSource::server));
    }
    void settle() {
        kltest::waitFor([] { return false; }, 50);
    }
    // Generous: it returns as soon as the condition holds, and a full parallel test run can
    // stall a page's database writes for seconds.
    template <class F> bool until(F f) { return kltest::waitFor(f, 20000); }
};

} // namespace

TEST_F(ProfilePages, EditSavesOverItselfAndCloneStoresANewProfile) {
    auto stored = segmented(0, "Par 7ch", QString("u1"));
    stored.id = int(storeProfile(stored));
    {
        auto* state = new EditProfilePageState(container, fixture, stored, EditProfileMode::edit,
                                               editorServices());
        PageView view("EditFixtureProfilePage.qml", state);
        ASSERT_TRUE(view.page);
        ASSERT_TRUE(state->hasProfile());
        state->channelList()->card(2)->setName("Pan");
        state->channelList()->card(1)->toggleSegmentList();
        view.grab("profile_edit.png");
        // The database worker is held until both taps are in, so the store is still going.
        std::promise<void> release;
        auto held = db.c().db().transaction(
            [gate = release.get_future().share()](kl::sql::SqlSession&) { gate.wait(); });
        state->save();
        EXPECT_TRUE(state->saving());
        state->save(); // a second tap while storing stores nothing more
        release.set_value();
        await(held);
        ASSERT_TRUE(until([&] { return !closes.empty(); }));
        ASSERT_TRUE(closes[0]);
        EXPECT_EQ(closes[0]->id, stored.id);
        const auto row = await(db.c().fixtureProfileRepo->getById(stored.id));
        EXPECT_EQ(row->toChannels()[2].name, "Pan");
        delete state;
    }
    {
        auto* state = new EditProfilePageState(container, fixture, stored, EditProfileMode::clone,
                                               editorServices());
        PageView view("EditFixtureProfilePage.qml", state);
        EXPECT_EQ(state->title(), "Cloning Par 7ch");
        state->save();
        ASSERT_TRUE(until([&] { return closes.size() == 2; }));
        ASSERT_TRUE(closes[1]);
        EXPECT_NE(closes[1]->id, stored.id);
        EXPECT_NE(closes[1]->id, 0);
        const auto row = await(db.c().fixtureProfileRepo->getById(closes[1]->id));
        EXPECT_EQ(row->name, "Par 7ch");
        EXPECT_EQ(row->fixtureLocalId, fixture.id);
        EXPECT_FALSE(row->verified);
        delete state;
    }
    {
        auto* state = new EditProfilePageState(container, fixture, stored, EditProfileMode::view,
                                               editorServices());
        PageView view("EditFixtureProfilePage.qml", state);
        auto* bar = view.page->findChild<QQuickItem*>("bottomBar");
        ASSERT_TRUE(bar);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(state->channelList()->canAddChannel());
        view.grab("profile_view.png");
        delete state;
    }
}

TEST_F(ProfilePages, AFailingCheckToastsEachFailureAndAFailedStoreKeepsThePage) {
    auto p = segmented(0, "Bad", QString("u1"));
    p.channels[2].segments =
        std::vector<FixtureProfileChannelSegment>{{"", 0, 100}, {"", 50, 60}, {"", 90, 80}};
    auto* state =
        new EditProfilePageState(container, fixture, p, EditProfileMode::clone, editorServices());
    PageView view("EditFixtureProfilePage.qml", state);
    std::vector<double> scrolls;
    QObject::connect(state, &ProfilePageState::scrollRequested,
                     [&](double offset, double) { scrolls.push_back(offset); });
    state->save();
    EXPECT_EQ(toasts,
              (std::vector<QString>{profile_texts::overlap, profile_texts::endBeforeStartOnSave}));
    EXPECT_EQ(scrolls, (std::vector<double>{2 * 200.0 + 220.0}));
    EXPECT_TRUE(db.pending().empty());

    // A store the database refuses (no such owner) keeps the page open with the error.
    toasts.clear();
    p.channels[2].segments = std::vector<FixtureProfileChannelSegment>{};
    state->form().setProfile(p);
    Fixture gone = fixture;
    gone.id = 9999;
    auto* orphan =
        new EditProfilePageState(container, gone, p, EditProfileMode::clone, editorServices());
    orphan->start();
    orphan->save();
    ASSERT_TRUE(until([&] { return !toasts.empty(); }));
    EXPECT_TRUE(toasts[0].startsWith("Error saving profile: "));
    EXPECT_TRUE(closes.empty());
    EXPECT_FALSE(orphan->saving());
    delete orphan;
    delete state;
}

TEST_F(ProfilePages, CustomProfileFromABlankProfileIsOwnedByTheLibraryFixture) {
    auto tmpl = segmented(0, "Generic RGB", QString("System"));
    tmpl.isTemplate = true;
    auto ts = toSnapshot(tmpl);
    ts.isTemplate = true;
    await(db.c().fixtureProfileRepo->upsert(ts, WriteSource::server));

    Fixture patched = fixture;
    patched.parentFixture = std::make_shared<Fixture>(fixture);
    patched.id = 0;
    auto* state = new CreateCustomProfilePageState(container, patched, editorServices());
    PageView view("CreateCustomProfilePage.qml", state);
    ASSERT_TRUE(until([&] { return state->form().hasProfile(); }));
    EXPECT_EQ(state->form().name(), "Generic RGB") << "starts from the first template";
    EXPECT_FALSE(state->form().profile()->isTemplate);
    view.grab("profile_custom_templates.png");

    state->templatesTab()->setChannelCountText("12");
    state->next();
    EXPECT_EQ(state->step(), 1);
    EXPECT_EQ(state->form().channelCount(), 12);
    EXPECT_EQ(state->templatesTab()->channelCountText(), "");
    state->channelList()->card(0)->addSegment();
    view.grab("profile_custom_channels.png");
    state->save();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_TRUE(closes[0]);
    const auto row = await(db.c().fixtureProfileRepo->getById(closes[0]->id));
    EXPECT_EQ(row->fixtureLocalId, fixture.id);
    EXPECT_EQ(row->createdById, "u1");
    const auto channels = row->toChannels();
    EXPECT_EQ(channels[11].name, "Channel 12");
    EXPECT_EQ((*channels[0].segments)[0].name, "Segment 1");
    delete state;
}

// Two templates of the same size: the user picks the first, looks at its channels, goes back
// and picks the second with the mouse. The channel cards show the second template's channels,
// and typing into one stores the second template's channel, not the first one's.
TEST_F(ProfilePages, PickingAnotherTemplateOfTheSameSizeShowsAndStoresItsChannels) {
    auto storeTemplate = [&](const QString& name, const QStringList& channels, bool segments) {
        auto t = createBlankFixtureProfile(3);
        t.name = name;
        t.createdBy = QString("System");
        for (int i = 0; i < 3; ++i)
            t.channels[std::size_t(i)].name = channels[i];
        if (segments)
            t.channels[0].segments = std::vector<FixtureProfileChannelSegment>{{"Low", 0, 99}};
        auto ts = toSnapshot(t);
        ts.isTemplate = true;
        ts.shared = true; // the library's templates are shared with every user
        await(db.c().fixtureProfileRepo->upsert(ts, WriteSource::server));
    };
    storeTemplate("Generic RGB", {"Red", "Green", "Blue"}, true);
    storeTemplate("Generic CMY", {"Cyan", "Magenta", "Yellow"}, false);

    auto* state = new CreateCustomProfilePageState(container, fixture, editorServices());
    PageView view("CreateCustomProfilePage.qml", state);
    ASSERT_TRUE(until([&] { return state->form().name() == "Generic RGB"; }));
    auto button = [&](const char* name) { return kltest::findItem(view.page, name); };
    auto nameFields = [&] {
        QStringList out;
        for (auto* f :
             shownItems(view.page, [](QQuickItem* i) { return i->objectName() == "channelName"; }))
            out << f->property("text").toString();
        return out;
    };
    clickOn(button("mainButton")); // "Next": the first template's channels
    ASSERT_EQ(state->step(), 1);
    EXPECT_EQ(nameFields(), (QStringList{"Red", "Green", "Blue"}));

    clickOn(button("backButton"));
    ASSERT_EQ(state->step(), 0);
    const auto rows =
        shownItems(view.page, [](QQuickItem* i) { return i->inherits("QQuickRadioDelegate"); });
    ASSERT_EQ(rows.size(), 2);
    clickOn(rows[1]);
    ASSERT_EQ(state->form().name(), "Generic CMY");
    clickOn(button("mainButton"));
    ASSERT_EQ(state->step(), 1);
    EXPECT_EQ(nameFields(), (QStringList{"Cyan", "Magenta", "Yellow"}));

    // Typing into the first card's name field.
    auto fields =
        shownItems(view.page, [](QQuickItem* i) { return i->objectName() == "channelName"; });
    ASSERT_EQ(fields.size(), 3);
    clickOn(fields[0]);
    QTest::keyClick(view.page->window(), Qt::Key_End);
    QTest::keyClick(view.page->window(), Qt::Key_S);
    ASSERT_EQ(state->form().profile()->channels[0].name, "Cyans");
    EXPECT_FALSE(state->form().profile()->channels[0].hasSegments());
    view.grab("profile_custom_second_template.png");

    clickOn(button("mainButton")); // "Save!"
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_TRUE(closes[0]);
    const auto row = await(db.c().fixtureProfileRepo->getById(closes[0]->id));
    ASSERT_TRUE(row);
    const auto channels = row->toChannels();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].name, "Cyans");
    EXPECT_EQ(channels[1].name, "Magenta");
    EXPECT_FALSE(channels[0].hasSegments());
    EXPECT_FALSE(row->shared) << "the user's own profile, not shared like the template";
    EXPECT_FALSE(row->isTemplate);
    delete state;
}

// The channel-name suggestions hang under their field inside the channel list: scrolled, they
// move with the field and are cut off where the list ends, never floating over the page.
TEST_F(ProfilePages, ChannelNameSuggestionsStayUnderTheirFieldWhenTheListScrolls) {
    auto tmpl = segmented(0, "Generic RGB", QString("System"));
    tmpl.isTemplate = true;
    auto ts = toSnapshot(tmpl);
    ts.isTemplate = true;
    await(db.c().fixtureProfileRepo->upsert(ts, WriteSource::server));
    await(db.c().channelNameRepo->replaceAll({"Dimmer", "Red", "Green", "Blue"}));
    Fixture patched = fixture;
    patched.parentFixture = std::make_shared<Fixture>(fixture);
    patched.id = 0;
    auto* state = new CreateCustomProfilePageState(container, patched, editorServices());
    PageView view("CreateCustomProfilePage.qml", state);
    ASSERT_TRUE(until([&] { return state->form().hasProfile(); }));
    state->next();
    ASSERT_EQ(state->step(), 1);
    ASSERT_TRUE(until([&] { return !state->channelList()->card(1)->channelNames().isEmpty(); }));

    // The second card's name field, focused as a tap does.
    QQuickItem* list = nullptr;
    QList<QQuickItem*> fields, sheets;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == "channelName") fields << i;
        if (i->objectName() == "channelSuggestions") sheets << i;
        if (!list && i->inherits("QQuickFlickable") && i->property("tabState").isValid()) list = i;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(view.page);
    ASSERT_TRUE(list);
    ASSERT_GE(fields.size(), 2);
    ASSERT_EQ(sheets.size(), fields.size());
    QQuickItem* field = fields[1];
    QQuickItem* sheet = sheets[1];
    field->forceActiveFocus();
    settle();
    ASSERT_TRUE(sheet->isVisible());

    auto offset = [&] { return sheet->mapToItem(field, QPointF(0, 0)); };
    const QPointF under = offset();
    EXPECT_EQ(under, QPointF(0, field->height()));
    // Part of the list, which clips: not an item of the window's overlay.
    EXPECT_TRUE(list->isAncestorOf(sheet));
    EXPECT_TRUE(list->clip());
    view.grab("profile_channel_suggestions.png");

    // Scrolled: the sheet goes up with the field, by as much as the list moved.
    const double sheetTop = sheet->mapToItem(list, QPointF(0, 0)).y();
    const double before = list->property("contentY").toDouble();
    list->setProperty("contentY", before + 120);
    settle();
    const double moved = list->property("contentY").toDouble() - before;
    EXPECT_GT(moved, 50);
    EXPECT_EQ(offset(), under);
    EXPECT_DOUBLE_EQ(sheet->mapToItem(list, QPointF(0, 0)).y(), sheetTop - moved);
    view.grab("profile_channel_suggestions_scrolled.png");
    delete state;
}

TEST_F(ProfilePages, CustomFixtureStoresOnceAndOpensTheConfigureStepAgain) {
    int configures = 0;
    CustomFixtureServices s;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    s.close = [](QVariant) {};
    s.storeFixture = [this](const FixtureSnapshot& f, const QString& brand) {
        return storeLibraryFixture(container, f, brand);
    };
    s.openConfigure = [&](std::int64_t, const QString&, const std::vector<FixtureProfile>& p,
                          std::function<void(QVariant)>) {
        ++configures;
        EXPECT_EQ(p.size(), 1u);
    };
    auto* state = new CreateCustomFixturePageState(container, std::nullopt, s);
    PageView view("CreateCustomFixturePage.qml", state);
    state->next();
    EXPECT_EQ(state->nameError(), "Please enter a name.");
    EXPECT_EQ(state->step(), 0);
    view.grab("profile_custom_fixture_general.png");
    state->setFixtureName("   ");
    state->setStep(2);
    state->form().setProfile(createBlankFixtureProfile(2));
    state->patch();
    EXPECT_EQ(toasts.back(), "Your fixture must have a name.");
    EXPECT_EQ(state->step(), 0);

    state->setFixtureName("Blinder");
    state->setManufacturer("Acme");
    state->setPrivate(true);
    state->setStep(2);
    view.grab("profile_custom_fixture_channels.png");
    state->patch();
    // While storing a second press stores nothing more; on a loaded machine the store may
    // already have ended inside the first press, and then the press opens the step again.
    state->patch();
    ASSERT_TRUE(until([&] { return configures >= 1; }));
    const int opened = configures;
    state->patch();
    EXPECT_EQ(configures, opened + 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures WHERE name = 'Blinder'"), "1");
    EXPECT_EQ(db.scalar("SELECT shared FROM drift_fixtures WHERE name = 'Blinder'"), "0");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixture_profiles WHERE fixture_id = " +
                        QString::number(*state->storedFixtureId())),
              "1");
    EXPECT_EQ(db.scalar("SELECT name FROM drift_brands"), "Acme");
    delete state;
}

// The fixture is stored but the database refuses its profile: the page stays with the error,
// and the next "Patch!" stores the profile for that same fixture, leaving no second library
// fixture without a profile behind.
TEST_F(ProfilePages, CustomFixtureRetriesOnlyTheProfileAfterItsStoreFailed) {
    int configures = 0;
    CustomFixtureServices s;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    s.close = [](QVariant) {};
    s.storeFixture = [this](const FixtureSnapshot& f, const QString& brand) {
        return storeLibraryFixture(container, f, brand);
    };
    s.openConfigure = [&](auto&&...) { ++configures; };
    auto* state = new CreateCustomFixturePageState(container, std::nullopt, s);
    PageView view("CreateCustomFixturePage.qml", state);
    state->setFixtureName("Blinder");
    state->form().setProfile(createBlankFixtureProfile(2));
    state->setStep(2);
    RawDb(db.path).exec("CREATE TRIGGER refuse_profiles BEFORE INSERT ON drift_fixture_profiles "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    state->patch();
    ASSERT_TRUE(until([&] { return !toasts.empty() && !state->saving(); }));
    EXPECT_TRUE(toasts.back().startsWith("Error saving fixture: ")) << toasts.back().toStdString();
    EXPECT_EQ(configures, 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures WHERE name = 'Blinder'"), "1");

    RawDb(db.path).exec("DROP TRIGGER refuse_profiles");
    state->patch();
    ASSERT_TRUE(until([&] { return configures == 1; }));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures WHERE name = 'Blinder'"), "1");
    const QString fixtureId =
        db.scalar("SELECT local_id FROM drift_fixtures WHERE name = 'Blinder'");
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM drift_fixture_profiles WHERE fixture_id = " + fixtureId),
        "1");
    delete state;
}

// The manufacturer field offers the stored brands as the user types; a click on one puts it
// into the field.
TEST_F(ProfilePages, AManufacturerIsPickedFromTheSuggestionsWithTheMouse) {
    await(db.c().brandRepo->upsert(BrandSnapshot{.name = "Acme Lighting"}, WriteSource::server));
    await(db.c().brandRepo->upsert(BrandSnapshot{.name = "Other Co"}, WriteSource::server));
    CustomFixtureServices s;
    s.toast = [](const QString&) {};
    s.close = [](QVariant) {};
    s.storeFixture = [](auto&&...) { return QtFuture::makeReadyFuture(std::int64_t(0)); };
    s.openConfigure = [](auto&&...) {};
    auto* state = new CreateCustomFixturePageState(container, std::nullopt, s);
    PageView view("CreateCustomFixturePage.qml", state);
    ASSERT_TRUE(until([&] { return state->brandSuggestions("").size() == 2; }));

    clickOn(kltest::findItem(view.page, "manufacturer"));
    QTest::keyClick(view.page->window(), Qt::Key_A);
    QTest::keyClick(view.page->window(), Qt::Key_C);
    kltest::waitFor([] { return false; }, 60);
    EXPECT_EQ(state->manufacturer(), "ac");
    const auto offered = shownItems(view.page, [](QQuickItem* i) {
        return i->inherits("QQuickItemDelegate") && i->property("text").toString() != "";
    });
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0]->property("text").toString(), "Acme Lighting");
    view.grab("profile_custom_fixture_brands.png");
    clickOn(offered[0]);
    EXPECT_EQ(state->manufacturer(), "Acme Lighting");
    EXPECT_EQ(kltest::findItem(view.page, "manufacturer")->property("text").toString(),
              "Acme Lighting");
    delete state;
}

TEST_F(ProfilePages, ProfileListShowsOwnershipAndSaysGoodbyeOnlyAfterTheDelete) {
    auto mine = segmented(0, "Mine", QString("u1"));
    mine.id = int(storeProfile(mine));
    await(db.c().fixtureProfileRepo->attachServerId(mine.id, 77));
    auto system = segmented(0, "Library", QString("System"));
    system.verified = true;
    system.id = int(storeProfile(system));
    auto other = segmented(0, "Theirs", QString("u2"));
    other.id = int(storeProfile(other));
    auto current = segmented(0, "Mine", QString("u1")); // soft-equal to the active profile
    current.id = 555;
    fixture.activeProfile = current;

    std::function<void()> confirm;
    ProfileListServices s;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    std::vector<QString> closedWith, opened;
    s.close = [&](std::optional<FixtureProfile> p, auto) {
        closedWith.push_back(p ? p->name : QString());
    };
    s.openEditor = [&](const Fixture&, const FixtureProfile& p, EditProfileMode mode, auto) {
        opened.push_back(p.name + (mode == EditProfileMode::view ? ":view" : ":other"));
    };
    s.openCreator = [](auto&&...) {};
    s.confirmDelete = [&](QObject*, const QString&, std::function<void()> c) { confirm = c; };
    auto* state =
        new ProfileListPageState(container, {mine, system, other, mine}, fixture, false, s);
    PageView view("ProfileList.qml", state);
    auto e = state->entries();
    ASSERT_EQ(e.size(), 4);
    EXPECT_TRUE(e[0].toMap()["current"].toBool());
    EXPECT_FALSE(e[0].toMap()["canDelete"].toBool());
    EXPECT_FALSE(e[0].toMap()["canSelect"].toBool());
    EXPECT_FALSE(e[1].toMap()["canEdit"].toBool());
    EXPECT_FALSE(e[2].toMap()["canEdit"].toBool());
    EXPECT_FALSE(e[2].toMap()["canDelete"].toBool());
    view.grab("profile_list.png");
    EXPECT_EQ(visibleItemsNamed(view.page, "verifiedBadge"), 1); // on the verified row only
    // The rows are the shared list's: a click on a row picks its profile, and a row's own
    // button acts on that row.
    clickOn(kltest::findItem(view.page, "list-title-2"));
    EXPECT_EQ(closedWith, std::vector<QString>{"Theirs"});
    const auto views = shownItems(view.page, [](QQuickItem* i) {
        return i->property("text").toString() == "View" && i->inherits("QQuickAbstractButton");
    });
    ASSERT_EQ(views.size(), 4);
    clickOn(views[1]);
    EXPECT_EQ(opened, std::vector<QString>{"Library:view"});

    // Refused for rows the user does not own, in the action as well.
    state->requestDelete(view.page, 2);
    EXPECT_FALSE(confirm);
    // The current entry has no delete; lift it to delete both copies of "Mine".
    fixture.activeProfile.reset();
    auto* state2 =
        new ProfileListPageState(container, {mine, system, other, mine}, fixture, false, s);
    state2->requestDelete(view.page, 0);
    ASSERT_TRUE(confirm);
    // The database worker is held, so the delete cannot have finished yet.
    std::promise<void> release;
    auto held = db.c().db().transaction(
        [gate = release.get_future().share()](kl::sql::SqlSession&) { gate.wait(); });
    confirm();
    EXPECT_TRUE(toasts.empty()) << "no goodbye before the delete finished";
    release.set_value();
    await(held);
    ASSERT_TRUE(until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts[0], "Goodbye Mine");
    EXPECT_EQ(state2->profiles().size(), 2u);
    EXPECT_FALSE(await(db.c().fixtureProfileRepo->getById(mine.id)));

    state2->toggleVerifiedOnly();
    EXPECT_EQ(state2->entries().size(), 1);
    delete state2;

    auto* empty = new ProfileListPageState(container, {other}, fixture, false, s);
    PageView emptyView("ProfileList.qml", empty);
    empty->toggleVerifiedOnly();
    EXPECT_EQ(empty->emptyText(), "No verified profiles found");
    emptyView.grab("profile_list_empty.png");
    delete empty;
    delete state;
}

// The whole walk through the page holders, as the routes wire them: the list of a library
// fixture opens the custom profile page, the profile is made with segments and stored, edited
// from the list and stored over itself, and deleted from the list.
TEST_F(ProfilePages, AUserMakesEditsAndDeletesACustomProfileFromTheList) {
    auto library = segmented(0, "Library", QString("System"));
    library.verified = true;
    library.id = int(storeProfile(library));

    std::unique_ptr<ProfilePageState> open; // the page on top of the list
    std::function<void()> confirm;
    ProfileListServices s;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    s.close = [](auto, auto) {};
    s.openCreator = [&](const Fixture& f, std::function<void(std::optional<FixtureProfile>)> r) {
        open.reset(new CreateCustomProfilePageState(
            container, f, {s.toast, [r](std::optional<FixtureProfile> p) { r(p); }}));
    };
    s.openEditor = [&](const Fixture& f, const FixtureProfile& p, EditProfileMode mode,
                       std::function<void(std::optional<FixtureProfile>)> r) {
        auto* e = new EditProfilePageState(
            container, f, p, mode, {s.toast, [r](std::optional<FixtureProfile> p) { r(p); }});
        e->start();
        open.reset(e);
    };
    s.confirmDelete = [&](QObject*, const QString&, std::function<void()> c) { confirm = c; };
    auto* list = new ProfileListPageState(container, {library}, fixture, /*editingParent=*/true, s);
    PageView view("ProfileList.qml", list);

    // Make: a blank profile of three channels, the second with two segments.
    list->add();
    auto* create = qobject_cast<CreateCustomProfilePageState*>(open.get());
    ASSERT_TRUE(create);
    create->templatesTab()->setChannelCountText("3");
    create->next();
    ASSERT_TRUE(create->form().hasProfile());
    ASSERT_EQ(create->form().channelCount(), 3);
    create->channelList()->setProfileName("My Wash");
    create->channelList()->card(0)->setName("Dimmer");
    auto* strobe = create->channelList()->card(1);
    strobe->setName("Strobe");
    strobe->addSegment();
    strobe->addSegment();
    strobe->setSegmentName(0, "Closed");
    strobe->setSegmentEnd(0, 9);
    strobe->setSegmentName(1, "Fast");
    strobe->setSegmentStart(1, 10);
    strobe->setSegmentEnd(1, 255);
    create->save();
    ASSERT_TRUE(until([&] { return list->profiles().size() == 2; })) << toasts.size();
    const int id = list->profiles()[1].id;
    ASSERT_NE(id, 0);
    auto row = await(db.c().fixtureProfileRepo->getById(id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "My Wash");
    EXPECT_EQ(row->createdById, "u1");
    const auto segments = *row->toChannels()[1].segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].name, "Fast");
    EXPECT_EQ(segments[1].end, 255);
    auto e = list->entries();
    EXPECT_TRUE(e[0].toMap()["verified"].toBool());
    EXPECT_FALSE(e[0].toMap()["canEdit"].toBool());
    EXPECT_TRUE(e[1].toMap()["canEdit"].toBool());
    view.grab("profile_list_walk.png");

    // Edit it from the list: renamed and stored over itself.
    list->edit(1);
    auto* edit = qobject_cast<EditProfilePageState*>(open.get());
    ASSERT_TRUE(edit);
    edit->channelList()->setProfileName("My Wash 2");
    edit->save();
    ASSERT_TRUE(until([&] { return list->profiles()[1].name == "My Wash 2"; }));
    EXPECT_EQ(list->profiles()[1].id, id);
    EXPECT_EQ(await(db.c().fixtureProfileRepo->getById(id))->name, "My Wash 2");
    open.reset();

    // Delete it from the list.
    list->requestDelete(view.page, 1);
    ASSERT_TRUE(confirm);
    confirm();
    ASSERT_TRUE(until([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back(), "Goodbye My Wash 2");
    EXPECT_FALSE(await(db.c().fixtureProfileRepo->getById(id)));
    EXPECT_EQ(list->profiles().size(), 1u);
    delete list;
}
