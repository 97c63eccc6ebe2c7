// The cue editor: the override editor's frame in cue mode around the cue body, over a patch
// stored in a real SQLite file, with the editor layer's output captured as ArtDmx on a fake
// node on loopback. Saved cues and presets go through the panels' actions into the same file
// and open again. The route's page is grabbed offscreen at 1280x720 and tapped with a mouse.
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/queue_panel_ui_config.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Queue_Playback/fader_configuration.h"
#include "Pages/Show/Queue_Playback/fader_configuration_session.h"
#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"
#include "Pages/Show/Queue_Playback/panel_background.h"
#include "Pages/Show/Queue_Playback/panel_editing_tools.h"
#include "Pages/Show/Queue_Playback/panel_item_presets.h"
#include "Pages/Show/Queue_Playback/queue_playback_list.h"
#include "Pages/Show/Queue_Playback/show_picker.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/auth_provider.h"
#include "Providers/midi/midi_action_bindings.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/midi/panel_ui_writer.h"
#include "Providers/repos/database_provider.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Pages/Show/Queue_Playback/queue_playback_session.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

// Searches depth first, the item itself before its children, and returns the first match, or null
// for a null root or no match. It walks the visual tree, so dialogs and sheets that are not inside
// the page have to be searched from the window's contentItem. QQuickItem counts as visible only
// when its ancestors are visible as well, so a closed popup's buttons are not found.
QQuickItem* findVisible(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findVisible(c, name)) return f;
    return nullptr;
}

// Scene coordinates are what QTest's mouse calls expect for a window. An item that has not been
// laid out has size 0 and would give its top left corner, which is why the tests wait for a width
// above 0 before they click.
QPoint centre(QQuickItem* i) {
    return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
}

// "fixture:name=value+" per effect (+ included), in the cue's order.
std::string effectsOf(const QueuePlaybackPanelItem& cue) {
    std::string out;
    // A fixture without updates still writes its id, as in "7:;", so the tests can tell a fixture
    // kept with no values from one that is missing.
    for (const auto& e : cue.effects) {
        out += std::to_string(e.fixtureId) + ":";
        for (const auto& u : e.effects)
            out += u.channelName.toStdString() + "=" + std::to_string(u.value) + ",";
        out += ";";
    }
    return out;
}

// Hands the path back so that a call can stand in an expression. QImage::save picks the format
// from the file's suffix, so the bytes match the name. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
QString writeImage(const QString& path, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    return path;
}

// QDir::System makes broken symbolic links show up too, which QDir::Files alone would leave out.
// The names come back sorted.
QStringList folderNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

// Shared ground for the tests: a patch with three fixtures in universe 1, two groups and one
// panel, all stored through the repositories. Tests name fixtures and groups by their local row
// ids and check the output with slot(universe, address). A channel's address is the fixture's
// start plus its channel number minus 1: Spot's red is 10 + 2 - 1 = 11, Wash's blue 20 + 2 - 1 =
// 21.
class CueEditorTest : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    // Local row ids, filled in by SetUp. pair holds Dim and Spot, trio holds Dim, Spot and Wash;
    // the tests on target choice depend on pair being the smaller of two groups that both contain
    // Dim and Spot.
    int spot = 0, wash = 0, pair = 0, trio = 0, panelId = 0;
    PatchPtr patch;
    TileEditorTargets targets;
    AppNavigator nav;

    void SetUp() override {
        PlaybackOutput::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this test the
        // rest would go on with a container or node that was never set up.
        if (HasFatalFailure()) return;
        // The cache belongs to db. The empty deleter lets the container hold it as a shared
        // pointer without deleting it a second time.
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
        // The navigator is reached through a static instance, so the page code under test pushes
        // its routes onto this one, where the tests read them back.
        AppNavigator::setInstance(&nav);
        spot = fixture("Spot", 10,
                       R"([{"name":"Dimmer","channelNumber":1},)"
                       R"({"name":"Red","channelNumber":2},)"
                       R"({"name":"Green","channelNumber":3}])");
        wash = fixture("Wash", 20,
                       R"([{"name":"Dimmer","channelNumber":1},)"
                       R"({"name":"Blue","channelNumber":2}])");
        // Needs the fixture ids from the calls above, so the groups come after the fixtures.
        pair = group("Pair", {db.fixtureId, spot});
        trio = group("Trio", {db.fixtureId, spot, wash});
        panelId = int(kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
            QueuePlaybackPanelSnapshot{.name = "Stage", .patchLocalId = db.patchId},
            WriteSource::server)));
        // Loads the patch only now that fixtures, profiles and groups are stored: the targets
        // below are filled from this copy, and what is written later does not reach it. The store
        // handle and the id are captured by value for the session the read runs in.
        patch = kltest::await(db.store.reading(
            [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
        ASSERT_TRUE(patch);
        targets.setTargetsFrom(patch);
        // These names come back as the frame's category suggestions.
        targets.existingNames = {"Main", "Wash"};
    }
    // Both calls clear static state. The services hold lambdas over a test's local variables, and
    // the navigator pointer refers to a member that dies with this object, so either would dangle
    // in the next test.
    void TearDown() override {
        QueuePlaybackItemFormSession::useServices(nullptr);
        AppNavigator::setInstance(nullptr);
        PlaybackOutput::TearDown();
    }
    // Stores a fixture together with its channel profile and returns its local id. The two rows
    // refer to each other: the profile needs the fixture's id and the fixture needs the profile's
    // id, so the fixture is written first, then the profile, then the fixture again.
    int fixture(const QString& name, int address, const char* channels) {
        const int id = int(kltest::await(db.cache->fixtureRepo->upsert(
            FixtureSnapshot{
                .name = name, .startingDmxAddress = address, .patchId = db.patchId, .universe = 1},
            WriteSource::server)));
        const int profile = int(kltest::await(db.cache->fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{.channelsJson = channels, .fixtureLocalId = id},
            WriteSource::server)));
        // The second write names the same localId, so it updates the row from above, and gives the
        // other fields again beside the profile id.
        kltest::await(db.cache->fixtureRepo->upsert(FixtureSnapshot{.localId = id,
                                                                    .name = name,
                                                                    .activeProfileId = profile,
                                                                    .startingDmxAddress = address,
                                                                    .patchId = db.patchId,
                                                                    .universe = 1},
                                                    WriteSource::server));
        return id;
    }
    // Stores the group's row first, because its members are attached by the id that the write
    // returns.
    int group(const QString& name, std::vector<std::int64_t> members) {
        const int id = int(kltest::await(db.cache->fixtureGroupRepo->upsert(
            FixtureGroupSnapshot{.name = name, .patchLocalId = db.patchId}, WriteSource::server)));
        kltest::await(
            db.cache->fixtureGroupRepo->setFixturesForGroup(id, members, WriteSource::server));
        return id;
    }
    // Gives a started cue body with a preview of its own on the test's container. Without an
    // existing cue it is a new one. The caller owns it and passes a plain pointer to the frame, so
    // the body has to be declared before the frame to outlive it.
    std::unique_ptr<QueuePlaybackItemFormState> body(QueuePlaybackPanelItemPtr existing = {}) {
        auto b = std::make_unique<QueuePlaybackItemFormState>(
            targets, std::move(existing), std::make_unique<EditorPreview>(*container));
        b->start();
        return b;
    }
    // Joins the fixture's targets, the existing cue and the body's opening target into what the
    // frame takes. The answer has two levels: the outer optional is set once the editor has
    // answered, the inner one is empty when it closed without a cue. It is captured by reference,
    // so the caller's variable must outlive the frame.
    CueEditorSetup setup(const QueuePlaybackItemFormState& b, QueuePlaybackPanelItemPtr existing,
                         std::optional<std::optional<QueuePlaybackPanelItemPtr>>& answer) {
        CueEditorSetup s;
        // Assigns only the base part of the setup; the fields that CueEditorSetup adds are filled
        // in below.
        static_cast<TileEditorTargets&>(s) = targets;
        s.existingItem = std::move(existing);
        s.existingTarget = b.targetKey().value_or("");
        s.answer = [&answer](std::optional<QueuePlaybackPanelItemPtr> r) { answer = r; };
        return s;
    }
    // An existing cue with the fixed id 41, so a test can see whether a save keeps the identity.
    // The effects arrive by value and their updates are moved out.
    QueuePlaybackPanelItemPtr cue(const QString& type,
                                  std::vector<std::pair<int, ChannelUpdates>> effects,
                                  std::optional<int> groupId = {}, bool all = false) {
        auto c = std::make_shared<QueuePlaybackPanelItem>();
        c->id = 41;
        c->name = "Old";
        c->type = type;
        for (auto& [f, u] : effects)
            c->effects.push_back(QueuePlaybackItemEffect{f, std::move(u)});
        c->fixtureGroupId = groupId;
        c->targetsAllFixtures = all;
        return c;
    }
    // Lets the repeater flush and the network worker send.
    void tick() {
        // Each round delivers the queued events and then moves the virtual clock by 13 ms, 39 ms
        // in all. Events come first so that a value just set has arrived before the timers fire,
        // and what a timer queues is delivered in the next round. After the last advance nothing
        // more is delivered here.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            vc->advance(13ms);
        }
    }
};

// Follows a new cue from its opening state through one slider move to the saved item. The body
// holds target and values and feeds the wire; the frame holds name, kind and category and builds
// the answer from both.
TEST_F(CueEditorTest, ANewCueStartsOnAllFixturesAndItsGroupRowDrivesTheWire) {
    auto b = body();
    // Target keys are a letter and an id: "g-" for a group, "f-" for a fixture. Group 0 stands for
    // all fixtures of the patch.
    EXPECT_EQ(b->targetKey(), "g-0");
    EXPECT_TRUE(b->repeating());
    const QVariantList banks = b->banks();
    ASSERT_EQ(banks.size(), 4); // "All Channels" first, then Dim, Spot, Wash
    EXPECT_EQ(banks[0].toMap()["title"].toString(), "All Channels");
    // The group row merges channels by name: three fixtures with a dimmer give one dimmer row, and
    // blue is listed although Wash alone has it.
    EXPECT_EQ(banks[0].toMap()["channels"].toList().size(), 4); // dimmer, red, green, blue

    std::optional<std::optional<QueuePlaybackPanelItemPtr>> answer;
    std::vector<QString> toasts;
    int closed = 0;
    EffectsPanelFormWrapperState frame(
        setup(*b, nullptr, answer), b.get(),
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [&] { ++closed; }});
    EXPECT_EQ(frame.name(), "New Fader");
    EXPECT_EQ(frame.category(), "Main");
    EXPECT_EQ(frame.saveLabel(), "Add To Panel");
    EXPECT_EQ(frame.helpName(), "queue-playback-fader-help");
    EXPECT_EQ(frame.categorySuggestions(), QStringList({"Main", "Wash"}));
    // Suggestions match anywhere in the name, not only at its start: "as" is found inside "Wash"
    // and not in "Main".
    frame.setCategory("as");
    EXPECT_EQ(frame.categorySuggestions(), QStringList({"Wash"}));
    // The blanks are taken off by the time the cue is saved, as the check on the saved category
    // shows.
    frame.setCategory(" Wash ");

    // Fixture id -1 addresses the group row, so one call sets the dimmer of the three fixtures;
    // 199.6 becomes 200.
    b->moveChannel(-1, "dimmer", 199.6); // the slider's value, to the nearest whole number
    tick();
    EXPECT_EQ(slot(1, 1), 200);  // Dim
    EXPECT_EQ(slot(1, 10), 200); // Spot
    EXPECT_EQ(slot(1, 20), 200); // Wash
    EXPECT_TRUE(b->edited());

    frame.save();
    ASSERT_TRUE(answer && *answer);
    // Three steps to the cue: the answer was given, it holds a cue, and the cue is behind a shared
    // pointer.
    const auto& saved = ***answer;
    EXPECT_EQ(saved.type, "Fader");
    EXPECT_EQ(saved.name, "New Fader");
    EXPECT_EQ(saved.category, "Wash");
    // All fixtures is a flag of its own and leaves the group id unset; key "g-0" is never stored
    // as a group. The effects still name the fixtures one by one.
    EXPECT_TRUE(saved.targetsAllFixtures);
    EXPECT_FALSE(saved.fixtureGroupId);
    EXPECT_EQ(effectsOf(saved), std::to_string(db.fixtureId) + ":dimmer=200,;" +
                                    std::to_string(spot) + ":dimmer=200,;" + std::to_string(wash) +
                                    ":dimmer=200,;");
    EXPECT_EQ(closed, 1);
}

