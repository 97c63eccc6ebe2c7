// The live-control pages offscreen at 1280x720 over the real output path (engine on loopback,
// virtual time), driven from C++ and from the keyboard, and grabbed to PNG.
#include "Pages/Device_Configuration/miniconsole_pages.h"
#include "Pages/Patch/Controls/patch_interaction_page.h"

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/LiveControl/console_recording.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/repos/database_provider.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/qt_wait.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

const QString kWorker = QStringLiteral("127.0.0.1");

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kWorker; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kWorker, "255.255.255.0"}}}};
    }
};

FixturePtr fixture(int id, const QString& name, int universe, int start, QStringList channels) {
    std::vector<FixtureProfileChannel> ch;
    for (int i = 0; i < channels.size(); ++i) {
        FixtureProfileChannel c;
        c.name = channels[i];
        c.channelNumber = i + 1;
        c.setDMXAddress(start);
        ch.push_back(c);
    }
    return std::make_shared<Fixture>(id, name, std::nullopt, "Acme", universe, start,
                                     FixtureProfile(id, "Mode A", ch, 0, ""),
                                     std::vector<FixtureProfile>{}, nullptr);
}

struct PageView {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* page = nullptr;

    PageView(const char* url, const QVariantMap& properties) {
        static const bool styled = [] {
            QQuickStyle::setStyle("Material");
            runQmlRegistrations();
            return true;
        }();
        (void)styled;
        window.resize(1280, 720);
        window.show();
        QQmlComponent c(&engine, QUrl(url));
        if (c.isError()) ADD_FAILURE() << c.errorString().toStdString();
        QObject* o = c.createWithInitialProperties(properties);
        page = qobject_cast<QQuickItem*>(o);
        if (!page) {
            ADD_FAILURE() << "no page: " << c.errorString().toStdString();
            return;
        }
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1280, 720));
        page->forceActiveFocus();
        KLDialogHost::install(&window, &engine); // sheets and dialogs over the page
    }
    ~PageView() { delete page; }
    QObject* find(const char* name) { return page ? page->findChild<QObject*>(name) : nullptr; }
    void grab(const QString& file) {
        kltest::waitFor([] { return false; }, 300);
        const QImage image = window.grabWindow();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        image.save(QDir::current().filePath(file));
    }
};

class LivePages : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    kltest::RepoDb db;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override {
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", kWorker);
        p.setValue("engine-port", 6454);
        p.setValue("engine-broadcast-address", "127.0.0.3");
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawnEngineInline;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        container->read(artnetEngineProvider);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            vc->advance(10ms);
        }
    }
    void TearDown() override {
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(savedPrefs);
    }
};

} // namespace

TEST_F(LivePages, PatchInteractionPageShowsEachTab) {
    auto a = fixture(1, "Spot Left", 0, 1, {"Dimmer", "Red", "Green", "Blue", "Pan", "Tilt"});
    auto b = fixture(2, "Spot Right", 0, 11, {"Dimmer", "Red", "Green", "Blue", "Pan", "Tilt"});
    std::vector<FixturePtr> fixtures{a, b};
    FixtureGroup group(3, "Stage Spots", fixtures, buildCommonChannelListFromFixtureList(fixtures),
                       1);
    auto* host = new PatchInteractionPageHost;
    host->setState(std::make_unique<PatchInteractionState>(*container, group));
    PageView view("qrc:/Pages/Patch/Controls/PatchInteractionPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    PatchInteractionState* state = host->state();
    state->sliders()->moveFixtureChannel(0, 0, 200);
    state->sliders()->moveSharedChannel(1, 120);
    view.grab("kelvora_patch_interaction_sliders.png");
    state->setTab(1);
    view.grab("kelvora_patch_interaction_colour.png");
    ASSERT_TRUE(state->colour());
    EXPECT_DOUBLE_EQ(state->colour()->dimmer(), 200); // opened by the page after its first frame
    state->colour()->picker()->tapSwatch(2);
    QObject* hex = view.find("hexLabel");
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->property("text").toString(), "#FFFF00");
    host->openHexPad(view.page);   // the sheet opens over the page; the wheel keeps its colour
    for (int i = 0; i < 50; ++i) { // the sheet waits 350 ms (virtual) before it opens
        vc->advance(10ms);
        QCoreApplication::processEvents();
    }
    view.grab("kelvora_patch_interaction_hex_pad.png");
    EXPECT_EQ(state->colour()->picker()->hexText(), "#FFFF00");
    state->setTab(2);
    view.grab("kelvora_patch_interaction_pan_tilt.png");
    ASSERT_TRUE(state->panTilt());
    state->panTilt()->touch(100, 100, 1280);
    EXPECT_EQ(state->panTilt()->dotText(), "(220,212)");
    view.grab("kelvora_patch_interaction_pan_tilt_moved.png");
}

