// The configure, multi-configure and RDM auto-patch pages offscreen at 1280x720 over a real
// SQLite file, driven from C++ through their states and grabbed to PNG. The configure page
// lists a fake node that answers ArtPoll on a real UDP socket on loopback (the engine's worker
// runs on this thread, on virtual time); the RDM page scans a scripted controller.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Patch/fixture_list_filter.h"
#include "Controllers/Patch/patch_map_model.h"
#include "Controllers/Patch/patch_rules.h"
#include "Controllers/Patch/scripted_rdm_controller.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/show_playback_buffer.h"
#include "Models/Data/timeline_row.h"
#include "Pages/Patch/patch_map_page.h"
#include "Pages/Patch/patch_routes.h"
#include "Pages/Patch/single_patch_page.h"
#include "Pages/PatchConfig/configure_fixture_page.h"
#include "Pages/PatchConfig/patch_config_routes.h"
#include "Pages/Profiles/edit_profile_page.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/repos/database_provider.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QDir>
#include <QPointer>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <future>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::await;

namespace {

// A port of its own, so that this suite never meets the other loopback suites' sockets.
constexpr quint16 kPort = 26454;
const QString kWorker = QStringLiteral("127.0.0.1");
const QString kBroadcast = QStringLiteral("127.0.0.3");
const Mac kNodeMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kWorker; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kWorker, "255.255.255.0"}}}};
    }
};

// A node on the broadcast address that answers every ArtPoll with its ArtPollReply.
class PollAnsweringNode {
public:
    explicit PollAnsweringNode(kltest::ReplySpec s) : spec(std::move(s)), node(kBroadcast, kPort) {
        QObject::connect(node.socket.get(), &QUdpSocket::readyRead, node.socket.get(), [this] {
            for (; handled < node.received.size(); ++handled)
                if (artnetGetOpCode(node.received[handled].data()) == toInt(ArtnetOpCode::poll))
                    node.send(kltest::pollReplyBytes(spec), kWorker, kPort);
        });
    }
    kltest::ReplySpec spec;
    std::size_t handled = 0;
    kltest::FakeNode node; // last: its own handler fills `received` first
};

struct PageView : kltest::PageView {
    PageView(const char* qml, QObject* state)
        : kltest::PageView(QStringLiteral("qrc:/Pages/PatchConfig/") + qml, state) {
        keepStatesOfType<PatchConfigPageState>();
    }
    void grab(const QString& file) { kltest::PageView::grab(file, 300); }
};

QString channels(int n) {
    QStringList parts;
    for (int i = 1; i <= n; ++i)
        parts << QString(R"({"name":"Ch%1","channelNumber":%1})").arg(i);
    return "[" + parts.join(",") + "]";
}

class PatchConfigPagesTest : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    kltest::RepoDb db;
    std::unique_ptr<ProviderContainer> container;
    std::vector<QString> toasts;
    std::vector<PatchPageResult> closes;
    std::vector<std::function<void()>> confirmations;
    std::int64_t patchId = 0;

    void SetUp() override {
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", kWorker);
        p.setValue("engine-port", int(kPort));
        p.setValue("engine-broadcast-address", kBroadcast);
        p.setValue("engine-full-refresh-ticks", 0);
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawnEngineInline;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("u1");
        container->overrideValue(currentUserIdProvider, user);
        patchId = db.patch();
    }
    void TearDown() override {
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(savedPrefs);
    }
    PatchPageServices services() {
        PatchPageServices s;
        s.toast = [this](const QString& t, const QColor&) { toasts.push_back(t); };
        s.close = [this](const PatchPageResult& r) { closes.push_back(r); };
        s.confirmDelete = [this](QObject*, const QString&, const QString&,
                                 std::function<void()> yes) { confirmations.push_back(yes); };
        return s;
    }
    // Runs socket events and virtual time together.
    void pump(std::chrono::milliseconds total, std::chrono::milliseconds step = 50ms) {
        for (auto t = 0ms; t < total; t += step) {
            QCoreApplication::processEvents();
            vc->advance(step);
            QCoreApplication::processEvents();
        }
    }
    // Generous: it returns as soon as the condition holds, and a full parallel test run can
    // stall a page's database writes for seconds.
    template <class F> bool until(F f) { return kltest::waitFor(f, 20000); }

    // A library fixture with profiles of the given channel counts (the first is active).
    std::int64_t libraryFixture(const QString& name, std::vector<int> sizes,
                                std::optional<int> model = {}) {
        const auto id = await(db.c().fixtureRepo->upsert(
            FixtureSnapshot{.name = name, .createdById = "System", .rdmDeviceModel = model},
            WriteSource::server));
        std::optional<std::int64_t> first;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto p = await(db.c().fixtureProfileRepo->upsert(
                FixtureProfileSnapshot{.channelsJson = channels(sizes[i]),
                                       .fixtureLocalId = id,
                                       .name = QString("%1ch").arg(sizes[i])},
                WriteSource::server));
            if (!first) first = p;
        }
        auto row = *await(db.c().fixtureRepo->getById(id));
        row.activeProfileId = first;
        await(db.c().fixtureRepo->upsert(row, WriteSource::server));
        return id;
    }
    // A patched fixture of the patch with an own profile row of `size` channels.
    std::int64_t patched(const QString& name, std::int64_t parent, int start, int size,
                         std::optional<QString> mac = {}, std::optional<int> port = {}) {
        const auto profile = await(db.c().fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{
                .channelsJson = channels(size), .createdById = "u1", .name = "Own"},
            WriteSource::server));
        return await(db.c().fixtureRepo->upsert(FixtureSnapshot{.name = name,
                                                                .activeProfileId = profile,
                                                                .parentFixtureId = parent,
                                                                .createdById = "u1",
                                                                .startingDmxAddress = start,
                                                                .patchId = patchId,
                                                                .universe = 1,
                                                                .uniqueDmxId = name,
                                                                .deviceMac = mac,
                                                                .devicePortIndex = port},
                                                WriteSource::server));
    }
    FixtureSnapshot row(std::int64_t id) { return *await(db.c().fixtureRepo->getById(id)); }
    int pendingOfType(const QString& type) {
        int n = 0;
        for (const auto& m : db.pending())
            n += m.entityType == type;
        return n;
    }
};

} // namespace