// First the kind is built straight from the two switches, then the same rule is followed through
// the frame with a stored Flash cue.
TEST_F(CueEditorTest, KindsFollowTheToggleAndTheFlashSwitch) {
    auto b = body();
    b->moveChannel(db.fixtureId, "red", 9);
    struct Case {
        bool fader, flash;
        const char* kind;
    } cases[] = {{true, false, "Fader"},
                 {true, true, "Fader"},
                 {false, true, "Flash"},
                 {false, false, "Button"}};
    for (const auto& c : cases) {
        auto built = b->buildFaderQueueItem({.name = "X", .fader = c.fader, .flash = c.flash});
        ASSERT_TRUE(built);
        EXPECT_EQ(built->type, c.kind) << c.fader << c.flash;
    }
    // A Flash cue opens on "Button" with the switch on; "Fader" then wins although the
    // switch stays on.
    auto flash = cue("Flash", {{db.fixtureId, {{"red", 9}}}});
    // Times are stored in milliseconds and shown in seconds, so 1500 reads "1.5".
    flash->fadeInTime = 1500;
    auto b2 = body(flash);
    std::optional<std::optional<QueuePlaybackPanelItemPtr>> answer;
    EffectsPanelFormWrapperState frame(setup(*b2, flash, answer), b2.get(),
                                       {.toast = {}, .close = [] {}});
    EXPECT_FALSE(frame.isFader());
    EXPECT_TRUE(frame.isFlash());
    EXPECT_EQ(frame.fadeInText(), "1.5");
    EXPECT_EQ(frame.fadeOutText(), "0.0");
    EXPECT_EQ(frame.saveLabel(), "Save Update");
    // Picks Fader and leaves the flash switch as it was, which gives the second row of the table
    // above.
    frame.setKind(true);
    frame.save();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((**answer)->type, "Fader");
    EXPECT_EQ((**answer)->fadeInTime, 1500); // kept whatever the kind
    // The id of the opened cue travels with the answer, so that storing it updates that cue and
    // does not add another.
    EXPECT_EQ((**answer)->id, 41);
}

// back() returns false when it has closed the editor itself and true when the page has to ask
// about saving. The first editor is left untouched, the second after one change.
TEST_F(CueEditorTest, LeavingAsksOnlyAfterChangesAndYepSavesTheCue) {
    std::optional<std::optional<QueuePlaybackPanelItemPtr>> answer;
    int closed = 0;
    {
        auto b = body();
        EffectsPanelFormWrapperState frame(setup(*b, nullptr, answer), b.get(),
                                           {.toast = {}, .close = [&] { ++closed; }});
        EXPECT_FALSE(frame.back()); // nothing changed: closed without a cue
        // The outer optional is set and the inner one is empty: the editor did answer, and the
        // answer is that there is no cue.
        ASSERT_TRUE(answer);
        EXPECT_FALSE(*answer);
    }
    // Cleared so that the checks below cannot pass on the first editor's answer.
    answer.reset();
    auto b = body();
    std::vector<QString> toasts;
    EffectsPanelFormWrapperState frame(
        setup(*b, nullptr, answer), b.get(),
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [&] { ++closed; }});
    b->moveChannel(wash, "blue", 33);
    ASSERT_TRUE(frame.back()); // "Save?"
    frame.setName("");
    // An empty name stops the save: Yep returns false, the field shows its error, and the editor
    // stays open, so a corrected name can be saved with a second Yep.
    EXPECT_FALSE(frame.saveDialogYep());
    EXPECT_EQ(frame.nameError(), "No");
    frame.setName("Sea");
    ASSERT_TRUE(frame.saveDialogYep());
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((**answer)->name, "Sea");
    // Only Wash was changed, but the target is still all fixtures, so Dim and Spot are saved too,
    // with no values.
    EXPECT_EQ(effectsOf(***answer), std::to_string(db.fixtureId) + ":;" + std::to_string(spot) +
                                        ":;" + std::to_string(wash) + ":blue=33,;");
    // One close for each of the two editors; the refused Yep added none.
    EXPECT_EQ(closed, 2);
}

// Text that is no number, or no text, counts as 0 and is not an error. As a double, 1.001 times
// 1000 lies just below 1001, so the expected 1000 is the fraction cut off and not rounded.
TEST(CueEditorFrame, FadeTextsConvertToWholeMilliseconds) {
    struct Case {
        const char* text;
        int ms;
    } cases[] = {{"1.5", 1500}, {"1.001", 1000}, {"", 0}, {"abc", 0}, {"2", 2000}, {"0.0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EffectsPanelFormWrapperState::textToMillis(c.text), c.ms) << c.text;
    // Whole seconds keep one decimal, "2.0", while finer values keep what they need, "0.25".
    EXPECT_EQ(EffectsPanelFormWrapperState::secondsText(2), "2.0");
    EXPECT_EQ(EffectsPanelFormWrapperState::secondsText(0.25), "0.25");
    EXPECT_EQ(EffectsPanelFormWrapperState::secondsText(0), "0.0");
    EXPECT_EQ(EffectsPanelFormWrapperState::secondsText(1.5), "1.5");
}

// A target change carries the values over; they are not output again until set anew.
TEST_F(CueEditorTest, TargetChangesCarryValuesOverAndNoneBuildsNothing) {
    // One body goes through four targets in turn: Dim, Spot, the group of both, and none. The
    // checks build the cue after a change without saving, so the editor stays open.
    auto b = body();
    std::optional<std::optional<QueuePlaybackPanelItemPtr>> answer;
    std::vector<QString> toasts;
    EffectsPanelFormWrapperState frame(
        setup(*b, nullptr, answer), b.get(),
        {.toast = [&](const QString& t) { toasts.push_back(t); }, .close = [] {}});
    frame.pickTarget(QString("f-%1").arg(db.fixtureId));
    b->moveChannel(db.fixtureId, "red", 100);
    b->moveChannel(db.fixtureId, "dimmer", 0);
    // Values are carried by channel name. Red exists on both fixtures and moves over; the dimmer's
    // 0 leaves no entry in the built cue, although Spot has a dimmer as well.
    frame.pickTarget(QString("f-%1").arg(spot)); // red carries over, Dim's row goes
    auto built = b->buildFaderQueueItem({.name = "X"});
    ASSERT_TRUE(built);
    EXPECT_EQ(effectsOf(*built), std::to_string(spot) + ":red=100,;");
    EXPECT_FALSE(built->targetsAllFixtures);
    EXPECT_FALSE(built->fixtureGroupId);

    // Spot's red 100 becomes the value of the group's red, so Dim gets it as well, although Dim
    // lost its own red when the target went to Spot.
    frame.pickTarget(QString("g-%1").arg(pair)); // red (common) becomes the group's value
    EXPECT_EQ(b->groupId(), pair);
    built = b->buildFaderQueueItem({.name = "X"});
    ASSERT_TRUE(built);
    EXPECT_EQ(built->fixtureGroupId, pair);
    EXPECT_EQ(effectsOf(*built),
              std::to_string(db.fixtureId) + ":red=100,;" + std::to_string(spot) + ":red=100,;");
    // The carried values are not output again until they are set anew.
    tick();
    EXPECT_EQ(slot(1, 2), 0);  // Dim's red
    EXPECT_EQ(slot(1, 11), 0); // Spot's red
    // Setting one fixture's value anew puts that value on the wire; 120 instead of the carried 100
    // shows that it comes from this call.
    b->moveChannel(db.fixtureId, "red", 120);
    tick();
    EXPECT_EQ(slot(1, 2), 120);

    // Fixture 0 means no target, as group 0 means all of them.
    frame.pickTarget("f-0"); // "None": nothing to drive
    EXPECT_EQ(b->targetKey(), "f-0");
    frame.save();
    // With nothing to drive the save stops at a message. No answer is given, so the caller still
    // waits for one.
    EXPECT_EQ(toasts.back(), "You need to select at least one thing to effect.");
    EXPECT_FALSE(answer);
}

// Checks how the opening target is found from what a stored cue says, then how the group row shows
// the cue's values and that they are on the wire at once.
TEST_F(CueEditorTest, AnExistingCueOpensOnItsTargetWithItsValues) {
    // An id that no fixture and no group in the patch has, as left behind by a deleted one.
    const int gone = 9999;
    struct Case {
        const char* what;
        std::vector<std::pair<int, ChannelUpdates>> effects;
        std::optional<int> group;
        bool all;
        QString key;
    } cases[] = {
        {"one known fixture",
         {{spot, {{"Red", 5}}}, {gone, {{"red", 5}}}},
         {},
         false,
         QString("f-%1").arg(spot)},
        {"all fixtures",
         {{db.fixtureId, {{"dimmer", 5}}}, {spot, {{"dimmer", 5}}}},
         {},
         true,
         "g-0"},
        {"its stored group",
         {{db.fixtureId, {{"dimmer", 5}}}, {spot, {{"dimmer", 5}}}},
         trio,
         false,
         QString("g-%1").arg(trio)},
        {"the smallest covering group",
         {{db.fixtureId, {{"dimmer", 5}}}, {spot, {{"dimmer", 5}}}},
         gone,
         false,
         QString("g-%1").arg(pair)},
        {"no fixture it knows", {{gone, {{"dimmer", 5}}}}, {}, false, "g-0"},
    };
    for (const auto& c : cases) {
        auto b = body(cue("Button", c.effects, c.group, c.all));
        EXPECT_EQ(b->targetKey(), c.key) << c.what;
    }
    // Equal non-zero values on every fixture become the group's; differing ones do not.
    auto b = body(
        cue("Button",
            {{db.fixtureId, {{"dimmer", 50}, {"red", 10}}}, {spot, {{"dimmer", 50}, {"red", 20}}}},
            pair));
    // The first bank is the group's own row, which a cue on a group shows above the banks of its
    // fixtures.
    const QVariantList master = b->banks()[0].toMap()["channels"].toList();
    // Channel name to shown value and on state, so the checks do not depend on the order of the
    // rows.
    std::map<QString, std::pair<int, bool>> shown;
    for (const auto& ch : master)
        shown[ch.toMap()["name"].toString()] = {ch.toMap()["value"].toInt(),
                                                ch.toMap()["on"].toBool()};
    EXPECT_EQ(shown["dimmer"], std::make_pair(50, true));
    // Red is 10 on Dim and 20 on Spot, so the group row has no common value and shows 0, but stays
    // on because the channel is in use.
    EXPECT_EQ(shown["red"], std::make_pair(0, true)); // both on, values differ
    EXPECT_EQ(shown["green"], std::make_pair(0, false));
    tick();
    // Spot's own red goes out, not the 0 of the group row: the row is a summary and does not
    // replace the values under it.
    EXPECT_EQ(slot(1, 11), 20); // loaded values are previewed at once
}

// A round trip in three steps: save a new cue and a preset from one editor, read the rows back,
// then open the stored row in a second editor and save it once more.
TEST_F(CueEditorTest, SavedCuesAndPresetsLandInTheStoreAndOpenAgain) {
    // Stores a cue the way the panel does, through the item actions, and waits for the stored row.
    auto store = [&](const QueuePlaybackPanelItem& c) {
        return kltest::await(container->read(queuePlaybackPanelItemActionsProvider)
                                 ->upsertItemFromDomain(c, panelId));
    };
    std::vector<QString> toasts;
    // The same services serve both editors below. savePreset hands back the action's pending
    // result, so the frame can report the outcome once the write is done.
    OverrideEditorServices services{
        .toast = [&](const QString& t) { toasts.push_back(t); },
        .close = [] {},
        .savePreset =
            [&](const PanelItemPresetSnapshot& s) {
                return container->read(panelItemPresetActionsProvider)->savePreset(s);
            }};
    std::optional<std::optional<QueuePlaybackPanelItemPtr>> answer;
    {
        auto b = body();
        EffectsPanelFormWrapperState frame(setup(*b, nullptr, answer), b.get(), services);
        frame.pickTarget(QString("g-%1").arg(pair));
        // The name is given with a capital and is stored as "red". The group row sets Dim and
        // Spot; the next line adds green for Spot alone.
        b->moveChannel(-1, "Red", 120);
        b->moveChannel(spot, "green", 7);
        frame.setName("Warm");
        frame.setKind(false);
        frame.setSoloMode(true);
        frame.setFadeOut(0.25);
        frame.setCategory("Wash");
        frame.saveAsPreset();
        // Saving a preset runs in the background and reports by a toast. Waiting here keeps the
        // check on the toast apart from the save of the cue that follows. The editor stays open
        // after it.
        ASSERT_TRUE(kltest::waitFor([&] { return !toasts.empty(); }));
        EXPECT_EQ(toasts.back(), "Saved as preset.");
        frame.save();
    }
    ASSERT_TRUE(answer && *answer);
    const auto first = store(***answer);
    ASSERT_GT(first.localId, 0);

    const auto presets = kltest::await(db.cache->panelItemPresetRepo->getAll());
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Warm");
    EXPECT_EQ(presets[0].itemType, "Button");
    EXPECT_EQ(presets[0].category, "Wash");
    // The preset keeps its times in one JSON object with the style, in milliseconds: 0.25 s is
    // 250.
    const auto ui = QJsonDocument::fromJson(presets[0].panelUIJson.value_or("").toUtf8()).object();
    EXPECT_EQ(ui["fadeOutTime"].toInt(), 250);
    EXPECT_EQ(ui["fadeInTime"].toInt(), 0);
    // One value per channel name, the first fixture's first.
    EXPECT_EQ(presets[0].channelUpdatesJson.value_or(""),
              R"([{"channelName":"red","value":120},{"channelName":"green","value":7}])");

    const auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(panelId));
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row.name, "Warm");
    EXPECT_EQ(row.type, "Button");
    EXPECT_TRUE(row.soloMode);
    EXPECT_EQ(row.fadeOutTime, 250);
    // The group is stored beside the effects, which is what lets the cue open on the group again
    // and not on two loose fixtures.
    EXPECT_EQ(row.fixtureGroupLocalId, pair);
    EXPECT_FALSE(row.targetsAllFixtures);

    // Opened again from the stored row: the group, the values, and a save updates the row.
    auto again = std::make_shared<QueuePlaybackPanelItem>();
    // The row's local id is what turns the later save into an update; the check for one row
    // afterwards depends on it.
    again->id = int(row.localId);
    again->name = row.name;
    again->type = row.type;
    // A row without effects reads as an empty list.
    again->effects = QueuePlaybackItemEffect::buildListFromJSON(
        json::parseText(row.effectsJson.value_or("[]").toStdString()));
    again->fixtureGroupId =
        row.fixtureGroupLocalId ? std::optional<int>(int(*row.fixtureGroupLocalId)) : std::nullopt;
    again->soloMode = row.soloMode;
    again->fadeOutTime = row.fadeOutTime;
    again->category = row.category;
    auto b = body(again);
    EXPECT_EQ(b->targetKey(), QString("g-%1").arg(pair));
    // Emptied, so that the second save's answer cannot be mistaken for the first.
    answer.reset();
    EffectsPanelFormWrapperState frame(setup(*b, again, answer), b.get(), services);
    EXPECT_EQ(frame.fadeOutText(), "0.25");
    EXPECT_TRUE(frame.soloMode());
    b->moveChannel(db.fixtureId, "red", 30);
    frame.save();
    ASSERT_TRUE(answer && *answer);
    store(***answer);
    const auto after = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(panelId));
    // Still one row: the second save wrote over the first.
    ASSERT_EQ(after.size(), 1u);
    const auto effects = QueuePlaybackItemEffect::buildListFromJSON(
        json::parseText(after[0].effectsJson.value_or("[]").toStdString()));
    // Both fixtures of the group come back, and Dim's red has the new 30 in place of 120.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].fixtureId, db.fixtureId);
    ASSERT_FALSE(effects[0].effects.empty());
    EXPECT_EQ(effects[0].effects[0].channelName, "red");
    EXPECT_EQ(effects[0].effects[0].value, 30);
}