TEST_F(LivePages, NewMiniconsoleTakesTheKeyboard) {
    auto* host = new NewMiniconsoleHost;
    host->setConsole(std::make_unique<NewMiniconsole>(*container, Mac::broadcast));
    host->console()->start();
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleNewSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    view.grab("kelvora_new_miniconsole_empty.png");
    for (const char* k : {"1", "t", "1", "0", "@", "5", "0"})
        QTest::keyClick(&view.window,
                        k[0] == '@' ? Qt::Key_At : Qt::Key(QChar(k[0]).toUpper().unicode()),
                        Qt::NoModifier);
    QTest::keyClick(&view.window, Qt::Key_Return);
    NewMiniconsole* console = host->console();
    EXPECT_EQ(console->terminalText(), "SETTING (1 THRU 10) TO 50");
    EXPECT_TRUE(console->live());
    EXPECT_EQ(view.find("terminal")->property("text").toString(), "SETTING (1 THRU 10) TO 50");
    EXPECT_TRUE(view.find("keepAlive")->property("visible").toBool());
    view.grab("kelvora_new_miniconsole_live.png");
    console->press("SLIDERS");
    view.grab("kelvora_new_miniconsole_sliders.png");
}

TEST_F(LivePages, MiniconsoleForAnUnknownNodeSaysItIsNotReachingIt) {
    auto* host = new OldMiniconsoleHost;
    host->setConsole(std::make_unique<OldMiniconsole>(
        *container, Mac::fromString("0A:1B:2C:3D:4E:5F"), false, OldMiniconsole::FrameSink{}));
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    OldMiniconsole* console = host->console();
    for (const char* k : {"1", "THRU", "1", "2", "EXCEPT", "5", "@", "1", "2", "8"})
        console->press(k);
    EXPECT_FALSE(console->reaching());
    view.grab("kelvora_old_miniconsole_display.png");
    console->press("DMX");
    view.grab("kelvora_old_miniconsole_grid.png");
    console->press("UNIVERSE");
    view.grab("kelvora_old_miniconsole_universe.png");

    // The new console for the same node, too.
    auto* second = new NewMiniconsoleHost;
    second->setConsole(
        std::make_unique<NewMiniconsole>(*container, Mac::fromString("0A:1B:2C:3D:4E:5F")));
    second->console()->start();
    PageView newView("qrc:/Pages/Device_Configuration/MiniconsoleNewSubPage.qml",
                     {{"host", QVariant::fromValue(second)}});
    ASSERT_TRUE(newView.page);
    second->setParent(newView.page);
    QObject* banner = newView.find("reachBanner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->property("visible").toBool());
    EXPECT_EQ(banner->property("text").toString(),
              "Not reaching the node: it is not known on the network.");
    newView.grab("kelvora_new_miniconsole_unreachable.png");
}

namespace {
// A stored fixture with a stored active profile of the given channels.
std::int64_t storedFixture(kltest::RepoDb& db, std::int64_t patch, const QString& name,
                           int universe, int start, const QStringList& channels) {
    QStringList items;
    for (int i = 0; i < channels.size(); ++i)
        items << QStringLiteral(R"({"name":"%1","channelNumber":%2})").arg(channels[i]).arg(i + 1);
    const std::int64_t id = db.fixture(patch, name);
    FixtureProfileSnapshot profile;
    profile.name = QStringLiteral("Mode A");
    profile.fixtureLocalId = id;
    profile.channelsJson = "[" + items.join(',') + "]";
    const std::int64_t profileId =
        kltest::await(db.c().fixtureProfileRepo->upsert(profile, WriteSource::server));
    FixtureSnapshot row = *kltest::await(db.c().fixtureRepo->getById(id));
    row.activeProfileId = profileId;
    row.universe = universe;
    row.startingDmxAddress = start;
    kltest::await(db.c().fixtureRepo->upsert(row, WriteSource::server));
    return id;
}
} // namespace

TEST_F(LivePages, TheRoutesPropertiesLoadTheGroupFromTheDatabase) {
    const std::int64_t patch = db.patch();
    const std::int64_t a = storedFixture(db, patch, "Left", 0, 1, {"Red", "Green", "Blue"});
    const std::int64_t b =
        storedFixture(db, patch, "Right", 0, 11, {"Red", "Green", "Blue", "Pan"});
    storedFixture(db, patch, "Spare", 1, 1, {"Dimmer"});
    const std::int64_t group = kltest::await(db.c().fixtureGroupRepo->upsert(
        FixtureGroupSnapshot{.name = "Front", .patchLocalId = patch}, WriteSource::server));
    kltest::await(db.c().fixtureGroupRepo->setFixturesForGroup(group, {a, b}, WriteSource::server));
    const ShowStore store = ShowStore::of(db.c());

    struct Case {
        InteractionRoute route;
        QString name;
        std::size_t fixtures;
        std::size_t common;
    };
    const int p = int(patch), g = int(group);
    const Case cases[] = {
        {{.patchId = p}, "All Fixtures", 3, 0},
        {{.groupId = g}, "Front", 2, 3},
        {{.fixtureId = int(b)}, "Right", 1, 4},
        // What the patch pages hand over: the members, the title and the stored group.
        {{.patchId = p, .groupId = g, .groupName = "Front", .fixtureIds = {int(a), int(b)}},
         "Front",
         2,
         3},
        {{.patchId = p, .groupId = 0, .groupName = "Right", .fixtureIds = {int(b)}}, "Right", 1, 4},
        {{.patchId = p, .fixtureIds = {int(a), 999}}, "Left", 1, 3}, // a gone member is passed over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto loaded = kltest::await(loadInteractionGroup(store, c.route));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->name, c.name);
        EXPECT_EQ(loaded->fixtures.size(), c.fixtures);
        EXPECT_EQ(loaded->commonChannels.size(), c.common);
        EXPECT_EQ(loaded->patchId, p);
    }
    EXPECT_FALSE(kltest::await(loadInteractionGroup(store, {.fixtureId = 999})));
    EXPECT_FALSE(kltest::await(loadInteractionGroup(store, {.groupId = 999})));
    EXPECT_FALSE(kltest::await(loadInteractionGroup(store, {.fixtureIds = {999}})));
    EXPECT_FALSE(kltest::await(loadInteractionGroup(store, {})));

    // The page host: loads by its property, then follows re-addressing of the stored rows.
    PatchInteractionPageHost host;
    host.setContainer(container.get());
    host.setProperty("patchId", int(patch));
    host.setProperty("groupId", int(group));
    host.setProperty("groupName", "Front");
    host.setProperty("fixtureIds", QVariantList{int(a), int(b), "junk", -3});
    host.componentComplete();
    ASSERT_TRUE(kltest::waitFor([&] { return host.state() != nullptr; }));
    const FixturePtr right = host.state()->group().fixtures.at(1);
    EXPECT_EQ(right->activeProfile->channels[0].DMXAddress, 11);
    FixtureSnapshot row = *kltest::await(db.c().fixtureRepo->getById(b));
    row.startingDmxAddress = 30;
    kltest::await(db.c().fixtureRepo->upsert(row, WriteSource::server));
    ASSERT_TRUE(kltest::waitFor([&] { return right->startingDmxAddress == 30; }));
    EXPECT_EQ(right->activeProfile->channels[0].DMXAddress, 30);
}

TEST_F(LivePages, OldConsoleFramesGoToTheRunningRecording) {
    auto recording = container->read(consoleRecordingProvider);
    std::vector<QByteArray> frames;
    OldMiniconsoleHost host;
    host.setContainer(container.get());
    host.setProperty("mac", "0A:1B:2C:3D:4E:5F");
    host.componentComplete();
    ASSERT_TRUE(host.console());
    host.console()->press("REDRUM"); // idle: a blackout, sent once
    EXPECT_TRUE(frames.empty());     // no recording yet: dropped
    recording->setRecorder([&](const QByteArray& f) { frames.push_back(f); });
    for (const char* k : {"3", "@", "FULL"})
        host.console()->press(k);
    for (int i = 0; i < 10; ++i) {
        vc->advance(1ms);
        QCoreApplication::processEvents();
    }
    host.console()->press("REDRUM"); // stops and forgets the command
    host.console()->press("REDRUM"); // then blacks out
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(uchar(frames.front()[2]), 255);     // channel 3 at full while live
    EXPECT_EQ(frames.back(), QByteArray(512, 0)); // the second REDRUM's blackout
    recording->clearRecorder();
}

TEST(ConsoleRouteMac, EmptyIsEveryNodeAndGarbageIsNone) {
    EXPECT_EQ(consoleMacOf(""), Mac::broadcast);
    EXPECT_EQ(consoleMacOf(" 0a:1b:2c:3d:4e:5f "), Mac::fromString("0A:1B:2C:3D:4E:5F"));
    for (const char* bad : {"nonsense", "0A:1B", "ZZ:1B:2C:3D:4E:5F"}) {
        EXPECT_NE(consoleMacOf(bad), Mac::broadcast) << bad;
        EXPECT_EQ(consoleMacOf(bad), (Mac{0, 0, 0, 0, 0, 0})) << bad;
    }
}