TEST_F(PatchConfigPagesTest, ConfigureListsTheLoopbackNodeAndPatchesCopies) {
    const auto spot = libraryFixture("Spot", {16, 8});
    for (int i = 0; i < 4; ++i)
        db.fixture(patchId, QString("Old %1").arg(i));
    kltest::ReplySpec spec;
    spec.shortName = "Stage";
    spec.swOut = {3, 5, 6, 7};
    PollAnsweringNode node(spec);
    ASSERT_TRUE(node.node.bound);
    container->read(artnetEngineProvider);
    auto registry = container->read(discoveredNodesProvider);
    for (int i = 0; i < 140 && registry->count() == 0; ++i)
        pump(50ms);
    ASSERT_EQ(registry->count(), 1) << "the node answering ArtPoll is in the registry";

    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    auto* state = new ConfigureFixtureState(
        *container, {.fixtureId = int(spot), .patchId = int(patchId), .name = QString("Spot")}, s);
    std::unique_ptr<ConfigureFixtureState> keep(state);
    PageView view("ConfigureFixturePage.qml", state);
    ASSERT_TRUE(until([&] { return state->hasProfile(); }));
    EXPECT_EQ(state->uniqueId(), "5"); // four fixtures in the patch already
    EXPECT_EQ(state->footprintText(), "DMX Footprint: 16 channels");
    EXPECT_EQ(state->deviceLabels(),
              (QStringList{"(No device)", "Stage - Port 1 (Uni 3)", "Stage - Port 2 (Uni 5)",
                           "Stage - Port 3 (Uni 6)", "Stage - Port 4 (Uni 7)"}));

    // Linking follows the port's universe and locks the field; unlinking keeps the universe.
    state->chooseDevice(1);
    EXPECT_EQ(state->universeText(), "3");
    EXPECT_FALSE(state->universeEditable());
    state->setUniverse(9); // ignored while linked
    EXPECT_EQ(state->universeText(), "3");
    state->chooseDevice(0);
    EXPECT_TRUE(state->universeEditable());
    EXPECT_EQ(state->universeText(), "3");
    EXPECT_EQ(state->value()->deviceMac, Mac::broadcast);

    // The start address is 1 to 512, whatever the footprint; the count is not held to what
    // fits in the universe.
    const struct {
        int start;
        QString error;
    } starts[] = {{510, ""},
                  {512, ""},
                  {513, "A starting DMX address must be between 1 and 512."},
                  {0, "A starting DMX address must be between 1 and 512."}};
    for (const auto& c : starts) {
        state->setStart(c.start);
        EXPECT_EQ(state->validate(), c.error.isEmpty()) << c.start;
        EXPECT_EQ(state->startError(), c.error) << c.start;
    }
    state->setStart(1);
    EXPECT_TRUE(state->validate());
    state->setCount(40);
    EXPECT_EQ(state->countText(), "40");
    state->setCount(3);
    state->chooseDevice(2);
    view.grab("kelvora_configure_fixture_new.png");

    // The link list, opened by a click, is read in its own colours: each item's text stands
    // out from the list it lies on.
    QQuickItem* box = kltest::findItem(view.page, "deviceBox");
    ASSERT_TRUE(box);
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint());
    auto* popup = box->property("popup").value<QObject*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(until([&] { return popup->property("opened").toBool(); }));
    auto* popupBackground = popup->property("background").value<QQuickItem*>();
    ASSERT_TRUE(popupBackground);
    const QColor under = popupBackground->property("color").value<QColor>();
    int items = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->inherits("QQuickMenuItem")) {
            auto* label = i->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(label);
            const QColor text = label->property("color").value<QColor>();
            ++items;
            // The contrast ratio of the two colours (as text on a background is rated).
            const auto luminance = [](const QColor& c) {
                const auto lin = [](double v) {
                    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
            };
            const double a = luminance(text), b = luminance(under);
            EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5)
                << i->property("text").toString().toStdString() << ": " << text.name().toStdString()
                << " on " << under.name().toStdString();
        }
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(popup->property("contentItem").value<QQuickItem*>());
    EXPECT_EQ(items, 5);
    view.grab("kelvora_configure_fixture_links.png");
    QTest::keyClick(&view.window, Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !popup->property("visible").toBool(); }));

    state->save();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_EQ(closes[0].kind, PatchPageResult::Kind::fixtures);
    const auto& made = closes[0].fixtures;
    ASSERT_EQ(made.size(), 3u);
    const std::tuple<const char*, int, const char*> want[] = {
        {"Spot 1", 1, "5"}, {"Spot 2", 17, "6"}, {"Spot 3", 33, "7"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto stored = row(made[i].id);
        EXPECT_EQ(stored.name, std::get<0>(want[i]));
        EXPECT_EQ(stored.startingDmxAddress, std::get<1>(want[i]));
        EXPECT_EQ(stored.uniqueDmxId, std::get<2>(want[i]));
        EXPECT_EQ(stored.deviceMac, kNodeMac.toString());
        EXPECT_EQ(stored.devicePortIndex, 1);
        EXPECT_EQ(stored.universe, 5);
        EXPECT_EQ(stored.parentFixtureId, spot);
        // Each copy has its own profile row, and the page hands that id back.
        EXPECT_EQ(made[i].activeProfile->id, int(*stored.activeProfileId));
        EXPECT_EQ(made[i].name, std::get<0>(want[i]));
    }
    EXPECT_EQ(pendingOfType("fixture"), 3);
}

