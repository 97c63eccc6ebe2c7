// The device list, the node configuration page and the universe routing page offscreen at
// 1280x720 against fake nodes on real UDP sockets on loopback (the engine's worker runs on
// this thread, on virtual time): nodes appear, change their routing by ArtAddress and vanish;
// pages are grabbed to PNG and driven with the mouse.
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/ota/firmware_http.h"
#include "Controllers/Network/ota/legacy_ota.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"
#include "Pages/Devices/Node_Cards/node_card.h"
#include "Pages/Devices/device_list_page.h"
#include "Pages/Devices/device_pages.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Views/Decorations/kl_colors.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

#include "Controllers/Network/ble/fake_ble_adapter.h"
#include "Controllers/Network/network_test_support.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

// A port of its own, so that this suite never meets the other loopback suites' sockets.
constexpr quint16 kPort = 27454;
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

// A node on the broadcast address: answers ArtPoll with its reply, takes ArtAddress (net,
// sub-net and output universes with their program bits) and answers it with a new reply.
class ScriptedNode {
public:
    explicit ScriptedNode(kltest::ReplySpec s) : spec(std::move(s)), node(kBroadcast, kPort) {
        spec.ip = QByteArray::fromHex("7F000003"); // its own loopback address
        QObject::connect(node.socket.get(), &QUdpSocket::readyRead, node.socket.get(), [this] {
            for (; handled < node.received.size(); ++handled) {
                const QByteArray d = node.received[handled].data();
                const int op = artnetGetOpCode(d);
                if (op == toInt(ArtnetOpCode::address) && d.size() >= 107) {
                    for (int i = 0; i < 4; ++i)
                        if (quint8(d[100 + i]) & 0x80) spec.swOut[i] = quint8(d[100 + i]) & 0x0F;
                    ++addresses;
                }
                if (silent) continue;
                if (op == toInt(ArtnetOpCode::firmwareMaster) && firmware) {
                    if (auto answer = firmware(d)) node.send(*answer, kWorker, kPort);
                    continue;
                }
                if (op == toInt(ArtnetOpCode::poll) || op == toInt(ArtnetOpCode::address)) {
                    QByteArray reply = kltest::pollReplyBytes(spec);
                    if (edit) edit(reply);
                    node.send(reply, kWorker, kPort);
                }
            }
        });
    }
    kltest::ReplySpec spec;
    bool silent = false;
    int addresses = 0;
    std::function<void(QByteArray&)> edit; // bytes ReplySpec has no field for
    // The answer to a firmware block, if any.
    std::function<std::optional<QByteArray>(const QByteArray&)> firmware;
    std::size_t handled = 0;
    kltest::FakeNode node; // last: its own handler fills `received` first
};

QVariantMap rowOf(const QVariantList& rows, const QString& kind, const QString& mac = {}) {
    for (const QVariant& v : rows) {
        const QVariantMap m = v.toMap();
        if (m.value("kind") == kind && (mac.isEmpty() || m.value("mac") == mac)) return m;
    }
    return {};
}

QStringList cardNames(const QVariantList& cards) {
    QStringList out;
    for (const QVariant& v : cards) {
        const QVariantMap m = v.toMap();
        out << m.value("kind").toString() + (m.value("port").toInt() >= 0
                                                 ? QString(":%1").arg(m.value("port").toInt())
                                                 : QString());
    }
    return out;
}

class DevicePagesTest : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    std::unique_ptr<ProviderContainer> container;
    std::vector<QString> toasts;
    std::vector<std::pair<QString, QVariantMap>> pushed;
    int pops = 0;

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
    }
    void TearDown() override {
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(savedPrefs);
    }
    DeviceListServices listServices() {
        DeviceListServices s;
        s.container = container.get();
        s.push = [this](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
        s.pop = [this] { ++pops; };
        s.toast = [this](const QString& t) { toasts.push_back(t); };
        s.legacyUpdateAvailable = [](int major, int) { return major < 5; };
        return s;
    }
    DevicePageServices pageServices() {
        DevicePageServices s;
        s.container = container.get();
        s.pop = [this] { ++pops; };
        s.push = [this](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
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
    template <class F> bool pumpUntil(F f, std::chrono::milliseconds limit = 20s) {
        for (auto t = 0ms; t < limit; t += 50ms) {
            if (f()) return true;
            pump(50ms);
        }
        return f();
    }
    void startEngine() { container->read(artnetEngineProvider); }
    static void click(kltest::PageView& view, const QString& name) {
        kltest::waitFor([] { return false; }, 40);
        QQuickItem* i = kltest::findItem(view.window.contentItem(), name);
        ASSERT_TRUE(i) << name.toStdString();
        const QPointF c = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
    }
};

} // namespace

TEST_F(DevicePagesTest, TheListFollowsALoopbackNodeThatAppearsChangesAndVanishes) {
    kltest::ReplySpec spec;
    spec.shortName = "Truss Left";
    spec.numPorts = 2;
    spec.swOut = {1, 2, 0, 0};
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    ASSERT_TRUE(node.node.bound);
    startEngine();

    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(view.page);
    // Only the broadcast card until the node answers a poll.
    EXPECT_EQ(rowOf(state->rows(), "node"), QVariantMap());
    ASSERT_FALSE(rowOf(state->rows(), "broadcast").isEmpty());

    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }))
        << "the node answering ArtPoll gets a tile";
    QVariantMap row = rowOf(state->rows(), "node", kNodeMac.toString());
    EXPECT_EQ(row.value("name").toString(), "Truss Left");
    EXPECT_EQ(row.value("address").toString(), "127.0.0.3");
    EXPECT_FALSE(row.value("bluetoothOnly").toBool());
    view.grab("device_list_node.png");

    // A changed reply (a new name) shows at the next poll.
    node.spec.shortName = "Truss Right";
    ASSERT_TRUE(pumpUntil(
        [&] { return rowOf(state->rows(), "node").value("name").toString() == "Truss Right"; }));

    // The tile opens the node's configuration page; the broadcast card the all-nodes page.
    click(view, "node-" + kNodeMac.toString());
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(pushed.back().first, "device-configuration");
    EXPECT_EQ(pushed.back().second.value("mac").toString(), kNodeMac.toString());
    click(view, "broadcastCard");
    EXPECT_EQ(pushed.back().second.value("mac").toString(), Mac::broadcast.toString());
    click(view, "universeRoutingButton");
    EXPECT_EQ(pushed.back().first, "universe-routing");

    // A node that stops answering is aged out of the registry and its tile goes.
    node.silent = true;
    ASSERT_TRUE(pumpUntil([&] { return rowOf(state->rows(), "node").isEmpty(); }, 60s));
    delete view.page;
    view.page = nullptr;
}

