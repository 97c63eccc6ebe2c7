// The node remote log: packets decoded, lines collected with their losses, commands built and
// fanned out, the Bluetooth snapshot de-duplicated, and the events shown by the model.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble/fake_ble_adapter.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/profile_registry.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/tessik_log.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The two addresses differ only in their first byte, and kA sorts before kB; the fan-out test
// expects kA's packet first.
const Mac kA{0x0A, 1, 2, 3, 4, 5};
const Mac kB{0x0B, 1, 2, 3, 4, 5};

// Builds the datagram of one log line: opcode 0xFB00, sequence and length low byte first, text
// from byte 32. A negative lenField writes the real text length; passing another value makes the
// header disagree with the text.
QByteArray logLine(const Mac& mac, int seq, const QByteArray& msg, int level = 3, int subtype = 0,
                   int lenField = -1, bool truncated = false) {
    QByteArray b(182, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = 0x00;
    b[9] = char(0xFB);
    b[14] = char(subtype);
    b[15] = char(level);
    b[20] = char(seq & 0xFF);
    b[21] = char(seq >> 8);
    const int len = lenField < 0 ? int(msg.size()) : lenField;
    b[22] = char(len & 0xFF);
    b[23] = char(len >> 8);
    b.replace(24, 6, mac.toByteArray());
    b[30] = truncated ? 1 : 0;
    b.replace(32, msg.size(), msg);
    // A short text keeps the zero padding up to 182 bytes (32 of header, 150 of text); a text of
    // 160 bytes makes the datagram 192 long, so none of it is cut here.
    return b.left(std::max<qsizetype>(182, 32 + msg.size()));
}

} // namespace

TEST(NodeLogPacket, DecodesAndValidates) {
    // 513 is 0x0201, sent as bytes 01 02, so a reader that swapped them would give 258. The lone
    // 0xFF is not valid UTF-8 and must come out as U+FFFD while the rest of the text survives.
    const ArtnetOrvanLogPacket p(logLine(kA, 513, "h\xc3\xa9llo \xff", 2, 0, -1, true));
    EXPECT_EQ(p.mac(), kA);
    EXPECT_EQ(p.seq(), 513);
    EXPECT_EQ(p.level(), 2);
    EXPECT_TRUE(p.truncated());
    EXPECT_EQ(p.message(), QString::fromUtf8("h\xc3\xa9llo \xef\xbf\xbd")); // replaced, not refused
    QByteArray longMsg(160, 'x');
    // The header claims 300 bytes and the datagram carries 160, yet the message is 150 long: the
    // decoder caps it at the size of the text field.
    EXPECT_EQ(ArtnetOrvanLogPacket(logLine(kA, 1, longMsg, 3, 0, 300)).message().size(), 150);
    EXPECT_FALSE(ArtnetOrvanLogPacket::validate(logLine(kA, 1, "x").left(181)));
    QByteArray wrongOp = logLine(kA, 1, "x");
    wrongOp[9] = char(0xF3);
    EXPECT_FALSE(ArtnetOrvanLogPacket::validate(wrongOp));
    EXPECT_TRUE(ArtnetOrvanLogPacket::validate(logLine(kA, 1, "x")));
    // Truncated garbage decodes without crashing.
    EXPECT_EQ(ArtnetOrvanLogPacket(QByteArray("Art", 3)).message(), "");
}

