// The Bluetooth link over the fake adapter: advertisement matching, the connection manager
// (reconnects, MTU, writes sized to the MTU), discovery with auto-connect by the remembered
// identity, node commands, and a Bluetooth node joining the DMX output.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/ble/ble_connection_manager.h"
#include "Controllers/Network/ble/fake_ble_adapter.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/device_dmx_readback.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/node_command.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using kl::BleAdapterConnectionState;
using kl::BleGattProfile;
using kl::Mac;
using kltest::FakeBleAdapter;

namespace {

const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const QString kDevice = QStringLiteral("dev-1");

// Packs the eight bytes a node advertises: the six address bytes, then the OEM code with its high
// byte first. An OEM of 0x1234 appends 0x12 and then 0x34.
QByteArray serviceData(const Mac& mac, quint16 oem) {
    QByteArray b = mac.toByteArray();
    b.append(char(oem >> 8));
    b.append(char(oem & 0xFF));
    return b;
}

// Builds an advertisement that discovery accepts as it stands. The default of -60 lies above the
// -90 needed for an automatic connect, so a test about weak signals has to pass its own value.
kl::BleScanRecord advert(const Mac& mac = kMac, const QString& id = kDevice, int rssi = -60) {
    kl::BleScanRecord r;
    r.id = id;
    r.name = QStringLiteral("Tessik");
    // The key is stored in upper case on purpose, so the record is found only if matching ignores
    // the case of the UUID.
    r.serviceData[BleGattProfile::node().serviceUuid.toUpper()] =
        serviceData(mac, kl::artnetIdentity().tessikOem);
    r.rssi = rssi;
    return r;
}

// Swaps the process-wide log sink for one that collects records, and puts the old sink and level
// back on destruction. The sink holds this object's address, so the object must stay where it was
// constructed. Declare it before the code whose logging is to be seen.
struct LogCapture {
    LogCapture() {
        prevLevel = kl::Logs::minVerbosity();
        // The level is lowered to verbose so that the quietest lines are collected too. A check
        // that some text is absent from the log would prove little without it.
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
        prev = kl::Logs::setSink([this](const kl::LogRecord& r) { records.push_back(r); });
    }
    ~LogCapture() {
        kl::Logs::setSink(prev);
        kl::Logs::setMinVerbosity(prevLevel);
    }
    // Looks in the message and in the error text, so a string that slipped out through an error
    // description is found as well.
    bool any(const QString& needle) const {
        for (const auto& r : records)
            if (r.message.contains(needle) || r.error.contains(needle)) return true;
        return false;
    }
    // Counts records, not occurrences: a message holding the text twice adds one. Error texts are
    // not looked at here.
    int count(const QString& needle) const {
        int n = 0;
        for (const auto& r : records)
            n += r.message.contains(needle) ? 1 : 0;
        return n;
    }
    std::vector<kl::LogRecord> records;
    kl::Logs::Sink prev;
    kl::LogLevel prevLevel;
};

} // namespace

