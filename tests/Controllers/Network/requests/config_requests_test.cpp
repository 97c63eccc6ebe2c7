// Configuration requests with their dialogs and callbacks, and node commands.
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Providers/network/node_command.h"

#include "Controllers/Helpers/logs.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {
// Runs configuration requests and node commands without any network. The request manager sends
// into a lambda, replies are handed to handleIncoming directly, and the virtual clock decides when
// a request gives up. Recorder turns dialog calls into strings, so their order can be compared as
// one list. The command test swaps in fake transports that only record what they are given, and
// checks each result code against what was recorded.
const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const QHostAddress kIp("10.0.0.5");

struct Recorder : ConfigRequestDialogs {
    std::vector<QString> events;
    void showLoading(const QString& t, const QString&, const QColor&) override {
        events.push_back("loading:" + t);
    }
    void closeLoading() override { events.push_back("close"); }
    // The event puts the title before the message, the reverse of the parameter order, so a
    // failure reads "info:Failed:No answer".
    void showInfo(const QString& m, const QString& t, const QColor&) override {
        events.push_back("info:" + t + ":" + m);
    }
};

// Bytes 8 and 9 hold the opcode low byte first, giving the 0x2400 that args sets. The tests also
// feed this packet back as the reply, which works only while the two agree.
QByteArray command(int size = 20) {
    QByteArray b(size, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = 0x24;
    return b;
}

ConfigRequestArgs args() {
    ConfigRequestArgs a;
    a.ip = kIp;
    a.opcode = 0x2400;
    a.title = "Set mode";
    a.message = "Please wait";
    a.packet = command();
    a.targetNode = NodeId{kMac, TransportType::udp};
    return a;
}
} // namespace

TEST(ConfigRequest, SilentNodeFailsAfterDefaults) {
    ScopedVirtualClock vc;
    std::vector<Micros> sends;
    RequestManager m([&](const QByteArray&, const PacketSendOptions&) {
        sends.push_back(kl::clock().monotonic().time_since_epoch());
    });
    Recorder dialogs;
    bool failed = false;
    auto a = args();
    a.failTitle = "Failed";
    a.failMessage = "No answer";
    a.onFailureCallback = [&] { failed = true; };
    auto done = ArtnetConfigRequestHelper::sendConfigRequest(&dialogs, m, a);
    // The loading dialog has to be up as soon as the call returns, before any time has passed.
    EXPECT_EQ(dialogs.events, (std::vector<QString>{"loading:Set mode"}));
    // Thirteen sends over 3600 ms means one every 300 ms, twelve gaps in all. The last one gets
    // 300 ms for its answer too, so the request fails at 3900 ms and not a millisecond sooner.
    vc->advance(3899ms);
    EXPECT_FALSE(done.isFinished());
    vc->advance(1ms);
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(sends.size(), 13u);
    EXPECT_EQ(sends.back() - sends.front(), 3600ms);
    // Loading closes before the failure message opens, so the two dialogs never overlap.
    EXPECT_EQ(dialogs.events,
              (std::vector<QString>{"loading:Set mode", "close", "info:Failed:No answer"}));
    EXPECT_TRUE(failed);
}

TEST(ConfigRequest, SuccessNeedsBothTextsAndCallbackGetsDatagram) {
    ScopedVirtualClock vc;
    RequestManager m([](const QByteArray&, const PacketSendOptions&) {});
    Recorder dialogs;
    std::optional<ArtnetDatagram> got;
    auto a = args();
    a.successTitle = "Done"; // no message: no success dialog
    // Copies the datagram, as the reference is only certain to be valid during the callback.
    a.onSuccessCallback = [&](const ArtnetDatagram& d) { got = d; };
    auto done = ArtnetConfigRequestHelper::sendConfigRequest(&dialogs, m, a);
    EXPECT_TRUE(m.handleIncoming({command(), kIp, 6454}));
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(dialogs.events, (std::vector<QString>{"loading:Set mode", "close"}));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->address, kIp);
}

