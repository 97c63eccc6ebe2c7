// The store helpers as the root object wires them: a legacy node that plays its own show is
// seen through the node registry, the stop goes out through the node commands (and, through
// the real engine, reaches a node on a loopback socket in the legacy node's form), and the
// sign-out wipes what the user left behind but keeps the machine's settings.
#include "Pages/Root/store_helper_hooks.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_worker_thread.h"
#include "Controllers/Network/network_info.h"
#include "Controllers/Network/network_test_support.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/core/state_container.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// Stands in for the UDP socket and keeps what would have been sent. It reports itself as running,
// and a raw packet is stored as a burst of one, so a test finds both kinds of send in one list.
class RecordingTransport : public UdpCommandTransport {
public:
    struct Burst {
        int count;
        QByteArray bytes;
        std::optional<QHostAddress> ip;
    };
    std::vector<Burst> bursts;
    bool running() const override { return true; }
    void sendRawPacket(const QByteArray& bytes, const std::optional<QHostAddress>& ip) override {
        bursts.push_back({1, bytes, ip});
    }
    void sendBurst(int count, const QByteArray& bytes,
                   const std::optional<QHostAddress>& ip) override {
        bursts.push_back({count, bytes, ip});
    }
};

// A legacy node's poll reply with its show-player bytes.
PollReplyPtr legacyReply(int playerMode, int playerState,
                         const QByteArray& ip = QByteArray::fromHex("7F000009")) {
    QByteArray b = kltest::pollReplyBytes({.ip = ip});
    // The explicit length keeps the zero byte of the literal. Without it only three bytes would
    // replace four, and everything behind offset 168 would move up by one.
    b.replace(168, 4, QByteArray("Dra\0", 4));
    // In these tests mode 2 with state 0 counts as playing, while 2 with 1 and 0 with 0 do not.
    b[120] = char(playerMode);
    b[121] = char(playerState);
    return std::make_shared<ArtnetPollReplyPacket>(QByteArrayView(b));
}

// Gives each test its own settings file, a registry that is fed by hand, and a node command
// notifier that sends into `udp`. The overrides are in place before a test body reads a provider.
class StoreHelperHooksTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProviderContainer container;
    std::shared_ptr<RecordingTransport> udp = std::make_shared<RecordingTransport>();
    std::shared_ptr<DatabaseController> db = std::make_shared<DatabaseController>();
    // Taken from the same default ReplySpec as the address in reply(), so a lookup by this text
    // finds the node reported there.
    const QString mac = kltest::ReplySpec{}.mac.toString();

    void SetUp() override {
        setPreferencesPath(dir.filePath("p.ini"));
        auto command = std::make_shared<NodeCommandNotifier>();
        command->setUdpTransport(udp);
        container.overrideValue(nodeCommandProvider, command);
        container.overrideValue(databaseControllerInstanceProvider, db);
    }
    // Runs before `dir` is destroyed, so the preferences no longer point into the directory when
    // it is removed.
    void TearDown() override { setPreferencesPath(QString()); }
    void reply(int playerMode, int playerState) {
        container.read(discoveredNodesProvider)
            ->handlePollReply(kltest::ReplySpec{}.mac, legacyReply(playerMode, playerState));
    }
};

TEST_F(StoreHelperHooksTest, ALegacyNodePlayingItsShowIsAskedToStop) {
    // Without the root object's hooks nothing is ever seen as playing.
    reply(2, 0);
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, mac));

    // The reply above came before the hooks, yet the node is found without a new one. The later
    // replies change the answer at once, so the registry is consulted on each question.
    ScopedStoreHelperHooks hooks(container);
    EXPECT_TRUE(StoreHelpers::isShowFileIsPlaying(nullptr, mac));
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, "00:00:00:00:00:01"));
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, "not a mac"));
    reply(2, 1); // loaded but standing still
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, mac));
    reply(0, 0);
    EXPECT_FALSE(StoreHelpers::isShowFileIsPlaying(nullptr, mac));

    // The dialog's action sends the stop command three times to the node's address.
    reply(2, 0);
    std::optional<ActionDialogRequest> asked;
    // Keeps the request instead of showing a dialog, so the test can press its action itself.
    StoreHelpers::hooks().showActionDialog = [&](const ActionDialogRequest& r) { asked = r; };
    EXPECT_TRUE(StoreHelpers::checkIfShowFileIsPlaying(nullptr, mac, Qt::red));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, StoreHelpers::showGoesOnTitle);
    // Asking alone sends nothing; the stop goes out only when the action runs.
    EXPECT_TRUE(udp->bursts.empty());
    asked->action();
    // One entry with a count of 3: the repetition is handed to the transport as a single burst,
    // not made by three calls.
    ASSERT_EQ(udp->bursts.size(), 1u);
    EXPECT_EQ(udp->bursts[0].count, 3);
    // The address comes from the reply's bytes: 7F 00 00 09 is 127.0.0.9.
    EXPECT_EQ(udp->bursts[0].ip, QHostAddress("127.0.0.9"));
    const auto sent = ArtnetCommandPacket::fromRaw(QByteArrayView(udp->bursts[0].bytes));
    EXPECT_EQ(sent.dataText(), "{\"Action\":194}");
}

// The engine on loopback with a port of its own, so that this suite never meets the other
// loopback suites' sockets; the node listens on an address of its own.
constexpr quint16 kEnginePort = 28454;
const QString kWorker = QStringLiteral("127.0.0.1");
const QString kNodeIp = QStringLiteral("127.0.0.12");

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kWorker; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kWorker, "255.255.255.0"}}}};
    }
};