TEST(BleAdapterLayer, ScanRecordsMatchAsTheRealAdapterMatches) {
    const QString svc = BleGattProfile::node().serviceUuid;
    kl::BleScanRecord braces;
    braces.id = "a";
    // Braces and upper case around the same UUID must still match the plain form that is asked for
    // below.
    braces.serviceData["{" + svc.toUpper() + "}"] = QByteArray(8, 1);
    kl::BleScanRecord other;
    other.id = "b";
    other.serviceUuids << "0000180f-0000-1000-8000-00805f9b34fb";
    other.name = "x";
    other.rssi = -40;

    auto m = kl::matchScanRecord(braces, kl::normalizedUuidSet({svc}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->serviceData.begin()->first, svc); // stored lower case, without braces
    // The record was given neither a name nor a signal strength, and the result shows this as an
    // empty string and 0.
    EXPECT_EQ(m->name, "");
    EXPECT_EQ(m->rssi, 0);
    EXPECT_FALSE(kl::matchScanRecord(other, kl::normalizedUuidSet({svc})));
    auto all = kl::matchScanRecord(other, {});
    ASSERT_TRUE(all); // an empty request matches every advertisement
    EXPECT_EQ(all->rssi, -40);
}

TEST(BleAdapterLayer, ServiceDataNeedsEightBytes) {
    // Seven bytes is one short of the six for the address plus two for the OEM code, and is
    // refused by an exception, not by an empty value.
    EXPECT_THROW(kl::BleServiceData::fromBytes(QByteArray(7, 0)), std::invalid_argument);
    // Ten bytes: the address, 0x12 0x34 for the OEM code and two trailing bytes, which are
    // accepted and ignored.
    QByteArray b = kMac.toByteArray() + QByteArray::fromHex("1234ffff");
    const auto d = kl::BleServiceData::fromBytes(b);
    EXPECT_EQ(d.mac, kMac);
    EXPECT_EQ(d.oem, 0x1234);
    EXPECT_EQ(d.toString(), "BleServiceData(mac: 0A:1B:2C:3D:4E:5F, oem: 0x1234)");
}

TEST(BleAdapterLayer, RadioOffIsTheOnlyPermissionIssue) {
    auto adapter = std::make_shared<FakeBleAdapter>();
    // The notifier follows the adapter's status stream. The fake delivers a change inside
    // setStatus, so the issues can be read right after it without moving the clock.
    kl::BleRadioStatusNotifier radio(adapter);
    for (auto s : {kl::BleAdapterRadioStatus::unknown, kl::BleAdapterRadioStatus::unsupported,
                   kl::BleAdapterRadioStatus::unauthorized, kl::BleAdapterRadioStatus::ready}) {
        adapter->setStatus(s);
        EXPECT_TRUE(radio.permissionIssues().empty()) << kl::toString(s).toStdString();
    }
    adapter->setStatus(kl::BleAdapterRadioStatus::poweredOff);
    EXPECT_EQ(radio.permissionIssues(),
              std::set<kl::DevicePermissionIssue>{kl::DevicePermissionIssue::bluetoothRadioOff});
}

// The members depend on their order. The virtual clock comes first, so it is in place before the
// manager exists and is still there when the manager is destroyed. The list of link-ups precedes
// the manager because the manager's callback appends to it.
class BleManagerTest : public ::testing::Test {
protected:
    kl::ScopedVirtualClock vc;
    std::shared_ptr<FakeBleAdapter> adapter = std::make_shared<FakeBleAdapter>();
    std::vector<Mac> linkUps;
    std::shared_ptr<kl::BleConnectionManager> manager = std::make_shared<kl::BleConnectionManager>(
        adapter, [this](const Mac& m) { linkUps.push_back(m); });
};

// The delays double after each failure: tries at once, then after 500, 1000 and 2000 ms, which
// makes four. The fourth failure schedules nothing more, and only a new call to connect starts
// again.
TEST_F(BleManagerTest, ALinkThatNeverComesUpIsTriedFourTimesThenRests) {
    manager->connect(kDevice, kMac);
    manager->connect(kDevice, kMac); // skipped while connecting
    EXPECT_EQ(adapter->connectCalls[kDevice], 1);
    for (int delay : {500, 1000, 2000}) {
        adapter->connectError(kDevice, "timed out");
        EXPECT_EQ(manager->connectionState(kMac), BleAdapterConnectionState::disconnected);
        vc->advance(std::chrono::milliseconds(delay - 1));
        // Read 1 ms before the retry is due. A retry that came too early would already be in this
        // number, and the expected increase in the last millisecond would then be missing.
        const int before = adapter->connectCalls[kDevice];
        vc->advance(std::chrono::milliseconds(1));
        EXPECT_EQ(adapter->connectCalls[kDevice], before + 1) << delay;
    }
    adapter->connectError(kDevice, "timed out");
    // A minute is far beyond the longest delay of 2 s, so a fifth try would have shown up by now.
    vc->advance(std::chrono::seconds(60));
    EXPECT_EQ(adapter->connectCalls[kDevice], 4);
    EXPECT_EQ(manager->connectionState(kMac), BleAdapterConnectionState::disconnected);
    manager->connect(kDevice, kMac); // replaces the stale state
    EXPECT_EQ(adapter->connectCalls[kDevice], 5);
}

TEST_F(BleManagerTest, DropReconnectsAndSuppressedDropDoesNot) {
    manager->connect(kDevice, kMac);
    adapter->linkUp(kDevice);
    ASSERT_TRUE(manager->isConnected(kMac));
    EXPECT_EQ(linkUps.size(), 1u);
    adapter->linkDown(kDevice);
    // After a link that had been up, the first retry comes after 500 ms.
    vc->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(adapter->connectCalls[kDevice], 2);
    adapter->linkUp(kDevice);
    EXPECT_EQ(linkUps.size(), 2u);

    // Must be set before the link drops, because the drop is what schedules the retry.
    manager->suppressReconnect(kMac);
    adapter->linkDown(kDevice);
    // Ten seconds would cover all the retry delays together (500 + 1000 + 2000 ms), so an
    // unchanged count means that no retry was planned.
    vc->advance(std::chrono::seconds(10));
    EXPECT_EQ(adapter->connectCalls[kDevice], 2);
    EXPECT_EQ(manager->connectionState(kMac), BleAdapterConnectionState::disconnected);

    // When the firmware update that held reconnecting off ends, the link comes back.
    manager->resumeReconnect(kMac);
    vc->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(adapter->connectCalls[kDevice], 3);
    adapter->linkUp(kDevice);
    EXPECT_EQ(linkUps.size(), 3u);

    // Unlike a drop, a requested disconnect removes the node from the active list altogether.
    manager->disconnect(kMac);
    EXPECT_TRUE(manager->activeMacs().empty());
}

// DMX writes are sized to the link: at most MTU - 8 slots each, 23 until negotiated.
TEST_F(BleManagerTest, DmxWritesAreSizedToTheMtu) {
    struct Case {
        int mtu;
        int writes;     // for a whole universe (two halves of 256 slots)
        int firstCount; // slots in the first write
    };
    // A write holds at most MTU - 8 slots, and the two halves of 256 are split separately. MTU 23
    // gives 15 slots, so 18 writes for a half and 36 in all. MTU 185 gives 177 and then 79 slots,
    // so 4 writes. At MTU 512 a half fits whole, so 2.
    for (const Case c : {Case{23, 2 * 18, 15}, Case{512, 2, 256}, Case{185, 4, 177}}) {
        // The fake keeps adding to its record of writes, so it is emptied before the next case is
        // counted.
        adapter->writes.clear();
        // Has to be set before the link comes up, since the fake answers the MTU request at once
        // with whatever is stored then.
        adapter->mtuByDevice[kDevice] = c.mtu;
        manager->connect(kDevice, kMac);
        adapter->linkUp(kDevice);
        ASSERT_EQ(manager->getMtu(kMac), c.mtu);
        kl::BleDmxTransport transport(manager);
        // The slots hold their own index modulo 256, so the last byte of the last write tells
        // whether the end of the universe was reached.
        QByteArray universe(512, 0);
        for (int i = 0; i < 512; ++i)
            universe[i] = char(i & 0xFF);
        int done = 0;
        // An error adds 100 and a success adds 1. A total of exactly 1 therefore means one
        // successful completion for the whole frame, not one for each write.
        transport.sendDmxFrame({kMac, kl::TransportType::zazezevuBle}, 0, universe, 1,
                               [&](std::optional<QString> e) { done += e ? 100 : 1; });
        EXPECT_EQ(done, 1) << c.mtu;
        const auto w = adapter->writesTo(BleGattProfile::node().dmxDataUuid);
        ASSERT_EQ(int(w.size()), c.writes) << c.mtu;
        const QByteArray& first = w.front().bytes;
        EXPECT_FALSE(w.front().withResponse);
        EXPECT_EQ(quint8(first[0]), 1); // port
        // The count takes two bytes, high byte first, because a full half needs 256, sent as 1 and
        // 0.
        EXPECT_EQ((quint8(first[1]) << 8) | quint8(first[2]), c.firstCount);
        // Channels are numbered from 1 on the wire, so the first slot of the frame has start
        // channel 1.
        EXPECT_EQ((quint8(first[3]) << 8) | quint8(first[4]), 1); // start channel
        // An ATT write spends 3 bytes of the MTU on its own header. With MTU 23 that leaves 20
        // bytes: 5 of DMX header and 15 slots.
        EXPECT_LE(first.size(), c.mtu - 3);                       // fits one ATT write
        const QByteArray& last = w.back().bytes;
        EXPECT_EQ(quint8(last.back()), 511 & 0xFF);
        // Ends the link so that the next case connects afresh and negotiates its own MTU.
        manager->disconnect(kMac);
    }
    // A link that is only connecting writes nothing.
    adapter->writes.clear();
    manager->connect(kDevice, kMac);
    bool called = false;
    // The callback still runs, and without an error: a frame for a link that is not up yet is
    // dropped quietly.
    manager->writeDmxData(kMac, "x", [&](std::optional<QString> e) { called = !e; });
    EXPECT_TRUE(called);
    EXPECT_TRUE(adapter->writes.empty());
    // An address the manager has never seen gets the default MTU and no failure.
    EXPECT_EQ(manager->getMtu(Mac{1, 2, 3}), 23);
}

// Holds a discovery over the fake adapter, with its own preferences file and virtual clock. A test
// first sets the adapter's status and the stored preferences, then calls build(), which starts
// discovery on them.
class BleDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The path is redirected before discovery is built, so remembered identities are read from
        // this test's own directory and do not carry over from one test to the next.
        kl::setPreferencesPath(dir.filePath("prefs.ini"));
    }
    // Keeps handles to the automatic-connect memory and the connection states that discovery uses,
    // so a test can read what discovery has changed in them.
    void build() {
        kl::BleDiscovery::Deps deps;
        deps.adapter = adapter;
        deps.registry = registry;
        deps.autoConnect = std::make_shared<kl::BleAutoConnect>();
        deps.pairingRetries = std::make_shared<kl::BlePairingRetries>();
        deps.connectionStates = std::make_shared<kl::BleConnectionStates>();
        autoConnect = deps.autoConnect;
        states = deps.connectionStates;
        discovery = std::make_shared<kl::BleDiscovery>(deps);
        discovery->start();
    }
    void TearDown() override {
        // One test disposes of its discovery itself, so a second dispose() has to be harmless.
        if (discovery) discovery->dispose();
    }
    // An advertisement heard in a scan window (one is opened when none is).
    void heard(const kl::BleScanRecord& record) {
        // The fake hands an advertisement to running scans only. Without an open window the record
        // would be lost.
        discovery->requestScan();
        adapter->advertise(record);
    }
    // Makes the bytes of a reply with one port for each entry in swOut; the default describes two
    // ports, on universes 0 and 1.
    QByteArray pollReplyOverLink(std::vector<int> swOut = {0, 1}) {
        kltest::ReplySpec spec;
        spec.mac = kMac;
        spec.numPorts = int(swOut.size());
        spec.swOut = swOut;
        spec.oem = kl::artnetIdentity().tessikOem;
        return kltest::pollReplyBytes(spec);
    }
    kl::ScopedVirtualClock vc;
    QTemporaryDir dir;
    std::shared_ptr<FakeBleAdapter> adapter = std::make_shared<FakeBleAdapter>();
    std::shared_ptr<kl::DiscoveredNodesNotifier> registry =
        std::make_shared<kl::DiscoveredNodesNotifier>();
    std::shared_ptr<kl::BleAutoConnect> autoConnect;
    std::shared_ptr<kl::BleConnectionStates> states;
    std::shared_ptr<kl::BleDiscovery> discovery;
};

