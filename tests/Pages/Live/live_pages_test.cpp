// The live-control pages offscreen at 1280x720 over the real output path (engine on loopback,
// virtual time), driven from C++ and from the keyboard, and grabbed to PNG.
#include "Pages/Device_Configuration/miniconsole_pages.h"
#include "Pages/Patch/Controls/patch_interaction_page.h"

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/help_controller.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/LiveControl/console_recording.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/repos/database_provider.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/number_pad.h"
#include "Views/Widgets/painters.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"
#include "Pages/Live/live_test_support.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

using namespace kl;
using namespace std::chrono_literals;
using namespace kl::live_test;

namespace {

// The floating menu bubble of the frame covers x 50..100, y 16..66 on every page but home.
// Answers every visible text or control of the page drawn under it.
QStringList underTheMenuBubble(QQuickItem* page) {
    const QRectF bubble(50, 16, 50, 50);
    QStringList found;
    std::function<void(QQuickItem*, QRectF)> walk = [&](QQuickItem* item, QRectF clip) {
        if (!item->isVisible() || item->opacity() <= 0.0) return;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (item->clip()) clip = clip.intersected(rect);
        const bool drawn = item->inherits("QQuickText") || item->inherits("QQuickAbstractButton");
        if (drawn && rect.intersected(clip).intersects(bubble))
            found << QStringLiteral("%1 '%2' at %3,%4")
                         .arg(item->metaObject()->className(), item->property("text").toString())
                         .arg(rect.x())
                         .arg(rect.y());
        for (QQuickItem* child : item->childItems())
            walk(child, clip);
    };
    walk(page, QRectF(0, 0, 1280, 720));
    return found;
}

QPointF sceneCentre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

struct PageView : kltest::PageView {
    PageView(const char* url, const QVariantMap& properties)
        : kltest::PageView(QString::fromUtf8(url), properties) {
        if (!page) return;
        page->forceActiveFocus();
        KLDialogHost::install(&window, &engine); // sheets and dialogs over the page
    }
    // Every item drawn in the page, through the visual tree (delegates have no QObject parent).
    QList<QQuickItem*> items() {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            out << i;
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        if (page) walk(page);
        return out;
    }
    QQuickItem* item(const QString& name) {
        for (QQuickItem* i : items())
            if (i->objectName() == name) return i;
        return nullptr;
    }
    void click(QQuickItem* item) {
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, sceneCentre(item).toPoint());
    }
    // The keypad as typed: digits, t THRU, @, Return SEND.
    void type(const char* keys) {
        for (const char* k = keys; *k; ++k) {
            const Qt::Key key = *k == '@'    ? Qt::Key_At
                                : *k == '\n' ? Qt::Key_Return
                                             : Qt::Key(QChar(*k).toUpper().unicode());
            QTest::keyClick(&window, key, Qt::NoModifier);
        }
    }
    // Every grab also checks that the page's header keeps clear of the menu bubble.
    void grab(const QString& file) {
        kltest::waitFor([] { return false; }, 300);
        const QStringList covered = underTheMenuBubble(page);
        EXPECT_TRUE(covered.isEmpty())
            << file.toStdString() << ": " << covered.join("; ").toStdString();
        const QImage image = window.grabWindow();
        EXPECT_EQ(image.size(), QSize(1280, 720));
        image.save(QDir::current().filePath(file));
    }
};