// Three copies of a 16-channel fixture from 500, tapped in with the mouse, are stored as
// computed at 500, 516 and 532; everything that reads them keeps to channels 1..512: the patch
// map lays the first on 500..512 (its last channel there) and the others nowhere, the live
// output writes 500..512 and nothing past the universe's buffer, and a show over them bakes
// without a write past the end.
TEST_F(PatchConfigPagesTest, CopiesPastTheUniverseAreStoredAndEveryWriterKeepsTo512) {
    const auto spot = libraryFixture("Spot", {16});
    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    s.editNumber = defaultPatchPageServices({}).editNumber; // the real number pad
    auto* state = new ConfigureFixtureState(
        *container, {.fixtureId = int(spot), .patchId = int(patchId), .name = QString("Spot")}, s);
    std::unique_ptr<ConfigureFixtureState> keep(state);
    PageView view("ConfigureFixturePage.qml", state);
    KLDialogHost::install(&view.window, &view.engine);
    ASSERT_TRUE(until([&] { return state->hasProfile(); }));
    const auto click = [&](QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(
            &view.window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    };
    // A field's pad: tapped open (the sheet comes 350 ms after the tap), typed, applied.
    const auto typeInto = [&](const char* field, const QString& title, const QString& digits) {
        SCOPED_TRACE(field);
        click(kltest::findItem(view.page, field));
        QQuickItem* pad = nullptr;
        ASSERT_TRUE(until([&] {
            vc->advance(50ms);
            pad = kltest::findItem(view.window.contentItem(), "numberPad");
            return pad && pad->isVisible() && pad->height() > 0;
        }));
        pump(300ms);
        EXPECT_EQ(kltest::findItem(pad, "pad-title")->property("text").toString(), title);
        for (const QChar d : digits)
            click(kltest::findItem(pad, QStringLiteral("key-") + d));
        click(kltest::findItem(pad, "pad-apply"));
        pump(400ms);
        ASSERT_TRUE(
            until([&] { return !kltest::findItem(view.window.contentItem(), "numberPad"); }));
    };
    typeInto("startField", "Set Starting DMX", "500");
    typeInto("countField", "Set Number of Fixtures", "3");
    EXPECT_EQ(state->startText(), "500");
    EXPECT_EQ(state->countText(), "3");
    view.grab("kelvora_configure_fixture_past_512.png");
    click(kltest::findItem(view.page, "patchButton"));
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_EQ(closes[0].kind, PatchPageResult::Kind::fixtures);
    std::vector<FixturePtr> made;
    std::vector<int> starts;
    for (const auto& f : closes[0].fixtures) {
        made.push_back(std::make_shared<Fixture>(f));
        starts.push_back(*row(f.id).startingDmxAddress);
    }
    EXPECT_EQ(starts, (std::vector<int>{500, 516, 532}));
    EXPECT_TRUE(toasts.empty());

    // The patch map: Spot 1 on 500..512, ending there; nothing of Spot 2 or 3.
    const auto channels = buildPatchMapChannels(made, 0);
    ASSERT_EQ(channels.size(), 512u);
    for (const auto& c : channels) {
        SCOPED_TRACE(c.channel);
        if (c.channel < 500) {
            EXPECT_TRUE(c.entries.empty());
            continue;
        }
        ASSERT_EQ(c.entries.size(), 1u);
        EXPECT_EQ(c.entries[0].fixtureName, "Spot 1");
        EXPECT_EQ(c.entries[0].end, 512);
        EXPECT_EQ(c.entries[0].footprint, 16);
        EXPECT_EQ(c.entries[0].last, c.channel == 512);
    }
    PatchMapState map(int(patchId), 0);
    kltest::PageView mapView("qrc:/Pages/Patch/PatchMapPage.qml", &map);
    map.setFixtures(made);
    EXPECT_EQ(map.cells().size(), 512);
    EXPECT_EQ(map.cells()[511].toMap()["kind"], "used");
    if (auto* grid = qobject_cast<QQuickItem*>(mapView.find("patchMapGrid"))) {
        kltest::waitFor([] { return false; }, 100);
        // Scrolled to the universe's end, where Spot 1 runs out.
        grid->setProperty("contentY", grid->property("contentHeight").toReal() - grid->height());
    }
    mapView.grab("kelvora_patch_map_past_512.png", 300);

    // The live output, as the sliders and the colour wheel write: every channel of every copy.
    auto dmx = container->read(dmxOutputServiceProvider);
    for (const auto& f : made)
        for (const auto& ch : f->activeProfile->channels)
            dmx->setDMXByChannelNameOnFixture(ch.name, 200, *f, false);
    const auto out = dmx->getBuffer(0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 512);
    for (int c = 1; c <= 512; ++c)
        EXPECT_EQ(std::uint8_t(out->at(c - 1)), c >= 500 ? 200 : 0) << c;

    // A show with a scene on each copy bakes every write inside 1..512.
    std::vector<RowPtr> rows;
    for (const auto& f : made) {
        ChannelUpdates all;
        for (const auto& ch : f->activeProfile->channels)
            all.push_back({ch.name, 90});
        auto effect = Effect::make(f->id, "Full", "sliders", all, 1000);
        std::vector<FramePtr> scenes{
            std::make_shared<TimelineFrameData>(f->id, "Full", effect, false, 0, 1000)};
        rows.push_back(
            std::make_shared<TimelineRowData>(f->id, nullptr, f, std::move(scenes), f->name, 0));
    }
    const ShowData show(1, "Past the end", nullptr, rows, false, 0, 1000, 1000);
    const auto baked = bakeShow(show, {});
    std::set<int> written;
    for (const auto& [u, bytes] : baked.initial)
        for (int c = 1; c <= int(bytes.size()); ++c)
            if (bytes[c - 1]) written.insert(c);
    for (const auto& f : baked.frames)
        for (const auto& d : f.diffs)
            written.insert(d.channel);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(*written.begin(), 500);
    EXPECT_EQ(*written.rbegin(), 512);
}

TEST_F(PatchConfigPagesTest, ConfigureEditKeepsTheLinkToAnOfflineNodeAndWritesTheOwnProfileRow) {
    const auto spot = libraryFixture("Spot", {4, 6});
    const auto id = patched("Front", spot, 20, 4, "0A:0B:0C:0D:0E:0F", 2);
    const auto ownProfile = *row(id).activeProfileId;
    const QString libraryRows = "SELECT local_id, channels_json FROM drift_fixture_profiles "
                                "WHERE fixture_id IS NOT NULL ORDER BY local_id";
    const auto libraryProfiles = db.rows(libraryRows);
    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    auto* state = new ConfigureFixtureState(
        *container, {.fixtureId = int(id), .patchId = int(patchId), .newMode = false}, s);
    std::unique_ptr<ConfigureFixtureState> keep(state);
    PageView view("ConfigureFixturePage.qml", state);
    ASSERT_TRUE(until([&] { return state->initialised(); }));
    EXPECT_EQ(state->title(), "Editing Front");
    EXPECT_EQ(state->name(), "Front");
    EXPECT_EQ(state->startText(), "20");
    EXPECT_EQ(state->universeText(), "1"); // the node is offline: the stored universe
    EXPECT_FALSE(state->universeEditable());
    EXPECT_EQ(state->deviceLabels().last(), "(Offline)");
    EXPECT_EQ(state->deviceIndex(), state->deviceLabels().size() - 1);
    view.grab("kelvora_configure_fixture_edit.png");
    kltest::expectButtonsAsWorded(view.window);

    // The library's 6-channel profile, picked: it lands in the fixture's own row.
    const auto candidates = state->profileCandidates();
    const auto six = std::find_if(candidates.begin(), candidates.end(),
                                  [](const FixtureProfile& p) { return p.channels.size() == 6; });
    ASSERT_NE(six, candidates.end());
    state->selectProfile(*six);
    EXPECT_EQ(state->footprintText(), "DMX Footprint: 6 channels");
    state->save();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_EQ(closes[0].kind, PatchPageResult::Kind::fixtures);
    const auto stored = row(id);
    EXPECT_EQ(stored.activeProfileId, ownProfile);
    EXPECT_EQ(stored.deviceMac, "0A:0B:0C:0D:0E:0F"); // the link stays
    EXPECT_EQ(stored.devicePortIndex, 2);
    const auto own = await(db.c().fixtureProfileRepo->getById(ownProfile));
    EXPECT_EQ(own->toChannels().size(), 6u);
    EXPECT_FALSE(own->fixtureLocalId);
    EXPECT_EQ(db.rows(libraryRows), libraryProfiles); // the library's profiles are untouched

    // Removing it from the patch asks first, and reports the page closed with "deleted".
    closes.clear();
    ConfigureFixtureState again(
        *container, {.fixtureId = int(id), .patchId = int(patchId), .newMode = false}, s);
    again.start();
    ASSERT_TRUE(until([&] { return again.initialised(); }));
    again.requestDelete();
    ASSERT_EQ(confirmations.size(), 1u);
    confirmations[0]();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    EXPECT_EQ(closes[0].kind, PatchPageResult::Kind::deleted);
    EXPECT_FALSE(await(db.c().fixtureRepo->getById(id)));
    EXPECT_FALSE(await(db.c().fixtureProfileRepo->getById(ownProfile)));
}

TEST_F(PatchConfigPagesTest, ConfigureEditOfAFixtureWithoutProfileTakesTheFirstCandidate) {
    const auto spot = libraryFixture("Spot", {6, 4});
    auto bare = row(patched("Bare", spot, 1, 6));
    const auto before = db.scalar("SELECT count(*) FROM drift_fixture_profiles");
    bare.activeProfileId = std::nullopt;
    await(db.c().fixtureRepo->upsert(bare, WriteSource::server));
    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    ConfigureFixtureState state(
        *container, {.fixtureId = int(bare.localId), .patchId = int(patchId), .newMode = false}, s);
    state.start();
    ASSERT_TRUE(until([&] { return state.hasProfile(); }));
    EXPECT_EQ(state.profileName(), "6ch");
    state.save();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    const auto stored = row(bare.localId);
    ASSERT_TRUE(stored.activeProfileId);
    const auto own = await(db.c().fixtureProfileRepo->getById(*stored.activeProfileId));
    EXPECT_EQ(own->name, "6ch");
    EXPECT_FALSE(own->fixtureLocalId); // a new own row, not the library's
    EXPECT_EQ(db.scalar("SELECT count(*) FROM drift_fixture_profiles").toInt(), before.toInt() + 1);
}

TEST_F(PatchConfigPagesTest, ConfigureNewTakesTheDefaultDeviceFromThePreference) {
    const auto spot = libraryFixture("Spot", {4});
    auto registry = container->read(discoveredNodesProvider);
    kltest::ReplySpec spec;
    spec.swOut = {6, 7, 8, 9};
    registry->handlePollReply(spec.mac, kltest::pollReply(spec));
    struct Case {
        std::optional<QString> pref;
        Mac mac;
        std::optional<int> port;
        QString universe;
        bool editable;
    };
    const Case cases[] = {
        {std::nullopt, Mac::broadcast, std::nullopt, "0", true},
        {spec.mac.toString(), spec.mac, 0, "6", false},                 // a known node: its port 0
        {"01:02:03:04:05:06", Mac::broadcast, std::nullopt, "0", true}, // not discovered
        {"not a mac", Mac::broadcast, std::nullopt, "0", true},         // ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pref.value_or("none").toStdString());
        ConfigureFixtureServices s;
        static_cast<PatchPageServices&>(s) = services();
        s.defaultDevice = [&c] { return c.pref; };
        ConfigureFixtureState state(*container, {.fixtureId = int(spot), .patchId = int(patchId)},
                                    s);
        state.start();
        ASSERT_TRUE(until([&] { return state.hasProfile(); }));
        EXPECT_EQ(state.value()->deviceMac, c.mac);
        EXPECT_EQ(state.value()->devicePortIndex, c.port);
        EXPECT_EQ(state.universeText(), c.universe);
        EXPECT_EQ(state.value()->universe, c.universe.toInt());
        EXPECT_EQ(state.universeEditable(), c.editable);
    }
}

TEST_F(PatchConfigPagesTest, ConfigureWithoutAnyProfileRefusesToSave) {
    const auto bare = await(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Bare", .createdById = "System"}, WriteSource::server));
    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    ConfigureFixtureState state(*container, {.fixtureId = int(bare), .patchId = int(patchId)}, s);
    state.start();
    ASSERT_TRUE(until([&] { return state.hasForm(); }));
    state.save();
    EXPECT_EQ(toasts, (std::vector<QString>{"You must select a profile."}));
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(pendingOfType("fixture"), 0);
}

// What a save stores: only the universe, the device and the profile change; every fixture keeps
// its start address, also when a longer profile makes neighbours overlap or a fixture runs past
// 512 (the patch map shows both), and a fixture already past 512 is saved like any other.
TEST_F(PatchConfigPagesTest, MultiConfigureCases) {
    struct Case {
        const char* what;
        std::vector<int> startsBefore;
        std::function<void(MultiConfigureState&)> act;
        std::vector<int> footprints; // stored own-profile channel counts afterwards
        int universe;                // of every fixture afterwards
        int fixtureWrites;           // outbox "fixture" rows queued
    };
    const std::vector<Case> cases{
        {"nothing changed: nothing is written, the page still closes",
         {1, 10, 20},
         [](auto&) {},
         {4, 4, 4},
         1,
         0},
        {"a longer profile and a new universe for all",
         {1, 10, 20},
         [](auto& s) {
             s.chooseProfile("8ch");
             s.setUniverse(7);
         },
         {8, 8, 8},
         7,
         3},
        {"a longer profile that runs past 512 is stored",
         {1, 10, 508},
         [](auto& s) { s.chooseProfile("8ch"); },
         {8, 8, 8},
         1,
         0},
        {"fixtures already past 512 take a new universe",
         {505, 516, 600},
         [](auto& s) { s.setUniverse(3); },
         {4, 4, 4},
         3,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto spot = libraryFixture("Spot", {4, 8});
        const std::vector<std::int64_t> ids{patched("Spot A", spot, c.startsBefore[0], 4),
                                            patched("Spot B", spot, c.startsBefore[1], 4),
                                            patched("Spot C", spot, c.startsBefore[2], 4)};
        const int before = pendingOfType("fixture");
        closes.clear();
        toasts.clear();
        MultiConfigureState state(*container, {int(ids[0]), int(ids[1]), int(ids[2])}, services());
        state.start();
        ASSERT_TRUE(until([&] { return state.loaded(); }));
        EXPECT_TRUE(state.showProfiles());
        ASSERT_EQ(state.profileRows().size(), 2);
        c.act(state);
        state.save();
        ASSERT_TRUE(until([&] { return !closes.empty(); }));
        EXPECT_EQ(closes[0].kind, PatchPageResult::Kind::fixtures);
        EXPECT_TRUE(toasts.empty());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto r = row(ids[i]);
            EXPECT_EQ(r.startingDmxAddress, c.startsBefore[i]) << i;
            EXPECT_EQ(r.universe, c.universe) << i;
            const auto p = await(db.c().fixtureProfileRepo->getById(*r.activeProfileId));
            EXPECT_EQ(int(p->toChannels().size()), c.footprints[i]) << i;
        }
        EXPECT_EQ(pendingOfType("fixture") - before, c.fixtureWrites);
    }
}

// The page holds the device, the universe, "Profiles" and "Patch!", and nothing else: no start
// field, no line under "Profiles" when the fixtures' profiles differ, no list of the fixtures.
TEST_F(PatchConfigPagesTest, MultiConfigureShowsTheDeviceTheUniverseAndTheProfilesAlone) {
    const auto spot = libraryFixture("Spot", {4});
    const auto wash = libraryFixture("Wash", {6});
    const auto a = patched("A", spot, 1, 4);
    const auto b = patched("B", wash, 10, 6);
    MultiConfigureState state(*container, {int(a), int(b)}, services());
    PageView view("MultiConfigureFixturePage.qml", &state);
    ASSERT_TRUE(until([&] { return state.loaded(); }));
    EXPECT_FALSE(state.showProfiles());
    EXPECT_TRUE(state.profileRows().isEmpty());
    kltest::waitFor([] { return false; }, 100);
    QStringList shown;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (!i->isVisible()) return;
        if (!kltest::drawnTextRect(i).isEmpty()) shown << i->property("text").toString();
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(view.page);
    for (const char* text :
         {"General Info", "Link to a Network Device", "DMX Universe", "Profiles", "Patch!"})
        EXPECT_TRUE(shown.contains(text)) << text;
    for (const QString& t : shown) {
        EXPECT_FALSE(t.contains("Consecutive") || t.contains("different profiles") ||
                     t.startsWith("Fixtures (") || t.startsWith("Address "))
            << t.toStdString();
    }
    EXPECT_FALSE(kltest::findItem(view.page, "startField"));
    EXPECT_FALSE(kltest::findItem(view.page, "fixtureList"));
    view.grab("kelvora_multi_configure_different_profiles.png");
}

TEST_F(PatchConfigPagesTest, MultiConfigureDevicesAndAFixtureOnALibraryProfile) {
    const auto spot = libraryFixture("Spot", {4, 8});
    const auto a = patched("A", spot, 1, 4, "0A:0B:0C:0D:0E:0F", 0);
    const auto b = patched("B", spot, 10, 4, "01:02:03:04:05:06", 0);
    // C still points at the library's own 4-channel profile.
    const auto libraryFour = *row(spot).activeProfileId;
    auto c = row(patched("C", spot, 20, 4));
    c.activeProfileId = libraryFour;
    await(db.c().fixtureRepo->upsert(c, WriteSource::server));
    auto registry = container->read(discoveredNodesProvider);
    kltest::ReplySpec spec;
    spec.shortName = "Rack";
    spec.mac = Mac{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    spec.numPorts = 2;
    registry->handlePollReply(spec.mac, kltest::pollReply(spec));

    MultiConfigureState state(*container, {int(a), int(b), int(c.localId)}, services());
    PageView view("MultiConfigureFixturePage.qml", &state);
    ASSERT_TRUE(until([&] { return state.loaded(); }));
    EXPECT_EQ(state.deviceLabels(),
              (QStringList{"(Multiple Devices)", "(No device)", "Rack - Port 1 (Uni 0)",
                           "Rack - Port 2 (Uni 1)"}));
    EXPECT_EQ(state.deviceIndex(), 0);
    view.grab("kelvora_multi_configure.png");
    kltest::expectButtonsAsWorded(view.window);
    // Picking the placeholder again (the list shows it already) changes no fixture.
    state.chooseDevice(0);
    EXPECT_EQ(state.deviceIndex(), 0);
    EXPECT_EQ(state.deviceLabels().front(), "(Multiple Devices)");
    EXPECT_TRUE(state.universeEditable());
    state.chooseDevice(3);
    EXPECT_FALSE(state.universeEditable());
    EXPECT_EQ(state.universeText(), "1");
    // The profile and "Patch!", tapped.
    const auto click = [&](const char* name) {
        QQuickItem* item = kltest::findItem(view.page, name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(
            &view.window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        QCoreApplication::processEvents();
    };
    kltest::waitFor([] { return false; }, 100);
    click("profile-8ch");
    EXPECT_EQ(state.selectedProfileName(), "8ch");
    view.grab("kelvora_multi_configure_profile.png");
    click("patchButton");
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    for (const auto id : {a, b, c.localId}) {
        const auto r = row(id);
        EXPECT_EQ(r.deviceMac, spec.mac.toString());
        EXPECT_EQ(r.devicePortIndex, 1);
        const auto p = await(db.c().fixtureProfileRepo->getById(*r.activeProfileId));
        EXPECT_EQ(p->toChannels().size(), 8u);
        EXPECT_FALSE(p->fixtureLocalId) << "own row";
    }
    EXPECT_NE(row(c.localId).activeProfileId, libraryFour);
    const auto library = await(db.c().fixtureProfileRepo->getById(libraryFour));
    EXPECT_EQ(library->toChannels().size(), 4u); // never overwritten
    EXPECT_EQ(library->fixtureLocalId, spot);

    // Deleting removes them all.
    MultiConfigureState again(*container, {int(a), int(b)}, services());
    again.start();
    ASSERT_TRUE(until([&] { return again.loaded(); }));
    closes.clear();
    again.requestDelete();
    ASSERT_EQ(confirmations.size(), 1u);
    confirmations[0]();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    EXPECT_EQ(closes[0].kind, PatchPageResult::Kind::deleted);
    EXPECT_FALSE(await(db.c().fixtureRepo->getById(a)));
    EXPECT_FALSE(await(db.c().fixtureRepo->getById(b)));
}

namespace {

RdmDeviceState device(std::uint32_t id, std::optional<QString> label, std::optional<int> model,
                      int address, int footprint) {
    return {RDMUid::fromParts(0x4a4c, id), RdmDeviceSummary{label, model, address, footprint}};
}

using ScriptedController = kltest::ScriptedRdmController;

} // namespace

TEST_F(PatchConfigPagesTest, RdmAutoPatchAgainstAScriptedController) {
    libraryFixture("Spot", {8}, 0x10);
    libraryFixture("Wash", {4}, 0x20);
    for (int i = 0; i < 5; ++i)
        db.fixture(patchId, QString("Old %1").arg(i));
    auto registry = container->read(discoveredNodesProvider);
    kltest::ReplySpec portless;
    portless.mac = Mac{1, 1, 1, 1, 1, 1};
    portless.numPorts = 0;
    portless.shortName = "Dark";
    registry->handlePollReply(portless.mac, kltest::pollReply(portless));
    kltest::ReplySpec rack;
    rack.shortName = "  Rack  ";
    registry->handlePollReply(rack.mac, kltest::pollReply(rack));

    auto controller = std::make_shared<ScriptedController>();
    controller->script[0] = {0,
                             2,
                             {device(1, "Left", 0x10, 100, 8), device(2, {}, 0x20, 1, 4),
                              device(3, {}, std::nullopt, 50, 4), device(4, "Tail", 0x10, 510, 8)}};
    RdmPatchServices s;
    static_cast<PatchPageServices&>(s) = services();
    s.controllerFor = [&](const NodeId& id) -> std::shared_ptr<RdmScanSource> {
        return id.mac == rack.mac ? controller : nullptr;
    };
    RdmPatchPageState state(*container, int(patchId), s);
    PageView view("RdmPatchPage.qml", &state);
    EXPECT_EQ(state.nodeNames(), QStringList{"Rack"}); // the node without ports is not offered
    EXPECT_EQ(state.view(), "selector");
    state.scan(); // no node chosen: nothing
    EXPECT_EQ(controller->discoveries, 0);
    state.selectNode(0);
    view.grab("kelvora_rdm_patch_selector.png");

    state.scan();
    ASSERT_TRUE(until([&] { return state.view() == "results"; }));
    const auto recognised = state.recognized();
    ASSERT_EQ(recognised.size(), 2);
    EXPECT_EQ(recognised[0].toMap()["title"], "Wash"); // address 1 first
    EXPECT_EQ(recognised[0].toMap()["line1"], "4ch · 4 ch");
    EXPECT_EQ(recognised[1].toMap()["line2"], "Address 100 · Universe 2");
    EXPECT_TRUE(recognised[1].toMap()["checked"].toBool());
    const auto others = state.unrecognized();
    ASSERT_EQ(others.size(), 2);
    EXPECT_EQ(others[0].toMap()["title"], "4A4C:00000003");
    EXPECT_EQ(others[0].toMap()["line"], "Model Unknown · 4 ch · Address 50 · Universe 2");
    EXPECT_EQ(others[1].toMap()["title"], "Tail"); // 510 + 8 - 1 > 512: never patched
    EXPECT_EQ(state.patchText(), "Patch 2 Fixtures");
    view.grab("kelvora_rdm_patch_results.png");
    kltest::expectButtonsAsWorded(view.window);

    // A kept untick survives "Scan Again"; "Switch Device" and a new scan tick all again.
    state.toggle(recognised[0].toMap()["uid"].toString());
    EXPECT_EQ(state.patchText(), "Patch 1 Fixture");
    state.scan();
    ASSERT_TRUE(until([&] { return state.view() == "results"; }));
    EXPECT_EQ(state.patchText(), "Patch 1 Fixture");
    state.toggle(recognised[1].toMap()["uid"].toString());
    EXPECT_EQ(state.patchText(), "Patch 0 Fixtures");
    EXPECT_FALSE(state.patchEnabled());
    state.switchDevice();
    EXPECT_EQ(state.view(), "selector");
    state.scan();
    ASSERT_TRUE(until([&] { return state.view() == "results"; }));
    EXPECT_EQ(state.patchText(), "Patch 2 Fixtures");

    state.patch();
    EXPECT_TRUE(state.patching());
    ASSERT_TRUE(until([&] {
        vc->advance(1ms);
        return !closes.empty();
    }));
    EXPECT_EQ(closes[0].kind, PatchPageResult::Kind::changed);
    EXPECT_EQ(toasts, (std::vector<QString>{"Patched 2 fixtures"}));
    const auto made = db.rows("SELECT name, starting_dmx_address, universe, unique_dmx_id FROM "
                              "drift_fixtures WHERE patch_id = " +
                              QString::number(patchId) +
                              " AND parent_fixture_id IS NOT NULL ORDER BY unique_dmx_id");
    EXPECT_EQ(made, (std::vector<std::vector<QString>>{{"Wash", "1", "2", "6"},
                                                       {"Spot", "100", "2", "7"}}));

    // Leaving the page while a run is in progress still stores the run, without a toast.
    toasts.clear();
    std::promise<void> leavingRelease;
    {
        RdmPatchPageState leaving(*container, int(patchId), s);
        leaving.selectNode(0);
        leaving.scan();
        ASSERT_TRUE(until([&] { return leaving.view() == "results"; }));
        // The database worker is held until the page is gone, so the run is still going when
        // it leaves.
        std::promise<void> release;
        auto held = db.c().db().transaction(
            [gate = release.get_future().share()](kl::sql::SqlSession&) { gate.wait(); });
        leaving.patch();
        vc->advance(1ms); // the run starts
        leavingRelease = std::move(release);
    }
    leavingRelease.set_value();
    EXPECT_TRUE(until([&] {
        return db.scalar("SELECT count(*) FROM drift_fixtures WHERE parent_fixture_id IS NOT "
                         "NULL AND patch_id = " +
                         QString::number(patchId)) == "4";
    }));
    kltest::waitFor([] { return false; }, 50);
    EXPECT_TRUE(toasts.empty()) << (toasts.empty() ? std::string() : toasts.front().toStdString());

    // A failing scan shows the error view; a node without a controller fails the same way.
    controller->fail = true;
    RdmPatchPageState failing(*container, int(patchId), s);
    PageView failView("RdmPatchPage.qml", &failing);
    failing.selectNode(0);
    failing.scan();
    ASSERT_TRUE(until([&] { return failing.view() == "error"; }));
    EXPECT_EQ(failing.notifier().errorText(), "port timed out");
    failView.grab("kelvora_rdm_patch_error.png");
}

// Pushed by route name alone (Kelvora::pageUrl), a page builds its state over the application's
// container from its properties and hands its result to the opener's pageResult().
TEST_F(PatchConfigPagesTest, APageOpenedByRouteNameAloneBuildsItsStateAndReportsItsResult) {
    const auto spot = libraryFixture("Spot", {4});
    const auto id = patched("Front", spot, 20, 4);
    appContainer().overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    appContainer().overrideValue(currentUserIdProvider, container->read(currentUserIdProvider));
    kltest::prepareAppQml();
    {
        QQmlEngine engine;
        QQmlComponent targetComponent(&engine);
        targetComponent.setData("import QtQml\nQtObject { property var got: \"none\"\n"
                                "function pageResult(r) { got = r } }",
                                QUrl());
        std::unique_ptr<QObject> target(targetComponent.create());
        ASSERT_TRUE(target) << targetComponent.errorString().toStdString();
        QQmlComponent c(&engine, QUrl("qrc:/Pages/PatchConfig/ConfigureFixturePage.qml"));
        ASSERT_TRUE(c.isReady()) << c.errorString().toStdString();
        std::unique_ptr<QObject> page(
            c.createWithInitialProperties({{"fixtureId", int(id)},
                                           {"patchId", int(patchId)},
                                           {"newMode", false},
                                           {"resultTarget", QVariant::fromValue(target.get())}}));
        ASSERT_TRUE(page) << c.errorString().toStdString();
        auto* state = page->findChild<ConfigureFixtureState*>();
        ASSERT_TRUE(state);
        ASSERT_TRUE(until([&] { return state->initialised(); }));
        EXPECT_EQ(state->title(), "Editing Front");
        state->leave();
        EXPECT_FALSE(target->property("got").isValid()); // left: no result
        state->setStart(30);
        state->save();
        ASSERT_TRUE(until([&] { return target->property("got").toList().size() == 1; }));
        EXPECT_EQ(target->property("got").toList()[0].toInt(), int(id));
        EXPECT_EQ(row(id).startingDmxAddress, 30);
    }
    {
        // Opened from C++: pushed under its route name, popped when it closes.
        AppNavigator nav;
        AppNavigator::setInstance(&nav);
        nav.push("single-patch", QUrl(), RouteKind::slideLeft);
        std::vector<PatchPageResult::Kind> results;
        openRdmPatch(int(patchId), [&](const PatchPageResult& r) { results.push_back(r.kind); });
        openConfigureFixture({.fixtureId = int(id), .patchId = int(patchId), .newMode = false});
        EXPECT_EQ(nav.routeNames(), (QStringList{"single-patch", "rdm-patch", "edit-fixture"}));
        auto* configure = qobject_cast<ConfigureFixtureState*>(
            nav.routes().back().properties["pageState"].value<QObject*>());
        ASSERT_TRUE(configure);
        configure->leave();
        auto* rdm = qobject_cast<RdmPatchPageState*>(
            nav.routes().back().properties["pageState"].value<QObject*>());
        ASSERT_TRUE(rdm);
        rdm->leave();
        EXPECT_EQ(nav.routeNames(), QStringList{"single-patch"});
        EXPECT_EQ(results, (std::vector<PatchPageResult::Kind>{PatchPageResult::Kind::none}));
        AppNavigator::setInstance(nullptr);
    }
    {
        // The add-fixture wizard opens the configure page by route name with a result target;
        // the copies the page stores come back and close the wizard.
        AppNavigator nav;
        AppNavigator::setInstance(&nav);
        std::vector<WizardResult> closed;
        auto* wizard = makeWizardState(
            appContainer(), Patch(QString("Stage"), {}, int(patchId)), true,
            defaultWizardServices(appContainer(), [&](WizardResult r) { closed.push_back(r); }),
            nullptr);
        nav.push("single-patch", QUrl(), RouteKind::swipeable);
        nav.push("add-fixture", QUrl(), RouteKind::swipeable); // the wizard's own page
        ASSERT_TRUE(until([&] { return !wizard->rows().isEmpty(); }));
        wizard->selectFixture(int(spot));
        ASSERT_EQ(nav.depth(), 3);
        const auto route = nav.routes().back();
        EXPECT_TRUE(route.properties["newMode"].toBool());
        QQmlEngine engine;
        QQmlComponent c(&engine, route.page);
        std::unique_ptr<QObject> page(c.createWithInitialProperties(route.properties));
        ASSERT_TRUE(page) << c.errorString().toStdString();
        auto* state = page->findChild<ConfigureFixtureState*>();
        ASSERT_TRUE(state);
        ASSERT_TRUE(until([&] { return state->hasProfile(); }));
        state->setStart(100);
        state->save();
        ASSERT_TRUE(until([&] { return !closed.empty(); }));
        ASSERT_EQ(closed[0].storedIds.size(), 1u);
        EXPECT_EQ(row(closed[0].storedIds[0]).startingDmxAddress, 100);
        EXPECT_EQ(nav.routeNames(), QStringList{"single-patch"})
            << "the configure page and the wizard both closed";
        delete wizard;
        AppNavigator::setInstance(nullptr);
    }
    resetAppContainer();
}

// The wizard as a user goes through it twice, in a stack that follows the navigator as the
// window's does: "+" on the patch's fixtures tab, "spot" typed, the row tapped, "Patch!" on the
// configure page; both pages close, and "+" again opens the library with no search text and
// every fixture listed.
TEST_F(PatchConfigPagesTest, EachOpeningOfTheWizardStartsWithNoSearchAndTheWholeLibrary) {
    const auto spot = libraryFixture("Spot Moving Head", {4});
    const auto par = libraryFixture("RGB Par", {3});
    appContainer().overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
    appContainer().overrideValue(currentUserIdProvider, container->read(currentUserIdProvider));
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    {
        kltest::PageView view(QString(), QVariantMap{});
        QQmlComponent stackComponent(&view.engine);
        stackComponent.setData(R"(
import QtQuick
import QtQuick.Controls
StackView {
    id: stack
    property var navigator
    Connections {
        target: stack.navigator
        function onOperation(op, url, kind, properties) {
            if (op === "push") stack.push(url, properties)
            else if (op === "pop") stack.pop()
        }
    }
}
)",
                               QUrl("qrc:/Pages/Patch/test_stack.qml"));
        std::unique_ptr<QQuickItem> stack(
            qobject_cast<QQuickItem*>(stackComponent.createWithInitialProperties(
                {{"navigator", QVariant::fromValue<QObject*>(&nav)}})));
        ASSERT_TRUE(stack) << stackComponent.errorString().toStdString();
        stack->setParentItem(view.window.contentItem());
        stack->setSize(QSizeF(1280, 720));
        // Socket events, virtual time and the stack's transitions together.
        const auto reach = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 1000; ++i) {
                if (done()) return true;
                vc->advance(10ms);
                kltest::waitFor([] { return false; }, 10);
            }
            return done();
        };
        const auto item = [&](const QString& name) {
            return kltest::findItem(view.window.contentItem(), name);
        };
        // A page is tapped once the stack's transition has brought it in.
        const auto still = [&] { return !stack->property("busy").toBool(); };
        const auto shown = [&](const QString& name) {
            QQuickItem* i = item(name);
            return i && i->isVisible() && i->width() > 0 && i->height() > 0 ? i : nullptr;
        };
        const auto click = [&](QQuickItem* i) {
            ASSERT_TRUE(i);
            QTest::mouseClick(&view.window, Qt::LeftButton, {},
                              i->mapToScene({i->width() / 2, i->height() / 2}).toPoint());
        };
        const auto wizardRows = [&]() -> QVariantList {
            QQuickItem* page = item("addFixtureWizard");
            QObject* st = page ? page->property("pageState").value<QObject*>() : nullptr;
            return st ? st->property("rows").toList() : QVariantList{};
        };

        nav.push("single-patch", QUrl("qrc:/Pages/Patch/SinglePatchRoute.qml"),
                 RouteKind::swipeable, {{"patchId", int(patchId)}, {"patchName", "Stage"}});
        QQuickItem* route = nullptr;
        ASSERT_TRUE(reach([&] { return (route = item("singlePatchRoute")) != nullptr; }));
        auto* patchPage =
            qobject_cast<SinglePatchPageState*>(route->property("state").value<QObject*>());
        ASSERT_TRUE(patchPage);
        ASSERT_TRUE(reach([&] { return patchPage->patch() && patchPage->canEdit(); }));

        QPointer<QQuickItem> firstWizard;
        QPointer<QObject> firstState;
        for (const bool again : {false, true}) {
            SCOPED_TRACE(again ? "the second opening" : "the first opening");
            ASSERT_TRUE(reach([&] { return shown("mainButton") != nullptr && still(); }));
            click(shown("mainButton"));
            ASSERT_TRUE(reach([&] {
                QQuickItem* page = shown("addFixtureWizard");
                return page && page != firstWizard && still();
            }));
            QQuickItem* search = shown("searchField");
            ASSERT_TRUE(search);
            EXPECT_EQ(search->property("text").toString(), "");
            reach([&] { return wizardRows().size() == 2; });
            EXPECT_EQ(wizardRows().size(), 2) << "every library fixture is listed";
            EXPECT_TRUE(shown(QString("goto-%1").arg(spot)));
            EXPECT_TRUE(shown(QString("goto-%1").arg(par)));
            if (again) {
                view.grab("kelvora_add_fixture_wizard_reopened.png");
                break;
            }
            firstWizard = shown("addFixtureWizard");
            firstState = firstWizard->property("pageState").value<QObject*>();
            click(search);
            ASSERT_TRUE(reach([&] { return search->hasActiveFocus(); }));
            for (const char c : {'s', 'p', 'o', 't'})
                QTest::keyClick(&view.window, c);
            ASSERT_TRUE(reach([&] { return wizardRows().size() == 1; }));
            ASSERT_TRUE(reach([&] { return shown(QString("goto-%1").arg(spot)) != nullptr; }));
            click(shown(QString("goto-%1").arg(spot)));
            ASSERT_TRUE(reach([&] { return nav.depth() == 3; }));
            QQuickItem* configure = nullptr;
            ASSERT_TRUE(
                reach([&] { return (configure = shown("configureFixturePage")) != nullptr; }));
            auto* configureState = configure->findChild<ConfigureFixtureState*>();
            ASSERT_TRUE(configureState);
            ASSERT_TRUE(reach([&] { return configureState->hasProfile(); }));
            ASSERT_TRUE(reach([&] { return shown("patchButton") != nullptr && still(); }));
            click(shown("patchButton"));
            ASSERT_TRUE(reach([&] { return nav.routeNames() == QStringList{"single-patch"}; }));
            ASSERT_TRUE(reach([&] { return firstWizard.isNull(); }));
            ASSERT_TRUE(reach([&] { return patchPage->fixtures().size() == 1; }));
        }
        EXPECT_TRUE(firstState.isNull()) << "the first wizard's state went with its page";
    }
    AppNavigator::setInstance(nullptr);
    resetAppContainer();
}

// The library fixture's own page: its fields, the profile line, the manufacturer suggestions
// on the virtual clock, and a save that finds or makes the brand by name.
TEST_F(PatchConfigPagesTest, EditParentFixtureRenamesAndFindsOrMakesTheBrand) {
    const auto blank =
        await(db.c().brandRepo->upsert(BrandSnapshot{.name = "BlackLight"}, WriteSource::server));
    await(db.c().brandRepo->upsert(BrandSnapshot{.name = "Acme"}, WriteSource::server));
    await(db.c().brandRepo->upsert(BrandSnapshot{.name = "Tabla"}, WriteSource::server));
    auto lib = [&](const QString& name, std::vector<int> sizes) {
        const auto id = libraryFixture(name, std::move(sizes));
        auto r = row(id);
        r.createdById = "u1";
        r.brandId = blank;
        await(db.c().fixtureRepo->upsert(r, WriteSource::server));
        return id;
    };
    const std::pair<std::vector<int>, QString> counts[] = {{{8}, "There is 1 profile."},
                                                           {{}, "There are 0 profiles."},
                                                           {{4, 8, 16}, "There are 3 profiles."}};
    for (const auto& [sizes, text] : counts) {
        EditParentFixtureServices s;
        static_cast<PatchPageServices&>(s) = services();
        EditParentFixtureState st(*container, int(lib("Count", sizes)), s);
        EXPECT_EQ(st.title(), "Loading...");
        st.start();
        ASSERT_TRUE(until([&] { return st.status() == "loaded"; }));
        EXPECT_EQ(st.profileCountText(), text);
    }

    const auto spot = lib("Spot", {8});
    std::vector<std::vector<FixtureProfile>> lists;
    EditParentFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    s.editProfiles = [&](std::vector<FixtureProfile> profiles, const Fixture& f, auto done) {
        EXPECT_EQ(f.id, int(spot));
        lists.push_back(profiles);
        profiles.push_back(profiles.front());
        done(profiles); // the list page hands back two
    };
    auto* state = new EditParentFixtureState(*container, int(spot), s);
    std::unique_ptr<EditParentFixtureState> keep(state);
    PageView view("EditParentFixturePage.qml", state);
    ASSERT_TRUE(until([&] { return state->status() == "loaded"; }));
    EXPECT_EQ(state->title(), "Spot");
    EXPECT_EQ(state->name(), "Spot");
    EXPECT_EQ(state->brand(), "BlackLight");
    state->editProfiles();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(state->profileCountText(), "There are 2 profiles.");

    // Suggestions follow the text once it has rested for 200 ms; letter case is ignored.
    state->setBrand("bla");
    vc->advance(150ms);
    EXPECT_FALSE(state->suggestionsShown());
    state->setBrand("BLA");
    vc->advance(150ms);
    EXPECT_FALSE(state->suggestionsShown()) << "the wait starts again with each change";
    ASSERT_TRUE(until([&] {
        vc->advance(10ms);
        return state->suggestionsShown();
    }));
    EXPECT_EQ(state->suggestions(), (QStringList{"BlackLight", "Tabla"}));
    view.grab("kelvora_edit_parent_fixture.png");
    state->setBrand("");
    vc->advance(250ms);
    EXPECT_EQ(state->suggestions(), (QStringList{"BlackLight", "Acme", "Tabla"}));
    state->chooseSuggestion(1);
    EXPECT_EQ(state->brand(), "Acme");
    EXPECT_FALSE(state->suggestionsShown());

    // An empty name is refused and nothing is stored.
    state->setName("");
    state->save();
    EXPECT_EQ(state->nameError(), "Please enter a name");
    EXPECT_TRUE(closes.empty());

    // A name that differs from a stored brand in letter case only takes that brand.
    state->setName("Spot Pro");
    state->setBrand("aCME");
    state->save();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    ASSERT_EQ(closes[0].kind, PatchPageResult::Kind::fixtures);
    EXPECT_EQ(closes[0].fixtures[0].name, "Spot Pro");
    auto stored = row(spot);
    EXPECT_EQ(stored.name, "Spot Pro");
    EXPECT_EQ(
        db.scalar(
            QString("SELECT name FROM drift_brands WHERE local_id = %1").arg(*stored.brandId)),
        "Acme");
    EXPECT_EQ(stored.createdById, "u1");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixture_profiles WHERE fixture_id = " +
                        QString::number(spot)),
              "1")
        << "profile rows are the profile pages' to write";

    // A new name makes its brand; an empty field saves the fixture without one.
    const std::pair<QString, std::optional<QString>> brands[] = {{"Neon Works", "Neon Works"},
                                                                 {"", std::nullopt}};
    for (const auto& [typed, want] : brands) {
        closes.clear();
        EditParentFixtureState again(*container, int(spot), s);
        again.start();
        ASSERT_TRUE(until([&] { return again.status() == "loaded"; }));
        again.setBrand(typed);
        again.save(); // before the 200 ms: the field's text counts all the same
        ASSERT_TRUE(until([&] { return !closes.empty(); }));
        stored = row(spot);
        if (want)
            EXPECT_EQ(db.scalar(QString("SELECT name FROM drift_brands WHERE local_id = %1")
                                    .arg(*stored.brandId)),
                      *want);
        else
            EXPECT_FALSE(stored.brandId);
    }
}

