// Firmware over real UDP on loopback: the controller transfer through the request manager and
// the legacy transfer, against fake nodes (sockets on 127.0.0.1) and a spoofer on 127.0.0.2.
// Resends run on the virtual clock; the datagrams are real.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/ble/ble_connection_manager.h"
#include "Controllers/Network/ble/fake_ble_adapter.h"
#include "Controllers/Network/network_test_support.h"
#include "Controllers/Network/ota/legacy_ota.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/profiles/ble_gatt_profile.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// Drives firmware transfers block by block and checks what reaches the node. A block leaves
// through the request manager and the controller's socket, lands in node.received, and is answered
// by the handler that serve installs; the reply comes back through handleIncoming and decides the
// next block. Tests fill the cache and install the node's answers before they start a transfer,
// then read the blocks back with sent. The legacy tests reuse the same sockets but route replies
// straight to their own transfer, and the Bluetooth test puts a fake adapter in place of the
// sockets.
const QString kNodeIp = QStringLiteral("127.0.0.1");
const QString kSpoofIp = QStringLiteral("127.0.0.2");

// Word i is 7i + 3, so word 0 is 3, word 511 is 3580 and word 512 is 3587. For the sizes used here
// no word is zero, so a zero in a received block must be padding.
FirmwareWords testImage(std::size_t words) {
    FirmwareWords w(words);
    for (std::size_t i = 0; i < words; ++i)
        w[i] = quint16(i * 7 + 3);
    return w;
}

// Builds a node's answer. Type 1 says the whole image arrived, and type 0 keeps the transfer
// going. The number names the block just received in the controller transfer, but the block wanted
// next in the legacy one.
QByteArray firmwareReply(int type, quint32 blockOrEcho) {
    QByteArray b(36, 0);
    // The explicit length keeps the terminating zero, which is part of the Art-Net identifier.
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = 0x00;
    b[9] = char(0xF3);
    b[11] = 14;
    b[14] = char(type);
    // The number is written low byte first: 513 becomes 01 02 00 00.
    for (int i = 0; i < 4; ++i)
        b[15 + i] = char((blockOrEcho >> (8 * i)) & 0xFF);
    return b;
}

// The controller's side: one socket, the request manager on it.
struct ControllerSide {
    // Port 0 lets the system pick a free port, which tests read back with localPort(). A
    // constructor cannot use ASSERT, so the outcome of the bind is kept for SetUp to check.
    ControllerSide() {
        bound = socket.bind(QHostAddress(kNodeIp), 0);
        requests = std::make_unique<RequestManager>(
            [this](const QByteArray& bytes, const PacketSendOptions& o) {
                // nodePort is read at each send and not when the lambda is made, because SetUp
                // fills it in later. A request without an address goes to the node.
                socket.writeDatagram(bytes, o.ip.value_or(QHostAddress(kNodeIp)), nodePort);
            });
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // Read until nothing is pending: one readyRead can stand for several datagrams, and Qt
            // does not signal again while one is left unread.
            while (socket.hasPendingDatagrams()) {
                const auto d = socket.receiveDatagram();
                // The real sender address is passed on, since that is what tells the node's reply
                // from one sent by the spoofer.
                requests->handleIncoming({d.data(), d.senderAddress(), quint16(d.senderPort())});
            }
        });
    }
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as a transfer can still send.
    OtaRequestSend send() {
        return [this](ArtnetRequestConfig c) { return requests->send(std::move(c)); };
    }
    QUdpSocket socket;
    bool bound = false;
    quint16 nodePort = 0;
    std::unique_ptr<RequestManager> requests;
};

class ControllerTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setPreferencesPath(dir.filePath("prefs.ini"));
        // All three binds are checked before any port is used, since a failed one would look like
        // a silent node.
        ASSERT_TRUE(side.bound && node.bound && spoofer.bound);
        side.nodePort = node.socket->localPort();
        env.supportDir = dir.filePath("support");
        controller = std::make_unique<TessikOtaController>(env);
    }
    // Puts an image in the cache as a finished catalogue check would.
    void cache(const FirmwareWords& image, int id = 17, bool corrupt = false) {
        QByteArray bytes = ZazezevuOtaController::imageBytes(image);
        // Version and digests are set on the controller by hand, so no catalogue is involved in
        // these tests.
        controller->versionId = id;
        controller->version = {2, 0};
        controller->checksum =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        controller->sha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // The bit is flipped after both digests were computed, so the file keeps its length but no
        // longer matches them.
        if (corrupt) bytes[5] = char(bytes[5] ^ 0x40);
        // The QFile closes when it goes out of scope, so the image is completely on disk before
        // the caller starts a transfer.
        QFile f(controller->getFirmwarePath(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The node answers each block as `answer` says (none: stay silent).
    void serve(std::function<std::optional<QByteArray>(const ArtnetFirmwareMasterPacket&)> answer) {
        // The handler holds its own copy of answer because it outlives this call. What answer
        // captures by reference must still live while the event loop runs.
        QObject::connect(node.socket.get(), &QUdpSocket::readyRead, [this, answer] {
            // handled remembers how far node.received has been answered, so repeated signals do
            // not answer a block twice. A test that clears node.received must set handled back to
            // 0: with handled at 3 and one new packet the loop would not run, and the node would
            // seem silent.
            for (std::size_t i = handled; i < node.received.size(); ++i, ++handled) {
                const ArtnetFirmwareMasterPacket p(node.received[i].data());
                // A block left without a reply still counts as handled; only a resend gives the
                // node another chance to answer it.
                if (auto reply = answer(p))
                    node.socket->writeDatagram(*reply, node.received[i].senderAddress(),
                                               node.received[i].senderPort());
            }
        });
    }
    OtaTarget target() const {
        OtaTarget t;
        t.address = QHostAddress(kNodeIp);
        t.mac = Mac{1, 2, 3, 4, 5, 6};
        t.nodeId = NodeId{t.mac, TransportType::udp};
        return t;
    }
    // Allows five seconds of real time. With advanceMs at 0 the virtual clock stands still, so no
    // resend falls due and tests can expect an exact number of blocks. Otherwise each poll moves
    // the clock on by that much.
    bool finish(const QFuture<bool>& f, int advanceMs = 0) {
        return kltest::waitFor(
            [&] {
                if (advanceMs) vc->advance(std::chrono::milliseconds(advanceMs));
                return f.isFinished();
            },
            5000);
    }
    // at() throws on a missing index, so a block that never came fails the test instead of reading
    // past the end.
    ArtnetFirmwareMasterPacket sent(std::size_t i) const {
        return ArtnetFirmwareMasterPacket(node.received.at(i).data());
    }

    // Declared first, so it is built before the sockets, the request manager and the controller
    // and destroyed after them. They see virtual time for their whole life.
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    ControllerSide side;
    kltest::FakeNode node{kNodeIp, 0};
    // Bound to a second loopback address, so what it sends differs from the node's replies in its
    // sender.
    kltest::FakeNode spoofer{kSpoofIp, 0};
    std::size_t handled = 0;
    FirmwareEnvironment env;
    std::unique_ptr<ZazezevuOtaController> controller;
};

} // namespace

TEST_F(ControllerTransferTest, FullTransferWithDigestProgressAndWakeLock) {
    // 1000 words make a full block of 512 and a last one of 488, which fills words 0 to 487 and
    // leaves the rest zero.
    const auto image = testImage(1000);
    cache(image);
    serve([](const ArtnetFirmwareMasterPacket& p) -> std::optional<QByteArray> {
        return firmwareReply(p.blockType() == 2 ? 1 : 0, quint32(p.blockId()));
    });
    auto progress = std::make_shared<OtaProgress>();
    std::vector<bool> wakeStates;
    auto wake = std::make_shared<WakelockCoordinator>([] { return QFuture<void>(); },
                                                      [] { return QFuture<void>(); });
    std::vector<double> seen;
    // Connected before the transfer starts, so the first report of 0.0 is caught. The wake lock is
    // sampled in the same handler, so a true first sample shows that it was taken before any
    // progress was reported.
    QObject::connect(progress.get(), &OtaProgress::changed, [&] {
        seen.push_back(progress->progress());
        wakeStates.push_back(wake->isHeld(kOtaWakeTag));
    });
    auto f = runControllerOta(*controller, target(), side.send(), progress, wake);
    ASSERT_TRUE(finish(f));
    EXPECT_TRUE(f.result());
    ASSERT_EQ(node.received.size(), 2u);
    const auto first = sent(0);
    // 512 words take 1024 bytes, which leaves 40 for the header.
    EXPECT_EQ(node.received[0].data().size(), 1064);
    EXPECT_EQ(first.blockType(), 0);
    EXPECT_EQ(first.blockId(), 0);
    // The length is counted in words, not bytes.
    EXPECT_EQ(first.firmwareLength(), 1000u);
    // The packet carries the 16 raw bytes of the MD5, whereas the controller holds it as hex text.
    EXPECT_EQ(first.digest(), QCryptographicHash::hash(ZazezevuOtaController::imageBytes(image),
                                                       QCryptographicHash::Md5));
    EXPECT_EQ(first.word(511), image[511]);
    const auto second = sent(1);
    EXPECT_EQ(second.blockType(), 2);
    EXPECT_EQ(second.blockId(), 1);
    EXPECT_EQ(second.word(0), image[512]);
    EXPECT_EQ(second.word(487), image[999]);
    EXPECT_EQ(second.word(488), 0);
    EXPECT_EQ(progress->status(), OtaStatus::success);
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_FALSE(wake->isHeld(kOtaWakeTag)); // released when it ended
    EXPECT_TRUE(wakeStates.front());         // held while it ran
}

TEST_F(ControllerTransferTest, BluetoothSizedBlocksAtMtu512) {
    // A 512-byte packet less the 40-byte header holds 472 bytes, or 236 words, so 472 words fill
    // exactly two blocks.
    const auto image = testImage(472);
    cache(image);
    serve([](const ArtnetFirmwareMasterPacket& p) -> std::optional<QByteArray> {
        // The node says it is done only after block 2, one more than the image needs. Block 1 is
        // already marked as last, and the transfer has to follow it with an empty block that is
        // marked as last too.
        return firmwareReply(p.blockType() == 2 && p.blockId() == 2 ? 1 : 0, quint32(p.blockId()));
    });
    auto t = target();
    t.capacity = 512;
    auto f = controller->otaUpdate(t, {}, side.send());
    ASSERT_TRUE(finish(f));
    EXPECT_TRUE(f.result());
    ASSERT_EQ(node.received.size(), 3u);
    EXPECT_EQ(node.received[0].data().size(), 512);
    EXPECT_EQ(sent(1).blockType(), 2);
    EXPECT_EQ(sent(1).word(0), image[236]);
    EXPECT_EQ(sent(2).blockType(), 2); // the node answered the last block with 0: an empty one
    EXPECT_EQ(sent(2).blockId(), 2);
    EXPECT_EQ(sent(2).word(0), 0);

    // A link whose MTU is still 23 cannot carry a block: refused without a packet.
    node.received.clear();
    handled = 0;
    t.capacity = 23;
    auto refused = controller->otaUpdate(t, {}, side.send());
    // Expected to be finished on return, with no event loop in between, because the capacity is
    // checked before anything is sent.
    ASSERT_TRUE(refused.isFinished());
    EXPECT_FALSE(refused.result());
    EXPECT_TRUE(controller->lastError().contains("no room"));
    EXPECT_EQ(node.settle(), 0u);
}

TEST_F(ControllerTransferTest, ASpoofedReplyFromAnotherAddressIsIgnored) {
    cache(testImage(1000));
    int firstBlockSeen = 0;
    serve([&](const ArtnetFirmwareMasterPacket& p) -> std::optional<QByteArray> {
        // Only blocks of type 0 reach the counter. The first copy of block 0 triggers the spoofed
        // reply, and its resend gets the real answer further down.
        if (p.blockType() == 0 && firstBlockSeen++ == 0) {
            // Another host claims the whole image arrived; the node itself stays silent.
            spoofer.send(firmwareReply(1, 0), kNodeIp, side.socket.localPort());
            return std::nullopt;
        }
        if (p.blockType() == 0) return firmwareReply(0, 0);
        return firmwareReply(1, quint32(p.blockId()));
    });
    auto f = controller->otaUpdate(target(), {}, side.send());
    // The condition is never true, so this just runs the event loop for 100 ms. Virtual time does
    // not move, so no resend can hide a wrongly accepted reply.
    kltest::waitFor([] { return false; }, 100); // the spoof arrives
    EXPECT_FALSE(f.isFinished());
    ASSERT_TRUE(finish(f, 100)); // the resend reaches the real node
    EXPECT_TRUE(f.result());
    // Block 0, its resend and block 1 make three. There may be more, since the clock jumps 100 ms
    // per poll and can trigger further resends.
    ASSERT_GE(node.received.size(), 3u);
    EXPECT_EQ(sent(node.received.size() - 1).blockType(), 2); // the last block was really sent
}

TEST_F(ControllerTransferTest, ANodeThatNeverStopsAskingIsFailed) {
    cache(testImage(1000));
    // Each block is confirmed, but the node never says that the image is complete.
    serve([](const ArtnetFirmwareMasterPacket& p) -> std::optional<QByteArray> {
        return firmwareReply(0, quint32(p.blockId()));
    });
    auto f = controller->otaUpdate(target(), {}, side.send());
    ASSERT_TRUE(finish(f));
    EXPECT_FALSE(f.result());
    // Blocks 0 and 1 carry the image, then 3 empty blocks, then the transfer gives up.
    EXPECT_EQ(node.received.size(), 2u + ZazezevuOtaController::kMaxBlocksPastEnd);
    EXPECT_TRUE(controller->lastError().contains("past the end"));
}

// An image whose MD5 matches but whose SHA-256 does not (an MD5 collision, or a catalogue
// checksum someone forged) is refused too.
TEST_F(ControllerTransferTest, AnImageFailingItsSha256IsRefusedBeforeAnyBlock) {
    cache(testImage(1000));
    // Replaced after cache has set both digests, so the MD5 still matches the file and only this
    // comparison can fail.
    controller->sha256 = QString(64, QLatin1Char('0'));
    // Progress and wake lock are both optional; null stands for a transfer that nobody watches.
    auto f = runControllerOta(*controller, target(), side.send(), nullptr, nullptr);
    ASSERT_TRUE(finish(f));
    EXPECT_FALSE(f.result());
    EXPECT_EQ(node.settle(), 0u);
    EXPECT_FALSE(QFile::exists(controller->getFirmwarePath(17)));
}

TEST_F(ControllerTransferTest, ACorruptedCacheIsRefusedBeforeAnyBlock) {
    cache(testImage(1000), 17, /*corrupt=*/true);
    auto progress = std::make_shared<OtaProgress>();
    auto f = runControllerOta(*controller, target(), side.send(), progress, nullptr);
    ASSERT_TRUE(finish(f));
    EXPECT_FALSE(f.result());
    EXPECT_EQ(node.settle(), 0u);
    // The refused file is also removed, which is why the next attempt below finds nothing to send.
    EXPECT_FALSE(QFile::exists(controller->getFirmwarePath(17)));
    EXPECT_EQ(progress->status(), OtaStatus::failed);
    // The next attempt does not fall back to another version.
    auto again = controller->otaUpdate(target(), {}, side.send());
    ASSERT_TRUE(again.isFinished());
    EXPECT_FALSE(again.result());
    EXPECT_TRUE(controller->lastError().contains("not downloaded"));
}

// Over a Bluetooth link: each block is one Art-Net request write of the link's MTU, each
// answer one notification, and only notifications of the node's own link count.
TEST_F(ControllerTransferTest, OverTheBluetoothLink) {
    const auto image = testImage(472);
    cache(image);
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    adapter->mtuByDevice["dev-1"] = 512;
    auto manager = std::make_shared<BleConnectionManager>(adapter, nullptr);
    // The sender looks up the link by the MAC of the target node, so a request without a target
    // node could not be sent here.
    RequestManager requests([manager](const QByteArray& bytes, const PacketSendOptions& o) {
        manager->writeArtnetRequest(o.targetNode->mac, bytes);
    });
    // Stands in for the socket handler of the UDP tests: notifications enter the request manager
    // here. The handler below calls it directly to imitate another link.
    manager->onIncomingPacket = [&](const BleIncomingPacket& p) { requests.handleIncomingBle(p); };
    const Mac mac{1, 2, 3, 4, 5, 6};
    const QString request = BleGattProfile::node().artnetRequestUuid;
    const QString response = BleGattProfile::node().artnetResponseUuid;
    adapter->onWrite = [&](const kltest::FakeBleAdapter::Write& w) {
        if (w.characteristic != request) return;
        const ArtnetFirmwareMasterPacket p(w.bytes);
        const QByteArray reply = firmwareReply(p.blockType() == 2 ? 1 : 0, quint32(p.blockId()));
        // Queued, so the answer comes after the write has returned and not from inside send. The
        // reply is captured by value because the handler that made it is gone by then; the socket
        // serves only as the context object.
        QMetaObject::invokeMethod(
            &side.socket,
            [&, reply] {
                // Another node's link says "all received" first: not this node's answer.
                manager->onIncomingPacket(
                    BleIncomingPacket{Mac{9, 9, 9, 9, 9, 9}, firmwareReply(1, 0)});
                adapter->notify("dev-1", response, reply);
            },
            Qt::QueuedConnection);
    };
    manager->connect("dev-1", mac);
    adapter->linkUp("dev-1");
    OtaTarget t;
    t.mac = mac;
    t.nodeId = NodeId{mac, TransportType::zazezevuBle};
    // Read after linkUp, because the block size has to follow the MTU of the established link,
    // here 512.
    t.capacity = manager->getMtu(mac);
    t.resendCount = 10;
    t.resendFrequency = std::chrono::milliseconds(650);
    auto f = controller->otaUpdate(
        t, {}, [&](ArtnetRequestConfig c) { return requests.send(std::move(c)); });
    ASSERT_TRUE(finish(f));
    EXPECT_TRUE(f.result());
    const auto blocks = adapter->writesTo(request);
    // 472 words at 236 per block.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bytes.size(), 512);
    EXPECT_TRUE(blocks[0].withResponse);
    EXPECT_EQ(ArtnetFirmwareMasterPacket(blocks[1].bytes).word(0), image[236]);
}

// ---- the legacy transfer ----

class LegacyTransferTest : public ControllerTransferTest {
protected:
    LegacySendPacket send() {
        return [this](const QByteArray& bytes, const QHostAddress& ip) {
            side.socket.writeDatagram(bytes, ip, node.socket->localPort());
        };
    }
    // Datagrams arriving at the controller's socket go to the legacy transfer.
    void routeReplies() {
        // The request manager's handler would otherwise read the datagrams first and leave none
        // for the legacy transfer. Since every start comes through here, this also removes the
        // handler of an earlier start, so replies are not handled twice.
        QObject::disconnect(&side.socket, &QUdpSocket::readyRead, nullptr, nullptr);
        QObject::connect(&side.socket, &QUdpSocket::readyRead, [this] {
            while (side.socket.hasPendingDatagrams()) {
                const auto d = side.socket.receiveDatagram();
                transfer.onReply(d.data(), d.senderAddress());
            }
        });
    }
    // Replies are routed before the first block goes out. The options are taken by value, so a
    // test can start again with the same ones.
    void start(LegacyOtaOptions o) {
        routeReplies();
        transfer.start(
            QHostAddress(kNodeIp), send(), [this](double v) { progress.push_back(v); },
            std::move(o));
    }
    // Negative progress values mark the end: -2 for success and -3 for failure. Clear progress
    // before a second start, or the value left from the first run ends the wait at once.
    bool ended() {
        return kltest::waitFor([&] { return !progress.empty() && progress.back() < 0; }, 5000);
    }
    LegacyTransferTest() = default;
    LegacyOtaTransfer transfer;
    std::vector<double> progress;
};

TEST_F(LegacyTransferTest, AShowIsPaddedAndSentBlockByBlock) {
    // The node's "all good" for the last block names that block, or the one after it.
    int named = 1;
    // Installed once for both rounds, with named captured by reference. Calling serve again inside
    // the loop would add a second handler on the same socket.
    serve([&](const ArtnetFirmwareMasterPacket& p) -> std::optional<QByteArray> {
        if (p.blockType() == 48) {
            // Before the node answers, another host asks for a different block: ignored.
            spoofer.send(firmwareReply(255, 0), kNodeIp, side.socket.localPort());
            return firmwareReply(0, 1);
        }
        return firmwareReply(1, named);
    });
    for (const int n : {2, 1}) {
        SCOPED_TRACE(n);
        named = n;
        progress.clear();
        // Lets datagrams still under way arrive before the list is cleared; a late one would be
        // counted in the next round.
        node.settle();
        node.received.clear();
        handled = 0;
        LegacyOtaOptions o;
        o.bin = testImage(300);
        o.isFirmware = false;
        start(o);
        ASSERT_TRUE(ended());
        EXPECT_EQ(progress.back(), -2.0);
        EXPECT_EQ(node.settle(), 2u);
    }
    ASSERT_EQ(node.received.size(), 2u);
    EXPECT_EQ(node.received[0].data().size(), 1064);
    EXPECT_EQ(sent(0).blockType(), 48);
    // 300 words are padded to 513, one more than a block holds, so even this short show needs a
    // first and a last block.
    EXPECT_EQ(sent(0).firmwareLength(), 513u);
    EXPECT_EQ(sent(1).blockType(), 49);
    EXPECT_EQ(sent(1).blockNumber(), 1u);
    EXPECT_EQ(sent(1).word(0), 0); // word 512 of the padded image
}

TEST_F(LegacyTransferTest, ANodeAskingForTheLastBlockForEverIsFailed) {
    serve([](const ArtnetFirmwareMasterPacket&) -> std::optional<QByteArray> {
        return firmwareReply(0, 1);
    });
    LegacyOtaOptions o;
    // 600 words make blocks 0 and 1 (512 and 88 words), so a node that keeps asking for block 1
    // only gets the last block again.
    o.bin = testImage(600);
    start(o);
    ASSERT_TRUE(ended());
    EXPECT_EQ(progress.back(), -3.0);
    // The first block, the last block, and its three repeats.
    EXPECT_EQ(node.settle(), 2u + LegacyOtaTransfer::kMaxBlocksPastEnd);

    // Asking for a block beyond the image fails at once.
    progress.clear();
    node.received.clear();
    handled = 0;
    // This removes every handler of the signal, including the one that fills node.received, so the
    // new handler has to read the datagrams itself.
    QObject::disconnect(node.socket.get(), &QUdpSocket::readyRead, nullptr, nullptr);
    QObject::connect(node.socket.get(), &QUdpSocket::readyRead, [this] {
        while (node.socket->hasPendingDatagrams()) {
            const auto d = node.socket->receiveDatagram();
            // Block 9 lies far outside an image of two blocks.
            node.socket->writeDatagram(firmwareReply(0, 9), d.senderAddress(), d.senderPort());
        }
    });
    start(o);
    ASSERT_TRUE(ended());
    EXPECT_EQ(progress.back(), -3.0);
}

TEST_F(LegacyTransferTest, ASilentFirstGenerationNodeTimesOutOverall) {
    LegacyOtaOptions o;
    o.bin = testImage(2000);
    o.isLegacy = true; // no resends
    start(o);
    vc->advance(std::chrono::minutes(1));
    // One datagram after a virtual minute shows that the first block was not repeated, and the
    // progress still stands at 0.
    EXPECT_EQ(node.settle(), 1u);
    EXPECT_EQ(progress.back(), 0.0);
    // 2000 words make four blocks, since three hold 1536 and 464 are left. The overall limit grows
    // with the number of blocks, and the minute already spent comes on top.
    vc->advance(LegacyOtaTransfer::kOverallBase + 4 * LegacyOtaTransfer::kOverallPerBlock);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -3.0);
    EXPECT_FALSE(transfer.running());
}