class LivePages : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    kltest::FakeNode node{"127.0.0.2"};
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    kltest::RepoDb db;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override {
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", kWorker);
        p.setValue("engine-port", int(kltest::kTestPort));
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
    void pump(std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 1ms) {
            QCoreApplication::processEvents();
            vc->advance(1ms);
        }
        QCoreApplication::processEvents();
    }
    // The node's entry in the registry, answering from 127.0.0.2 with universes 4 and 5.
    void registerNode(const Mac& mac) {
        kltest::ReplySpec spec;
        spec.mac = mac;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.numPorts = 2;
        spec.swOut = {4, 5};
        container->read(discoveredNodesProvider)
            ->handlePollReply(mac, kltest::pollReply(spec), TransportType::udp);
    }
    // The ArtDmx datagrams the fake node has received.
    std::vector<QByteArray> artDmx() const {
        std::vector<QByteArray> out;
        for (const auto& d : node.received)
            if (d.data().startsWith(QByteArray("Art-Net\0\x00\x50", 10))) out.push_back(d.data());
        return out;
    }
    // The first ArtDmx at the node that passes the test, waiting for it; empty when none came.
    QByteArray artDmxWhere(const std::function<bool(const QByteArray&)>& test) {
        QByteArray found;
        kltest::waitFor([&] {
            for (const auto& d : artDmx())
                if (test(d)) found = d;
            return !found.isEmpty();
        });
        return found;
    }
    // Opens the number pad of a shared DMX fader by its value, types the level and applies.
    void applyNumberPad(PageView& view, QQuickItem* fader, int level) {
        QQuickItem* value = fader->findChild<QQuickItem*>("fader-value");
        ASSERT_TRUE(value);
        view.click(value);
        KLDialogHost* dialogs = KLDialogHost::forContext(view.page);
        ASSERT_TRUE(dialogs);
        NumberPadBottomDrawerState* pad = nullptr;
        for (int i = 0; i < 100 && !pad; ++i) { // the sheet opens after its delay (virtual)
            vc->advance(10ms);
            QCoreApplication::processEvents();
            if (KLDialogController* top = dialogs->top(); top && top->isOpen())
                pad = qobject_cast<NumberPadBottomDrawerState*>(top->contentState());
        }
        ASSERT_TRUE(pad) << "no number pad";
        pad->clear();
        for (const QChar d : QString::number(level))
            pad->appendDigit(d.digitValue());
        pad->apply();
        QCoreApplication::processEvents();
    }
    // A new miniconsole to every node, started; the page it is shown on takes it over.
    NewMiniconsoleHost* startedNewConsole() {
        auto* host = new NewMiniconsoleHost;
        host->setConsole(std::make_unique<NewMiniconsole>(*container, Mac::broadcast));
        host->console()->start();
        return host;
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

// A name of a thousand letters is cut with an ellipsis between the back button with the menu
// bubble and the bar's right end; the pan and tilt tab draws its graph's four edges and a
// white Reset button.
TEST_F(LivePages, PatchInteractionTitleIsCutAndThePadIsDrawnWhole) {
    auto a = fixture(1, "Spot Left", 0, 1, {"Dimmer", "Pan", "Tilt"});
    std::vector<FixturePtr> fixtures{a};
    FixtureGroup group(3, QString(1000, QLatin1Char('W')), fixtures,
                       buildCommonChannelListFromFixtureList(fixtures), 1);
    auto* host = new PatchInteractionPageHost;
    host->setState(std::make_unique<PatchInteractionState>(*container, group));
    PageView view("qrc:/Pages/Patch/Controls/PatchInteractionPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    QQuickItem* title = view.item("pageTitle");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->property("truncated").toBool());
    const QRectF drawn = title->mapRectToScene(
        QRectF(0, 0, title->property("contentWidth").toDouble(), title->height()));
    EXPECT_GE(drawn.left(), 100); // clear of the back arrow and the bubble
    EXPECT_LE(drawn.right(), 1280 - 100);

    host->state()->setTab(2);
    pump(30ms);
    view.grab("kelvora_patch_interaction_pan_tilt_long_title.png");
    const QImage shot = view.window.grabWindow();
    QQuickItem* graph = view.item("panTiltGraph");
    ASSERT_TRUE(graph);
    const QRect g = graph->mapRectToScene(QRectF(0, 0, graph->width(), graph->height())).toRect();
    const QPoint mid = g.center();
    // Each edge's line is light against the black graph and the page around it.
    for (const QPoint& p : {QPoint(g.left(), mid.y()), QPoint(g.right(), mid.y()),
                            QPoint(mid.x() + 30, g.top()), QPoint(mid.x() + 30, g.bottom())})
        EXPECT_GT(shot.pixelColor(p).lightness(), 100) << p.x() << "," << p.y();
    QQuickItem* reset = view.item("panTiltReset");
    ASSERT_TRUE(reset);
    const QPointF r = reset->mapToScene({8, reset->height() / 2});
    EXPECT_EQ(shot.pixelColor(r.toPoint()), QColor(Qt::white));
}

TEST_F(LivePages, NewMiniconsoleTakesTheKeyboard) {
    auto* host = startedNewConsole();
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

// The sliders view's faders are dragged by a mouse through the window: every move of the drag
// reaches the fader pressed, which stays the same object while its value changes.
TEST_F(LivePages, NewMiniconsoleSlidersFollowAMouseDrag) {
    auto* host = startedNewConsole();
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleNewSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    NewMiniconsole* console = host->console();
    view.type("1t4\n");
    console->press("SEND");
    console->press("SLIDERS");
    pump(30ms);
    QPointer<QQuickItem> fader = view.item("channelFader-3");
    ASSERT_TRUE(fader);
    QQuickItem* track = fader->findChild<QQuickItem*>("fader-track");
    ASSERT_TRUE(track);
    // From the thumb at 0 (its lower half, where the down step used to lie under it) up to
    // three quarters of the track.
    QQuickItem* thumb = fader->findChild<QQuickItem*>("fader-thumb");
    ASSERT_TRUE(thumb);
    const QPoint from = thumb->mapToScene({thumb->width() / 2, thumb->height() * 0.8}).toPoint();
    const QPoint to = track->mapToScene({track->width() / 2, track->height() * 0.25}).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 16; ++i) {
        QTest::mouseMove(&view.window, from + (to - from) * i / 16);
        QCoreApplication::processEvents();
        ASSERT_TRUE(fader) << "the fader under the pointer was made anew at step " << i;
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(view.item("channelFader-3"), fader.data());
    const int level = console->slotValues().at(2).toInt();
    EXPECT_GT(level, 150);
    EXPECT_EQ(int(fader->property("value").toDouble()), level);
    EXPECT_EQ(console->slotValues().at(1).toInt(), 0); // the others stay
    view.grab("kelvora_new_miniconsole_sliders_dragged.png");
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

TEST_F(LivePages, NewMiniconsoleKeysThroughThePageSetTheChosenUniverseAtTheNode) {
    ASSERT_TRUE(node.bound);
    const Mac mac = Mac::fromString("0A:1B:2C:3D:4E:5F");
    registerNode(mac);
    auto* host = new NewMiniconsoleHost; // as the route builds it: by its MAC, over the container
    host->setContainer(container.get());
    host->setProperty("mac", mac.toString());
    host->componentComplete();
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleNewSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    pump(5ms);
    NewMiniconsole* console = host->console();
    ASSERT_TRUE(console);
    EXPECT_EQ(console->universe(), 4); // the node's first port
    // The port chips are the shared choice chips; a click on the second picks its universe.
    QQuickItem* chip = view.item("portChip-1");
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->property("label").toString(), "P2 (Uni 5)");
    EXPECT_FALSE(chip->property("selected").toBool());
    view.click(chip);
    EXPECT_EQ(console->universe(), 5);
    // The chips are made anew for the new choice.
    EXPECT_TRUE(kltest::waitFor([&] {
        QQuickItem* now = view.item("portChip-1");
        return now && now->property("selected").toBool();
    }));

    view.type("1t10@50\n");
    EXPECT_EQ(console->terminalText(), "SETTING (1 THRU 10) TO 50");
    ASSERT_TRUE(node.waitFor(1)); // sent at once: the virtual clock has not moved
    const QByteArray first = artDmx().at(0);
    ASSERT_EQ(first.size(), 530);
    EXPECT_EQ(kltest::universeOf(first), 5);
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(kltest::slotOf(first, c), c <= 10 ? 50 : 0) << "channel " << c;
    view.grab("kelvora_new_miniconsole_node_live.png");

    // The master fader's number pad sets the selection's level, sent at once.
    QQuickItem* master = view.item("masterFader");
    ASSERT_TRUE(master);
    applyNumberPad(view, master, 200);
    const QByteArray padded =
        artDmxWhere([](const QByteArray& d) { return kltest::slotOf(d, 1) == 200; });
    ASSERT_FALSE(padded.isEmpty());
    EXPECT_EQ(kltest::slotOf(padded, 10), 200);
    EXPECT_EQ(kltest::slotOf(padded, 11), 0);

    // In the sliders view each selected channel has its fader with its own number pad.
    console->press("SEND"); // no longer live
    console->press("SLIDERS");
    pump(30ms);
    QQuickItem* third = nullptr;
    for (auto* f : view.items())
        if (f->objectName() == "channelFader-3") third = f;
    ASSERT_TRUE(third);
    applyNumberPad(view, third, 77);
    EXPECT_EQ(console->slotValues().at(2).toInt(), 77);
    EXPECT_EQ(console->slotValues().at(3).toInt(), 200);
    pump(14ms); // the sliders view's repeat carries it
    const QByteArray repeated =
        artDmxWhere([](const QByteArray& d) { return kltest::slotOf(d, 3) == 77; });
    ASSERT_FALSE(repeated.isEmpty());
    EXPECT_EQ(kltest::slotOf(repeated, 4), 200);
    view.grab("kelvora_new_miniconsole_sliders_pad.png");
}

TEST_F(LivePages, OldConsoleKeysFollowTheWalkthrough) {
    HelpKeyHighlight keys;
    HelpController help;
    auto* host = new OldMiniconsoleHost;
    host->setKeyHighlight(&keys);
    std::vector<QByteArray> frames;
    host->setConsole(
        std::make_unique<OldMiniconsole>(*container, Mac::fromString("0A:1B:2C:3D:4E:5F"), false,
                                         [&](const QByteArray& f) { frames.push_back(f); }));
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    QQmlComponent overlay(&view.engine, QUrl("qrc:/Pages/Help/HelpWalkthrough.qml"));
    auto* walkthrough = qobject_cast<QQuickItem*>(
        overlay.createWithInitialProperties({{"controller", QVariant::fromValue(&help)}}));
    ASSERT_TRUE(walkthrough) << overlay.errorString().toStdString();
    walkthrough->setParentItem(view.page);
    QQuickItem* target = walkthrough->findChild<QQuickItem*>("helpKeyTarget");
    ASSERT_TRUE(target);
    auto opacityOf = [&](const QString& key) {
        QQuickItem* k = view.item("key-" + key);
        return k ? k->opacity() : -1.0;
    };

    help.showHelp("live-recording-miniconsole", 0,
                  {.backgroundOpacity = 0.01, .firstTime = false, .keyHighlight = &keys});
    QCoreApplication::processEvents();
    EXPECT_EQ(keys.keyText(), ""); // a text frame names no key
    EXPECT_EQ(opacityOf("7"), 1.0);
    EXPECT_FALSE(target->isVisible());
    help.goForward();

    OldMiniconsole* console = host->console();
    for (const char* key : {"1", "@", "FULL", "REDRUM", "REDRUM"}) {
        SCOPED_TRACE(key);
        QCoreApplication::processEvents();
        EXPECT_EQ(keys.keyText(), key);
        ASSERT_EQ(keys.highlightKey(), key); // the key published itself
        QQuickItem* drawn = view.item(QStringLiteral("key-") + key);
        EXPECT_EQ(keys.keyItem(), drawn);
        EXPECT_EQ(opacityOf(key), 1.0);
        EXPECT_DOUBLE_EQ(opacityOf(QString(key) == "7" ? "8" : "7"), 0.1);
        ASSERT_TRUE(target->isVisible());
        EXPECT_EQ(help.dialogShift(), QPointF(0, -100)); // the dialog moves up, off the keypad
        EXPECT_EQ(target->mapRectToScene(QRectF(0, 0, target->width(), target->height())),
                  drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height())));
        if (QString(key) == "FULL") view.grab("kelvora_old_miniconsole_walkthrough.png");
        view.click(target); // through the walkthrough, onto the real key
        pump(20ms);
        if (QString(key) == "1") {
            EXPECT_EQ(console->firstChannelText(), "001");
        }
        if (QString(key) == "FULL") {
            ASSERT_FALSE(frames.empty()); // 1 @ FULL goes live
            EXPECT_EQ(uchar(frames.back()[0]), 255);
        }
    }
    EXPECT_FALSE(help.open());
    EXPECT_EQ(keys.keyText(), "");
    EXPECT_EQ(opacityOf("7"), 1.0);
    EXPECT_FALSE(target->isVisible());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), QByteArray(512, 0)); // the last REDRUM's blackout

    // BUMP acts while held: it publishes itself but no tap action.
    keys.setKeyText("BUMP");
    QCoreApplication::processEvents();
    ASSERT_TRUE(keys.highlighter());
    EXPECT_FALSE(keys.highlighter()->widgetFunction);
    delete walkthrough;
}