TEST_F(DevicePagesTest, RefreshEmptiesTheListAndPollsAgainAlsoWhileAnUpdateRuns) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    startEngine();
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));

    click(view, "refreshButton");
    EXPECT_TRUE(state->refreshing());
    EXPECT_TRUE(rowOf(state->rows(), "node").isEmpty()) << "the registry is emptied at once";
    pump(2900ms);
    EXPECT_TRUE(state->refreshing());
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    EXPECT_FALSE(state->refreshing());

    // A firmware update running elsewhere changes nothing here: the button refreshes, and
    // back leaves at once.
    auto ota = container->read(otaProgressProvider);
    ota->startUpdate();
    ota->updateProgress(0.42);
    QQuickItem* refresh = kltest::findItem(view.window.contentItem(), "refreshButton");
    ASSERT_TRUE(refresh);
    EXPECT_TRUE(refresh->isEnabled());
    click(view, "refreshButton");
    EXPECT_TRUE(state->refreshing());
    EXPECT_TRUE(rowOf(state->rows(), "node").isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    click(view, "deviceListBack");
    EXPECT_EQ(pops, 1);
    EXPECT_TRUE(state->dialog().isEmpty()) << "nothing asked first";
    delete view.page;
    view.page = nullptr;
}

TEST_F(DevicePagesTest, ClosingTheListDuringARefreshStartsTheStoppedEngineAgain) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    startEngine();
    auto engine = container->read(artnetEngineProvider);
    auto registry = container->read(discoveredNodesProvider);
    auto* state = new DeviceListPageState(listServices());
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));

    state->refresh();
    EXPECT_FALSE(engine->isConnected()) << "the first half stops the engine";
    pump(1000ms);
    delete state; // the page goes before the second half runs
    ASSERT_TRUE(pumpUntil([&] { return engine->isConnected(); }, 2000ms))
        << "closing the page restarts the engine at once";
    ASSERT_TRUE(pumpUntil([&] { return !registry->state()->empty(); }))
        << "the restarted engine finds the node again";
}

TEST_F(DevicePagesTest, OpeningScansForBluetoothAndReturningToTheAppDropsAWaitingRefresh) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    adapter->setStatus(BleAdapterRadioStatus::ready);
    container->overrideValue<BleAdapter>(bleAdapterProvider, adapter);
    auto discovery = container->read(bleDiscoveryProvider);
    startEngine();
    auto engine = container->read(artnetEngineProvider);
    // Without its duty cycle the discovery scans only when asked, so each ask shows.
    discovery->stopDutyCycle();
    pump(BleDiscovery::kScanWindow + 100ms);
    ASSERT_FALSE(discovery->scanning());

    auto state = std::make_unique<DeviceListPageState>(listServices());
    pump(100ms);
    EXPECT_TRUE(discovery->scanning()) << "opening the list looks for Bluetooth nodes";
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    pump(BleDiscovery::kScanWindow + 100ms);
    ASSERT_FALSE(discovery->scanning());

    state->refresh();
    ASSERT_FALSE(engine->isConnected());
    pump(1000ms);
    state->resumed();
    EXPECT_FALSE(state->refreshing()) << "the waiting refresh is dropped";
    EXPECT_TRUE(discovery->scanning()) << "the return looks for Bluetooth nodes";
    ASSERT_TRUE(pumpUntil([&] { return engine->isConnected(); }, 2000ms))
        << "and the refresh's stopped engine is started again";
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }))
        << "the restarted engine finds the node again";
}

TEST_F(DevicePagesTest, TheTitleBarNamesThePageAndItsHelpButtonOpensTheDeviceListHelp) {
    startEngine();
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(view.page);
    QQuickItem* title = kltest::findItem(view.window.contentItem(), "deviceListTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Kelvora Devices");
    QQuickItem* help = kltest::findItem(view.window.contentItem(), "deviceListHelp");
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->isVisible());
    click(view, "deviceListHelpButton");
    kltest::waitFor([] { return false; }, 40);
    EXPECT_TRUE(help->isVisible());
    QQuickItem* frameTitle = kltest::findItem(help, "helpTitle");
    ASSERT_TRUE(frameTitle);
    EXPECT_EQ(frameTitle->property("text").toString(), "Device List") << "its first frame";
    QQuickItem* close = kltest::findItem(help, "helpClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible()) << "not a first-time help: the close button shows at once";
    view.grab("device_list_help.png");
}

TEST_F(DevicePagesTest, TheLegacyUpdateOfferStartsTheTransferAndShowsItsProgress) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    // The legacy node: the maker's name in the node report and its type code 52.
    node.edit = [](QByteArray& b) {
        b.replace(108, 8, artnetIdentity().makerName.left(8));
        b[116] = char(52);
        b[16] = char(4);   // firmware 4.x: older than the newest
        b[118] = char(1);  // not charging
        b[119] = char(80); // battery level
    };
    startEngine();
    auto s = listServices();
    std::vector<Mac> started;
    s.startLegacyUpdate = [&](const ArtnetNodeState& n) {
        started.push_back(n.nodeId.mac);
        container->read(otaProgressProvider)->startUpdate();
    };
    s.otaController = [](const ArtnetNodeState&) { return nullptr; };
    s.rebootLegacy = defaultDeviceListServices(*container).rebootLegacy;
    auto* state = new DeviceListPageState(s);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    const QVariantMap row = rowOf(state->rows(), "node");
    ASSERT_EQ(row.value("family").toString(), "Dravo");
    ASSERT_TRUE(row.value("hasUpdate").toBool());
    // Its battery on the tile (the 76..90 band) and on the node page's Protocols and Tools tabs.
    const QVariantMap battery = row.value("battery").toMap();
    EXPECT_EQ(battery.value("level").toInt(), 80);
    EXPECT_FALSE(battery.value("charging").toBool());
    EXPECT_EQ(battery.value("glyph").toUInt(), 0xE87Du);
    {
        DeviceConfigPageState tools(kNodeMac, 2, pageServices());
        EXPECT_EQ(tools.battery().value("level").toInt(), 80);
        DeviceConfigPageState network(kNodeMac, 0, pageServices());
        EXPECT_TRUE(network.battery().isEmpty());
    }
    view.grab("device_list_legacy_node.png");
    click(view, "updateButton");
    EXPECT_EQ(state->dialog().value("title").toString(), "Update Available!");
    click(view, "dialogAction");
    ASSERT_EQ(started.size(), 1u);
    auto ota = container->read(otaProgressProvider);
    ota->updateProgress(0.256);
    EXPECT_EQ(state->progress().value("text").toString(), "25.6%");
    EXPECT_EQ(state->progress().value("title").toString(), "Flashing...");
    view.grab("device_list_firmware.png");
    ota->applyLegacy(-2);
    EXPECT_EQ(state->progress().value("text").toString(), "Flashing complete!");
    EXPECT_EQ(toasts.back(), "Firmware has successfully updated. Rebooting Node now.");

    // "Finish Update!" closes the dialog and sends the reboot command once more: three
    // copies of {"Action":50} reach the node, each the whole 528-byte ArtCommand with length
    // 512 and no maker code, as the legacy node takes its JSON commands.
    EXPECT_TRUE(state->progress().value("finish").toBool());
    const std::size_t before = node.node.received.size();
    click(view, "progressFinish");
    EXPECT_FALSE(state->progress().value("visible").toBool());
    pump(500ms);
    int reboots = 0;
    const QByteArray text("{\"Action\":50}");
    for (std::size_t i = before; i < node.node.received.size(); ++i) {
        const QByteArray d = node.node.received[i].data();
        if (artnetGetOpCode(d) != 0x2400 || !d.contains(text)) continue;
        ++reboots;
        ASSERT_EQ(d.size(), 528);
        EXPECT_EQ(d.mid(12, 2), QByteArray(2, '\0')) << "no maker code";
        EXPECT_EQ(d.mid(14, 2), QByteArray::fromHex("0200")) << "length 512";
        EXPECT_EQ(d.mid(16, text.size()), text);
        EXPECT_EQ(d.mid(16 + text.size()), QByteArray(512 - text.size(), '\0'));
    }
    EXPECT_EQ(reboots, 3);
    delete view.page;
    view.page = nullptr;
}