// Timeline from the moment the radio is ready: publishing at 2 s, the end of the window at 4 s,
// the next window at 9 s.
TEST_F(BleDiscoveryTest, DutyCycleScansAndEntersAdvertisedNodes) {
    adapter->status = kl::BleAdapterRadioStatus::poweredOff;
    build();
    discovery->requestScan(); // the radio is not ready: only logged
    EXPECT_FALSE(adapter->scanning());
    adapter->setStatus(kl::BleAdapterRadioStatus::ready);
    EXPECT_TRUE(discovery->scanning());
    adapter->advertise(advert());
    vc->advance(std::chrono::seconds(2)); // advertisements are published 2 s after the first
    const auto* node = registry->node({kMac, kl::TransportType::zazezevuBle});
    ASSERT_TRUE(node);
    EXPECT_EQ(node->bleDeviceId, kDevice);
    EXPECT_EQ(node->bleAdvertisedName, "Tessik");
    vc->advance(std::chrono::seconds(2)); // the 4 s window ends
    EXPECT_FALSE(adapter->scanning());
    vc->advance(std::chrono::seconds(5)); // the next window, 5 s later
    EXPECT_TRUE(adapter->scanning());
    // Two starts, one for each window: the request made while the radio was off never reached the
    // adapter.
    EXPECT_EQ(adapter->scanStarts, 2);
    // Short service data is ignored.
    auto bad = advert(Mac{1, 1, 1, 1, 1, 1}, "dev-2");
    // One byte short of address plus OEM code, the length that parsing refuses.
    bad.serviceData.begin()->second.truncate(7);
    adapter->advertise(bad);
    vc->advance(std::chrono::seconds(2));
    EXPECT_FALSE(registry->node({Mac{1, 1, 1, 1, 1, 1}, kl::TransportType::zazezevuBle}));
}

