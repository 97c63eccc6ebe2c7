/*
 * Checks the small value types that identify devices, ports, channels and firmware: how they are
 * read from text, printed, compared and hashed. The types build on one another, since a node id
 * joins a MAC to a transport, and routes and port options refer to those. Much of this concerns
 * what equality takes in and leaves out, because values that compare equal must also hash alike to
 * work in hashed containers. Fake sinks and nodes stand in for transports and devices and return
 * fixed values.
 */
#include "Models/Data/channel_range.h"
#include "Models/Data/common/errors.h"
#include "Models/Data/device_model.h"
#include "Models/Data/device_port_option.h"
#include "Models/Data/firmware_version.h"
#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"
#include "Models/Data/universe_route.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace kl;

TEST(Mac, ParsesAndPrints) {
    const Mac upper = Mac::fromString("0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(Mac::fromString("0a:1b:2c:3d:4e:5f"), upper);
    // Dashes work as separators too, and text after the sixth pair is ignored.
    EXPECT_EQ(Mac::fromString("0a-1b-2c-3d-4e-5f"), upper);
    EXPECT_EQ(Mac::fromString("0A:1B:2C:3D:4E:5F:00"), upper);
    EXPECT_EQ(upper.toString(), "0A:1B:2C:3D:4E:5F");
    // Missing bytes are zero. In the next case 256 and 257 keep their low eight bits, 00 and 01,
    // and the seventh value is dropped.
    EXPECT_EQ((Mac{1, 2, 3}).toString(), "01:02:03:00:00:00");
    EXPECT_EQ((Mac{256, 257, 3, 4, 5, 6, 7}).toString(), "00:01:03:04:05:06");
    EXPECT_EQ(Mac::broadcast.toString(), "FF:FF:FF:FF:FF:FF");
    EXPECT_EQ(Mac::fromString(upper.toString()), upper);
}

TEST(Mac, MalformedTextIsAClearError) {
    try {
        Mac::fromString("0A:1B:2C:3D:4E:5");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "MAC string must be at least 17 characters (XX:XX:XX:XX:XX:XX), "
                               "got 16: \"0A:1B:2C:3D:4E:5\"");
    }
    // The 17 letters z have the required length, so they get past the length check and must fail
    // on the digits. Where fromString throws, tryParse returns an empty result.
    for (const char* bad : {"GG:1B:2C:3D:4E:5F", "0A:1B:2C:3D:4E:5Z", "", "zzzzzzzzzzzzzzzzz"}) {
        EXPECT_THROW(Mac::fromString(bad), FormatError) << bad;
        EXPECT_FALSE(Mac::tryParse(bad)) << bad;
    }
}