// Drives the real page through its route with mouse events: a drag on a fader, the help overlay,
// and the delete dialog answered first with Nope and then with Yep.
TEST_F(CueEditorTest, TheRoutePageDrawsAndDeleteNopeClosesOnlyTheDialog) {
    // The route name must lead to a page, since the panel opens the editor by this name.
    ASSERT_FALSE(Kelvora::pageUrl("single-fader-config").isEmpty());
    std::vector<QString> toasts;
    int closed = 0;
    // The page makes its own session, so its toasts and its closing are taken over by this static
    // hook. The lambdas refer to local variables of the test; TearDown removes the hook.
    QueuePlaybackItemFormSession::useServices([&] {
        return OverrideEditorServices{.toast = [&](const QString& t) { toasts.push_back(t); },
                                      .close = [&] { ++closed; }};
    });
    // The request is the page's whole input and its way to answer: the panel, the patch, the
    // categories, the cue to edit and a callback for the result.
    auto* request = new PanelItemRequest;
    request->panelId = panelId;
    request->patchId = db.patchId;
    request->categories = {"Main", "Wash"};
    request->existing =
        *cue("Button", {{db.fixtureId, {{"dimmer", 40}}}, {spot, {{"red", 9}}}}, pair);
    std::optional<PanelItemRequest::Result> answer;
    request->onResult = [&](PanelItemRequest::Result r) { answer = r; };

    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackItemFormRoute.qml",
                          QVariantMap{{"request", QVariant::fromValue<QObject*>(request)}},
                          container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* rail = nullptr;
    // The page builds its faders over several turns of the event loop. The rail must also have a
    // height, because the drag's end points are computed from it. The name holds the group row's
    // id -1 after a dash, hence the two dashes.
    ASSERT_TRUE(kltest::waitFor([&] {
        QQuickItem* fader = findVisible(view.page, "cueFader--1-dimmer"); // "All Channels"
        rail = fader ? findVisible(fader, "fader-rail") : nullptr;
        return rail && rail->height() > 0;
    }));
    view.grab("cue_editor.png");
    ASSERT_NE(findVisible(view.page, "cueOptionBar"), nullptr); // a Button cue

    // A drag on the group's dimmer reaches the wire on both fixtures.
    const QPoint top = rail->mapToScene(QPointF(rail->width() / 2, 20)).toPoint();
    // Both ends stay 20 pixels inside the rail, so that press and release hit the fader itself.
    const QPoint low = rail->mapToScene(QPointF(rail->width() / 2, rail->height() - 20)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, low);
    // Twenty small moves with the events delivered after each, as a hand would do it. A single
    // jump may not be taken for a drag. At i = 20 the point is exactly top.
    for (int i = 1; i <= 20; ++i) {
        QTest::mouseMove(&view.window, low + (top - low) * i / 20);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, top);
    tick();
    // Above 200 and not 255: the drag ends 20 pixels below the rail's top, and the exact value
    // depends on the rail's height.
    EXPECT_GT(slot(1, 1), 200);  // Dim
    EXPECT_GT(slot(1, 10), 200); // Spot

    QQuickItem* help = findVisible(view.page, "editorHelp");
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(help));
    QQuickItem* walkthrough = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        walkthrough = findVisible(view.page, "editorHelpWalkthrough");
        return walkthrough != nullptr;
    }));
    // The overlay must show the help of this editor, the same name that the frame gives.
    EXPECT_EQ(walkthrough->property("controller").value<QObject*>()->property("helpName"),
              "queue-playback-fader-help");
    view.grab("cue_editor_help.png");
    QMetaObject::invokeMethod(walkthrough->property("controller").value<QObject*>(), "closeHelp");
    // A condition that is never true makes waitFor run the event loop for the full time given. The
    // tests use it to let an animation end; its result does not matter.
    kltest::waitFor([] { return false; }, 200);

    QQuickItem* del = findVisible(view.page, "cueDelete");
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
    QQuickItem* nope = nullptr;
    // Dialogs open above the page, so the button is looked for from the window's root item.
    ASSERT_TRUE(kltest::waitFor([&] {
        nope = findVisible(view.window.contentItem(), "deleteDialogNope");
        return nope && nope->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300); // the dialog has opened
    view.grab("cue_editor_delete.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(nope));
    kltest::waitFor([] { return false; }, 300);
    // The dialog is gone, and neither an answer nor a close has happened: Nope ends the dialog and
    // leaves the editor as it was.
    EXPECT_EQ(findVisible(view.window.contentItem(), "deleteDialogNope"), nullptr);
    EXPECT_FALSE(answer);
    EXPECT_EQ(closed, 0);

    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(del));
    QQuickItem* yep = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        yep = findVisible(view.window.contentItem(), "deleteDialogYep");
        return yep && yep->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(yep));
    ASSERT_TRUE(kltest::waitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer);
    // Deleting is an answer too: a cue with the reserved id kDeleteItemId, which the receiver has
    // to tell from a cue to store.
    EXPECT_EQ((*answer)->id, PanelItemRequest::kDeleteItemId);
    EXPECT_EQ(closed, 1);
}

} // namespace

// ---- the MIDI mappings sheet ----

// "Clear all", confirmed with the mouse, empties this panel's stored map and removes every
// action binding (they are the application's, and the text says so); Cancel keeps them all.
TEST_F(CueEditorTest, MidiClearAllEmptiesThisPanelAndEveryActionBinding) {
    // Set before a mapper exists, because the keys of cues without a server id contain it: cue 5
    // of this installation is "labc:5". A cue with a server id goes by that, as in "s77".
    preferences().setValue("midi-install-id", "abc");
    const MidiBinding note{.trigger = {.type = MidiTriggerType::note, .number = 60, .channel = 1}};
    const MidiBinding cc{.trigger = {.type = MidiTriggerType::cc, .number = 7, .channel = 1}};
    // Three bindings of different sorts: a cue by its local key, a cue by its server key, and the
    // arm switch of cue 6, which is kept apart from the cue's own binding by "#arm".
    const PanelMidiMap map = PanelMidiMap{}
                                 .withBinding("labc:5", note)
                                 .withBinding("s77", cc)
                                 .withBinding("labc:6#arm", note);
    // A panel's map lives under the key "midi" in its UI JSON. Both panels get the same content,
    // so a clear that reached too far would show.
    Json ui = Json::object();
    ui["midi"] = map.toJson();
    kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.localId = panelId,
                                   .name = "Stage",
                                   .patchLocalId = db.patchId,
                                   .panelUIJson = json::dumpCompact(ui)},
        WriteSource::server));
    // Another panel's map: never touched here.
    const int other = int(kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{
            .name = "Other", .patchLocalId = db.patchId, .panelUIJson = json::dumpCompact(ui)},
        WriteSource::server)));
    auto bindings = container->read(midiActionBindingsProvider);
    bindings->set(PanelMidiAction::blackout, cc);
    bindings->set(PanelMidiAction::tapTempo, note);
    auto mapper = container->read(panelMidiMapperProvider(panelId));
    auto otherMapper = container->read(panelMidiMapperProvider(other));
    // Loading runs on the virtual clock, which does not move by itself, so each poll runs what is
    // due. Both maps must be loaded before the sheet is built on the first.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->runDue();
        return mapper->state().loaded && mapper->state().map.size() == 3 &&
               otherMapper->state().loaded;
    }));

    auto item = [](int id, const char* name, const char* type, const char* category, int order) {
        QueuePlaybackPanelItem i;
        i.id = id;
        i.name = name;
        i.type = type;
        i.category = category;
        i.orderIndex = order;
        return i;
    };
    auto wash = item(5, "Wash", "Button", "b", 0);
    auto fader = item(6, "Dim", "Fader", "A", 2);
    // Marks cue 6 as an inhibitor; it is the one cue below that gets a second row for its arm
    // switch.
    fader.inhibitor = true;
    auto served = item(7, "Strobe", "Flash", "a", 1);
    // With a server id the cue is found under "s77" and not under its local id 7.
    served.serverId = 77;
    std::vector<std::pair<int, bool>> flashes;
    // The DmxMap cue is passed in as well and gets no row.
    MidiMappingsSheetState sheet(mapper, {wash, fader, served, item(8, "Map", "DmxMap", "A", 0)},
                                 [&](int cue, bool on) { flashes.emplace_back(cue, on); });
    std::string ids;
    for (const auto& r : sheet.rows())
        ids += r.toMap()["id"].toString().toStdString() + "|" +
               r.toMap()["subtitle"].toString().toStdString() + ",";
    // Action rows come first. The cues follow by category without regard to case, then by order
    // index: "a" with index 1 stands before "A" with index 2, and "b" comes last although its
    // index is 0. Cue 6 itself is not bound while its arm row is.
    EXPECT_EQ(ids, "midi-action-blackout|CC 7 ch1,midi-action-tapTempo|C3 ch1,"
                   "midi-item-s77|Flash in a  |  CC 7 ch1,"
                   "midi-item-labc:6|Fader in A  |  Not bound,midi-item-labc:6-arm|C3 ch1,"
                   "midi-item-labc:5|Button in b  |  C3 ch1,");

    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/MidiMappingsSheet.qml",
                          QVariantMap{{"sheetState", QVariant::fromValue(&sheet)}});
    ASSERT_NE(view.page, nullptr);
    view.page->setSize(QSizeF(1280, 720));
    // The sheet is shown here on its own, so the window needs a host to open the confirmation in.
    KLDialogHost::install(&view.window, &view.engine);
    QQuickItem* clearAll = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        clearAll = findVisible(view.page, "midi-mappings-clear-all");
        return clearAll && clearAll->width() > 0;
    }));
    view.grab("midi_mappings_sheet.png");
    // The arm row's behaviour chips: a tap on "Momentary" sets it, and that chip is selected.
    QQuickItem* momentary = findVisible(view.page, "midi-item-labc:6-arm-momentary");
    ASSERT_NE(momentary, nullptr);
    EXPECT_FALSE(momentary->property("selected").toBool());
    // find gives null for an unknown key, so the pointer is checked before the behaviour is read
    // through it.
    ASSERT_NE(mapper->state().map.find("labc:6#arm"), nullptr);
    ASSERT_EQ(mapper->state().map.find("labc:6#arm")->behaviour,
              MidiBindingBehaviour::toggleOnPress);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(momentary));
    ASSERT_TRUE(kltest::waitFor([&] {
        return mapper->state().map.find("labc:6#arm")->behaviour ==
               MidiBindingBehaviour::followPedal;
    }));
    // The chip is looked up again on each poll: if the changed map makes the rows anew, the old
    // pointer would lead to a deleted item.
    ASSERT_TRUE(kltest::waitFor([&] {
        momentary = findVisible(view.page, "midi-item-labc:6-arm-momentary");
        return momentary && momentary->property("selected").toBool();
    }));
    // Opens the confirmation and returns its controller, or null without a host. It uses EXPECT
    // because the lambda returns a value, so the callers assert on the result. The wait lets the
    // opening animation end, since a click on a moving button could miss.
    auto openDialog = [&]() -> KLDialogController* {
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(clearAll));
        QQuickItem* ok = nullptr;
        EXPECT_TRUE(kltest::waitFor([&] {
            ok = findVisible(view.window.contentItem(), "dialog-action");
            return ok && ok->width() > 0;
        }));
        kltest::waitFor([] { return false; }, 300);
        auto* host = KLDialogHost::forContext(view.window.contentItem());
        return host ? host->top() : nullptr;
    };
    // The failed ASSERT leaves this lambda and not the test, which is enough to keep a null button
    // from being clicked.
    auto press = [&](const char* button) {
        QQuickItem* b = findVisible(view.window.contentItem(), button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(b));
        kltest::waitFor([] { return false; }, 300);
    };
    KLDialogController* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Clear all MIDI mappings?");
    EXPECT_EQ(dialog->message(),
              "Every cue binding on this panel and the panel action bindings will be removed.");
    EXPECT_EQ(dialog->actionLabel(), "Clear all");
    EXPECT_EQ(dialog->closeLabel(), "Cancel");
    // The dialog has no extra choices: one confirmation covers both cue and action bindings.
    for (const char* box : {"midiClearAlsoActions", "midiClearAllConfirm"})
        EXPECT_EQ(findVisible(view.window.contentItem(), box), nullptr) << box;
    view.grab("midi_mappings_clear_all.png");
    press("dialog-close");
    // Cancel must leave both stores of bindings whole, the panel's three and the application's
    // two.
    EXPECT_EQ(mapper->state().map.size(), 3u);
    EXPECT_EQ(bindings->state().size(), 2u);

    ASSERT_NE(openDialog(), nullptr);
    press("dialog-action");
    EXPECT_TRUE(mapper->state().map.isEmpty());
    EXPECT_TRUE(bindings->state().empty());
    // The other panel had the same three bindings and still has them.
    EXPECT_EQ(otherMapper->state().map.size(), 3u);
    // Stored: the empty map reaches the panel's row after the mapper's delayed save, and the
    // action bindings' preference holds none.
    ASSERT_TRUE(kltest::waitFor([&] {
        // The save is delayed on the virtual clock, so each poll moves the clock and then reads
        // the row from the database. Memory was checked above; this is about what a restart would
        // find.
        vc->advance(100ms);
        const auto row = kltest::await(db.cache->queuePlaybackPanelRepo->getById(panelId));
        return row && PanelMidiMap::fromJson(QueuePanelUIConfig::fromJsonString(row->panelUIJson)
                                                 .extraKeys.value("midi", Json::object()))
                          .isEmpty();
    }));
    // The preference holds an empty object after the clear.
    EXPECT_EQ(preferences().value("midi-global-bindings").toString(), "{}");
    const auto otherRow = kltest::await(db.cache->queuePlaybackPanelRepo->getById(other));
    ASSERT_TRUE(otherRow);
    EXPECT_EQ(PanelMidiMap::fromJson(QueuePanelUIConfig::fromJsonString(otherRow->panelUIJson)
                                         .extraKeys.value("midi", Json::object()))
                  .size(),
              3u);
    // With nothing left to clear the button goes away, in the state and on the page.
    EXPECT_FALSE(sheet.canClearAll());
    EXPECT_EQ(findVisible(view.page, "midi-mappings-clear-all"), nullptr);
}