// Cancelling a running legacy transfer from its dialog stops the blocks going out and lets
// the machine sleep again: the stopped transfer reports no end of its own.
TEST_F(DevicePagesTest, CancellingALegacyTransferStopsItsBlocksAndReleasesTheWakeLock) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    node.edit = [](QByteArray& b) {
        b.replace(108, 8, artnetIdentity().makerName.left(8));
        b[116] = char(52);
        b[16] = char(4);
    };
    startEngine();
    auto s = listServices();
    s.otaController = [](const ArtnetNodeState&) { return nullptr; };
    ProviderContainer* c = container.get();
    s.startLegacyUpdate = [c](const ArtnetNodeState& n) {
        LegacyOtaOptions options;
        options.bin = FirmwareWords(3 * 512, 0x1234); // three blocks
        auto commands = c->read(nodeCommandProvider);
        const NodeId id = n.nodeId;
        LegacySendPacket send = [commands, id](const QByteArray& bytes, const QHostAddress& ip) {
            commands->sendPacket(bytes, {QStringLiteral("OTA"), ip, id});
        };
        runLegacyOta(n.ipAddress, std::move(send), std::move(options), c->read(otaProgressProvider),
                     c->read(wakelockCoordinatorProvider));
    };
    s.cancelLegacyUpdate = defaultDeviceListServices(*container).cancelLegacyUpdate;
    auto* state = new DeviceListPageState(s);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(
        pumpUntil([&] { return rowOf(state->rows(), "node").value("hasUpdate").toBool(); }));
    auto firmwareBlocks = [&] {
        int n = 0;
        for (const auto& d : node.node.received)
            n += artnetGetOpCode(d.data()) == toInt(ArtnetOpCode::firmwareMaster);
        return n;
    };
    click(view, "updateButton");
    click(view, "dialogAction");
    ASSERT_TRUE(pumpUntil([&] { return firmwareBlocks() == 1; }, 2s));
    auto wakelock = container->read(wakelockCoordinatorProvider);
    EXPECT_TRUE(wakelock->isHeld(kOtaWakeTag));
    EXPECT_EQ(state->progress().value("title").toString(), "Flashing...");

    click(view, "progressCancel");
    EXPECT_FALSE(state->progress().value("visible").toBool());
    EXPECT_FALSE(state->updateRunning());
    EXPECT_FALSE(wakelock->isHeld(kOtaWakeTag));
    // The first block's 10 s resend would have gone out by now.
    pump(15s, 500ms);
    EXPECT_EQ(firmwareBlocks(), 1);
    delete view.page;
    view.page = nullptr;
}