TEST_F(PatchConfigPagesTest, EditParentFixtureRetiresTheTemplateAndKeepsItsCopies) {
    const auto spot = libraryFixture("Spot", {8});
    auto r = row(spot);
    r.createdById = "u1";
    await(db.c().fixtureRepo->upsert(r, WriteSource::server));
    const auto copy = patched("Front", spot, 1, 8);
    EditParentFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();

    EditParentFixtureState missing(*container, 9999, s);
    missing.start();
    ASSERT_TRUE(until([&] { return missing.status() == "missing"; }));
    EXPECT_EQ(missing.title(), "Not Found");
    EXPECT_EQ(missing.message(), "Fixture not found");

    auto* state = new EditParentFixtureState(*container, int(spot), s);
    std::unique_ptr<EditParentFixtureState> keep(state);
    state->start();
    ASSERT_TRUE(until([&] { return state->status() == "loaded"; }));
    state->requestDelete();
    ASSERT_EQ(confirmations.size(), 1u);
    confirmations[0]();
    ASSERT_TRUE(until([&] { return !closes.empty(); }));
    EXPECT_EQ(closes[0].kind, PatchPageResult::Kind::none);
    EXPECT_TRUE(row(spot).isDeprecated);
    const ShowStore st = ShowStore::of(db.c());
    const auto library =
        await(st.reading([st](SqlSession&) { return parentFixturePreviewsIn(st); }));
    EXPECT_TRUE(std::none_of(library.begin(), library.end(),
                             [&](const FixturePreviewData& p) { return p.id == spot; }));
    EXPECT_EQ(row(copy).parentFixtureId, spot);
}