// ---- presets and the add sheet ----

TEST(PanelItemPresets, MalformedJsonFallsBackAndTheFirstChannelOfANameWins) {
    // The parsers take a whole preset, so one object is filled with a new text for each case.
    PanelItemPresetSnapshot p{.name = "P", .itemType = "Button"};
    struct Case {
        const char* channels;
        std::vector<std::pair<QString, int>> parsed;
    } cases[] = {
        {R"([{"channelName":"Red","value":255},{"channelName":"red","value":10}])", {{"red", 255}}},
        {R"([{"channelName":"a","value":12.5},{"channelName":"b","value":"12"},)"
         R"({"channelName":"c","value":3},7,{"value":1}])",
         {{"c", 3}}},
        {"not json", {}},
        {R"({"channelName":"a","value":1})", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        p.channelUpdatesJson = QString(c.channels);
        EXPECT_EQ(PanelItemPresetSheetState::parseChannels(p), c.parsed) << c.channels;
    }
    p.panelUIJson = R"({"color":"red","fadeInTime":1500,"fadeOutTime":2.5})"; // no "icon"
    // One missing key discards the whole style: the colour becomes the default although "red" is
    // there.
    EXPECT_EQ(PanelItemPresetSheetState::parsePanelUI(p).colorName,
              EffectsPanelUIData::defaultUI().colorName);
    // The times are read apart from the style, so the missing icon does not matter here. 1500 is
    // taken; 2.5 is no whole number and becomes 0.
    EXPECT_EQ(PanelItemPresetSheetState::parseFadeTimes(p), std::make_pair(1500, 0));
    p.panelUIJson = "[1]";
    // An array where an object is expected gives no times, and so 0 and 0.
    EXPECT_EQ(PanelItemPresetSheetState::parseFadeTimes(p), std::make_pair(0, 0));
}

// Runs the preset sheet over the patch: a preview is output live, Add stores a cue on the panel,
// Clone hands a cue to the editor, and Delete removes the preset.
TEST_F(CueEditorTest, PresetsPreviewOnTheWireAndBecomeCuesOfThePanel) {
    // Stores a preset. The creation time decides the order in the sheet: with 2000, 1000 and 500
    // the rows must read Cool, Warm, Odd.
    auto presetRow = [&](const char* name, const char* channels, int createdMs,
                         const char* category = nullptr) {
        PanelItemPresetSnapshot p{
            .name = name,
            .itemType = "Button",
            .panelUIJson = QString(R"({"color":"yellow","icon":"star","inhibit":false,)"
                                   R"("fadeInTime":250,"fadeOutTime":0})"),
            .channelUpdatesJson = QString(channels),
            .createdOn = DateTime::fromMillisecondsSinceEpoch(createdMs, true)};
        if (category) p.category = QString(category);
        return kltest::await(db.cache->panelItemPresetRepo->upsert(p, WriteSource::server));
    };
    // Warm's category has blanks around it and its channel a capital letter; both are evened out
    // in the cue it becomes. Cool has no category, and no fixture has Odd's channel "zoom".
    const auto warm = presetRow("Warm", R"([{"channelName":"Red","value":90}])", 1000, " Wash ");
    const auto cool = presetRow("Cool", R"([{"channelName":"blue","value":70}])", 2000);
    const auto none = presetRow("Odd", R"([{"channelName":"zoom","value":1}])", 500);
    std::vector<QueuePlaybackPanelItem> added, cloned;
    std::vector<QString> toasts;
    int previewEnded = 0, closed = 0;
    // "Main" is the category for presets that bring none. The sheet does not store or open
    // anything by itself; the callbacks do, and here they also record what they were given.
    PanelItemPresetSheetState sheet(
        *container, patch, "Main",
        {.add =
             [&](const QueuePlaybackPanelItem& i) {
                 added.push_back(i);
                 // The sheet wants to know when the write has ended, not the row, so the row is
                 // dropped from the result.
                 return container->read(queuePlaybackPanelItemActionsProvider)
                     ->upsertItemFromDomain(i, panelId)
                     .then([](QueuePlaybackPanelItemSnapshot) {});
             },
         .clone = [&](const QueuePlaybackPanelItem& i) { cloned.push_back(i); },
         .previewEnded = [&] { ++previewEnded; },
         .toast = [&](const QString& t) { toasts.push_back(t); },
         .close = [&] { ++closed; }});
    // The presets are read in the background, so the list starts without them.
    ASSERT_TRUE(kltest::waitFor([&] { return sheet.rows().size() == 3; }));
    EXPECT_EQ(sheet.rows()[0].toMap()["name"].toString(), "Cool"); // newest first

    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/PanelItemPresetSheet.qml",
                          QVariantMap{{"sheetState", QVariant::fromValue(&sheet)}});
    ASSERT_NE(view.page, nullptr);
    view.page->setSize(QSizeF(1280, 720));
    QQuickItem* playWarm = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        playWarm = findVisible(view.page, QString("presetPlay_%1").arg(warm));
        return playWarm && playWarm->width() > 0;
    }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(playWarm));
    tick();
    EXPECT_EQ(sheet.previewingId(), warm);
    // The preset is matched by channel name: it plays on Dim and Spot, which have red.
    EXPECT_EQ(slot(1, 2), 90);  // Dim's red
    EXPECT_EQ(slot(1, 11), 90); // Spot's red
    view.grab("panel_item_presets.png");

    // Starting another preset ends the running one, and that counts as an ended preview, as a stop
    // does.
    sheet.togglePlay(cool); // Warm's channels go back to 0 first
    tick();
    EXPECT_EQ(slot(1, 2), 0);
    EXPECT_EQ(slot(1, 21), 70); // Wash's blue
    EXPECT_EQ(previewEnded, 1);
    // The same button on the playing preset stops it.
    sheet.togglePlay(cool); // Stop
    tick();
    EXPECT_EQ(slot(1, 21), 0);
    EXPECT_FALSE(sheet.previewingId());
    EXPECT_EQ(previewEnded, 2);

    // Without a matching fixture there is nothing to store, so a message is shown and the add
    // callback is not called; the count of one added cue below includes this.
    sheet.addPreset(none);
    EXPECT_EQ(toasts.back(), "No fixtures in this patch match the preset's channels.");
    sheet.addPreset(warm);
    // The message comes when the write has ended, which makes it the point to wait for before
    // reading the table.
    ASSERT_TRUE(kltest::waitFor([&] { return toasts.back() == "Added \"Warm\" to the panel."; }));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].category, "Wash");
    EXPECT_EQ(added[0].fadeInTime, 250);
    // The cue targets all fixtures, yet its effects list only Dim and Spot, since Wash has no red.
    EXPECT_TRUE(added[0].targetsAllFixtures);
    EXPECT_EQ(effectsOf(added[0]),
              std::to_string(db.fixtureId) + ":red=90,;" + std::to_string(spot) + ":red=90,;");
    const auto stored = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(panelId));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Warm");

    sheet.togglePlay(cool);
    // Cloning while a preview runs has to stop it first, or its channels would stay on the wire
    // behind the editor.
    sheet.clonePreset(cool); // the preview ends, the sheet closes, the editor opens
    EXPECT_FALSE(sheet.previewingId());
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(cloned.size(), 1u);
    // Cool has no category of its own and takes the sheet's.
    EXPECT_EQ(cloned[0].category, "Main");

    // The row leaves once the delete is through, so the count is awaited.
    sheet.deletePreset(none);
    ASSERT_TRUE(kltest::waitFor([&] { return sheet.rows().size() == 2; }));
}

// Both callbacks write into one list, so the order between them is what the test sees. The action
// may open a page or another sheet, and this one has to be on its way out by then.
TEST(PanelAddSheet, ARowClosesTheSheetBeforeItsActionStarts) {
    std::vector<std::string> calls;
    PanelAddSheetState sheet([&](const QString& a) { calls.push_back("do " + a.toStdString()); },
                             [&] { calls.push_back("close"); });
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/PanelAddSheet.qml",
                          QVariantMap{{"sheetState", QVariant::fromValue(&sheet)}});
    ASSERT_NE(view.page, nullptr);
    view.page->setSize(QSizeF(1280, 720));
    QQuickItem* wheel = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        wheel = findVisible(view.page, "add-color-wheel");
        return wheel && wheel->width() > 0;
    }));
    view.grab("panel_add_sheet.png");
    // The close callback only records here, so the sheet stays up and a second row can be tapped
    // without opening it again.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(wheel));
    QQuickItem* preset = findVisible(view.page, "add-from-preset");
    ASSERT_NE(preset, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(preset));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"close", "do color-wheel", "close", "do from-preset"}));
}

// ---- the patch's panel list ----