TEST(ConfigRequest, NoDialogsAndThrowingCallbackIsLogged) {
    ScopedVirtualClock vc;
    RequestManager m([](const QByteArray&, const PacketSendOptions&) {});
    Recorder dialogs;
    std::vector<LogRecord> logs;
    auto prev = Logs::setSink([&](const LogRecord& r) { logs.push_back(r); });
    auto a = args();
    // A dialogs object is still passed in, so this flag alone has to keep it quiet.
    a.showDialogs = false;
    // The exception must not escape from handleIncoming, and the request still has to finish.
    a.onSuccessCallback = [](const ArtnetDatagram&) { throw std::runtime_error("boom"); };
    auto done = ArtnetConfigRequestHelper::sendConfigRequest(&dialogs, m, a);
    m.handleIncoming({command(), kIp, 6454});
    // Restored before the assertions: the sink refers to the local logs, and a failing ASSERT
    // would leave the test with that sink still installed.
    Logs::setSink(prev);
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(dialogs.events.empty());
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().message, "Request callback failed");
    EXPECT_EQ(logs.back().error, "boom");
}

namespace {
struct FakeUdp : UdpCommandTransport {
    bool up = true;
    std::vector<std::pair<int, QByteArray>> sent;
    bool running() const override { return up; }
    void sendRawPacket(const QByteArray& b, const std::optional<QHostAddress>&) override {
        // A single packet is stored as a burst of one, so both calls share a list. The address is
        // dropped, so tests cannot check the destination here.
        sent.push_back({1, b});
    }
    void sendBurst(int n, const QByteArray& b, const std::optional<QHostAddress>&) override {
        sent.push_back({n, b});
    }
};
struct FakeBle : BleCommandTransport {
    bool connected = true;
    int writes = 0;
    bool isConnected(const Mac&) const override { return connected; }
    void writeArtnetRequest(const Mac&, const QByteArray&) override { ++writes; }
};
} // namespace

TEST(NodeCommand, RoutesByTransportAndAnswersWhatBecameOfIt) {
    NodeCommand cmd;
    auto udp = std::make_shared<FakeUdp>();
    auto ble = std::make_shared<FakeBle>();
    const NodeCommandOptions toUdp{"x", kIp, std::nullopt};
    // Has an address as well as a Bluetooth node, to show that the transport of the node decides
    // the route.
    const NodeCommandOptions toBle{"x", kIp, NodeId{kMac, TransportType::zazezevuBle}};
    // Nothing installed: an error result, never a silent success.
    EXPECT_EQ(cmd.sendPacket(command(), toUdp), NodeCommandResult::noTransport);
    EXPECT_EQ(cmd.sendBurst(3, command(), toBle), NodeCommandResult::noTransport);
    cmd.setUdpTransport(udp);
    cmd.setBleTransport(ble);
    EXPECT_EQ(cmd.sendPacket(command(), toBle), NodeCommandResult::sent);
    EXPECT_TRUE(udp->sent.empty()); // never the worker, even with an address
    EXPECT_EQ(ble->writes, 1);
    // Over Bluetooth a burst becomes single writes: one from before plus five makes 6.
    cmd.sendBurst(5, command(), toBle);
    EXPECT_EQ(ble->writes, 6);
    ble->connected = false;
    EXPECT_EQ(cmd.sendBurst(5, command(), toBle), NodeCommandResult::notConnected);
    EXPECT_EQ(ble->writes, 6);

    EXPECT_EQ(cmd.sendBurst(13, command(), {"ask", kIp, std::nullopt}), NodeCommandResult::sent);
    ASSERT_EQ(udp->sent.size(), 1u);
    // Over UDP the burst is handed on as one call with its count, not as 13 separate packets.
    EXPECT_EQ(udp->sent[0].first, 13);
    // Neither an address nor a known one for the node: refused, not broadcast.
    EXPECT_EQ(cmd.sendPacket(command(), {"x", std::nullopt, NodeId{kMac, TransportType::udp}}),
              NodeCommandResult::noDestination);
    udp->up = false;
    EXPECT_EQ(cmd.sendPacket(command(), toUdp), NodeCommandResult::notRunning);
    // Still the one burst from before: neither the refused command nor the one sent while stopped
    // reached the transport.
    EXPECT_EQ(udp->sent.size(), 1u);
}