// The wizard's "edit" of a library entry leads to a page of this build.
TEST_F(PatchConfigPagesTest, TheEditParentFixtureRouteExists) {
    EXPECT_TRUE(patchRouteExists("edit-parent-fixture"));
}

// Cloning a profile while patching a new fixture: the fixture is not stored yet, so the clone
// belongs to its library fixture, and to the user who made it (not to the source's "System").
TEST_F(PatchConfigPagesTest, ACloneWhilePatchingBelongsToTheLibraryFixtureAndTheUser) {
    const auto spot = libraryFixture("Spot", {8});
    ConfigureFixtureServices s;
    static_cast<PatchPageServices&>(s) = services();
    std::optional<Fixture> listed;
    std::vector<FixtureProfile> candidates;
    s.pickProfile = [&](std::vector<FixtureProfile> c, const Fixture& f, auto) {
        candidates = std::move(c);
        listed = f;
    };
    ConfigureFixtureState configure(
        *container, {.fixtureId = int(spot), .patchId = int(patchId), .name = QString("Spot")}, s);
    configure.start();
    ASSERT_TRUE(until([&] { return configure.hasProfile(); }));
    configure.openProfilePicker();
    ASSERT_TRUE(listed && !candidates.empty());
    EXPECT_EQ(listed->id, 0); // the fixture being patched

    std::vector<QString> profileToasts;
    std::optional<FixtureProfile> made;
    bool closed = false;
    ProfileEditorServices editor{[&](const QString& t) { profileToasts.push_back(t); },
                                 [&](std::optional<FixtureProfile> p) {
                                     made = std::move(p);
                                     closed = true;
                                 }};
    EditProfilePageState clone(*container, *listed, candidates.front(), EditProfileMode::clone,
                               editor);
    clone.start();
    clone.save();
    ASSERT_TRUE(until([&] { return closed || !profileToasts.empty(); }));
    ASSERT_TRUE(made) << (profileToasts.empty() ? "" : profileToasts[0].toStdString());
    const auto stored = await(db.c().fixtureProfileRepo->getById(made->id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fixtureLocalId, spot);
    EXPECT_EQ(stored->createdById, "u1");
    EXPECT_NE(made->id, candidates.front().id);

    // The user's own clone: theirs to change and to delete.
    auto actions = container->read(fixtureProfileActionsProvider);
    auto renamed = *stored;
    renamed.name = "Mine";
    EXPECT_TRUE(await(actions->upsertProfile(renamed)).ok());
    EXPECT_TRUE(await(actions->deleteProfile(made->id)).ok());
}

// A failed store: "Error saving profile: " followed by the error, and the page stays.
TEST_F(PatchConfigPagesTest, AFailedProfileStoreSaysSoWithTheError) {
    std::vector<QString> profileToasts;
    ProfileEditorServices editor{[&](const QString& t) { profileToasts.push_back(t); },
                                 [](std::optional<FixtureProfile>) {}};
    Fixture ghost = Fixture::empty();
    ghost.id = 4242; // no such fixture: the owner's foreign key refuses the row
    FixtureProfile source(0, "Par", {}, 0, "");
    source.channels.resize(1);
    source.channels[0].name = "Dimmer";
    source.channels[0].channelNumber = 1;
    EditProfilePageState clone(*container, ghost, source, EditProfileMode::clone, editor);
    clone.start();
    clone.save();
    ASSERT_TRUE(until([&] { return !profileToasts.empty(); }));
    EXPECT_TRUE(profileToasts[0].startsWith("Error saving profile: "));
    EXPECT_TRUE(profileToasts[0].contains("FOREIGN KEY")) << profileToasts[0].toStdString();
}