TEST_F(CueEditorTest, PanelListRenamesAndDeletesThroughTheStoreAndToastsFailures) {
    // The photo store works in a temporary folder. The lambda keeps a copy of the path, so the
    // store can be copied into the list's services below.
    QTemporaryDir support;
    PanelBackgroundStore photos([p = support.path()] { return p; });
    const int beta = panelId; // "Stage" becomes "beta"
    // Adds an empty panel to the patch and returns its id.
    auto panel = [&](const char* name) {
        return int(kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
            QueuePlaybackPanelSnapshot{.name = name, .patchLocalId = db.patchId},
            WriteSource::server)));
    };
    // The same localId as the fixture's panel, so this renames it and does not add a row.
    kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.localId = beta, .name = "beta", .patchLocalId = db.patchId},
        WriteSource::server));
    const int alpha = panel("Alpha");
    // Differs from the panel above only in case; both must be listed as panels of their own.
    panel("alpha");
    const int keep = panel("Keep");
    for (int i = 0; i < 2; ++i)
        kltest::await(db.cache->queuePlaybackPanelItemRepo->upsert(
            QueuePlaybackPanelItemSnapshot{
                .panelLocalId = alpha, .name = "C", .type = "Button", .orderIndex = i},
            WriteSource::server));
    kltest::await(db.cache->queuePlaybackPanelItemRepo->upsert(
        QueuePlaybackPanelItemSnapshot{.panelLocalId = beta, .name = "C", .type = "Fader"},
        WriteSource::server));
    // The store refuses two writes, as a full disk would.
    kltest::await(db.store.db->run([](SqlSession& s) {
        // RAISE(ABORT) makes SQLite fail the statement and undo it. The condition names one panel,
        // so other renames and deletes go through and each failure can be provoked when it is
        // wanted.
        s.execute("CREATE TRIGGER refuse_rename BEFORE UPDATE ON drift_queue_playback_panels "
                  "WHEN NEW.name = 'Boom' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        s.execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON drift_queue_playback_panels "
                  "WHEN OLD.name = 'Keep' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    const QString picked = writeImage(support.filePath("p.png"), {2, 2});
    // A photo for beta, so that the delete further down has something to clean up.
    ASSERT_TRUE(photos.save(beta, std::nullopt, picked));

    std::vector<QString> toasts;
    std::vector<int> opened;
    QueuePlaybackListState list(*container, db.patchId,
                                {.openPanel = [&](int id) { opened.push_back(id); },
                                 .toast = [&](const QString& t) { toasts.push_back(t); },
                                 .backgrounds = photos});
    auto rows = [&] {
        std::string out;
        for (const auto& r : list.rows())
            out += r.toMap()["name"].toString().toStdString() + ":" +
                   r.toMap()["subtitle"].toString().toStdString() + ",";
        return out;
    };
    ASSERT_TRUE(kltest::waitFor([&] {
        // Sorted without regard to case: "beta" stands before "Keep", where a plain comparison
        // would put capitals first. One cue reads "1 queue", other counts "queues".
        return rows() == "Alpha:2 queues,alpha:0 queues,beta:1 queue,Keep:0 queues,";
    })) << rows();

    // rename returns the text to show at the field, and an empty text when the name was accepted.
    // An empty name is refused at once.
    EXPECT_EQ(list.rename(beta, ""), "Please enter a name");
    // The store may finish the write before rename() returns, so only its end is awaited.
    EXPECT_EQ(list.rename(beta, " Encore "), "");
    ASSERT_TRUE(kltest::waitFor([&] { return list.pending() == 0; }));
    // The blanks around the name are stored as typed.
    ASSERT_TRUE(kltest::waitFor([&] {
        return rows().find(" Encore :1 queue") != std::string::npos;
    })) << rows();
    EXPECT_TRUE(toasts.empty());

    // The name itself is fine, so rename accepts it. The refusal comes from the store and can only
    // be told later, by a toast.
    EXPECT_EQ(list.rename(alpha, "Boom"), "");
    ASSERT_TRUE(kltest::waitFor([&] { return list.pending() == 0; }));
    // Checked before back() is read, which is undefined on an empty vector.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Couldn't rename the panel.");
    // The list shows what is stored, so a refused rename leaves the old name and the refused
    // delete below leaves the row.
    EXPECT_NE(rows().find("Alpha:2 queues"), std::string::npos);

    list.deletePanel(keep);
    ASSERT_TRUE(kltest::waitFor([&] { return list.pending() == 0; }));
    EXPECT_EQ(toasts.back(), "Couldn't delete the panel.");
    EXPECT_NE(rows().find("Keep"), std::string::npos);

    list.deletePanel(beta);
    ASSERT_TRUE(kltest::waitFor([&] { return rows().find("Encore") == std::string::npos; }));
    // The photo goes with its panel. It is awaited apart from the row, which may vanish first.
    ASSERT_TRUE(kltest::waitFor([&] { return !photos.load(beta, std::nullopt); }));
    list.open(alpha);
    EXPECT_EQ(opened, std::vector<int>{alpha});
}

// The same list as a page: a tap on a row's rename button, a new name in the dialog, and the
// result in the store and on the screen.
TEST_F(CueEditorTest, PanelListPageDrawsAndItsRowsAnswerARealPointer) {
    // A second panel, so that the list has a row that must not change.
    kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.name = "Another", .patchLocalId = db.patchId},
        WriteSource::server));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackList.qml",
                          QVariantMap{{"patchId", db.patchId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* rename = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        rename = findVisible(view.page, QString("panelRename_%1").arg(panelId));
        return rename && rename->width() > 0;
    }));
    view.grab("queue_playback_list.png");
    // The rows are the shared list's; the renamed row keeps its place and its item.
    int renamedRow = -1;
    // A QPointer becomes null when its item is deleted. That is how the test at the end can tell a
    // row that was updated from one that was made anew.
    QPointer<QQuickItem> title;
    // The order of the two panels is not assumed: the row whose title is not "Another" is the one
    // to be renamed.
    for (int i = 0; i < 2 && !title; ++i) {
        QQuickItem* t = findVisible(view.page, QString("list-title-%1").arg(i));
        if (t && t->property("text").toString() != "Another") {
            title = t;
            renamedRow = i;
        }
    }
    ASSERT_TRUE(title);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(rename));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        field = findVisible(view.window.contentItem(), "panelNameField");
        return field && field->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300);
    // Sets the field's text directly; the confirm button reads it from there.
    field->setProperty("text", "Encore");
    QQuickItem* update = findVisible(view.window.contentItem(), "panelRenameConfirm");
    ASSERT_NE(update, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(update));
    // Reads the database on each poll: the page may show the new name earlier than the store holds
    // it.
    ASSERT_TRUE(kltest::waitFor([&] {
        const auto row = kltest::await(db.cache->queuePlaybackPanelRepo->getById(panelId));
        return row && row->name == "Encore";
    }));
    // Fails both when the text is not updated and when the item was replaced, in which case title
    // is null.
    EXPECT_TRUE(kltest::waitFor([&] {
        return title && title->property("text").toString() == "Encore";
    })) << "row "
        << renamedRow << " was made anew or not updated";
}

// ---- background photos ----

TEST(PanelBackgrounds, NamesTakeOnlyDecimalIdsAndImageExtensions) {
    // The extension comes from a name the user picked and becomes part of a file name, so it is
    // taken from a fixed set and in lower case. A path that ends in a slash has no file name and
    // gives none, and neither does an ending that merely contains a known one, such as ".pngpng".
    struct Case {
        const char* picked;
        std::optional<QString> ext;
    } exts[] = {
        {"/p/Photo.JPG", ".jpg"},    {"/p/a.jpeg", ".jpeg"},        {"/p/a.png", ".png"},
        {"/p/a.webp", ".webp"},      {"/p/a.tiff", ".tiff"},        {"/p/a", std::nullopt},
        {"/p/a.exe", std::nullopt},  {"/p/a.svg", std::nullopt},    {"/p/a.jpg/", std::nullopt},
        {"/p/a.p-ng", std::nullopt}, {"/p/a.pngpng", std::nullopt}, {"/p/a.jp g", std::nullopt}};
    for (const auto& c : exts)
        EXPECT_EQ(PanelBackgroundStore::storedExtension(c.picked), c.ext) << c.picked;

    // The id must be the whole text: "42/../x" gives nothing instead of 42. Zero, signs, blanks
    // and hex are refused, and so is a number of 21 digits, which does not fit into 64 bits.
    struct IdCase {
        const char* text;
        std::optional<std::int64_t> id;
    } ids[] = {{"42", 42},
               {"0", std::nullopt},
               {"-3", std::nullopt},
               {"4.2", std::nullopt},
               {"42/../x", std::nullopt},
               {" 42", std::nullopt},
               {"0x2A", std::nullopt},
               {"", std::nullopt},
               {"999999999999999999999", std::nullopt}};
    for (const auto& c : ids)
        EXPECT_EQ(PanelBackgroundStore::serverIdFromText(c.text), c.id) << c.text;

    // The server id goes before the local one, with "s" and "l" to keep the two number ranges
    // apart. A server id that is given but not valid yields no prefix at all and does not fall
    // back to the valid local id 7.
    EXPECT_EQ(PanelBackgroundStore::prefix(7, std::nullopt), "panel_l7_");
    EXPECT_EQ(PanelBackgroundStore::prefix(7, 42), "panel_s42_");
    EXPECT_EQ(PanelBackgroundStore::prefix(0, std::nullopt), std::nullopt);
    EXPECT_EQ(PanelBackgroundStore::prefix(7, -1), std::nullopt);
}