namespace {
// A firmware catalogue out of reach: the family's controller answers from its built-in version.
struct OfflineHttp final : FirmwareHttp {
    void get(const QUrl&, FirmwareHttpDone done) override {
        done(0, {}, QStringLiteral("offline"));
    }
};

// The block a firmware packet carries: its number (the legacy transfer's bytes 20..23, the
// family transfer's block id, byte 15), its type (byte 14) and the image's length in words.
struct FirmwareBlock {
    int number, type;
    quint32 words;
};
quint32 u32At(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}
QByteArray firmwareReply(int type, quint32 field) {
    QByteArray b(36, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = char(0xF3);
    b[11] = 14;
    b[14] = char(type);
    for (int i = 0; i < 4; ++i)
        b[15 + i] = char((field >> (8 * i)) & 0xFF);
    return b;
}
} // namespace

// Leaving the list cancels the firmware transfer it runs: no block past the one in flight goes
// out, the shared progress reads failed and the machine may sleep again. To the node a cut
// transfer is one whose blocks stopped coming, as after a lost link; the list opened again
// offers the update anew, and its transfer starts from the first block with the whole image
// and completes.
class FirmwareCutTest : public DevicePagesTest {
protected:
    enum class Flow { legacy, family };
    void leaveMidTransferThenUpdateAgain(Flow flow);
};

void FirmwareCutTest::leaveMidTransferThenUpdateAgain(Flow flow) {
    constexpr quint32 kWords = 4 * 512; // four blocks
    {
        kltest::ReplySpec spec;
        spec.mac = kNodeMac;
        if (flow == Flow::family) spec.oem = artnetIdentity().tessikOem; // firmware 0.0
        ScriptedNode node(spec);
        if (flow == Flow::legacy)
            node.edit = [](QByteArray& b) {
                b.replace(108, 8, artnetIdentity().makerName.left(8));
                b[116] = char(52);
                b[16] = char(4);
            };
        // The node takes blocks while `answering` lasts, then goes quiet mid-way.
        int answering = 2;
        std::vector<FirmwareBlock> blocks;
        node.firmware = [&](const QByteArray& d) -> std::optional<QByteArray> {
            const bool legacy = flow == Flow::legacy;
            const FirmwareBlock b{legacy ? int(u32At(d, 20)) : quint8(d[15]), quint8(d[14]),
                                  u32At(d, 16)};
            if (blocks.empty() || blocks.back().number != b.number || blocks.back().type != b.type)
                blocks.push_back(b);
            if (answering <= 0) return std::nullopt;
            --answering;
            // A family node echoes the block id; the legacy node names the block it wants.
            const quint32 echo = legacy ? quint32(b.number + 1) : quint32(b.number);
            return firmwareReply(b.type == 2 ? 1 : 0, echo); // 1: all blocks received
        };
        startEngine();
        installFirmwareHooks(*container);
        auto s = listServices();
        QTemporaryDir support;
        s.otaController = [&](const ArtnetNodeState& n) -> std::shared_ptr<ZazezevuOtaController> {
            if (flow == Flow::legacy) return nullptr;
            FirmwareEnvironment env;
            env.http = std::make_shared<OfflineHttp>();
            env.baseUrl = QStringLiteral("https://catalogue.invalid/api");
            env.supportDir = support.path();
            env.readAsset = [&](const QString&) -> std::optional<QByteArray> {
                return QByteArray(int(2 * kWords), char(0x5A));
            };
            return std::shared_ptr<ZazezevuOtaController>(otaControllerForProfile(*n.profile, env));
        };
        ProviderContainer* c = container.get();
        s.startLegacyUpdate = [c](const ArtnetNodeState& n) {
            LegacyOtaOptions options;
            options.bin = FirmwareWords(kWords, 0x1234);
            auto commands = c->read(nodeCommandProvider);
            const NodeId id = n.nodeId;
            LegacySendPacket send = [commands, id](const QByteArray& bytes,
                                                   const QHostAddress& ip) {
                commands->sendPacket(bytes, {QStringLiteral("OTA"), ip, id});
            };
            runLegacyOta(n.ipAddress, std::move(send), std::move(options),
                         c->read(otaProgressProvider), c->read(wakelockCoordinatorProvider));
        };
        s.cancelLegacyUpdate = defaultDeviceListServices(*container).cancelLegacyUpdate;
        auto ota = container->read(otaProgressProvider);
        auto wakelock = container->read(wakelockCoordinatorProvider);
        auto startUpdate = [&](kltest::PageView& view, DeviceListPageState* state) {
            ASSERT_TRUE(pumpUntil(
                [&] { return rowOf(state->rows(), "node").value("hasUpdate").toBool(); }));
            click(view, "updateButton");
            ASSERT_TRUE(pumpUntil(
                [&] { return state->dialog().value("title") == "Update Available!"; }, 2s));
            click(view, "dialogAction");
        };
        {
            auto* state = new DeviceListPageState(s);
            kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
            startUpdate(view, state);
            ASSERT_TRUE(pumpUntil([&] { return blocks.size() >= 3; }, 5s));
            ASSERT_EQ(ota->status(), OtaStatus::updating);
            view.grab(flow == Flow::legacy ? "device_list_firmware_before_leaving.png"
                                           : "device_list_family_firmware_before_leaving.png");
            delete view.page; // the list is left while block 2 waits for its answer
            view.page = nullptr;
            delete state;
        }
        EXPECT_EQ(ota->status(), OtaStatus::failed) << "leaving cancels the transfer";
        pump(15s, 250ms);
        EXPECT_EQ(blocks.size(), 3u) << "no block past the one in flight";
        EXPECT_EQ(blocks.back().number, 2);
        EXPECT_FALSE(wakelock->isHeld(kOtaWakeTag));
        EXPECT_EQ(ota->status(), OtaStatus::failed);

        // Opened again: no dialog of the cut transfer; the offer stands, and the node takes
        // the new transfer from its first block to the end.
        blocks.clear();
        answering = 1000;
        auto* state = new DeviceListPageState(s);
        kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
        EXPECT_FALSE(state->progress().value("visible").toBool());
        startUpdate(view, state);
        ASSERT_TRUE(pumpUntil([&] { return ota->status() == OtaStatus::success; }, 10s));
        ASSERT_EQ(blocks.size(), 4u);
        EXPECT_EQ(blocks[0].number, 0);
        EXPECT_EQ(blocks[0].type, 0) << "the first firmware block";
        EXPECT_EQ(blocks[0].words, kWords) << "the whole image";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(blocks[std::size_t(i)].number, i);
        EXPECT_EQ(blocks[3].type, 2);
        EXPECT_EQ(state->progress().value("text").toString(), "Flashing complete!");
        view.grab(flow == Flow::legacy ? "device_list_firmware_again_complete.png"
                                       : "device_list_family_firmware_again_complete.png");
        delete view.page;
        view.page = nullptr;
        delete state;
    }
}

TEST_F(FirmwareCutTest, LeavingCutsTheLegacyTransferAndANewOneRunsWhole) {
    leaveMidTransferThenUpdateAgain(Flow::legacy);
}

TEST_F(FirmwareCutTest, LeavingCutsTheFamilyTransferAndANewOneRunsWhole) {
    leaveMidTransferThenUpdateAgain(Flow::family);
}

// Blackout and White Out go at once with a toast of their outcome; only Reboot asks first.
TEST_F(DevicePagesTest, OnlyRebootAsksBeforeABluetoothCommandIsSent) {
    auto* state = new DeviceListPageState(listServices());
    std::unique_ptr<DeviceListPageState> keep(state);
    for (const char* command : {"blackout", "whiteout"}) {
        SCOPED_TRACE(command);
        state->bleCommand(kNodeMac.toString(), command);
        EXPECT_TRUE(state->dialog().isEmpty()) << "no confirmation";
        ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }, 5s));
        // No Bluetooth link in this test: the real outcome of the write is reported.
        EXPECT_EQ(toasts, std::vector<QString>{"Device not connected"});
        toasts.clear();
    }
    state->bleCommand(kNodeMac.toString(), "reboot");
    EXPECT_EQ(state->dialog().value("title").toString(), "Reboot Device?");
    EXPECT_EQ(state->dialog().value("body").toString(),
              "This will reboot the BLE device. It will disconnect briefly and reconnect "
              "automatically.");
    EXPECT_EQ(state->dialog().value("action").toString(), "REBOOT");
    EXPECT_EQ(state->dialog().value("close").toString(), "Cancel");
    state->dismissDialog();
    EXPECT_TRUE(state->dialog().isEmpty());
    pump(200ms);
    EXPECT_TRUE(toasts.empty()) << "nothing sent on Cancel";
    state->bleCommand(kNodeMac.toString(), "reboot");
    state->acceptDialog();
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }, 5s));
    EXPECT_EQ(toasts.back(), "Device not connected");
}

// The command menu of a connected node with the mouse: Blackout and White Out write their
// command byte at once and toast it; Reboot opens its confirmation, and Cancel sends nothing.
TEST_F(DevicePagesTest, AConnectedBluetoothNodesMenuSendsAtOnceAndAsksOnlyForReboot) {
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    adapter->setStatus(BleAdapterRadioStatus::ready);
    container->overrideValue<BleAdapter>(bleAdapterProvider, adapter);
    container->read(bleDiscoveryProvider);
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    spec.oem = artnetIdentity().tessikOem; // one of the maker's wireless families
    ScriptedNode node(spec);
    startEngine();
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    container->read(discoveredNodesProvider)
        ->handleBleDevice(QStringLiteral("Node"), "dev-9", kNodeMac, TessikProfile::instance(),
                          -60);
    state->blePair(kNodeMac.toString());
    adapter->linkUp("dev-9");
    ASSERT_TRUE(
        pumpUntil([&] { return rowOf(state->rows(), "node").value("showCommands").toBool(); }, 5s));

    struct Case {
        const char* entry;
        char byte;
        const char* toast;
    };
    for (const Case& c : {Case{"bleCommand_blackout", 2, "Blackout sent"},
                          Case{"bleCommand_whiteout", 3, "White Out sent"}}) {
        SCOPED_TRACE(c.entry);
        toasts.clear();
        const auto written = adapter->writes.size();
        click(view, "bleCommandMenuButton");
        click(view, c.entry);
        EXPECT_TRUE(state->dialog().isEmpty()) << "no confirmation";
        ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }, 5s));
        EXPECT_EQ(toasts, std::vector<QString>{c.toast});
        ASSERT_EQ(adapter->writes.size(), written + 1);
        EXPECT_EQ(adapter->writes.back().bytes, QByteArray(1, c.byte));
        // The menu opens over its button: the next tap waits until it has gone.
        EXPECT_TRUE(kltest::waitFor(
            [&] {
                QQuickItem* i = kltest::findItem(view.window.contentItem(), c.entry);
                return !i || !i->isVisible();
            },
            2000));
    }

    toasts.clear();
    click(view, "bleCommandMenuButton");
    for (const char* entry : {"bleCommand_blackout", "bleCommand_whiteout", "bleCommand_reboot"})
        EXPECT_TRUE(kltest::findItem(view.window.contentItem(), entry)) << entry;
    view.grab("device_list_ble_commands.png");
    click(view, "bleCommand_reboot");
    EXPECT_EQ(state->dialog().value("title").toString(), "Reboot Device?");
    const auto written = adapter->writes.size();
    click(view, "dialogClose");
    EXPECT_TRUE(state->dialog().isEmpty());
    pump(200ms);
    EXPECT_EQ(adapter->writes.size(), written) << "Cancel sends nothing";
    EXPECT_TRUE(toasts.empty());
}