TEST_F(BleDiscoveryTest, AutoConnectsByTheRememberedIdentityWithAGrowingHold) {
    // The memory maps an address to whether it should connect by itself. It must be written before
    // build(), as discovery starts from it.
    kl::preferences().setValue("ble_auto_connect",
                               R"({"0A:1B:2C:3D:4E:5F":true,"01:02:03:04:05:06":false})");
    build();
    heard(advert(Mac{1, 2, 3, 4, 5, 6}, "dev-off"));
    EXPECT_EQ(adapter->connectCalls["dev-off"], 0); // remembered as off

    heard(advert(kMac, kDevice, -91)); // too weak
    EXPECT_EQ(adapter->connectCalls[kDevice], 0);
    // The limit is inclusive: -90 is accepted where -91 was not.
    heard(advert(kMac, kDevice, -90));
    EXPECT_EQ(adapter->connectCalls[kDevice], 1);
    // The link fails for good (four tries); the next automatic attempt waits for the hold.
    for (int i = 0; i < 4; ++i) {
        adapter->connectError(kDevice, "timed out");
        // Two seconds cover the longest retry delay, so the next try has begun before the next
        // error is reported. The fourth error ends the series, 8 s after the automatic attempt.
        vc->advance(std::chrono::milliseconds(2000));
    }
    const int afterFirst = adapter->connectCalls[kDevice];
    heard(advert());
    EXPECT_EQ(adapter->connectCalls[kDevice], afterFirst); // held for 15 s
    // 8 s passed in the loop, and 9 more make 17 s since the automatic attempt, which is past the
    // hold of 15 s.
    vc->advance(std::chrono::seconds(9));
    heard(advert());
    EXPECT_EQ(adapter->connectCalls[kDevice], afterFirst + 1);
    // It comes up: the count is forgotten and two ArtPolls go over the link.
    adapter->linkUp(kDevice);
    EXPECT_EQ(states->of(kMac), BleAdapterConnectionState::connected);
    EXPECT_EQ(discovery->autoConnectAttempts(kMac), 0);
    vc->advance(std::chrono::seconds(1));
    const auto polls = adapter->writesTo(BleGattProfile::node().artnetRequestUuid);
    ASSERT_EQ(polls.size(), 2u);
    // The length is given explicitly because the terminating zero belongs to the packet's
    // identifier and would be cut off otherwise.
    EXPECT_EQ(polls[0].bytes.left(8), QByteArray("Art-Net\0", 8));
    // Art-Net sends the opcode low byte first, so the high byte of 0x2000 is at index 9.
    EXPECT_EQ(quint8(polls[0].bytes[9]), 0x20); // ArtPoll

    // After a manual disconnect its advertisements connect nothing.
    discovery->manualDisconnect(kMac);
    const int calls = adapter->connectCalls[kDevice];
    // Much longer than the first hold of 15 s, so it is the manual disconnect, not a hold, that
    // keeps the link down.
    vc->advance(std::chrono::seconds(400));
    heard(advert());
    EXPECT_EQ(adapter->connectCalls[kDevice], calls);
}