TEST(NodeLogStream, CountsLossesPerNodeAndKeepsStateReplies) {
    TessikLogStream s;
    struct Step {
        Mac mac;
        int seq;
        int dropped;
    };
    // From 11 to 15, kA lost 12, 13 and 14; 65535 to 0 is the wrap and loses nothing; 0 to 100
    // lost 99. A step back (100 to 90) or a leap as large as 15 to 65535 counts as no loss. kB's
    // numbers are mixed in to prove that each node is compared with its own last one.
    for (const Step st :
         {Step{kA, 10, 0}, Step{kB, 500, 0}, Step{kA, 11, 0}, Step{kA, 15, 3}, Step{kB, 501, 0},
          Step{kA, 65535, 0}, Step{kA, 0, 0}, Step{kA, 100, 99}, Step{kA, 90, 0}}) {
        s.ingest(ArtnetOrvanLogPacket(logLine(st.mac, st.seq, "line")));
        EXPECT_EQ(s.state().events.back().dropped, st.dropped) << st.seq;
    }
    EXPECT_EQ(s.state().droppedByMac.at(kA), 3 + 99);
    // A node that lost nothing has no entry in the map, so at() would throw for it.
    EXPECT_EQ(s.state().droppedByMac.count(kB), 0u);
    EXPECT_EQ(s.state().totalDropped, 102);

    const QByteArray state = "enabled=1 net=0 level=3 auto_off=30 ring=12";
    const auto before = s.state().events.size();
    // Subtype 1 marks a state reply: it is stored as the node's last state and adds no event. The
    // subtype decides this, not the text, as the same text with subtype 0 shows below.
    s.ingest(ArtnetOrvanLogPacket(logLine(kA, 7, state, 3, 1)));
    EXPECT_EQ(s.state().events.size(), before);
    EXPECT_EQ(s.state().lastStateByMac.at(kA).raw, QString::fromUtf8(state));
    s.ingest(ArtnetOrvanLogPacket(logLine(kA, 101, state, 3, 0))); // subtype 0: a line
    EXPECT_EQ(s.state().events.back().message, QString::fromUtf8(state));

    // The limit of 2000 events is shared by all nodes. Sequences 600 to 2604 arrive here, so the
    // ten earlier events and then 600 to 604 fall out, and 605 is the oldest left.
    for (int i = 0; i < 2005; ++i)
        s.ingest(ArtnetOrvanLogPacket(logLine(kB, 600 + i, "x")));
    EXPECT_EQ(s.state().events.size(), 2000u);
    EXPECT_EQ(s.state().events.front().seq, 605);
}

TEST(NodeLogStream, SnapshotLinesAreDeduplicatedByTheirPrefix) {
    TessikLogStream s;
    const QStringList lines{"\x1b[0;32m[00:01][I][net] up", "[00:02][W][dmx] late", "no prefix"};
    s.ingestBleSnapshot(kA, lines);
    ASSERT_EQ(s.state().events.size(), 3u);
    EXPECT_EQ(s.state().events[0].message, "no prefix"); // walked newest first
    EXPECT_EQ(s.state().events[0].level, 3);
    EXPECT_EQ(s.state().events[1].level, 2);
    // Walking from the end, the boom line comes first and lands at index 3; the line without a
    // prefix is added again, having nothing to be matched by; the two known prefixes are skipped.
    s.ingestBleSnapshot(kA, lines + QStringList{"[00:03][E][x] boom"});
    ASSERT_EQ(s.state().events.size(), 5u); // the new line and the one without a prefix
    EXPECT_EQ(s.state().events[3].level, 1);
}

// Registers two nodes whose OEM code gives them a profile that supports the log, and records each
// packet instead of sending it. The controller shares the registry, so it finds the nodes although
// SetUp adds them after it was built.
class NodeLogControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Mac& m : {kA, kB}) {
            kltest::ReplySpec spec;
            spec.mac = m;
            spec.oem = artnetIdentity().tessikOem;
            registry->handlePollReply(m, kltest::pollReply(spec));
        }
    }
    // Declared first, so the virtual clock is in place before the registry and the controller are
    // built and outlives both.
    ScopedVirtualClock vc;
    std::shared_ptr<DiscoveredNodesNotifier> registry = std::make_shared<DiscoveredNodesNotifier>();
    std::vector<std::pair<QByteArray, NodeId>> sent;
    TessikLogController controller{
        {registry,
         [this](const QByteArray& p, const NodeId& n, const std::optional<QHostAddress>&) {
             sent.emplace_back(p, n);
         },
         nullptr}};
};