TEST(PanelBackgrounds, SaveAdoptAndClearActOnlyOnThePanelsOwnFilesInTheFolder) {
    // File names carry the time, so the test holds the clock and can make two saves differ.
    kltest::ScopedVirtualClock vc;
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    PanelBackgroundStore store([p = base.path()] { return p; });
    const QString folder = *store.dir();
    const QString picked = writeImage(elsewhere.filePath("Pick.PNG"), {4, 4});

    // A local save, then a second one: one file remains, the picked one stays where it was.
    const auto first = store.save(1, std::nullopt, picked);
    ASSERT_TRUE(first);
    // Without this step both saves would fall on the same moment and could get the same name, and
    // the check that they differ would not hold.
    vc->advance(5ms);
    const auto second = store.save(1, std::nullopt, picked);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(QFileInfo::exists(picked));
    // The second save removed the first file. A changed name also lets the page notice a new
    // photo, since it sees a different path.
    ASSERT_EQ(folderNames(folder).size(), 1);
    EXPECT_TRUE(folderNames(folder)[0].startsWith("panel_l1_"));
    // "Pick.PNG" is stored with the extension in lower case.
    EXPECT_TRUE(folderNames(folder)[0].endsWith(".png"));
    // Panel 12's photo and a stranger's file live beside it.
    const auto twelve = store.save(12, std::nullopt, picked);
    // Panel 12 is chosen because its number starts with panel 1's. The underscore after the id
    // keeps "panel_l1_" from matching "panel_l12_" when files are removed or adopted.
    ASSERT_TRUE(twelve);
    QFile(folder + "/notes.txt").open(QIODevice::WriteOnly);
    // A link that looks like one of ours leads outside the folder: it is never followed.
    const QString outside = writeImage(elsewhere.filePath("victim.png"), {2, 2});
    QFile::link(outside, folder + "/panel_l1_9999999999999.png");
    // Refused for its extension; the photo that panel 1 has is not lost by it, as the load below
    // shows.
    EXPECT_FALSE(store.save(1, std::nullopt, elsewhere.filePath("script.sh")));

    // The panel gets server id 42: the load adopts the newest local photo.
    const auto adopted = store.load(1, 42);
    ASSERT_TRUE(adopted);
    // Adopting gives the file the server id's prefix, after which it no longer depends on the
    // local id.
    EXPECT_TRUE(QFileInfo(*adopted).fileName().startsWith("panel_s42_"));
    EXPECT_EQ(QFileInfo(*adopted).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // A second load finds the file under the server id and changes nothing.
    EXPECT_EQ(store.load(1, 42), adopted);
    EXPECT_EQ(store.load(12, std::nullopt), twelve);

    // The panel is deleted: its photos go, panel 12's, the stranger's and the link's target stay.
    EXPECT_EQ(store.clear(1, 42), std::nullopt);
    EXPECT_EQ(store.load(1, 42), std::nullopt);
    // Clearing panel 1 goes by its own prefixes and leaves the neighbour's file, the foreign one
    // and the file behind the link.
    EXPECT_TRUE(QFileInfo::exists(*twelve));
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // An unreadable base gives no background.
    PanelBackgroundStore broken([] { return QString("/proc/1/nowhere"); });
    // The folder cannot be made under /proc, and the load answers with nothing and does not fail.
    EXPECT_EQ(broken.load(1, std::nullopt), std::nullopt);
}

// The longer side is brought down to 2048 and the ratio kept: 1000 by 3000 gives 1000 * 2048 /
// 3000 = 682.67, cut to 682. An image that is small enough keeps its size and is not enlarged.
TEST(PanelBackgrounds, PhotosDecodeWithinTwoThousandFortyEightPixels) {
    QTemporaryDir dir;
    struct Case {
        QSize stored, decoded;
    } cases[] = {
        {{4096, 1024}, {2048, 512}}, {{1000, 3000}, {682, 2048}}, {{640, 480}, {640, 480}}};
    for (const auto& c : cases) {
        const QString path =
            writeImage(dir.filePath(QString("p%1.png").arg(c.stored.width())), c.stored);
        EXPECT_EQ(PanelBackgroundStore::decode(path).size(), c.decoded) << c.stored.width();
    }
    // A file with an image's name and other content gives a null image.
    QFile junk(dir.filePath("junk.png"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not an image");
    junk.close();
    EXPECT_TRUE(PanelBackgroundStore::decode(junk.fileName()).isNull());
}

// ---- the panel page's editing tools ----

namespace {

// Walks through the panel page's add button: a colour wheel is stored at once, a new cue takes the
// way over the editor's route, and the drawer opens the MIDI sheet.
TEST_F(CueEditorTest, ThePanelPageAddsAWheelAndACueAndOpensTheMidiSheet) {
    preferences().setValue("midi-control-enabled", true); // the drawer's MIDI rows need it
    // The view shows the panel page directly; the navigator only keeps the list of routes. A push
    // therefore shows up in nav and no second page is drawn.
    nav.setFirstPage("queue-playback-panel",
                     QUrl("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* fab = nullptr;
    // The editing tools are loaded apart from the page, so the button alone is not enough: a tap
    // before the layer exists would have nothing to open the sheet with.
    ASSERT_TRUE(kltest::waitFor([&] {
        fab = findVisible(view.page, "queuePlaybackFab");
        return fab && findVisible(view.page, "queuePlaybackEmpty") &&
               view.page->findChild<QObject*>("queuePlaybackEditingLayer");
    }));
    // Opens the add sheet and returns it, or null when it did not appear, which the callers
    // assert. The sheet is a popup and is searched from the window's root.
    auto openAdd = [&]() -> QQuickItem* {
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(fab));
        QQuickItem* sheet = nullptr;
        kltest::waitFor([&] {
            sheet = findVisible(view.window.contentItem(), "panelAddSheet");
            return sheet && sheet->width() > 0;
        });
        kltest::waitFor([] { return false; }, 300); // the popup has opened
        return sheet;
    };
    ASSERT_NE(openAdd(), nullptr);
    view.grab("panel_add_sheet.png");
    // The page behind a sheet is dimmed dark, not washed light, in a dark room.
    {
        // The pixel near the lower left corner lies beside the sheet, on the dimmed page. The grey
        // value runs from 0 to 255, so below 40 is dark.
        const QImage shot = view.window.grabWindow();
        EXPECT_LT(qGray(shot.pixel(4, shot.height() - 4)), 40);
    }
    QQuickItem* wheelRow = findVisible(view.window.contentItem(), "add-color-wheel");
    ASSERT_NE(wheelRow, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(wheelRow));
    QQuickItem* wheel = nullptr;
    // The heading of category "Main" appears with the first tile, which shows that the page has
    // drawn the stored wheel.
    ASSERT_TRUE(kltest::waitFor([&] {
        wheel = findVisible(view.page, "category_Main");
        return wheel != nullptr;
    }));
    kltest::waitFor([] { return false; }, 300);
    EXPECT_EQ(findVisible(view.window.contentItem(), "panelAddSheet"), nullptr);
    // Found by its type in the page's object tree. From here on the test reads the page's own
    // state and not the database.
    auto* session = view.page->findChild<QueuePlaybackSession*>();
    ASSERT_NE(session, nullptr);
    QueuePlaybackState* state = session->pageState();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->panel()->panelItems.size(), 1u);
    const auto stored = state->panel()->panelItems.front();
    EXPECT_EQ(stored->type, "ColorWheel");
    EXPECT_EQ(stored->name, "Color wheel");
    EXPECT_TRUE(stored->targetsAllFixtures);
    view.grab("panel_with_wheel.png");

    // "New Cue" opens the cue editor; its answer becomes the panel's second tile.
    ASSERT_NE(openAdd(), nullptr);
    QQuickItem* newRow = findVisible(view.window.contentItem(), "add-new-cue");
    ASSERT_NE(newRow, nullptr);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(newRow));
    ASSERT_TRUE(
        kltest::waitFor([&] { return nav.currentName() == QLatin1String("single-fader-config"); }));
    // The editor page is not drawn in this test, so the request is taken from the pushed route and
    // answered by hand, as the editor would do.
    auto* request = qobject_cast<PanelItemRequest*>(
        nav.routes().back().properties.value("request").value<QObject*>());
    ASSERT_NE(request, nullptr);
    QueuePlaybackPanelItem made = *cue("Flash", {{db.fixtureId, {{"dimmer", 200}}}});
    // The helper gives id 41, which would name an existing cue; 0 stands for a new one.
    made.id = 0;
    made.name = "Strobe";
    request->finish(made);
    ASSERT_TRUE(kltest::waitFor([&] { return state->panel()->panelItems.size() == 2; }));
    bool flash = false;
    // Looks through the whole list, so the place of the new tile does not matter.
    for (const auto& c : state->panel()->panelItems)
        flash = flash || (c->type == "Flash" && c->name == "Strobe");
    EXPECT_TRUE(flash);
    // Answering does not leave the editor's route here, so the test takes it off to be back on the
    // panel.
    ASSERT_TRUE(nav.pop());

    // The options drawer's "MIDI Mappings" opens the sheet over the panel's mapper.
    QQuickItem* options = findVisible(view.page, "queuePlaybackOptions");
    ASSERT_NE(options, nullptr);
    // A popup that is still closing would catch the next tap, so the add sheet must be gone first.
    ASSERT_TRUE(kltest::waitFor(
        [&] { return findVisible(view.window.contentItem(), "panelAddSheet") == nullptr; }));
    kltest::waitFor([] { return false; }, 300); // the sheet has gone
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(options));
    QQuickItem* midiRow = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(1ms); // the MIDI engine reads its preferences on the clock
        midiRow = findVisible(view.window.contentItem(), "panel-midi-mappings-tile");
        return midiRow && midiRow->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 400); // the drawer has slid in
    view.grab("panel_drawer.png");
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(midiRow));
    QQuickItem* midi = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        midi = findVisible(view.window.contentItem(), "midiMappingsSheet");
        return midi && midi->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300);
    view.grab("panel_midi_sheet.png");
}

// The category is the first one on display, not that of the first item. The order index is the
// highest one plus 1, not the number of items: 4 and 2 give 5. An empty panel gives "Main" and 0.
TEST(ShowButtons, ANewButtonTakesTheFirstDisplayCategoryAndTheNextOrderIndex) {
    auto at = [](int order, const QString& category) {
        auto c = std::make_shared<QueuePlaybackPanelItem>();
        c->orderIndex = order;
        c->category = category;
        return c;
    };
    struct Case {
        std::vector<QueuePlaybackPanelItemPtr> items;
        std::vector<QString> categories;
        QString category;
        int order;
    } cases[] = {
        {{}, {}, "Main", 0},
        {{at(4, "Wash"), at(2, "Beams")}, {"Wash", "Beams"}, "Wash", 5},
        {{at(0, "Beams")}, {"Beams"}, "Beams", 1},
    };
    for (const auto& c : cases) {
        const auto b =
            newShowButton(ShowPreviewData{.id = 9, .name = "Intro"}, c.items, c.categories);
        EXPECT_EQ(b.category, c.category);
        EXPECT_EQ(b.orderIndex, c.order);
        // Id 0 marks a button that is not stored yet.
        EXPECT_EQ(b.id, 0);
        EXPECT_EQ(b.type, "Show");
        EXPECT_EQ(b.name, "Intro");
        EXPECT_EQ(b.showId, 9);
        EXPECT_EQ(b.iconData.colorName, "cool");
        EXPECT_EQ(b.iconData.iconName, "play");
        EXPECT_EQ(b.iconData.size, "large");
        // A new show button starts with these play settings: once through, no hold at the end,
        // steps that jump, and no step length of its own.
        EXPECT_EQ(b.iconData.playMode, "once");
        EXPECT_FALSE(b.iconData.loop);
        EXPECT_FALSE(b.iconData.endHold);
        EXPECT_TRUE(b.iconData.stepJump);
        EXPECT_FALSE(b.iconData.stepMs);
        EXPECT_FALSE(b.inhibitor);
        EXPECT_TRUE(b.effects.empty());
    }
}

// The add sheet's "Show Button" row opens the shows of the panel's patch (not another patch's);
// a picked row closes the sheet and becomes a show button tile; relinking renames the button.
TEST_F(CueEditorTest, ThePanelPageAddsAShowButtonFromTheShowsOfItsPatch) {
    // The patch has the show "Show" from the test database as well, so the picker must list two.
    const int alpha = int(db.show(db.patchId, "Alpha"));
    db.show(db.patch("Elsewhere"), "Foreign");
    nav.setFirstPage("queue-playback-panel",
                     QUrl("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    QQuickItem* fab = nullptr;
    // As in the other page tests, the editing layer has to be there before the button is tapped.
    ASSERT_TRUE(kltest::waitFor([&] {
        fab = findVisible(view.page, "queuePlaybackFab");
        return fab && view.page->findChild<QObject*>("queuePlaybackEditingLayer");
    }));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(fab));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        row = findVisible(view.window.contentItem(), "add-show-button");
        return row && row->width() > 0;
    }));
    kltest::waitFor([] { return false; }, 300); // the popup has opened
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(row));
    auto* tools = view.page->findChild<QueuePlaybackEditing*>();
    ASSERT_NE(tools, nullptr);
    // Three things have to come together: the picker exists, its shows are loaded, and the row to
    // tap is drawn.
    ASSERT_TRUE(kltest::waitFor([&] {
        return tools->showPicker() && !tools->showPicker()->loading() &&
               findVisible(view.window.contentItem(), "pickShow_Alpha");
    }));
    kltest::waitFor([] { return false; }, 300);
    EXPECT_EQ(findVisible(view.window.contentItem(), "panelAddSheet"), nullptr);
    QStringList listed;
    for (const auto& v : tools->showPicker()->shows())
        listed << v.toMap().value("name").toString();
    // The show of the other patch is missing from the list.
    EXPECT_EQ(listed, QStringList({"Alpha", "Show"}));
    view.grab("panel_show_picker.png");

    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      centre(findVisible(view.window.contentItem(), "pickShow_Alpha")));
    auto* state = view.page->findChild<QueuePlaybackSession*>()->pageState();
    // Picking leads to a write and a reload of the panel, so the tile is awaited and not read at
    // once.
    ASSERT_TRUE(kltest::waitFor([&] { return state->panel()->panelItems.size() == 1; }));
    const auto made = state->panel()->panelItems.front();
    EXPECT_EQ(made->type, "Show");
    EXPECT_EQ(made->name, "Alpha");
    EXPECT_EQ(made->showId, alpha);
    EXPECT_EQ(made->category, "Main");
    EXPECT_EQ(made->iconData.playMode, "once");
    ASSERT_TRUE(kltest::waitFor([&] {
        return findVisible(view.page, "showTile_Alpha") &&
               findVisible(view.window.contentItem(), "showPickerSheet") == nullptr;
    }));
    view.grab("panel_with_show_button.png");

    // Relinking: the same button plays the other show under its name.
    tools->openShowPicker(made->id);
    // Opening the picker again loads the shows anew, so its end is awaited before a pick.
    ASSERT_TRUE(kltest::waitFor([&] {
        return tools->showPicker() && !tools->showPicker()->loading() &&
               !tools->showPicker()->shows().isEmpty();
    }));
    EXPECT_TRUE(tools->showPicker()->relinking());
    // Picks on the state and not with the mouse; the tap on a row was tested above.
    tools->showPicker()->pick(db.showId);
    ASSERT_TRUE(kltest::waitFor([&] {
        const auto& items = state->panel()->panelItems;
        return items.size() == 1 && items.front()->showId == db.showId;
    }));
    EXPECT_EQ(state->panel()->panelItems.front()->name, "Show");
    // The same id with a new name and show: relinking changes the button and does not replace it.
    EXPECT_EQ(state->panel()->panelItems.front()->id, made->id);
}

// A preset previewed over a playing cue takes the cue's channel while it plays; stopping it
// gives the channel back to the cue on the wire. Clone opens the editor on the preset's cue.
TEST_F(CueEditorTest, APresetPreviewGivesTheCuesChannelsBackAndCloneEditsThePresetsCue) {
    // Stored with the fixture id as text, the form in which effects are kept. The cue touches
    // Spot's red alone, while the preset also reaches Dim's.
    kltest::await(db.cache->queuePlaybackPanelItemRepo->upsert(
        QueuePlaybackPanelItemSnapshot{
            .panelLocalId = panelId,
            .name = "Glow",
            .type = "Button",
            .effectsJson = QString(R"([{"fixture_id":"%1","effects":[{"channelName":"red",)"
                                   R"("value":200}]}])")
                               .arg(spot)},
        WriteSource::server));
    const auto warm = kltest::await(db.cache->panelItemPresetRepo->upsert(
        PanelItemPresetSnapshot{.name = "Warm",
                                .itemType = "Button",
                                .channelUpdatesJson = R"([{"channelName":"Red","value":90}])"},
        WriteSource::server));
    nav.setFirstPage("queue-playback-panel",
                     QUrl("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    QueuePlaybackState* state = nullptr;
    QueuePlaybackEditing* tools = nullptr;
    // Session, state, panel, tools and sheet appear one after another. The order of the conditions
    // matters, since each pointer is tested before it is used.
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* session = view.page->findChild<QueuePlaybackSession*>();
        state = session ? session->pageState() : nullptr;
        tools = view.page->findChild<QueuePlaybackEditing*>();
        return state && state->panel() && state->panel()->panelItems.size() == 1 && tools &&
               tools->addSheet();
    }));
    const int glow = state->panel()->panelItems.front()->id;
    // The cue has to be playing before the preview begins, or there would be nothing to give back.
    state->press(glow);
    EXPECT_EQ(slotOnceSent(1, 11, 200), 200); // Spot's red

    tools->addSheet()->pick("from-preset");
    ASSERT_TRUE(kltest::waitFor(
        [&] { return tools->presetSheet() && tools->presetSheet()->rows().size() == 1; }));
    // The preset's 90 replaces the cue's 200 although it is lower: the later one takes the
    // channel, not the higher one.
    tools->presetSheet()->togglePlay(warm);
    EXPECT_EQ(slotOnceSent(1, 11, 90), 90);
    tools->presetSheet()->togglePlay(warm); // Stop: the cue still plays
    EXPECT_EQ(slotOnceSent(1, 11, 200), 200);
    // On a channel that the cue does not use, the end of the preview leaves 0.
    EXPECT_EQ(slotOnceSent(1, 2, 0), 0); // Dim's red was the preview's only

    tools->presetSheet()->clonePreset(warm);
    ASSERT_TRUE(
        kltest::waitFor([&] { return nav.currentName() == QLatin1String("single-fader-config"); }));
    auto* request = qobject_cast<PanelItemRequest*>(
        nav.routes().back().properties.value("request").value<QObject*>());
    ASSERT_NE(request, nullptr);
    ASSERT_TRUE(request->existing);
    // A clone opens as an existing item, so the editor starts from its values, but with id 0, so
    // saving it adds a cue.
    EXPECT_EQ(request->existing->id, 0);
    EXPECT_EQ(request->existing->name, "Warm");
    EXPECT_EQ(effectsOf(*request->existing),
              std::to_string(db.fixtureId) + ":red=90,;" + std::to_string(spot) + ":red=90,;");
    request->finish(*request->existing); // saved as it came: a new cue beside the first
    // Glow is still first, and the clone is stored as a cue of its own beside it.
    ASSERT_TRUE(kltest::waitFor([&] { return state->panel()->panelItems.size() == 2; }));
    EXPECT_EQ(state->panel()->panelItems.front()->name, "Glow");
    ASSERT_TRUE(nav.pop());
}