TEST_F(BleDiscoveryTest, PairingEndsWithAPollReplyOrGivesUpAfterThirtySeconds) {
    build();
    heard(advert());
    // manualConnect is given just an address, so the advertisement is published first and the
    // registry knows the node by then.
    vc->advance(std::chrono::seconds(2));
    discovery->manualConnect(kMac);
    EXPECT_TRUE(autoConnect->isOn(kMac)); // first pairing turns automatic connect on
    adapter->linkUp(kDevice);
    // No time passes between the link coming up and this reply, so the response characteristic
    // must already be subscribed to when linkUp returns.
    adapter->notify(kDevice, BleGattProfile::node().artnetResponseUuid, pollReplyOverLink());
    const auto* node = registry->node({kMac, kl::TransportType::zazezevuBle});
    ASSERT_TRUE(node);
    EXPECT_EQ(node->portReplies.size(), 1u);
    // One second past the pairing limit of 30 s: the reply has ended the wait, and the link is
    // kept.
    vc->advance(std::chrono::seconds(31));
    EXPECT_TRUE(discovery->connectionManager()->isConnected(kMac));

    // A second node that never answers is given up.
    const Mac silent{9, 9, 9, 9, 9, 9};
    heard(advert(silent, "dev-9"));
    vc->advance(std::chrono::seconds(2));
    discovery->manualConnect(silent);
    adapter->linkUp("dev-9");
    vc->advance(std::chrono::seconds(30));
    // Giving up counts as a manual disconnect, so later advertisements of this node do not bring
    // the link back by themselves.
    EXPECT_TRUE(discovery->isManuallyDisconnected(silent));
    EXPECT_FALSE(discovery->connectionManager()->isConnected(silent));
}

// A Bluetooth node whose PollReply arrived over the link gets its universes routed, and a
// channel written to the DMX output reaches it over the link.
TEST_F(BleDiscoveryTest, ABluetoothNodeJoinsTheDmxOutput) {
    build();
    adapter->mtuByDevice[kDevice] = 512;
    auto output = std::make_shared<kl::DmxOutput>(nullptr, nullptr);
    // Built before any node is known. It has to pick the node up from the registry when the reply
    // arrives.
    kl::BleRouteWiring wiring(registry, output, discovery->dmxTransport());
    adapter->advertise(advert());
    vc->advance(std::chrono::seconds(2));
    discovery->manualConnect(kMac);
    adapter->linkUp(kDevice);
    adapter->notify(kDevice, BleGattProfile::node().artnetResponseUuid, pollReplyOverLink({0, 1}));
    ASSERT_EQ(wiring.portConfigs().size(), 1u);
    const auto& ports = wiring.portConfigs().begin()->second;
    // Two ports with outputs 0 and 1 give one entry each.
    EXPECT_EQ(ports, (std::map<int, int>{{0, 0}, {1, 1}}));
    EXPECT_TRUE(output->hasBleFlushRoutes());

    // Remembered so that a second reply with the same outputs can be shown to cause no new wiring.
    const int wired = wiring.wiredCount();
    registry->handlePollReply(kMac, kltest::pollReply([] {
                                  kltest::ReplySpec s;
                                  s.mac = kMac;
                                  s.numPorts = 2;
                                  s.swOut = {0, 1};
                                  return s;
                              }()),
                              kl::TransportType::zazezevuBle);
    EXPECT_EQ(wiring.wiredCount(), wired); // same universes: the output is not told again

    adapter->writes.clear();
    output->setValue(kl::DmxSource::manual, 1, 7, 200);
    vc->advance(std::chrono::milliseconds(200));
    const auto dmx = adapter->writesTo(BleGattProfile::node().dmxDataUuid);
    ASSERT_FALSE(dmx.empty());
    // A universe may be split over several writes, so the test looks for one that covers channel 7
    // of port 1.
    bool found = false;
    for (const auto& w : dmx) {
        const int port = quint8(w.bytes[0]);
        const int start = (quint8(w.bytes[3]) << 8) | quint8(w.bytes[4]);
        const int count = (quint8(w.bytes[1]) << 8) | quint8(w.bytes[2]);
        // Slots begin at byte 5 and start is the channel of the first one, so channel 7 of a write
        // starting at 1 is byte 11. The range is checked first, which keeps the index inside the
        // slots.
        if (port == 1 && start <= 7 && 7 < start + count && quint8(w.bytes[5 + 7 - start]) == 200)
            found = true;
    }
    EXPECT_TRUE(found);

    // Blackout reaches it the same way.
    adapter->writes.clear();
    output->blackout(1);
    vc->advance(std::chrono::milliseconds(200));
    // Overwritten by each write that covers channel 7, so the last one decides. It stays false if
    // none does.
    bool dark = false;
    for (const auto& w : adapter->writesTo(BleGattProfile::node().dmxDataUuid)) {
        const int start = (quint8(w.bytes[3]) << 8) | quint8(w.bytes[4]);
        const int count = (quint8(w.bytes[1]) << 8) | quint8(w.bytes[2]);
        if (quint8(w.bytes[0]) == 1 && start <= 7 && 7 < start + count)
            dark = quint8(w.bytes[5 + 7 - start]) == 0;
    }
    EXPECT_TRUE(dark);
    output->dispose();
}