TEST_F(NodeLogControllerTest, CommandsAreClampedAndFannedOut) {
    ASSERT_TRUE(registry->node({kA, TransportType::udp})->profile->supportsOrvanLog());
    struct Case {
        std::function<void()> call;
        int command;
        quint32 parameter;
    };
    // Level 9 is cut to 5 and 70000 to 65535, the largest 16-bit value; -4 is raised to 0, and
    // true travels as 1.
    const std::vector<Case> cases{
        {[&] { controller.setLevel(kA, 9); }, 3, 5},
        {[&] { controller.setBootWindow(kA, 70000); }, 17, 65535},
        {[&] { controller.enable(kA, -4); }, 1, 0},
        {[&] { controller.setNetwork(kA, true); }, 4, 1},
    };
    for (const auto& c : cases) {
        sent.clear();
        c.call();
        ASSERT_EQ(sent.size(), 1u);
        const QByteArray& p = sent[0].first;
        ASSERT_EQ(p.size(), 32);
        EXPECT_EQ(p.left(8), QByteArray("Art-Net\0", 8));
        EXPECT_EQ(quint8(p[8]), 0x01);
        EXPECT_EQ(quint8(p[9]), 0xFB);
        EXPECT_EQ(quint8(p[11]), 14);
        EXPECT_EQ(Mac::fromBytes(p.mid(14, 6)), kA);
        EXPECT_EQ(quint8(p[20]), c.command);
        // The parameter is little-endian from byte 24: 65535 arrives as FF FF 00.
        EXPECT_EQ(quint32(quint8(p[24]) | (quint8(p[25]) << 8) | (quint8(p[26]) << 16)),
                  c.parameter);
    }
    sent.clear();
    // Without an address, each registered node gets a packet of its own, carrying that node's MAC.
    controller.queryState(std::nullopt);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Mac::fromBytes(sent[0].first.mid(14, 6)), kA);
    EXPECT_EQ(Mac::fromBytes(sent[1].first.mid(14, 6)), kB);
    sent.clear();
    controller.logTest(Mac{9, 9, 9, 9, 9, 9}); // unknown: dropped with a warning
    EXPECT_TRUE(sent.empty());
}

TEST_F(NodeLogControllerTest, TheBluetoothSnapshotIsReadAndShown) {
    auto adapter = std::make_shared<kltest::FakeBleAdapter>();
    auto manager = std::make_shared<BleConnectionManager>(adapter, nullptr);
    TessikLogController ble{{registry, {}, manager}};
    manager->connect("dev-a", kA);
    adapter->linkUp("dev-a");
    adapter->readValues[BleGattProfile::node().logSnapshotUuid] =
        "[1][I][a] one\n\n[2][E][b] two\n";
    auto f = ble.readBleSnapshot(kA);
    // Checked before result(), which would block on a future that is not finished.
    ASSERT_TRUE(f.isFinished());
    // Blank lines are dropped, both the one in the middle and the one after the last line break.
    EXPECT_EQ(f.result(), (QStringList{"[1][I][a] one", "[2][E][b] two"}));
    EXPECT_TRUE(ble.readBleSnapshot(kB).result().isEmpty()); // no link: empty

    auto stream = std::make_shared<TessikLogStream>();
    TessikLogEventsModel model(stream);
    model.setMacText(kA.toString());
    stream->ingestBleSnapshot(kA, f.result());
    stream->ingest(ArtnetOrvanLogPacket(logLine(kB, 1, "other node")));
    // The filter hides kB's line, and row 0 is the later snapshot line because a snapshot is
    // ingested newest first.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), TessikLogEventsModel::MessageRole).toString(),
              "[2][E][b] two");
    EXPECT_EQ(model.data(model.index(0), TessikLogEventsModel::LevelLabelRole).toString(), "ERROR");
    model.setMacText(QString());
    EXPECT_EQ(model.rowCount(), 3);
}