TEST_F(LegacyTransferTest, AUserStopEndsTheTransferForItsWatchersAndSendsNothingMore) {
    LegacyOtaOptions o;
    o.bin = testImage(2000);
    o.isLegacy = true; // the node stays silent: the transfer waits on its first block
    start(o);
    ASSERT_TRUE(transfer.running());
    transfer.stopByUser();
    EXPECT_FALSE(transfer.running());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -3.0);
    // Allows for eight blocks although the image has four, so a timeout left running after the
    // stop would fire here and report a second -3.
    vc->advance(LegacyOtaTransfer::kOverallBase + 8 * LegacyOtaTransfer::kOverallPerBlock);
    EXPECT_EQ(node.settle(), 1u);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), -3.0), 1); // reported once
    transfer.stopByUser();                                            // nothing left to stop
    EXPECT_EQ(std::count(progress.begin(), progress.end(), -3.0), 1);
}

TEST_F(LegacyTransferTest, FileNamesArePlainBaseNames) {
    for (const char* bad :
         {"../firmware.bin", "/etc/passwd", "sub/x.bin", "..\\x.bin", "c:x.bin", ""}) {
        progress.clear();
        LegacyOtaOptions o;
        o.binPath = QString::fromUtf8(bad);
        // Delivers an image for whatever name it is asked, so a refusal can only come from the
        // check of the name.
        o.readAsset = [](const QString&) { return std::optional<FirmwareWords>(testImage(10)); };
        start(o);
        // Compared right after start, without waiting: the failure must be the only report, with
        // no 0.0 before it.
        EXPECT_EQ(progress, std::vector<double>{-3.0}) << bad;
    }
    EXPECT_EQ(node.settle(), 0u);
    EXPECT_TRUE(LegacyOtaTransfer::isPlainFileName("dravo_4_12.bin"));
}