TEST_F(DevicePagesTest, TheConfigurationPageChoosesItsCardsAndClosesOnceWhenTheNodeGoes) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    spec.numPorts = 2;
    spec.shortName = "Rack";
    ScriptedNode node(spec);
    startEngine();
    auto registry = container->read(discoveredNodesProvider);
    ASSERT_TRUE(pumpUntil([&] { return registry->count() == 1; }));

    auto* state = new DeviceConfigPageState(kNodeMac, 1, pageServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceConfigPage.qml", state);
    ASSERT_TRUE(view.page);
    EXPECT_EQ(state->tabs(), (QStringList{"Network", "Protocols", "Tools", "Miniconsole"}));
    EXPECT_EQ(state->title(), "Protocols");
    const QStringList protocols = cardNames(state->hostedCards());
    EXPECT_TRUE(protocols.contains("PortUniverseCard:0")) << protocols.join(",").toStdString();
    EXPECT_TRUE(protocols.contains("PortUniverseCard:1"));
    view.grab("device_config_protocols.png");

    // The bottom bar, as a hand uses it: each tab's icon, clicked, shows that tab, and the
    // bar's floating disc moves over it; the selected tab has no icon to click.
    QQuickItem* bar = kltest::findItem(view.window.contentItem(), "configTabs");
    ASSERT_TRUE(bar);
    auto* nav = bar->property("state").value<QObject*>();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->property("currentIndex").toInt(), 1);
    struct Tab {
        int index;
        const char* title;
        double circle;
    };
    for (const Tab t :
         {Tab{2, "Tools", 1.0 / 3}, Tab{3, "Miniconsole", 1.0}, Tab{0, "Network", -1.0}}) {
        click(view, QStringLiteral("nav-icon-%1").arg(t.index));
        EXPECT_EQ(state->currentTab(), t.index) << t.title;
        EXPECT_EQ(state->title(), t.title);
        EXPECT_EQ(nav->property("currentIndex").toInt(), t.index) << t.title;
        EXPECT_NEAR(nav->property("circlePosition").toDouble(), t.circle, 1e-9) << t.title;
        if (t.index == 3) {
            EXPECT_TRUE(kltest::findItem(view.window.contentItem(), "miniconsole"));
        }
        // The bar's floating disc, once it has slid over the tab, covers no text of the tab,
        // at rest or scrolled to the end (the console's side fader value included).
        pump(400ms);
        QQuickItem* scroller = kltest::findItem(view.window.contentItem(), "configScroller");
        QQuickItem* disc = kltest::findItem(bar, "nav-active-disc");
        ASSERT_TRUE(scroller && disc);
        const QRectF discArea =
            disc->mapRectToScene(QRectF(-5, -5, disc->width() + 10, disc->height() + 10));
        for (const bool atEnd : {false, true}) {
            if (atEnd)
                scroller->setProperty("contentY",
                                      std::max(0.0, scroller->property("contentHeight").toDouble() -
                                                        scroller->height()));
            kltest::waitFor([] { return false; }, 50);
            const QStringList covered = kltest::textsDrawnUnder(scroller, discArea);
            EXPECT_TRUE(covered.isEmpty())
                << t.title << (atEnd ? " at the end: " : ": ") << covered.join(" | ").toStdString();
        }
        scroller->setProperty("contentY", 0);
    }
    EXPECT_EQ(state->header().value("name").toString(), "Rack");
    // The cards keep to the desktop width, centred.
    QQuickItem* cards = kltest::findItem(view.window.contentItem(), "desktop-constrained-content");
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->width(), 1100);
    EXPECT_EQ(cards->mapToScene(QPointF(0, 0)).x(), (1280 - 1100) / 2);
    pump(400ms); // the disc's slide and the icon's fade, on the page's clock
    EXPECT_EQ(nav->property("activeIcon").toString(), "network");
    EXPECT_EQ(nav->property("activeIconOpacity").toDouble(), 1.0);
    view.grab("device_config_network.png");

    // The node reboots during a firmware update: the page waits on "Disconnected".
    auto ota = container->read(otaProgressProvider);
    ota->startUpdate();
    node.silent = true;
    ASSERT_TRUE(pumpUntil([&] { return state->disconnected(); }, 60s));
    EXPECT_EQ(pops, 0);
    view.grab("device_config_disconnected.png");
    node.silent = false;
    ASSERT_TRUE(pumpUntil([&] { return !state->disconnected(); }, 20s));

    // Outside an update the page closes itself, once.
    ota->complete();
    node.silent = true;
    ASSERT_TRUE(pumpUntil([&] { return state->disconnected(); }, 60s));
    EXPECT_EQ(pops, 1);
    registry->handlePollReply(Mac{1, 2, 3, 4, 5, 6},
                              kltest::pollReply(kltest::ReplySpec{.mac = Mac{1, 2, 3, 4, 5, 6}}));
    pump(100ms);
    EXPECT_EQ(pops, 1);
}

TEST_F(DevicePagesTest, TheBroadcastPageHasToolsAndMiniconsoleOnly) {
    auto* state = new DeviceConfigPageState(Mac::broadcast, 0, pageServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceConfigPage.qml", state);
    EXPECT_EQ(state->tabs(), (QStringList{"Tools", "Miniconsole"}));
    EXPECT_FALSE(state->disconnected());
    view.grab("device_config_broadcast.png");
    // Its tabs change only from the bottom bar, never by swiping the content.
    const QPoint from(900, 360);
    QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&view.window, from - QPoint(60 * i, 0), 16);
    QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, from - QPoint(600, 0), 16);
    kltest::waitFor([] { return false; }, 40);
    EXPECT_EQ(state->currentTab(), 0);
}