// A route carries only the channels patched on its universe: the fixtures' ranges are watched
// only once a Bluetooth node has a universe, and a fixture patched later widens the writes.
TEST_F(BleDiscoveryTest, ARouteCarriesOnlyThePatchedChannels) {
    build();
    adapter->mtuByDevice[kDevice] = 23;
    // Stays empty until the ranges ask for the fixtures, which makes it the sign that watching has
    // begun.
    std::function<void(std::vector<kl::FixtureSnapshot>)> pushFixtures;
    kl::ActiveChannelRanges::Source source;
    // Keeps the callback instead of delivering anything, so the test decides when fixtures appear.
    // The empty pointer returned means there is nothing to release.
    source.fixtures = [&](auto onData) {
        pushFixtures = std::move(onData);
        return std::shared_ptr<void>();
    };
    // Delivers at once one profile with four channels, given as four empty objects. The fixtures
    // below all use it, so each takes four channels from its start address.
    source.profiles = [](auto onData) {
        kl::FixtureProfileSnapshot profile;
        profile.localId = 5;
        profile.channelsJson = QStringLiteral("[{},{},{},{}]");
        onData({profile});
        return std::shared_ptr<void>();
    };
    auto active = std::make_shared<kl::ActiveChannelRanges>(source);
    auto manual = std::make_shared<kl::ManualChannelRanges>();
    auto combined = std::make_shared<kl::CombinedChannelRanges>(active, manual);
    auto fixtureAt = [](int id, int universe, int start) {
        kl::FixtureSnapshot f;
        f.localId = id;
        f.universe = universe;
        f.startingDmxAddress = start;
        f.activeProfileId = 5;
        return f;
    };

    auto output = std::make_shared<kl::DmxOutput>(nullptr, nullptr);
    kl::BleRouteWiring wiring(registry, output, discovery->dmxTransport(), combined);
    EXPECT_FALSE(pushFixtures) << "no Bluetooth node yet: nothing is watched";
    adapter->advertise(advert());
    vc->advance(std::chrono::seconds(2));
    discovery->manualConnect(kMac);
    adapter->linkUp(kDevice);
    adapter->notify(kDevice, BleGattProfile::node().artnetResponseUuid, pollReplyOverLink({0, 1}));
    ASSERT_TRUE(pushFixtures);
    // Fixtures at 1, 7 and 100 occupy 1 to 4, 7 to 10 and 100 to 103. The first two are close
    // enough to share one write from 1 to 10, which takes channels 5 and 6 along.
    pushFixtures({fixtureAt(1, 1, 1), fixtureAt(2, 1, 7), fixtureAt(3, 1, 100)});

    // The wire has the count before the start channel; the pairs turn this round so that they read
    // as ranges.
    auto slotWrites = [&] {
        std::vector<std::pair<int, int>> out; // (start, count) of port 1's writes
        for (const auto& w : adapter->writesTo(BleGattProfile::node().dmxDataUuid))
            if (quint8(w.bytes[0]) == 1)
                out.emplace_back((quint8(w.bytes[3]) << 8) | quint8(w.bytes[4]),
                                 (quint8(w.bytes[1]) << 8) | quint8(w.bytes[2]));
        return out;
    };
    adapter->writes.clear();
    // Only channel 2 changes, yet both patched ranges are expected: a flush sends the ranges of
    // the universe, not just the changed slot.
    output->setValue(kl::DmxSource::manual, 1, 2, 200);
    vc->advance(std::chrono::milliseconds(200));
    // 1..10 and 100..103, as two writes of 10 and 4 slots; nothing of the unpatched channels.
    EXPECT_EQ(slotWrites(), (std::vector<std::pair<int, int>>{{1, 10}, {100, 4}}));

    // The miniconsole's channels join them; its universe is sent again as it stands.
    adapter->writes.clear();
    // Start 300 and count 2, so channels 300 and 301. No value is set here: registering the range
    // is enough to cause the writes.
    manual->registerRanges(1, {{300, 2}});
    vc->advance(std::chrono::milliseconds(200));
    EXPECT_EQ(slotWrites(), (std::vector<std::pair<int, int>>{{1, 10}, {100, 4}, {300, 2}}));
    output->dispose();
}