TEST(StoreHelperHooksOnTheWire, TheStopReachesTheLegacyNodeAsAWholeJsonCommand) {
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    setPreferencesPath(dir.filePath("p.ini"));
    // These settings and the config below have to be in place before artnetEngineProvider is first
    // read, since that read brings up the engine.
    preferences().setValue("engine-bind-address", kWorker);
    preferences().setValue("engine-port", int(kEnginePort));
    preferences().setValue("engine-broadcast-address", QStringLiteral("127.0.0.13"));
    preferences().setValue("engine-full-refresh-ticks", 0);
    // A copy, whereas `config` below is a reference to the shared object; the copy is what can be
    // put back at the end.
    const ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    auto& config = artnetEngineProviderConfig();
    config.spawner = spawnEngineInline;
    config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
    config.connectivity = false;
    // Bound before the engine starts, so a port or address that is taken ends the test here and
    // not as a missing packet later.
    kltest::FakeNode node(kNodeIp, kEnginePort);
    ASSERT_TRUE(node.bound);
    {
        // The inner block ends the container's life while the test's config and settings still
        // apply. `hooks` is declared after the container and so goes first, as it refers to it.
        auto container = std::make_unique<ProviderContainer>();
        container->read(artnetEngineProvider);
        auto commands = container->read(nodeCommandProvider);
        // Sockets need the event loop and timers need the virtual clock, so each turn serves both.
        // The limit is 100 turns of 20 ms, 2 seconds of virtual time; the assertion after the loop
        // tells a start from a timeout.
        for (int i = 0; i < 100 && !commands->udpTransport()->running(); ++i) {
            QCoreApplication::processEvents();
            vc->advance(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(commands->udpTransport()->running());
        const QString mac = kltest::ReplySpec{}.mac.toString();
        container->read(discoveredNodesProvider)
            ->handlePollReply(kltest::ReplySpec{}.mac,
                              legacyReply(2, 0, QByteArray::fromHex("7F00000C")));
        ScopedStoreHelperHooks hooks(*container);
        std::optional<ActionDialogRequest> asked;
        StoreHelpers::hooks().showActionDialog = [&](const ActionDialogRequest& r) { asked = r; };
        ASSERT_TRUE(StoreHelpers::checkIfShowFileIsPlaying(nullptr, mac, Qt::red));
        ASSERT_TRUE(asked);
        asked->action();
        std::size_t stops = 0;
        for (int i = 0; i < 100 && stops < 3; ++i) {
            QCoreApplication::processEvents();
            vc->advance(std::chrono::milliseconds(20));
            // A second round after the clock has moved, so that datagrams set off by timers can
            // arrive before the count.
            QCoreApplication::processEvents();
            // `received` keeps growing, so the count restarts each turn. Added up across turns,
            // one datagram seen in three turns would pass for three stops.
            stops = 0;
            for (const auto& d : node.received)
                if (artnetGetOpCode(d.data()) == toInt(ArtnetOpCode::command)) ++stops;
        }
        EXPECT_EQ(stops, 3u);
        for (const auto& d : node.received) {
            const QByteArray b = d.data();
            // Other datagrams may have reached the node as well; only the commands have the layout
            // checked below.
            if (artnetGetOpCode(b) != toInt(ArtnetOpCode::command)) continue;
            // The whole ArtCommand: 16 header bytes and 512 data bytes, no maker code, the
            // text and zero bytes after it.
            ASSERT_EQ(b.size(), 528);
            EXPECT_EQ(b.mid(12, 2), QByteArray(2, '\0')) << "no maker code";
            // High byte first: 0x02 * 256 + 0x00 = 512.
            EXPECT_EQ(b.mid(14, 2), QByteArray::fromHex("0200")) << "length 512";
            const QByteArray text("{\"Action\":194}");
            EXPECT_EQ(b.mid(16, text.size()), text);
            // The text takes 14 bytes, so 512 - 14 = 498 zero bytes must follow.
            EXPECT_EQ(b.mid(16 + text.size()), QByteArray(512 - text.size(), '\0'));
        }
    }
    // Lets events still queued after the container's end run before the shared config and the
    // settings path change back.
    QCoreApplication::processEvents();
    artnetEngineProviderConfig() = savedConfig;
    setPreferencesPath(QString());
}

TEST_F(StoreHelperHooksTest, SignOutClearsTheUsersSettingsAndKeepsTheMachines) {
    // The first two keys belong to the user and must go; the next two describe the machine's
    // connections and must survive.
    preferences().setValue("last-patch-id", 4);
    preferences().setValue("is_new_signup", true);
    preferences().setValue("cloud/authUrl", "http://127.0.0.1:1/auth");
    preferences().setValue("connectivity-check-host", "127.0.0.1");
    db->setUserId(QStringLiteral("user-1"));

    // Without the hooks the sign-out leaves everything as it was.
    StoreHelpers::clearUserData(container);
    EXPECT_TRUE(preferences().contains("last-patch-id"));

    // The same call is made again with nothing but the hooks added, so the difference in outcome
    // is theirs.
    ScopedStoreHelperHooks hooks(container);
    StoreHelpers::clearUserData(container);
    // The database's user id is polled, as it need not have changed when clearUserData returns.
    // Once it has, the settings are checked.
    ASSERT_TRUE(kltest::waitFor([&] { return db->userId() == QString(); }));
    EXPECT_FALSE(preferences().contains("last-patch-id"));
    EXPECT_FALSE(preferences().contains("is_new_signup"));
    EXPECT_EQ(preferences().value("cloud/authUrl").toString(), "http://127.0.0.1:1/auth");
    EXPECT_EQ(preferences().value("connectivity-check-host").toString(), "127.0.0.1");
    EXPECT_EQ(db->graphqlClient(), nullptr);
}

} // namespace