TEST_F(DevicePagesTest, RoutingShowsTheNodesUniversesAndTheirChangeByArtAddress) {
    kltest::ReplySpec a;
    a.mac = kNodeMac;
    a.shortName = "Bravo";
    a.numPorts = 1;
    a.swOut = {0, 0, 0, 0};
    ScriptedNode nodeA(a);
    startEngine();
    auto* state = new UniverseRoutingPageState(pageServices());
    kltest::PageView view("qrc:/Pages/Devices/UniverseRoutingPage.qml", state);
    EXPECT_TRUE(state->groups().isEmpty());
    view.grab("universe_routing_empty.png");
    auto registry = container->read(discoveredNodesProvider);
    // A second node, heard over Bluetooth, on universe 0 as well, sorted before "Bravo".
    kltest::ReplySpec b;
    b.mac = Mac{0x02, 0, 0, 0, 0, 7};
    b.shortName = "Alpha";
    b.numPorts = 1;
    b.swOut = {0, 0, 0, 0};
    registry->handlePollReply(b.mac, kltest::pollReply(b), TransportType::zazezevuBle);
    ASSERT_TRUE(pumpUntil([&] { return registry->count() == 2; }));
    QVariantList groups = state->groups();
    ASSERT_EQ(groups.size(), 1);
    QVariantList routes = groups[0].toMap().value("routes").toList();
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(groups[0].toMap().value("heading").toString(), "Universe 0");
    EXPECT_EQ(routes[0].toMap().value("name").toString(), "Alpha");
    EXPECT_EQ(routes[0].toMap().value("subtitle").toString(),
              "Port 1  ·  BLE  ·  " + b.mac.toString());
    EXPECT_EQ(routes[1].toMap().value("subtitle").toString(),
              "Port 1  ·  UDP  ·  " + kNodeMac.toString());

    // The node's first port moves to universe 5 by ArtAddress, as the universe card sends
    // it; its answer moves the route.
    ArtnetAddressPacket address;
    address.setSwOut(0, 5);
    address.setProgramSwOutEnable(0);
    container->read(nodeCommandProvider)
        ->sendPacket(address.udpPacket(), {"Port universe", QHostAddress(kBroadcast),
                                           NodeId{kNodeMac, TransportType::udp}});
    ASSERT_TRUE(pumpUntil([&] { return state->groups().size() == 2; }));
    EXPECT_EQ(nodeA.addresses, 1);
    groups = state->groups();
    EXPECT_EQ(groups[1].toMap().value("heading").toString(), "Universe 5");
    view.grab("universe_routing.png");
}

TEST_F(DevicePagesTest, AUniverseSetOnTheConfigurationPageShowsInTheNodesNextReplyAndTheRouting) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    spec.numPorts = 1;
    spec.swOut = {3, 0, 0, 0};
    ScriptedNode node(spec);
    startEngine();
    auto registry = container->read(discoveredNodesProvider);
    ASSERT_TRUE(pumpUntil([&] { return registry->count() == 1; }));
    auto* routing = new UniverseRoutingPageState(pageServices());
    std::unique_ptr<UniverseRoutingPageState> keepRouting(routing);
    ASSERT_EQ(routing->groups().size(), 1);
    EXPECT_EQ(routing->groups()[0].toMap().value("universe").toInt(), 3);

    auto* state = new DeviceConfigPageState(kNodeMac, 1, pageServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceConfigPage.qml", state);
    NodeCardState* universe = nullptr;
    for (const QVariant& v : state->hostedCards())
        if (v.toMap().value("kind") == "PortUniverseCard")
            universe = qobject_cast<NodeCardState*>(v.toMap().value("state").value<QObject*>());
    ASSERT_TRUE(universe);
    universe->fieldTapped(0);
    universe->applyNumber("7");
    universe->save();
    ASSERT_TRUE(pumpUntil([&] { return node.addresses >= 1; }, 5s))
        << "ArtAddress reached the node";
    ASSERT_TRUE(pumpUntil([&] {
        const auto groups = routing->groups();
        return groups.size() == 1 && groups[0].toMap().value("universe").toInt() == 7;
    }));
    state->selectTab(0);
    EXPECT_EQ(state->header().value("universes").toString(), "Port 1: universe 7");
    view.grab("device_config_universe_set.png");
}

TEST_F(DevicePagesTest, ANearbyBluetoothNodeIsListedAndPairedOnTheFakeAdapter) {
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    adapter->setStatus(BleAdapterRadioStatus::ready);
    container->overrideValue<BleAdapter>(bleAdapterProvider, adapter);
    container->read(bleDiscoveryProvider); // running from start-up, as in the application
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    auto registry = container->read(discoveredNodesProvider);
    const Mac ble{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    registry->handleBleDevice(QStringLiteral("Tessik 7"), "dev-7", ble, TessikProfile::instance(),
                              -60);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "unpaired").isEmpty(); }, 5s));
    EXPECT_EQ(rowOf(state->rows(), "bleHeader").value("title").toString(), "Nearby BLE Devices");
    EXPECT_EQ(rowOf(state->rows(), "unpaired").value("name").toString(), "Tessik 7");
    view.grab("device_list_ble.png");
    click(view, "pair-" + ble.toString());
    EXPECT_EQ(adapter->connectCalls["dev-7"], 1) << "the tap connects the node's link";
    // Its radio off: the banner says so.
    adapter->setStatus(BleAdapterRadioStatus::poweredOff);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "banner").isEmpty(); }, 2s));
    EXPECT_EQ(rowOf(state->rows(), "banner").value("title").toString(), "Bluetooth Is Off");
}

TEST_F(DevicePagesTest, AnUnpairedRowShowsGreyPairingWhileTheDiscoveryRetriesAndATapAbandonsIt) {
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    adapter->setStatus(BleAdapterRadioStatus::ready);
    container->overrideValue<BleAdapter>(bleAdapterProvider, adapter);
    container->read(bleDiscoveryProvider);
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    auto registry = container->read(discoveredNodesProvider);
    auto retries = container->read(blePairingRetriesProvider);
    const Mac ble{0x02, 0x11, 0x22, 0x33, 0x44, 0x56};
    registry->handleBleDevice(QStringLiteral("Tessik 8"), "dev-8", ble, TessikProfile::instance(),
                              -70);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "unpaired").isEmpty(); }, 5s));
    const QString name = "pair-" + ble.toString();
    // What the button on the window shows: its text and its background colour.
    auto shown = [&] {
        kltest::waitFor([] { return false; }, 40);
        QQuickItem* b = kltest::findItem(view.window.contentItem(), name);
        if (!b) return std::pair<QString, QColor>();
        QQuickItem* bg = b->property("background").value<QQuickItem*>();
        return std::pair(b->property("text").toString(),
                         bg ? bg->property("color").value<QColor>() : QColor());
    };
    const QColor grey(0x9E, 0x9E, 0x9E);
    EXPECT_EQ(shown(), std::pair(QString("Pair"), KLColors::orange));

    click(view, name);
    ASSERT_EQ(adapter->connectCalls["dev-8"], 1);
    EXPECT_EQ(shown(), std::pair(QString("Pairing..."), grey)) << "connecting";
    // The discovery goes on to its second attempt, and the link drops (the connection
    // manager would reconnect later): the row still says it is pairing.
    pump(BleDiscovery::kPairingAttempt + 100ms);
    ASSERT_EQ(retries->count(ble), 2);
    adapter->linkDown("dev-8");
    ASSERT_EQ(container->read(bleConnectionStatesProvider)->of(ble),
              BleAdapterConnectionState::disconnected);
    EXPECT_EQ(shown(), std::pair(QString("Pairing..."), grey)) << "retrying while disconnected";
    view.grab("device_list_ble_pairing.png");

    // A tap on "Pairing..." abandons the pairing: the count is gone, the row offers "Pair" and
    // no reconnect follows.
    const int connects = adapter->connectCalls["dev-8"];
    click(view, name);
    EXPECT_TRUE(container->read(bleDiscoveryProvider)->isManuallyDisconnected(ble));
    EXPECT_EQ(retries->count(ble), 0);
    EXPECT_EQ(shown(), std::pair(QString("Pair"), KLColors::orange));
    pump(3s);
    EXPECT_EQ(adapter->connectCalls["dev-8"], connects) << "abandoning did not connect again";

    // Paired again and connected, once the count is spent the row offers "Disconnect" in blue.
    click(view, name);
    ASSERT_EQ(adapter->connectCalls["dev-8"], connects + 1);
    adapter->linkUp("dev-8");
    retries->remove(ble);
    EXPECT_EQ(shown(), std::pair(QString("Disconnect"), KLColors::blue));
    click(view, name);
    EXPECT_TRUE(container->read(bleDiscoveryProvider)->isManuallyDisconnected(ble));
}