TEST_F(BleDiscoveryTest, AnExclusiveScanPausesDiscoveryUntilItEnds) {
    adapter->status = kl::BleAdapterRadioStatus::poweredOff;
    build();
    discovery->pauseForExclusiveScan();
    adapter->setStatus(kl::BleAdapterRadioStatus::ready); // only marks the duty cycle as wanted
    EXPECT_FALSE(adapter->scanning());
    discovery->requestScan();
    EXPECT_FALSE(adapter->scanning());
    // Longer than two full cycles of 4 s scanning and 5 s rest, so a cycle that was still running
    // would have opened a window.
    vc->advance(std::chrono::seconds(20));
    EXPECT_FALSE(adapter->scanning());
    // Scanning starts here without another request, because the wish for it was kept during the
    // pause.
    discovery->resumeAfterExclusiveScan();
    EXPECT_TRUE(adapter->scanning());
    // A scan error ends the window; a new one is asked for 5 s later.
    adapter->failScan("radio busy");
    EXPECT_FALSE(discovery->scanning());
    vc->advance(std::chrono::seconds(5));
    EXPECT_TRUE(discovery->scanning());
}

// Node commands (identify and the like) reach a Bluetooth node over its link once the
// discovery has installed it, and report a link that is down.
TEST_F(BleDiscoveryTest, NodeCommandsGoOverTheLink) {
    auto command = std::make_shared<kl::NodeCommandNotifier>();
    // Builds its own dependencies because the command notifier must be handed in before discovery
    // is constructed.
    kl::BleDiscovery::Deps deps;
    deps.adapter = adapter;
    deps.registry = registry;
    deps.nodeCommand = command;
    discovery = std::make_shared<kl::BleDiscovery>(deps);
    discovery->start();
    const kl::NodeCommandOptions options{"Identify", std::nullopt,
                                         kl::NodeId{kMac, kl::TransportType::zazezevuBle}};
    // Discovery has installed its transport by now, so the answer is that the link is down, not
    // that no transport exists.
    EXPECT_EQ(command->sendPacket("identify", options), kl::NodeCommandResult::notConnected);
    // Connects through the manager directly, without advertisement or pairing: a command needs
    // nothing but the link.
    discovery->connectionManager()->connect(kDevice, kMac);
    adapter->linkUp(kDevice);
    EXPECT_EQ(command->sendPacket("identify", options), kl::NodeCommandResult::sent);
    EXPECT_EQ(adapter->writesTo(BleGattProfile::node().artnetRequestUuid).back().bytes, "identify");
    // Disposing takes the transport out of the notifier again, which changes the answer from
    // notConnected to noTransport.
    discovery->dispose();
    EXPECT_EQ(command->sendPacket("identify", options), kl::NodeCommandResult::noTransport);
}

TEST_F(BleDiscoveryTest, WithoutAnAdapterOneClearLineAndNothingElse) {
    LogCapture logs;
    logs.records.clear();
    adapter->status = kl::BleAdapterRadioStatus::unsupported;
    build();
    // The same status is reported a second time, and the explanation must still be logged only
    // once.
    adapter->setStatus(kl::BleAdapterRadioStatus::unsupported);
    vc->advance(std::chrono::seconds(60));
    EXPECT_EQ(logs.count("No Bluetooth adapter on this machine"), 1);
    EXPECT_EQ(adapter->scanStarts, 0);
    // Compares severities, so warnings are allowed but nothing at the level of an error or above.
    for (const auto& r : logs.records)
        EXPECT_LT(r.severity, kl::severityOf(kl::LogLevel::error)) << r.message.toStdString();
}

TEST_F(BleDiscoveryTest, ExitHookDisconnectsEveryLink) {
    build();
    EXPECT_TRUE(discovery->exitHook().isFinished()); // no links: at once
    adapter->advertise(advert());
    vc->advance(std::chrono::seconds(2));
    discovery->manualConnect(kMac);
    adapter->linkUp(kDevice);
    auto f = discovery->exitHook();
    EXPECT_FALSE(f.isFinished());
    // The disconnect is issued straight away; only the returned future waits, and it has finished
    // 300 ms later.
    EXPECT_EQ(adapter->disconnects[kDevice], 1);
    vc->advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(f.isFinished());
}

// Adds the command object to the manager fixture. Base members are constructed first, so the
// manager exists when it is passed on.
class BleCommandTest : public BleManagerTest {
protected:
    void connectNode() {
        manager->connect(kDevice, kMac);
        adapter->linkUp(kDevice);
    }
    // Asking an unfinished future for its result would block, and nothing would move the virtual
    // clock meanwhile. It is therefore checked first, and an unfinished one counts as false
    // besides failing the test.
    static bool result(QFuture<bool> f) {
        EXPECT_TRUE(f.isFinished());
        return f.isFinished() && f.result();
    }
    kl::BleCommand command{manager};
};