// The end of loading is what tells "no shows" from "not read yet". Both have an empty list, and an
// error would be a third case.
TEST_F(CueEditorTest, AShowPickerOverAPatchWithoutShowsSaysSo) {
    const int bare = int(db.patch("Bare"));
    int picked = 0;
    // The two flags and callbacks are: not relinking, a picked callback that counts, and an empty
    // callback for closing.
    ShowPickerState picker(*container, bare, false, [&](const ShowPreviewData&) { ++picked; }, {});
    ASSERT_TRUE(kltest::waitFor([&] { return !picker.loading(); }));
    EXPECT_FALSE(picker.hasError());
    EXPECT_TRUE(picker.shows().isEmpty());
    picker.pick(db.showId); // a show of another patch is not on offer
    EXPECT_EQ(picked, 0);
}

// A panel known to the server finds its photo under its server id: one saved before it had
// one is taken over, and a new pick is named by the server id.
TEST_F(CueEditorTest, ThePanelPageNamesItsBackgroundByThePanelsServerId) {
    QTemporaryDir base;
    PanelBackgroundStore store([p = base.path()] { return p; });
    ASSERT_TRUE(store.dir());
    const QString folder = *store.dir();
    // Written by hand in the form of a local photo's name, prefix and number, as if saved before
    // the panel had a server id.
    writeImage(folder + QString("/panel_l%1_1000.png").arg(panelId), QSize(8, 8));
    // The id is attached before the page opens, so that the first load already has to take the
    // local photo over.
    kltest::await(db.cache->queuePlaybackPanelRepo->attachServerId(panelId, 42));
    // The page makes its editing tools itself, so the store is handed in through a static hook. It
    // is taken back at the end, once the page is gone.
    QueuePlaybackEditing::useBackgroundStore(store);
    {
        kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                              QVariantMap{{"panelId", panelId}}, container.get());
        ASSERT_NE(view.page, nullptr);
        QueuePlaybackState* state = nullptr;
        ASSERT_TRUE(kltest::waitFor([&] {
            auto* session = view.page->findChild<QueuePlaybackSession*>();
            state = session ? session->pageState() : nullptr;
            return state && !state->background().isEmpty();
        }));
        EXPECT_TRUE(QFileInfo(state->background()).fileName().startsWith("panel_s42_"))
            << state->background().toStdString();
        // Taken over means renamed: no file with the local prefix is left behind.
        EXPECT_EQ(folderNames(folder).filter("panel_l").size(), 0);

        auto* tools = view.page->findChild<QueuePlaybackEditing*>();
        ASSERT_NE(tools, nullptr);
        const QString picked = writeImage(base.path() + "/picked.jpg", QSize(8, 8));
        // The path is kept so that the change can be seen; the old and the new file share the
        // prefix, and only the rest of the name tells them apart.
        const QString before = state->background();
        tools->pickBackground(QUrl::fromLocalFile(picked));
        ASSERT_TRUE(kltest::waitFor([&] { return state->background() != before; }));
        EXPECT_TRUE(QFileInfo(state->background()).fileName().startsWith("panel_s42_"));
        EXPECT_TRUE(QFileInfo(state->background()).fileName().endsWith(".jpg"));
    }
    QueuePlaybackEditing::useBackgroundStore(std::nullopt);
}

} // namespace

// Goes through the options sheet of a show button with the mouse. After each choice the test waits
// for the panel's own item to change, so it sees the stored value come back and not just the
// sheet's.
TEST_F(CueEditorTest, AShowButtonsPencilOpensItsOptionsAndEachChoiceIsStored) {
    const int alpha = int(db.show(db.patchId, "Alpha"));
    nav.setFirstPage("queue-playback-panel",
                     QUrl("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] {
        return view.page->findChild<QObject*>("queuePlaybackEditingLayer") &&
               view.page->findChild<QueuePlaybackSession*>()->pageState() &&
               view.page->findChild<QueuePlaybackSession*>()->pageState()->panel();
    }));
    auto* state = view.page->findChild<QueuePlaybackSession*>()->pageState();
    auto* tools = view.page->findChild<QueuePlaybackEditing*>();
    ASSERT_NE(tools, nullptr);
    // The button is made through the tools' own call, without the sheets, which the picker test
    // covers.
    ASSERT_TRUE(
        kltest::await(tools->createShowButton(ShowPreviewData{.id = alpha, .name = "Alpha"})));
    QQuickItem* pencil = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        pencil = findVisible(view.page, "showEdit_Alpha");
        return pencil != nullptr;
    }));
    // Reads the item anew on each call: a write can put new objects into the panel, and a kept
    // pointer would go on showing the old values.
    auto stored = [&] { return state->panel()->panelItems.front(); };
    auto click = [&](const QString& name) {
        QQuickItem* item = nullptr;
        EXPECT_TRUE(kltest::waitFor([&] {
            item = findVisible(view.window.contentItem(), name);
            return item && item->width() > 0;
        })) << name.toStdString();
        if (!item) return;
        // A row that has just appeared moves the rows under it: click once they stand still.
        QPoint at = centre(item);
        // Compares the place every 50 ms and stops once two in a row agree, after 20 rounds, about
        // a second, at the latest.
        for (int i = 0; i < 20; ++i) {
            kltest::waitFor([] { return false; }, 50);
            const QPoint now = centre(item);
            if (now == at) break;
            at = now;
        }
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, at);
    };

    // The pencil opens the options sheet, not the cue editor.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pencil));
    ASSERT_TRUE(kltest::waitFor([&] {
        return tools->showOptions() && findVisible(view.window.contentItem(), "showMode_step");
    }));
    kltest::waitFor([] { return false; }, 300); // the popup has opened
    view.grab("show_button_options.png");

    click("showMode_step");
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->iconData.playMode == "step"; }));
    EXPECT_FALSE(stored()->iconData.loop);
    // The step settings show up after the mode has changed to step, so they are awaited before the
    // click.
    ASSERT_TRUE(
        kltest::waitFor([&] { return findVisible(view.window.contentItem(), "showStepPlay"); }));
    click("showStepPlay");
    // A new button jumps from step to step; the first click turns that off.
    ASSERT_TRUE(kltest::waitFor([&] { return !stored()->iconData.stepJump; }));
    click("showEndHold");
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->iconData.endHold; }));
    view.grab("show_button_options_step.png");

    // The step length: a whole number of at least 1, anything else clears it.
    auto* options = tools->showOptions();
    // Valid and invalid texts take turns, so that each one has to change the stored value: 250,
    // none, 120, none. Two invalid ones in a row would pass without the second doing anything.
    for (const auto& [text, want] : std::vector<std::pair<QString, std::optional<int>>>{
             {" 250 ", 250}, {"0", std::nullopt}, {"120", 120}, {"1.5", std::nullopt}}) {
        options->submitStepLength(text);
        ASSERT_TRUE(kltest::waitFor([&] { return stored()->iconData.stepMs == want; }))
            << text.toStdString();
    }
    click("showMode_loop");
    // The loop mode sets the separate loop flag too; in step mode it was off.
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->iconData.loop; }));

    // A choice the store refuses: the page says so, and the sheet and the button stay as stored.
    kltest::await(db.store.db->run([](SqlSession& s) {
        // Refuses only updates whose style text contains "bounce", so the choices before and after
        // it are stored as usual.
        s.execute("CREATE TRIGGER refuse_bounce BEFORE UPDATE ON drift_queue_playback_panel_items "
                  "WHEN NEW.icon_data_json LIKE '%bounce%' BEGIN SELECT RAISE(ABORT, 'refused'); "
                  "END");
    }));
    std::vector<QString> messages;
    QObject::connect(state, &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    click("showMode_bounce");
    ASSERT_TRUE(kltest::waitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.front(), "The cue could not be saved.");
    // Checked in three places, the sheet, the panel's item and the row in the database: a refused
    // choice must not linger in one of them.
    EXPECT_EQ(options->playMode(), "loop");
    EXPECT_EQ(stored()->iconData.playMode, "loop");
    auto row = kltest::await(db.cache->queuePlaybackPanelItemRepo->getById(stored()->id));
    EXPECT_EQ(EffectsPanelUIData::fromStoredText(row->iconDataJson).playMode, "loop");

    // The category dialog: "Cancel" changes nothing, "Save" stores the typed name.
    click("showOptionsCategory");
    ASSERT_TRUE(kltest::waitFor(
        [&] { return findVisible(view.window.contentItem(), "showCategoryField"); }));
    kltest::waitFor([] { return false; }, 300);
    view.grab("show_button_category.png");
    click("showCategoryCancel");
    ASSERT_TRUE(kltest::waitFor([&] { return !options->categoryOpen(); }));
    click("showOptionsCategory");
    auto* field = findVisible(view.window.contentItem(), "showCategoryField");
    // The dialog is opened for a second time, so its field is looked up again; the first one may
    // be gone.
    ASSERT_TRUE(kltest::waitFor([&] {
        field = findVisible(view.window.contentItem(), "showCategoryField");
        return field != nullptr;
    }));
    field->setProperty("text", "Encore");
    click("showCategorySave");
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->category == "Encore"; }));
    // Saving the category writes the whole item, so the show and the mode set earlier must come
    // through unchanged.
    EXPECT_EQ(stored()->showId, alpha);
    EXPECT_EQ(stored()->iconData.playMode, "loop");

    ASSERT_TRUE(kltest::waitFor(
        [&] { return !findVisible(view.window.contentItem(), "showCategoryField"); }));
    kltest::waitFor([] { return false; }, 300); // the dialog has gone
    view.grab("show_button_options_loop.png");

    // "Change Show" closes the sheet and relinks this button in the picker.
    click("showOptionsChangeShow");
    // The options sheet has to be closed and the picker open in relinking mode, with its shows
    // loaded, before one is picked.
    ASSERT_TRUE(kltest::waitFor([&] {
        return !tools->showOptions() && tools->showPicker() && tools->showPicker()->relinking() &&
               !tools->showPicker()->loading();
    }));
    tools->showPicker()->pick(db.showId);
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->showId == db.showId; }));
    // Relinking keeps the category that was typed before.
    EXPECT_EQ(stored()->category, "Encore");
}