TEST(DeviceListPairButton, TheUnpairedRowHeedsTheRetryCountAndTheTileOnlyTheLink) {
    using S = BleAdapterConnectionState;
    struct Case {
        S link;
        int retries;
        bool unpairedRow;
        const char* text;
        const char* color;
        bool disconnects;
    };
    const Case cases[] = {
        {S::disconnected, 2, true, "Pairing...", "grey", true},
        {S::connected, 1, true, "Pairing...", "grey", true},
        {S::connecting, 0, true, "Pairing...", "grey", true},
        {S::connected, 0, true, "Disconnect", "blue", true},
        {S::disconnecting, 0, true, "Pair", "orange", false},
        {S::disconnected, 0, true, "Pair", "orange", false},
        {S::disconnected, 2, false, "Pair", "orange", false},
        {S::connected, 2, false, "Disconnect", "blue", true},
        {S::connecting, 0, false, "Pairing...", "orange", true},
        {S::disconnecting, 1, false, "Pair", "orange", false},
    };
    for (const Case& c : cases) {
        const auto b = DeviceListPageDefines::blePairButton(c.link, c.retries, c.unpairedRow);
        SCOPED_TRACE(testing::Message() << int(c.link) << " retries " << c.retries
                                        << (c.unpairedRow ? " row" : " tile"));
        EXPECT_EQ(b.text, c.text);
        EXPECT_EQ(b.color, c.color);
        EXPECT_EQ(b.disconnects, c.disconnects);
    }
}

TEST_F(DevicePagesTest, PullingTheListDownWithTheMouseRefreshesItWithPlaceholdersUntilNodesAnswer) {
    kltest::ReplySpec spec;
    spec.mac = kNodeMac;
    ScriptedNode node(spec);
    startEngine();
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    QQuickItem* list = kltest::findItem(view.window.contentItem(), "deviceList");
    ASSERT_TRUE(list);

    auto drag = [&](int distance) {
        const QPoint from = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
        for (int dy = 10; dy <= distance; dy += 10)
            QTest::mouseMove(&view.window, from + QPoint(0, dy), 16);
        QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier,
                            from + QPoint(0, distance), 16);
        kltest::waitFor([] { return false; }, 40);
    };
    drag(40);
    EXPECT_FALSE(state->refreshing()) << "a short pull only shows the hint";
    drag(300);
    ASSERT_TRUE(state->refreshing());
    EXPECT_TRUE(rowOf(state->rows(), "node").isEmpty());
    kltest::waitFor([] { return false; }, 100);
    QQuickItem* placeholder = kltest::findItem(view.window.contentItem(), "placeholderTile");
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    view.grab("device_list_refreshing.png");

    ASSERT_TRUE(pumpUntil([&] { return !rowOf(state->rows(), "node").isEmpty(); }));
    EXPECT_FALSE(state->refreshing());
    kltest::waitFor([] { return false; }, 40);
    EXPECT_FALSE(kltest::findItem(view.window.contentItem(), "placeholderTile"));

    // A transfer running elsewhere does not hold the pull back.
    container->read(otaProgressProvider)->startUpdate();
    drag(300);
    EXPECT_TRUE(state->refreshing());
    EXPECT_TRUE(rowOf(state->rows(), "node").isEmpty());
    delete view.page;
    view.page = nullptr;
}

// The list follows every node that carries RDM through its controller. A rig that aged out
// before any scan found a device takes those controllers with it (a flood leaves none), but
// not one that an open page still holds, and asks for none of a transport the node never used.
TEST_F(DevicePagesTest, ARigThatAgedOutLeavesNoRdmControllersBehindButOneAPageHolds) {
    auto registry = container->read(discoveredNodesProvider);
    auto* state = new DeviceListPageState(listServices());
    std::vector<NodeId> ids;
    for (int n = 0; n < 3; ++n) {
        kltest::ReplySpec spec;
        spec.mac = Mac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, quint8(n)};
        spec.ip = QByteArray::fromHex("7F000002");
        QByteArray bytes = kltest::pollReplyBytes(spec);
        bytes[23] = 0x02; // Status1: RDM capable
        registry->handlePollReply(spec.mac, std::make_shared<const ArtnetPollReplyPacket>(bytes));
        ids.push_back(NodeId{spec.mac, TransportType::udp});
    }
    vc->advance(DeviceListPageState::kRebuildSpacing);
    ASSERT_EQ(state->rows().size(), 4); // the broadcast card and three tiles
    for (const NodeId& id : ids)
        ASSERT_TRUE(container->contains(rdmControllerProvider(id))) << id.toString().toStdString();
    auto held = container->read(rdmControllerProvider(ids[0]));

    for (int tick = 0; tick < 8 && registry->count() > 0; ++tick)
        vc->advance(DiscoveredNodesNotifier::kPruneInterval);
    vc->advance(DeviceListPageState::kRebuildSpacing);
    ASSERT_EQ(registry->count(), 0);
    EXPECT_EQ(state->rows().size(), 1);
    // Gone from the container and from the family (asking for it again would make a new one).
    EXPECT_EQ(rdmControllerProvider.find(ids[1]), nullptr);
    EXPECT_EQ(rdmControllerProvider.find(ids[2]), nullptr);
    EXPECT_TRUE(container->contains(rdmControllerProvider(ids[0])));
    EXPECT_EQ(rdmControllerProvider.find(NodeId{ids[1].mac, TransportType::zazezevuBle}), nullptr);
    delete state;
}