TEST(Mac, EqualsItsTextAndItsBytes) {
    const Mac m{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    EXPECT_TRUE(m.equals(QString("0a:1b:2c:3d:4e:5f")));
    EXPECT_TRUE(m.equals(std::vector<int>{10, 27, 44, 61, 78, 95}));
    EXPECT_FALSE(m.equals(std::vector<int>{10}));
    // Comparing with malformed text throws instead of answering false, so callers need text that
    // parses as a MAC.
    EXPECT_THROW(m.equals(QString("nope")), FormatError);
    EXPECT_EQ(m.hashCode(), Mac::fromString("0a:1b:2c:3d:4e:5f").hashCode());
    // Two of the three entries are the same address written in different ways, so the set keeps
    // two.
    std::unordered_set<Mac> set{m, Mac::fromString("0A:1B:2C:3D:4E:5F"), Mac::broadcast};
    EXPECT_EQ(set.size(), 2u);
}

TEST(NodeId, TransportTellsNodesApart) {
    const Mac m = Mac::fromString("00:1A:2B:3C:4D:5E");
    const NodeId udp{m, TransportType::udp};
    // The same MAC reached over another transport is a different node.
    const NodeId ble{m, TransportType::zazezevuBle};
    EXPECT_NE(udp, ble);
    EXPECT_EQ(udp, (NodeId{m, TransportType::udp}));
    EXPECT_EQ(udp.toString(), "NodeId(00:1A:2B:3C:4D:5E, udp)");
    EXPECT_EQ(toString(TransportType::zazezevuBle), "TransportType.zazezevuBle");
}

TEST(ChannelRange, MergesRunsWithSmallGaps) {
    using V = std::vector<ChannelRange>;
    // A range is a start and a length. {1, 16} ends at 16 and {27, 4} starts after channels 17 to
    // 26, a gap of 10, so they merge into 1 to 30. A contained range must not shorten the result:
    // {5, 2} ends at 6 but the merged end stays 20.
    struct Case {
        V in, out;
    } cases[] = {
        {{}, {}},
        {{{5, 3}}, {{5, 3}}},
        {{{1, 16}, {27, 4}}, {{1, 30}}},          // gap of 10 channels merges
        {{{1, 16}, {28, 3}}, {{1, 16}, {28, 3}}}, // gap of 11 stays apart
        {{{1, 4}, {3, 8}}, {{1, 10}}},
        {{{27, 4}, {1, 16}}, {{1, 30}}}, // order of the input does not matter
        {{{1, 20}, {5, 2}}, {{1, 20}}},  // contained range
        {{{100, 1}, {1, 1}, {50, 1}}, {{1, 1}, {50, 1}, {100, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChannelRange::mergeRanges(c.in), c.out);
    // The last channel is start + length - 1, here 1 + 16 - 1 = 16.
    EXPECT_EQ((ChannelRange{1, 16}).toString(), "ChannelRange(1..16)");
}

TEST(FirmwareVersion, TryParseAndCompare) {
    // The major number must parse, or there is no version. A missing or unreadable minor number
    // becomes 0, and a third part is ignored.
    struct Case {
        const char* text;
        std::optional<FirmwareVersion> v;
    } cases[] = {
        {"", std::nullopt},
        {"1", FirmwareVersion{1, 0}},
        {"1.x", FirmwareVersion{1, 0}},
        {"x.1", std::nullopt},
        {"2.4.1", FirmwareVersion{2, 4}},
        {"1.10", FirmwareVersion{1, 10}},
        {"v1.2", std::nullopt},
        {".5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareVersion::tryParse(QString(c.text)), c.v) << c.text;
    EXPECT_FALSE(FirmwareVersion::tryParse(std::optional<QString>()));
    // Parts compare as numbers: as text, "1.10" would sort before "1.9".
    EXPECT_GT((FirmwareVersion{1, 10}), (FirmwareVersion{1, 9}));
    EXPECT_LT((FirmwareVersion{1, 9}), (FirmwareVersion{2, 0}));
    EXPECT_GE((FirmwareVersion{2, 0}), (FirmwareVersion{2, 0}));
    EXPECT_EQ((FirmwareVersion{1, 2}).toString(), "1.2");
}

namespace {
struct FakeSink : DmxTransport {
    explicit FakeSink(TransportType t) : t(t) {}
    TransportType transportType() const override { return t; }
    TransportType t;
};
} // namespace

TEST(UniverseRoute, ComparesSinkKindAndRanges) {
    const NodeId n{Mac{1, 2, 3, 4, 5, 6}, TransportType::udp};
    auto a = std::make_shared<FakeSink>(TransportType::udp);
    auto b = std::make_shared<FakeSink>(TransportType::udp);
    auto ble = std::make_shared<FakeSink>(TransportType::zazezevuBle);
    // The sinks are two objects of the same transport type, and the routes are equal: the type
    // counts, not the pointer.
    EXPECT_EQ(UniverseRoute(1, n, 0, a), UniverseRoute(1, n, 0, b));
    EXPECT_EQ(UniverseRoute(1, n, 0, a).hashCode(), UniverseRoute(1, n, 0, b).hashCode());
    EXPECT_NE(UniverseRoute(1, n, 0, a), UniverseRoute(1, n, 0, ble));
    // No ranges given and an empty list of ranges are different states and must not compare equal.
    EXPECT_NE(UniverseRoute(1, n, 0, a), UniverseRoute(1, n, 0, a, std::vector<ChannelRange>{}));
    const UniverseRoute r(3, n, 1, a, std::vector<ChannelRange>{{1, 16}});
    EXPECT_EQ(r.toString(), "UniverseRoute(universe: 3, node: NodeId(01:02:03:04:05:06, udp), "
                            "physicalPort: 1, activeRanges: [ChannelRange(1..16)])");
    EXPECT_EQ(UniverseRoute(3, n, 1, a).toString(),
              "UniverseRoute(universe: 3, node: NodeId(01:02:03:04:05:06, udp), physicalPort: 1)");
    // The port is stored from 0 but printed from 1 here, unlike physicalPort in the route's text.
    // The name holds "%1" to prove that it is printed as it is and not filled in as a QString
    // placeholder.
    EXPECT_EQ((UniverseRouteInfo{1, "Stage %1", n.mac, 0, TransportType::udp, true}).toString(),
              "UniverseRouteInfo(uni: 1, Stage %1 port 1, udp, online: true)");
}

namespace {
struct FakeNode : DevicePortNode {
    FakeNode(NodeId id, int ports, QByteArray reply, std::vector<int> universes = {})
        : id(id), ports(ports), reply(std::move(reply)), universes(std::move(universes)) {}
    NodeId id;
    int ports;
    QByteArray reply;
    std::vector<int> universes;
    NodeId nodeId() const override { return id; }
    int portCount() const override { return ports; }
    QByteArray primaryReply() const override { return reply; }
    // Ports beyond the list report -1, which the option builder must show as an unknown universe.
    int universeForPort(int p) const override {
        return p < int(universes.size()) ? universes[std::size_t(p)] : -1;
    }
};
QByteArray replyNamed(const QByteArray& name) {
    QByteArray r(239, '\0');
    // Overwrites as many bytes as the name has, so the reply keeps its 239 bytes and the name
    // starts at offset 26.
    r.replace(26, name.size(), name);
    return r;
}
} // namespace

TEST(DevicePortOption, BuildsChoicesPerPort) {
    // Even without nodes there is one entry, the choice of no device.
    EXPECT_EQ(buildDevicePortOptions({}).size(), 1u);
    // Two ports but one universe, so the second port has none: its label shows "?" and its
    // universe is empty. The node with 0 ports adds no options, and the node with a single port
    // gets no port number in its label.
    FakeNode twoPorts({Mac{1}, TransportType::udp}, 2, replyNamed("Stage"), {3});
    FakeNode none({Mac{2}, TransportType::udp}, 0, replyNamed("Off"));
    FakeNode single({Mac{3}, TransportType::udp}, 1, replyNamed("ExactlyEighteenChrsMore"), {7});
    const auto options = buildDevicePortOptions({&twoPorts, &none, &single});
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0].label, "(No device)");
    EXPECT_FALSE(options[0].mac);
    EXPECT_EQ(options[1].label, "Stage - Port 1 (Uni 3)");
    EXPECT_EQ(options[1].universe, 3);
    EXPECT_EQ(options[2].label, "Stage - Port 2 (Uni ?)");
    EXPECT_FALSE(options[2].universe);
    // The stored port counts from 0, so the option labelled Port 2 holds 1.
    EXPECT_EQ(options[2].port, 1);
    EXPECT_EQ(options[3].label, "ExactlyEighteenChr (Uni 7)"); // ShortName is 18 bytes
    EXPECT_EQ(options[1].toString(),
              "DevicePortOption(Stage - Port 1 (Uni 3), mac: 01:00:00:00:00:00, port: 0, uni: 3)");
    // The label is left out of equality and of the hash, so a renamed device still matches an
    // earlier selection.
    DevicePortOption relabelled = options[1];
    relabelled.label = "Other";
    EXPECT_EQ(relabelled, options[1]);
    EXPECT_EQ(relabelled.hashCode(), options[1].hashCode());
}

TEST(DeviceModel, BroadcastDeviceAndEquality) {
    const DeviceModel b = DeviceModel::broadcastDevice();
    EXPECT_EQ(b.mac, Mac::broadcast);
    EXPECT_EQ(b.address->toString(), "255.255.255.255");
    EXPECT_EQ(b.name, "Broadcast");
    EXPECT_TRUE(b == DeviceModel::broadcastDevice());
    EXPECT_TRUE(b.sameFields(DeviceModel::broadcastDevice()));
    // sameFields takes in the name, so a renamed copy no longer matches.
    DeviceModel other = b;
    other.name = "Stage";
    EXPECT_FALSE(b.sameFields(other));
}