TEST_F(BleCommandTest, CommandsAnswerTheRealOutcomeOfTheirWrite) {
    // A command on a link that is still connecting answers false at once and is not queued for
    // later.
    manager->connect(kDevice, kMac); // connecting only
    EXPECT_FALSE(result(command.sendReboot(kMac)));
    EXPECT_TRUE(adapter->writes.empty());
    adapter->linkUp(kDevice);
    EXPECT_TRUE(result(command.sendBlackout(kMac)));
    EXPECT_EQ(adapter->writesTo(BleGattProfile::node().commandUuid).back().bytes, QByteArray(1, 2));
    // The fake still records such a write and then reports an error, so the false below comes from
    // the reported outcome.
    adapter->failingCharacteristics.insert(BleGattProfile::node().commandUuid);
    EXPECT_FALSE(result(command.sendReset(kMac))); // the write failed: not a success
}

TEST_F(BleCommandTest, WifiModeClosesTheLinkWithoutReconnecting) {
    connectNode();
    auto f = command.sendWifiMode(kMac);
    EXPECT_FALSE(f.isFinished());
    // The command finishes only after a short wait, and the link is closed by then.
    vc->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(result(f));
    EXPECT_TRUE(manager->activeMacs().empty());
    vc->advance(std::chrono::seconds(10));
    // Ten seconds cover the whole series of retries, so a single connect call proves that the
    // closing was not taken for a drop.
    EXPECT_EQ(adapter->connectCalls[kDevice], 1);
}

TEST_F(BleCommandTest, CredentialsGoOnlyOverAnEncryptedLinkAndAreNeverLogged) {
    LogCapture logs;
    const QString ssid = QStringLiteral("StageNet");
    const QString password = QStringLiteral("hunter2-secret");
    const QString cred = BleGattProfile::node().credentialsUuid;
    const QString resp = BleGattProfile::node().commandResponseUuid;
    connectNode();

    // Not paired and encrypted: refused, nothing written.
    EXPECT_FALSE(result(command.programNetworkCredentials(kMac, ssid, password)));
    EXPECT_TRUE(adapter->writesTo(cred).empty());

    // Set while the link is already up, and the next call goes through: encryption is looked up
    // for each call, not remembered from connecting.
    adapter->encryptedDevices.insert(kDevice);
    struct Case {
        std::optional<QByteArray> response;
        bool ok;
    };
    // The node's answer decides: a byte of 3 is success, while 4, an empty value and a failed read
    // are all failures.
    for (const auto& c : {Case{QByteArray(1, 3), true}, Case{QByteArray(1, 4), false},
                          Case{QByteArray(), false}, Case{std::nullopt, false}}) {
        adapter->writes.clear();
        // Without a stored value the fake fails the read, which stands for a node that cannot be
        // asked for its answer.
        if (c.response)
            adapter->readValues[resp] = *c.response;
        else
            adapter->readValues.erase(resp);
        EXPECT_EQ(result(command.programNetworkCredentials(kMac, ssid, password)), c.ok);
        const auto w = adapter->writesTo(cred);
        // Name and password go out as two separate writes in this order, also in the cases that
        // end in failure.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].bytes, "StageNet");
        EXPECT_EQ(w[1].bytes, "hunter2-secret");
        EXPECT_EQ(adapter->writesTo(BleGattProfile::node().commandUuid).front().bytes,
                  QByteArray(1, 7));
    }
    // The capture covers the refused call and the four that followed, including the failing ones,
    // whose error texts are searched too.
    EXPECT_FALSE(logs.any(password));
    EXPECT_FALSE(logs.any(ssid));
}

TEST(DeviceDmxReadback, FollowsMergeChanges) {
    kl::ScopedVirtualClock vc;
    auto registry = std::make_shared<kl::DiscoveredNodesNotifier>();
    auto output = std::make_shared<kl::DmxOutput>(nullptr, nullptr);
    kltest::ReplySpec spec;
    spec.net = 0;
    spec.sub = 0;
    spec.swOut = {3, 0, 0, 0};
    registry->handlePollReply(spec.mac, kltest::pollReply(spec));
    // Follows the first output of the node: net 0, sub 0 and output 3 give universe 3.
    kl::DeviceDmxReadbackNotifier readback(registry, output, spec.mac);
    EXPECT_EQ(readback.universe(), 3);
    EXPECT_FALSE(readback.state());
    output->setValue(kl::DmxSource::manual, 3, 1, 10);
    // Changes reach the readback through work queued on the clock, so it has to run before the
    // state is read.
    vc->runDue();
    ASSERT_TRUE(readback.state());
    // Index 0 is channel 1, as channels count from 1 and bytes from 0.
    EXPECT_EQ(quint8(readback.state()->at(0)), 10);
    output->setValue(kl::DmxSource::manual, 3, 1, 99); // a later change is seen, not the first copy
    // Its value of 1 must not show up in the state, which belongs to universe 3.
    output->setValue(kl::DmxSource::manual, 4, 1, 1);  // another universe
    vc->runDue();
    EXPECT_EQ(quint8(readback.state()->at(0)), 99);
    output->releaseSource(kl::DmxSource::manual);
    vc->runDue();
    // Either form is accepted after the release: no state at all, or a frame in which the channel
    // is back at 0.
    EXPECT_TRUE(!readback.state() || quint8(readback.state()->at(0)) == 0);
    output->dispose();
}