// How a line reads on the card: the level's label (padded to 7, "LVL" and the number past the
// known five) and colour, the message without terminal colour codes, and the separator of the
// packets lost before it.
TEST(NodeLogModel, FormatsEachLineAsTheCardShowsIt) {
    auto stream = std::make_shared<TessikLogStream>();
    TessikLogEventsModel model(stream);
    model.setMacText(kA.toString());
    struct Case {
        int seq;
        int level;
        QByteArray message;
        const char* seqText;
        const char* levelText;
        const char* color;
        const char* text;
        const char* separator;
    };
    // The level text is always 8 characters, the padded label and one space. The separators come
    // from the sequence gaps: 2 to 4 lost one packet, 4 to 8 lost three. The erase code in
    // "a\x1b[Kb" is removed like a colour code, and blanks at the end are trimmed.
    const std::vector<Case> cases{
        {1, 3, "boot", "#1 ", "INFO    ", "#69f0ae", "boot", ""},
        {2, 1, "\x1b[0;31mE (123) wifi: lost\x1b[0m  \t", "#2 ", "ERROR   ", "#ff5252",
         "E (123) wifi: lost", ""},
        {4, 6, "odd", "#4 ", "LVL6    ", "#cbd3da", "odd", "── 1 packet dropped ──"},
        {8, 5, "\x1b[1mbold\x1b[22m text", "#8 ", "VERBOSE ", "#9e9e9e", "bold text",
         "── 3 packets dropped ──"},
        {9, 2, "a\x1b[Kb", "#9 ", "WARN    ", "#ffc107", "ab", ""},
        {10, 4, "d", "#10 ", "DEBUG   ", "#40c4ff", "d", ""},
    };
    for (const Case& c : cases)
        stream->ingest(ArtnetOrvanLogPacket(logLine(kA, c.seq, c.message, c.level)));
    ASSERT_EQ(model.rowCount(), int(cases.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        const Case& c = cases[std::size_t(row)];
        const auto at = [&](int role) { return model.data(model.index(row), role).toString(); };
        EXPECT_EQ(at(TessikLogEventsModel::SeqTextRole), c.seqText) << row;
        EXPECT_EQ(at(TessikLogEventsModel::LevelTextRole), c.levelText) << row;
        EXPECT_EQ(at(TessikLogEventsModel::LevelColorRole), c.color) << row;
        EXPECT_EQ(at(TessikLogEventsModel::TextRole), c.text) << row;
        EXPECT_EQ(at(TessikLogEventsModel::SeparatorRole), c.separator) << row;
        // This role keeps the message as received, escape codes and trailing blanks included.
        EXPECT_EQ(at(TessikLogEventsModel::MessageRole), QString::fromUtf8(c.message)) << row;
    }
    EXPECT_EQ(model.droppedText(), "Dropped packets: 4");
    stream->clear();
    EXPECT_EQ(model.droppedText(), "");
}

// The rows change as the stream does, by inserting new lines and removing the oldest, so a
// list showing them keeps its place; only a change of node starts the rows afresh.
TEST(NodeLogModel, FollowsTheStreamRowByRow) {
    auto stream = std::make_shared<TessikLogStream>();
    TessikLogEventsModel model(stream);
    // Set before the signals are connected, so a reset caused here is not counted.
    model.setMacText(kA.toString());
    int resets = 0, inserted = 0, removed = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         EXPECT_EQ(first, 0); // always the oldest
                         removed += last - first + 1;
                     });
    auto rowsMatch = [&] {
        const auto events = stream->eventsFor(kA);
        if (int(events.size()) != model.rowCount()) return false;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.data(model.index(i), TessikLogEventsModel::SeqRole).toInt() !=
                events[std::size_t(i)].seq)
                return false;
        return true;
    };
    for (int i = 0; i < 10; ++i)
        stream->ingest(ArtnetOrvanLogPacket(logLine(kA, i, "a")));
    for (int i = 0; i < 1995; ++i) // another node's lines push the oldest of kA out
        stream->ingest(ArtnetOrvanLogPacket(logLine(kB, i, "b")));
    EXPECT_TRUE(rowsMatch());
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(inserted, 10);
    EXPECT_EQ(removed, 5);
    stream->ingestBleSnapshot(kA, {"[1][I][x] one", "[2][W][x] two"});
    EXPECT_TRUE(rowsMatch());
    EXPECT_EQ(inserted, 12);
    stream->clear();
    EXPECT_EQ(model.rowCount(), 0);
    stream->ingest(ArtnetOrvanLogPacket(logLine(kA, 3, "after")));
    EXPECT_TRUE(rowsMatch());
    // Still none after clear(): even emptying the stream has to reach the view as removed rows.
    EXPECT_EQ(resets, 0);
    model.setMacText(kB.toString());
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(model.rowCount() == 0); // the clear emptied every node
}