// A round of hundreds of new nodes is built over several turns of the loop, so frames come
// between them: until the last slice the list keeps its old rows (no half list), then shows
// every node once; a node that answered meanwhile follows with the next rebuild, and a round
// that brings nothing new changes nothing.
TEST_F(DevicePagesTest, ALargeRoundIsBuiltOverSeveralTurnsAndShownWhole) {
    auto registry = container->read(discoveredNodesProvider);
    auto* state = new DeviceListPageState(listServices());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
    ASSERT_TRUE(view.page);
    const auto* model = qobject_cast<QAbstractItemModel*>(state->itemModel());
    ASSERT_NE(model, nullptr);
    const auto answer = [&](int from, int until) {
        registry->beginBatch();
        for (int n = from; n < until; ++n) {
            kltest::ReplySpec spec;
            spec.mac = Mac{0x0A, 0x1B, 0x2C, 0x3D, quint8(n >> 8), quint8(n & 0xFF)};
            spec.ip = QByteArray::fromHex("7F000002");
            spec.shortName = QByteArray("Node ") + QByteArray::number(n + 1);
            registry->handlePollReply(spec.mac, kltest::pollReply(spec));
        }
        registry->endBatch();
    };
    constexpr int kNodes = int(DeviceListPageState::kRebuildSlice) * 2 + 100;
    // The window's activation first: the application coming to the front reads the list
    // again at once, which would cut in on the slices below.
    QCoreApplication::processEvents();
    vc->advance(DeviceListPageState::kRebuildSpacing);
    answer(0, kNodes);
    ASSERT_TRUE(state->rebuilding());
    EXPECT_EQ(state->rows().size(), 1) << "the first slice shows nothing yet";

    QSignalSpy shown(state, &DeviceListPageState::rowsChanged);
    int turns = 0;
    bool answeredMeanwhile = false;
    while (state->rebuilding() && turns < 20) {
        QCoreApplication::processEvents();
        ++turns;
        ASSERT_TRUE(state->rows().size() == 1 || state->rows().size() == kNodes + 1)
            << "a half list after " << turns << " turns: " << state->rows().size();
        if (!answeredMeanwhile) {
            answer(kNodes, kNodes + 1); // comes while the slices run on the older map
            answeredMeanwhile = true;
        }
    }
    EXPECT_GE(turns, 2);
    ASSERT_FALSE(state->rebuilding());
    ASSERT_EQ(shown.count(), 1);
    ASSERT_EQ(state->rows().size(), kNodes + 1);
    EXPECT_EQ(model->rowCount(), kNodes + 1);
    std::set<QString> macs;
    for (const QVariant& v : state->rows())
        if (v.toMap().value("kind") == "node") macs.insert(v.toMap().value("mac").toString());
    EXPECT_EQ(int(macs.size()), kNodes);

    // The node that answered during the slices shows with the next rebuild.
    for (int i = 0; i < 20 && state->rows().size() != kNodes + 2; ++i) {
        vc->advance(DeviceListPageState::kRebuildSpacing);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(state->rows().size(), kNodes + 2);

    // The same replies again: nothing on screen changes.
    shown.clear();
    answer(0, kNodes + 1);
    for (int i = 0; i < 5 || state->rebuilding(); ++i) {
        vc->advance(DeviceListPageState::kRebuildSpacing);
        QCoreApplication::processEvents();
        if (i > 20) break;
    }
    EXPECT_FALSE(state->rebuilding());
    EXPECT_EQ(shown.count(), 0);
    delete view.page;
    view.page = nullptr;
}

// A rig that aged out takes its tiles at once, and the list collects their script memory only
// once the view has destroyed them (on the loop's next turns): a collection while they stand
// finds their objects still in use, and what they hold stays past the trim that follows.
// The collection of a rig's script memory waits for the frame in which the list lets go of
// the tiles (they are destroyed on the turn after it): with the window drawing as the rows go,
// and with it hidden while they go and shown again later (no frame meanwhile, as a minimised
// window or a loop busy elsewhere has it).
TEST_F(DevicePagesTest, ARigThatAgedOutIsCollectedOnceItsTilesAreGone) {
    for (const bool hiddenWhileAgeing : {false, true}) {
        SCOPED_TRACE(hiddenWhileAgeing ? "hidden while ageing" : "drawn while ageing");
        auto registry = container->read(discoveredNodesProvider);
        auto* state = new DeviceListPageState(listServices());
        kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", state);
        ASSERT_TRUE(view.page);
        // The loop as the application's turns it: posted events, the frame that follows a
        // change (where the view lets go of the tiles of rows that went), and the objects let
        // go of.
        bool changed = false;
        QObject::connect(state, &DeviceListPageState::rowsChanged, [&] { changed = true; });
        const auto turn = [&] {
            QCoreApplication::processEvents();
            if (std::exchange(changed, false) && view.window.isVisible()) view.window.grabWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        turn();
        constexpr int kNodes = int(DeviceListPageState::kManyRowsGone) + 6;
        registry->beginBatch();
        for (int n = 0; n < kNodes; ++n) {
            kltest::ReplySpec spec;
            spec.mac = Mac{0x0A, 0x1B, 0x2C, 0x3D, 0x00, quint8(n)};
            spec.ip = QByteArray::fromHex("7F000002");
            spec.shortName = QByteArray("Node ") + QByteArray::number(n + 1);
            registry->handlePollReply(spec.mac, kltest::pollReply(spec));
        }
        registry->endBatch();
        vc->advance(DeviceListPageState::kRebuildSpacing);
        turn();
        ASSERT_EQ(state->rows().size(), kNodes + 1);
        std::vector<QPointer<QQuickItem>> tiles;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
            if (at->objectName().startsWith("node-")) tiles.emplace_back(at);
            for (QQuickItem* c : at->childItems())
                collect(c);
        };
        collect(view.window.contentItem());
        ASSERT_FALSE(tiles.empty());

        bool gone = false;
        int standingAtCollection = -1;
        QObject::connect(state, &DeviceListPageState::manyRowsGone, [&] { gone = true; });
        QObject::connect(state, &DeviceListPageState::scriptMemoryCollected, [&] {
            standingAtCollection = int(std::count_if(tiles.begin(), tiles.end(),
                                                     [](const auto& t) { return !t.isNull(); }));
        });
        if (hiddenWhileAgeing) view.window.hide();
        // Time passes in small steps with the loop turning between them, as in the application.
        for (int step = 0; step < 1200 && !gone; ++step) {
            vc->advance(std::chrono::milliseconds(50));
            turn();
        }
        ASSERT_TRUE(gone);
        EXPECT_EQ(registry->count(), 0);
        EXPECT_EQ(state->rows().size(), 1);
        for (int step = 0; step < 20; ++step) {
            vc->advance(std::chrono::milliseconds(50));
            turn();
        }
        if (hiddenWhileAgeing) {
            EXPECT_EQ(standingAtCollection, -1) << "collected before the list let go of its tiles";
            view.window.show();
        }
        // The window draws its next frame when the platform asks for it, on the wall's time.
        QElapsedTimer wall;
        wall.start();
        while (standingAtCollection < 0 && wall.elapsed() < 20000)
            turn();
        EXPECT_EQ(standingAtCollection, 0) << "collected while the tiles stood";
        delete view.page;
        view.page = nullptr;
        delete state;
    }
}