// The old console's fader, dragged by a real pointer on its thumb, sets the level that the
// next send carries; the display joins the AND and EXCEPT boxes to their markers once the
// layout has been measured after the first frame.
TEST_F(LivePages, OldConsoleFaderDraggedSendsTheLevelAndTheConnectorsJoinTheirBoxes) {
    auto* host = new OldMiniconsoleHost;
    std::vector<QByteArray> frames;
    host->setConsole(
        std::make_unique<OldMiniconsole>(*container, Mac::fromString("0A:1B:2C:3D:4E:5F"), false,
                                         [&](const QByteArray& f) { frames.push_back(f); }));
    PageView view("qrc:/Pages/Device_Configuration/MiniconsoleSubPage.qml",
                  {{"host", QVariant::fromValue(host)}});
    ASSERT_TRUE(view.page);
    host->setParent(view.page);
    OldMiniconsole* console = host->console();
    ASSERT_TRUE(kltest::waitFor([&] { return console->layoutReady(); }));
    const auto& at = console->layoutPositions();
    ASSERT_EQ(at.size(), 6u);
    QQuickItem* keypad = view.item("keypadArea");
    ASSERT_TRUE(keypad);
    EXPECT_EQ(at[OldMiniconsole::keypadArea].height, keypad->height());
    QQuickItem* fader = view.item("fader");
    ASSERT_TRUE(fader);
    EXPECT_TRUE(fader->isVisible());
    EXPECT_EQ(fader->height(), keypad->height()); // as long as the keypad area
    EXPECT_TRUE(frames.empty());                  // opening sends nothing

    for (const char* k : {"1", "THRU", "5", "EXCEPT", "3", "AND", "7", "@"})
        console->press(k);
    ASSERT_EQ(console->state(), 3);
    QQuickItem* thumb = view.item("fluid-thumb");
    ASSERT_TRUE(thumb);
    const QPoint from = thumb->mapToScene({thumb->width() / 2, thumb->height() / 2}).toPoint();
    const QPoint to = from - QPoint(0, int(fader->height() / 2));
    QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 12; ++i) {
        QTest::mouseMove(&view.window, from + (to - from) * i / 12);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, to);
    const int level = int(console->level());
    EXPECT_GT(level, 90);
    EXPECT_LT(level, 170);
    EXPECT_EQ(fader->property("value").toDouble(), console->level());
    EXPECT_TRUE(frames.empty()) << "the fader sends nothing itself";
    console->press("GO BABY GO");
    pump(20ms);
    ASSERT_FALSE(frames.empty());
    const QByteArray& f = frames.back();
    for (int c : {1, 2, 4, 5})
        EXPECT_EQ(uchar(f[c - 1]), level) << c;
    EXPECT_EQ(uchar(f[2]), 0); // the EXCEPT channel
    EXPECT_EQ(uchar(f[6]), 0); // AND is not applied

    // The connectors: from each box's inner edge to its marker, in the screen's coordinates.
    QQuickItem* connectors = view.item("andExceptConnectors");
    ASSERT_TRUE(connectors);
    EXPECT_TRUE(connectors->isVisible());
    auto rect = [&](OldMiniconsole::LayoutElement e) {
        return QRectF(at[e].x, at[e].y, at[e].width, at[e].height);
    };
    const QRectF screen = rect(OldMiniconsole::displayScreen);
    const auto lines = AndExceptPainter::lines(
        screen, rect(OldMiniconsole::andBox), rect(OldMiniconsole::andMarker),
        rect(OldMiniconsole::exceptBox), rect(OldMiniconsole::exceptMarker));
    ASSERT_EQ(lines.andLines.size(), 3u);
    const QRectF andBoxRect = rect(OldMiniconsole::andBox);
    EXPECT_EQ(lines.andLines[0].p1(),
              QPointF(andBoxRect.right(), andBoxRect.center().y()) - screen.topLeft());
    EXPECT_EQ(lines.andLines[2].p1().x(), rect(OldMiniconsole::andMarker).left() - screen.x());
    EXPECT_EQ(lines.exceptLines[2].p1().x(),
              rect(OldMiniconsole::exceptMarker).right() - screen.x());
    for (const auto& l : {lines.andLines, lines.exceptLines}) {
        EXPECT_EQ(l[0].p2(), l[1].p1()); // one joined path
        EXPECT_EQ(l[1].p2(), l[2].p2());
        EXPECT_EQ(l[1].p1().x(), l[1].p2().x()); // the middle one is vertical
    }
    view.grab("kelvora_old_miniconsole_fader_connectors.png");
    // A list of another length is no measurement.
    console->measureLayout(QVariantList(5, QVariantMap{{"width", 1}, {"height", 1}}));
    EXPECT_EQ(console->layoutPositions()[OldMiniconsole::keypadArea].height, keypad->height());
    // A resized window is measured again: the fader keeps the keypad's length and the
    // connectors their boxes.
    view.window.resize(1900, 1060);
    view.page->setSize(QSizeF(1900, 1060));
    ASSERT_TRUE(kltest::waitFor([&] {
        return console->layoutPositions()[OldMiniconsole::keypadArea].height == keypad->height() &&
               fader->height() == keypad->height();
    }));
    QQuickItem* andBox = view.item("andBox");
    ASSERT_TRUE(andBox);
    const auto& again = console->layoutPositions()[OldMiniconsole::andBox];
    EXPECT_EQ(QPointF(again.x, again.y), andBox->mapToItem(view.page, QPointF(0, 0)));
}

TEST(ConsoleRouteMac, EmptyIsEveryNodeAndGarbageIsNone) {
    EXPECT_EQ(consoleMacOf(""), Mac::broadcast);
    EXPECT_EQ(consoleMacOf(" 0a:1b:2c:3d:4e:5f "), Mac::fromString("0A:1B:2C:3D:4E:5F"));
    for (const char* bad : {"nonsense", "0A:1B", "ZZ:1B:2C:3D:4E:5F"}) {
        EXPECT_NE(consoleMacOf(bad), Mac::broadcast) << bad;
        EXPECT_EQ(consoleMacOf(bad), (Mac{0, 0, 0, 0, 0, 0})) << bad;
    }
}