// A colour wheel's pencil opens its own sheet, never the cue editor: what it paints is chosen
// there and stored at once (a refusal keeps the sheet as stored and says so); a name typed
// and left is saved as the sheet closes; "Remove from panel" removes it and saves nothing.
// The DMX map's sheet chooses its universe.
TEST_F(CueEditorTest, TheWheelAndDmxMapPencilsOpenTheirSheetsAndEachChoiceIsStored) {
    // Par is the one fixture here with red, green and blue together, which is what a colour wheel
    // needs.
    const int par =
        fixture("Par", 30,
                R"([{"name":"Red","channelNumber":1},{"name":"Green","channelNumber":2},)"
                R"({"name":"Blue","channelNumber":3}])");
    // Without a profile this fixture has no channels, yet it counts as a fixture of the patch. Its
    // universe 3 is what gives the DMX map a second choice at the end.
    kltest::await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{
            .name = "Far", .startingDmxAddress = 1, .patchId = db.patchId, .universe = 3},
        WriteSource::server));
    nav.setFirstPage("queue-playback-panel",
                     QUrl("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* session = view.page->findChild<QueuePlaybackSession*>();
        return view.page->findChild<QObject*>("queuePlaybackEditingLayer") && session &&
               session->pageState() && session->pageState()->panel();
    }));
    auto* state = view.page->findChild<QueuePlaybackSession*>()->pageState();
    auto* tools = view.page->findChild<QueuePlaybackEditing*>();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(kltest::await(tools->createWidgetItem("ColorWheel")));
    // Finds the wheel in the panel's present list and returns null once it is removed. The removal
    // check below uses that.
    auto stored = [&]() -> QueuePlaybackPanelItemPtr {
        for (const auto& c : state->panel()->panelItems)
            if (c->type == "ColorWheel") return c;
        return nullptr;
    };
    // Waits for the item, then until it stands still, and clicks it there.
    auto click = [&](const QString& name) {
        QQuickItem* item = nullptr;
        EXPECT_TRUE(kltest::waitFor([&] {
            item = findVisible(view.window.contentItem(), name);
            return item && item->width() > 0;
        })) << name.toStdString();
        if (!item) return;
        QPoint at = centre(item);
        for (int i = 0; i < 20; ++i) {
            kltest::waitFor([] { return false; }, 50);
            const QPoint now = centre(item);
            if (now == at) break;
            at = now;
        }
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, at);
    };
    // The line under the target box, or an empty text while it is not on show, so that it can be
    // polled.
    auto subtitle = [&] {
        auto* l = findVisible(view.window.contentItem(), "widgetOptionsSubtitle");
        return l ? l->property("text").toString() : QString();
    };
    // Opens a box and picks a row, with pauses for the list to open and to close, since a click
    // during the movement could miss.
    auto choose = [&](const QString& box, const QString& row) {
        click(box);
        kltest::waitFor([] { return false; }, 300); // the list has opened
        click(row);
        kltest::waitFor([] { return false; }, 300); // and closed
    };

    click("colorWheelEdit_Color wheel");
    ASSERT_TRUE(kltest::waitFor([&] { return tools->widgetOptions() != nullptr; }));
    EXPECT_NE(nav.currentName(), QLatin1String("single-fader-config"));
    auto* sheet = tools->widgetOptions();
    EXPECT_EQ(sheet->title(), "Color Wheel");
    // Dim, Spot, Wash, Par and Far (no profile): only Par has red, green and blue.
    EXPECT_EQ(sheet->targetValue(), "all");
    // Five fixtures are counted and Par alone qualifies. A part that fits is not worth a warning;
    // the group further down, where none fits, is.
    ASSERT_TRUE(kltest::waitFor(
        [&] { return subtitle() == "1 of 5 fixtures have Red, Green and Blue channels"; }));
    EXPECT_FALSE(sheet->targetWarns());
    kltest::waitFor([] { return false; }, 300); // the popup has opened
    view.grab("widget_options_wheel.png");

    choose("widgetTargets", QStringLiteral("widgetTarget_g-%1").arg(pair));
    // A group is stored by its id with no effects: the wheel looks its fixtures up and holds no
    // values of its own.
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->fixtureGroupId == pair; }));
    EXPECT_FALSE(stored()->targetsAllFixtures);
    EXPECT_TRUE(stored()->effects.empty());
    EXPECT_EQ(stored()->type, "ColorWheel");
    ASSERT_TRUE(kltest::waitFor(
        [&] { return subtitle() == "These fixtures have no Red, Green and Blue channels"; }));
    EXPECT_TRUE(sheet->targetWarns());
    view.grab("widget_options_wheel_group.png");

    choose("widgetTargets", QStringLiteral("widgetTarget_f-%1").arg(par));
    // A single fixture has no field of its own. It is stored as one effect entry that names the
    // fixture and holds no updates, and the group id is cleared.
    ASSERT_TRUE(kltest::waitFor(
        [&] { return !stored()->effects.empty() && stored()->effects.front().fixtureId == par; }));
    EXPECT_FALSE(stored()->fixtureGroupId);
    EXPECT_TRUE(stored()->effects.front().effects.empty());
    ASSERT_TRUE(kltest::waitFor([&] { return subtitle() == "1 fixture"; }));
    EXPECT_EQ(sheet->targetValue(), QStringLiteral("f-%1").arg(par));

    // Refused by the store: the page says so, the sheet and the tile stay as stored.
    kltest::await(db.store.db->run([](SqlSession& s) {
        // Refuses just the change to all fixtures; the later save of the name does not set that
        // flag and goes through.
        s.execute("CREATE TRIGGER refuse_all BEFORE UPDATE ON drift_queue_playback_panel_items "
                  "WHEN NEW.targets_all_fixtures = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    std::vector<QString> messages;
    QObject::connect(state, &QueuePlaybackState::message,
                     [&](const QString& m) { messages.push_back(m); });
    choose("widgetTargets", "widgetTarget_all");
    ASSERT_TRUE(kltest::waitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.front(), "The cue could not be saved.");
    // Still on Par, as stored: the sheet does not keep showing the refused choice.
    EXPECT_EQ(sheet->targetValue(), QStringLiteral("f-%1").arg(par));
    EXPECT_FALSE(stored()->targetsAllFixtures);

    // A name typed and not submitted is saved as the sheet closes.
    auto* name = findVisible(view.window.contentItem(), "widgetOptionsName");
    ASSERT_NE(name, nullptr);
    name->setProperty("text", "  House  ");
    // Escape closes the sheet without submitting the field, so the name can only be saved by the
    // closing itself. The blanks are taken off.
    QTest::keyClick(&view.window, Qt::Key_Escape);
    ASSERT_TRUE(kltest::waitFor([&] { return !tools->widgetOptions(); }));
    ASSERT_TRUE(kltest::waitFor([&] { return stored()->name == "House"; }));

    // "Remove from panel": gone at once, and the typed name is not saved afterwards.
    kltest::waitFor([] { return false; }, 300); // the sheet has gone
    click("colorWheelEdit_House");
    ASSERT_TRUE(kltest::waitFor([&] { return tools->widgetOptions() != nullptr; }));
    name = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        name = findVisible(view.window.contentItem(), "widgetOptionsName");
        return name != nullptr;
    }));
    // Unsaved text in the field at the moment of removal: the save on closing must not run, or it
    // could bring the removed wheel back.
    name->setProperty("text", "Typed");
    click("widgetOptionsRemove");
    ASSERT_TRUE(kltest::waitFor([&] { return !tools->widgetOptions() && !stored(); }));
    // Time for a late write to arrive before the table is read; without it the check could pass
    // too early.
    kltest::waitFor([] { return false; }, 300);
    auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(panelId));
    for (const auto& r : rows)
        EXPECT_NE(r.name, "Typed");

    // The DMX map: the universes of the patch, the chosen one stored in the tile's style.
    ASSERT_TRUE(kltest::await(tools->createWidgetItem("DmxMap")));
    kltest::waitFor([] { return false; }, 300); // the sheet has gone
    click("dmxMapEdit_DMX map");
    ASSERT_TRUE(kltest::waitFor([&] { return tools->widgetOptions() != nullptr; }));
    // A new sheet object; the pointer from the wheel's sheet is no longer valid.
    sheet = tools->widgetOptions();
    EXPECT_EQ(sheet->title(), "DMX Map");
    // With nothing chosen the map shows the lowest universe of the patch.
    EXPECT_EQ(sheet->universe(), 1);
    EXPECT_EQ(sheet->universeChoices().size(), 2); // 1 and 3
    ASSERT_TRUE(
        kltest::waitFor([&] { return subtitle() == "Channels above 0 get a bold border"; }));
    kltest::waitFor([] { return false; }, 300);
    view.grab("widget_options_dmx_map.png");
    choose("widgetUniverses", "widgetUniverse_3");
    // First the stored tile, then the sheet: the choice has to arrive in both.
    ASSERT_TRUE(kltest::waitFor([&] {
        for (const auto& c : state->panel()->panelItems)
            if (c->type == "DmxMap") return c->iconData.universe == 3;
        return false;
    }));
    ASSERT_TRUE(kltest::waitFor([&] { return sheet->universe() == 3; }));
}

// A DMX map added while no fixture of the patch has a universe stores none, so it follows the
// lowest universe once one is patched.
TEST_F(CueEditorTest, ADmxMapOnAPatchWithoutUniversesFollowsTheFirstOnePatched) {
    // A patch of its own with no fixtures, so no universe is known. The fixture's shared patch
    // could not show this.
    const int bare = int(kltest::await(
        db.cache->patchRepo->upsert(PatchSnapshot{.name = "Bare"}, WriteSource::server)));
    const int bareId = int(kltest::await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.name = "Empty", .patchLocalId = bare}, WriteSource::server)));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", bareId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* session = view.page->findChild<QueuePlaybackSession*>();
        return view.page->findChild<QObject*>("queuePlaybackEditingLayer") && session &&
               session->pageState() && session->pageState()->panel();
    }));
    auto* state = view.page->findChild<QueuePlaybackSession*>()->pageState();
    auto* tools = view.page->findChild<QueuePlaybackEditing*>();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(kltest::await(tools->createWidgetItem("DmxMap")));
    auto rows = kltest::await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(bareId));
    ASSERT_EQ(rows.size(), 1u);
    // Checked in the stored row: had the 1 shown below been written here, the map could not follow
    // a later fixture.
    EXPECT_EQ(EffectsPanelUIData::fromStoredText(rows.front().iconDataJson).universe, std::nullopt);
    QueuePlaybackPanelItemPtr map;
    // Keeps the item once it is found; its id is what the calls below need.
    ASSERT_TRUE(kltest::waitFor([&] {
        for (const auto& c : state->panel()->panelItems)
            if (c->type == "DmxMap") map = c;
        return map != nullptr;
    }));
    // With nothing stored and nothing patched the map falls back to universe 1.
    EXPECT_EQ(state->dmxMapUniverse(map->id), 1);
    kltest::await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Par", .startingDmxAddress = 1, .patchId = bare, .universe = 3},
        WriteSource::server));
    // The new fixture reaches the page through the database, without any write to the map, and its
    // universe 3 becomes the lowest.
    EXPECT_TRUE(kltest::waitFor([&] { return state->dmxMapUniverse(map->id) == 3; }));
}

// Pressing a show button opens a window of 3 s in which the page logs its slow frames. The virtual
// clock makes the times exact: it moves only when the test moves it, here inside the drawing of a
// frame.
TEST_F(CueEditorTest, TheWindowsFramesAfterAShowButtonPressAreTimedOnTheClock) {
    const int alpha = int(db.show(db.patchId, "Alpha"));
    kltest::PageView view("qrc:/Pages/Show/Queue_Playback/QueuePlaybackRoute.qml",
                          QVariantMap{{"panelId", panelId}}, container.get());
    ASSERT_NE(view.page, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* session = view.page->findChild<QueuePlaybackSession*>();
        return session && session->pageState() && session->pageState()->panel() &&
               view.page->findChild<QueuePlaybackEditing*>();
    }));
    auto* tools = view.page->findChild<QueuePlaybackEditing*>();
    ASSERT_TRUE(
        kltest::await(tools->createShowButton(ShowPreviewData{.id = alpha, .name = "Alpha"})));
    QQuickItem* pad = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        pad = findVisible(view.page, "showPad_Alpha");
        return pad != nullptr;
    }));
    std::vector<QString> logs;
    // setSink returns the sink that was there, which is put back at the end because the log is
    // shared by the whole program. Only the timing records are kept.
    auto previous = Logs::setSink([&](const LogRecord& r) {
        if (r.name == "GoTiming") logs.push_back(r.message);
    });
    // Counts by the start of the message, as the rest holds times.
    auto count = [&](const QString& start) {
        return std::count_if(logs.begin(), logs.end(),
                             [&](const QString& l) { return l.startsWith(start); });
    };
    // Every frame's drawing takes 60 ms of the clock: slow while the press's window is open.
    auto slowRaster = QObject::connect(
        &view.window, &QQuickWindow::beforeRendering, &view.window, [&] { vc->advance(60ms); },
        Qt::DirectConnection);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(pad));
    // Asks for a frame on each poll, since a window whose content does not change draws none. The
    // press must be logged exactly once, the slow frames at least once.
    EXPECT_TRUE(kltest::waitFor([&] {
        view.window.update();
        return count("Go item 1: recompose") == 1 && count("slow frame") >= 1;
    }));
    // Nothing moves the clock while the frame is being built, so build is 0 ms and the 60 ms fall
    // to raster alone.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const QString& l) {
        return l.startsWith("slow frame: build 0ms, raster 60ms, total 60ms");
    }));
    // Past the 3 s window no frame is reported slow.
    QObject::disconnect(slowRaster);
    // 100 ms more than the window of 3 s.
    vc->advance(3100ms);
    kltest::waitFor(
        [&] {
            view.window.update();
            return false;
        },
        200);
    // Taken after some ordinary frames have passed, so that a late report from inside the window
    // is not counted as a new one.
    const auto slowBefore = count("slow frame");
    // The same slow drawing as before. If the window were still open, these frames would be
    // reported, so an unchanged count shows that it has closed.
    slowRaster = QObject::connect(
        &view.window, &QQuickWindow::beforeRendering, &view.window, [&] { vc->advance(60ms); },
        Qt::DirectConnection);
    kltest::waitFor(
        [&] {
            view.window.update();
            return false;
        },
        300);
    QObject::disconnect(slowRaster);
    EXPECT_EQ(count("slow frame"), slowBefore);
    Logs::setSink(previous);
}
