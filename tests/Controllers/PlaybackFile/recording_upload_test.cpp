// The upload of a recording into a scripted legacy node on loopback (127.0.0.2): the node
// asks for every block with an ArtFirmwareReply, as the real one does; the progress texts
// follow the transfer; the image that arrives is the file's bytes. Then the node that
// reports an error, the node that never answers, a missing file; and the show player cards'
// commands. Virtual time throughout.
#include "Controllers/PlaybackFile/playback_file_upload.h"
#include "Controllers/PlaybackFile/show_player_card.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/recording_readers.h"
#include "Models/Data/zazezevu_playback_recording.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/loopback_engine_test.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

const Mac kNode{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60};

quint32 le32(const QByteArray& d, int at) {
    return quint8(d[at]) | (quint8(d[at + 1]) << 8) | (quint8(d[at + 2]) << 16) |
           (quint32(quint8(d[at + 3])) << 24);
}

QByteArray firmwareReply(int status, quint32 block) {
    QByteArray b(36, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = char(0xF3);
    b[11] = 14;
    b[14] = char(status);
    for (int i = 0; i < 4; ++i)
        b[15 + i] = char((block >> (8 * i)) & 0xFF);
    return b;
}

// A current legacy node: the maker's name in the node report and type code 52; with a show
// loaded (`showState` 2) and the given player values.
QByteArray legacyReply(bool firstGeneration = false, int playbackState = 1, int repeat = 0,
                       quint32 scene = 1, quint32 scenes = 3) {
    kltest::ReplySpec spec;
    spec.mac = kNode;
    spec.ip = QByteArray::fromHex("7F000002");
    spec.numPorts = 1;
    spec.swOut = {0};
    spec.shortName = "Dravo";
    QByteArray b = kltest::pollReplyBytes(spec);
    if (firstGeneration) {
        b.replace(168, 4, QByteArray("Dra\0", 4));
    } else {
        b.replace(108, 8, "Zazezevu");
        b[116] = 52;
        b[117] = 0;
    }
    b[120] = 2;
    b[121] = char(playbackState);
    b.replace(122, 5, "Storm");
    b[138] = char(repeat);
    b[140] = char(scene);
    b[144] = char(scenes);
    b[148] = 100;
    b[152] = char(200);
    b[197] = 13;
    return b;
}

class Upload : public kltest::LoopbackEngineTest {
protected:
    FakeNode broadcast{kltest::kEngineBroadcast};
    FakeNode node{"127.0.0.2"};
    QTemporaryDir docs;
    std::vector<QByteArray> blocks;         // every ArtFirmwareMaster the node got
    std::vector<QByteArray> commands;       // every ArtCommand data text the node got
    std::vector<QByteArray> commandPackets; // and those ArtCommands whole
    int polls = 0;
    // How the node answers a block: status for the next request, or none for silence.
    std::function<std::optional<int>(int type, quint32 block)> script = [](int type, quint32) {
        return std::optional<int>(type == 49 ? 1 : 0);
    };

    void SetUp() override {
        ASSERT_TRUE(broadcast.bound && node.bound);
        LoopbackEngineTest::SetUp();
        setRecordingDocumentsFolder(docs.path());
        startEngine();
        installFirmwareHooks(*container);
        container->read(otaProgressProvider)->reset();
        node.received.clear();
    }
    void TearDown() override {
        cancelOTA();
        setRecordingDocumentsFolder({});
        LoopbackEngineTest::TearDown();
    }
    void registerNode(const QByteArray& reply) {
        container->read(discoveredNodesProvider)
            ->handlePollReply(kNode,
                              std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(reply)));
    }
    void run(std::chrono::milliseconds total, std::chrono::milliseconds step = 2ms) {
        for (auto t = 0ms; t < total; t += step) {
            QCoreApplication::processEvents();
            vc->advance(step);
            QCoreApplication::processEvents();
            for (const auto& dg : node.received) {
                const QByteArray d = dg.data();
                if (d.size() < 12) continue;
                const int op = quint8(d[8]) | (quint8(d[9]) << 8);
                if (op == 0xF200) {
                    blocks.push_back(d);
                    const int type = quint8(d[14]);
                    const quint32 n = le32(d, 20);
                    if (auto status = script(type, n))
                        node.send(firmwareReply(*status, *status == 1 ? n : n + 1),
                                  kltest::kEngineAddress);
                } else if (op == 0x2400) {
                    commands.push_back(d.mid(16).split('\0').first());
                    commandPackets.push_back(d);
                } else if (op == 0x2000) {
                    ++polls;
                }
            }
            node.received.clear();
        }
    }
    PlaybackUploadServices services() {
        ProviderContainer* c = container.get();
        PlaybackUploadServices u;
        u.node = [c](const Mac& mac) {
            return NodeByMacNotifier::lookup(*c->read(discoveredNodesProvider)->state(), mac);
        };
        u.sendPacket = [c](const QByteArray& b, const QHostAddress& ip) {
            c->read(nodeCommandProvider)
                ->sendPacket(b, {.description = "Show OTA", .ip = ip, .targetNode = {}});
        };
        u.sendBurst = [c](int n, const QByteArray& b, const std::optional<QHostAddress>& ip,
                          const std::optional<NodeId>& target) {
            c->read(nodeCommandProvider)
                ->sendBurst(n, b, {.description = "Control", .ip = ip, .targetNode = target});
        };
        u.readWords = [](const QString& name) { return readRecordingFileInto16Bit(name); };
        u.progress = container->read(otaProgressProvider);
        u.wakelock = container->read(wakelockCoordinatorProvider);
        u.openShowPlayer = [this](const Mac& mac) { opened.push_back(mac); };
        u.firmwareOutdated = [](int major, int) { return major < 5; };
        return u;
    }
    QByteArray writeRecording(const QString& name, int frames) {
        PlaybackFileRecording r;
        r.filename = name;
        for (int i = 0; i < frames; ++i) {
            PlaybackFileRecordingFrame f;
            f.isFullFrame = true;
            f.holdTime = 13;
            f.dmxValues = QByteArray(512, char(i));
            r.frames.push_back(f);
        }
        r.frameCount = frames;
        r.totalTime = 13 * frames;
        const QByteArray bytes = r.toZazezevuPlaybackFile();
        EXPECT_TRUE(writeRecordingFileAtomically(name, bytes));
        return bytes;
    }
    // Waits for the file read on the pool, then lets the transfer run.
    void settleRead(PlaybackFileUploadState&) {
        for (int i = 0; i < 200 && blocks.empty(); ++i) {
            QThreadPool::globalInstance()->waitForDone(5);
            run(2ms);
        }
    }
    std::vector<Mac> opened;
};

} // namespace

TEST_F(Upload, ShowGoesToTheNodeWithProgressThenTheShowPlayer) {
    registerNode(legacyReply());
    const QByteArray file = writeRecording(QStringLiteral("Storm.opf"), 5); // 5 full frames
    PlaybackFileUploadState up(services());
    ShowPlaybackFileInfo info(QStringLiteral("Storm.opf"));
    up.setTarget(info, kNode);
    ASSERT_TRUE(up.capable());
    up.press();
    EXPECT_EQ(up.dialogTitle(), "Nice Choice!");
    EXPECT_EQ(up.actionLabel(), "Upload!");

    std::vector<QString> texts;
    QObject::connect(&up, &PlaybackFileUploadState::changed, [&] {
        if (texts.empty() || texts.back() != up.progressText()) texts.push_back(up.progressText());
    });
    up.confirm();
    EXPECT_EQ(up.dialog(), "progress");
    EXPECT_EQ(up.dialogTitle(), "Uploading...");
    settleRead(up);
    run(500ms);

    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(quint8(blocks.front()[14]), 48); // a show's first block
    EXPECT_EQ(quint8(blocks.back()[14]), 49);  // and its last
    // The image is the file's bytes in order (padded with zero words to whole blocks).
    QByteArray image;
    for (const auto& b : blocks)
        image += b.mid(40, 1024);
    EXPECT_EQ(image.left(file.size()), file);
    EXPECT_EQ(le32(blocks.front(), 16), quint32((file.size() + 1) / 2));

    EXPECT_EQ(up.progressText(), "Upload Complete!");
    EXPECT_EQ(up.progressButton(), "Go to show player");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_TRUE(texts.front().startsWith("Clearing out old show."));
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), QString("100.0%")) != texts.end());
    // A percentage with one decimal between.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.endsWith('%') && t != "100.0%" && t.contains('.');
    }));

    up.progressAction();
    EXPECT_EQ(up.dialog(), "");
    run(60ms);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(QJsonDocument::fromJson(commands.back()).object().value("Action").toInt(), 204);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), kNode);
}

TEST_F(Upload, FailuresShowTheFailureText) {
    registerNode(legacyReply());
    writeRecording(QStringLiteral("Big.opf"), 4);
    const QString failed = QStringLiteral(
        "Failed - Sometimes if the show is small, the Dravo gets a little confused. Try "
        "rebooting the Dravo and see if the show is actually there.");
    struct Case {
        const char* what;
        QString file;
        std::function<std::optional<int>(int, quint32)> script;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {"node reports an error", "Big.opf",
         [](int, quint32 n) { return std::optional<int>(n >= 1 ? 2 : 0); }, 2s},
        {"node never answers", "Big.opf", [](int, quint32) { return std::optional<int>(); }, 100s},
        {"file missing", "Gone.opf", {}, 1s},
        {"refused file name", "../Big.opf", {}, 1s},
    };
    for (const auto& c : cases) {
        blocks.clear();
        if (c.script) script = c.script;
        container->read(otaProgressProvider)->reset();
        registerNode(legacyReply()); // a silent node ages out of the registry meanwhile
        PlaybackFileUploadState up(services());
        up.setTarget(ShowPlaybackFileInfo(c.file), kNode);
        up.press();
        EXPECT_EQ(up.dialogTitle(), "Nice Choice!") << c.what;
        up.confirm();
        EXPECT_EQ(up.dialogTitle(), "Uploading...") << c.what;
        for (int i = 0; i < 50; ++i) {
            QThreadPool::globalInstance()->waitForDone(5);
            run(2ms);
        }
        run(c.wait, 20ms);
        EXPECT_EQ(up.progressText(), failed) << c.what;
        EXPECT_EQ(up.progressButton(), "") << c.what;
        up.cancel();
        EXPECT_EQ(up.dialog(), "") << c.what;
    }
}

// The node clears its show as the transfer starts, so a file that is not a whole recording
// must not go out at all: the node keeps its show and the dialog says why.
TEST_F(Upload, DamagedFileIsRefusedBeforeTheNodeClearsItsShow) {
    registerNode(legacyReply());
    const QByteArray whole = writeRecording(QStringLiteral("Whole.opf"), 3);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray manyFrames = whole;
    manyFrames[8] = 9; // nine frames announced, three there
    QByteArray badChannel = PlaybackFileRecording{}.toZazezevuPlaybackFile();
    badChannel.replace(8, 4, QByteArray("\x01\x00\x00\x00", 4));
    badChannel.insert(596, QByteArray("Fram\x0D\x00\x00\x00\x01\x00\x01\x02\x05\x00", 14));
    const Case cases[] = {
        {"cut inside a frame", whole.left(whole.size() - 100)},
        {"trailer cut off", whole.left(whole.size() - 16)},
        {"header only", whole.left(300)},
        {"more frames announced than present", manyFrames},
        {"channel 513", badChannel},
    };
    for (const auto& c : cases) {
        blocks.clear();
        container->read(otaProgressProvider)->reset();
        QFile f(docs.filePath(QStringLiteral("Bad.opf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        PlaybackFileUploadState up(services());
        up.setTarget(ShowPlaybackFileInfo(QStringLiteral("Bad.opf")), kNode);
        up.press();
        up.confirm();
        for (int i = 0; i < 50; ++i) {
            QThreadPool::globalInstance()->waitForDone(5);
            run(2ms);
        }
        run(1s, 20ms);
        EXPECT_TRUE(blocks.empty()) << c.what;
        EXPECT_TRUE(up.progressText().startsWith("Failed - The recording file is damaged"))
            << c.what << ": " << up.progressText().toStdString();
        EXPECT_TRUE(up.progressText().contains("corrupt recording: ")) << c.what;
        EXPECT_EQ(up.progressButton(), "") << c.what;
    }

    // The whole file still goes out; the success of an earlier transfer, still in the shared
    // progress, is not offered while this one has not begun.
    blocks.clear();
    container->read(otaProgressProvider)->complete();
    PlaybackFileUploadState up(services());
    up.setTarget(ShowPlaybackFileInfo(QStringLiteral("Whole.opf")), kNode);
    up.press();
    up.confirm();
    EXPECT_EQ(up.progressButton(), "");
    EXPECT_TRUE(up.progressText().startsWith("Clearing out old show."))
        << up.progressText().toStdString();
    settleRead(up);
    run(500ms);
    EXPECT_FALSE(blocks.empty());
    EXPECT_EQ(up.progressText(), "Upload Complete!");
}

TEST_F(Upload, OnlyLegacyNodesAndFirstGenerationGetTheFirmwareOffer) {
    PlaybackFileUploadState up(services());
    up.setTarget(ShowPlaybackFileInfo(QStringLiteral("A.opf")), Mac::broadcast);
    EXPECT_FALSE(up.capable());
    up.press();
    EXPECT_EQ(up.dialogTitle(), "Get a Dravo!");
    up.confirm();
    EXPECT_EQ(up.dialog(), "");

    registerNode(legacyReply(true));
    up.setTarget(ShowPlaybackFileInfo(QStringLiteral("A.opf")), kNode);
    ASSERT_TRUE(up.capable());
    up.press();
    EXPECT_EQ(up.dialogTitle(), "You'll need to update your firmware");
    up.confirm();
    EXPECT_EQ(up.dialogTitle(), "Update Available!"); // version 0.0 is below 5
    EXPECT_EQ(up.actionLabel(), "UPDATE");
    up.cancel();
    EXPECT_TRUE(blocks.empty());
}

TEST_F(Upload, ShowPlayerCardCommandsAndPolls) {
    registerNode(legacyReply(false, 0, 1, 3, 3));
    ShowPlayerServices s;
    ProviderContainer* c = container.get();
    s.node = [c](const Mac& mac) {
        return NodeByMacNotifier::lookup(*c->read(discoveredNodesProvider)->state(), mac);
    };
    s.sendBurst = services().sendBurst;
    s.broadcastAddress = [] {
        return std::optional<QHostAddress>(QHostAddress(kltest::kEngineBroadcast));
    };
    ShowPlayerCardState card(kNode, s);
    ASSERT_TRUE(card.hasShow());
    EXPECT_EQ(card.message(), "Currently playing: Storm");
    EXPECT_TRUE(card.playing());
    EXPECT_DOUBLE_EQ(card.progress(), 0.5);

    struct Press {
        std::function<void()> press;
        int action;
        const char* member;
        int value;
    };
    const Press presses[] = {
        {[&] { card.pressPlay(); }, 194, nullptr, 0}, // playing: stop
        {[&] { card.pressNext(); }, 199, "Frame", 0}, // at the last scene: wraps
        {[&] { card.pressPrevious(); }, 199, "Frame", 2},
        {[&] { card.pressRepeat(); }, 202, "Value", 0}, // repeat on: off
        {[&] { card.pressAutoPlay(); }, 203, "Value", 1},
    };
    for (const auto& p : presses) {
        commands.clear();
        commandPackets.clear();
        polls = 0;
        p.press();
        run(300ms);
        ASSERT_EQ(commands.size(), 3u) << p.action; // a burst of 3
        // The legacy node's form: the whole 528-byte ArtCommand, no maker code, length 512.
        const QByteArray& packet = commandPackets.front();
        EXPECT_EQ(packet.size(), 528) << p.action;
        EXPECT_EQ(packet.mid(12, 4), QByteArray("\x00\x00\x02\x00", 4)) << p.action;
        const auto o = QJsonDocument::fromJson(commands.front()).object();
        EXPECT_EQ(o.value("Action").toInt(), p.action);
        if (p.member) {
            EXPECT_EQ(o.value(p.member).toInt(), p.value) << p.action;
        }
        EXPECT_GE(polls, 1); // the refresh 233 ms later
    }
    // While the node plays, the card polls it every 250 ms; once it is stopped, never.
    card.start();
    polls = 0;
    run(1010ms);
    EXPECT_EQ(polls, 4);
    registerNode(legacyReply(false, 1));
    run(20ms); // the last poll on its way
    polls = 0;
    run(1000ms);
    EXPECT_EQ(polls, 0);
    EXPECT_DOUBLE_EQ(card.progress(), 0.0);

    // Play All goes to the broadcast address only.
    BroadcastShowPlayerCardState all(s);
    commands.clear();
    broadcast.received.clear();
    all.playAll();
    run(20ms);
    broadcast.settle(10);
    EXPECT_TRUE(commands.empty());
    std::vector<int> actions;
    for (const auto& dg : broadcast.received) {
        const QByteArray d = dg.data();
        if (d.size() > 16 && quint8(d[9]) == 0x24)
            actions.push_back(QJsonDocument::fromJson(d.mid(16).split('\0').first())
                                  .object()
                                  .value("Action")
                                  .toInt());
    }
    EXPECT_EQ(actions, (std::vector<int>{192, 192, 192}));
}

// "Cancel" while the file is still being read: nothing has started, so the shared progress
// lets go (nothing else goes on thinking an update runs) and the read, when it lands, sends
// nothing; an upload asked again meanwhile sends its own read's words only.
TEST_F(Upload, CancelWhileTheFileIsReadLetsTheProgressGoAndSendsNothing) {
    registerNode(legacyReply());
    const QByteArray file = writeRecording(QStringLiteral("Storm.opf"), 2);
    std::vector<std::shared_ptr<QPromise<std::optional<QList<quint16>>>>> reads;
    auto s = services();
    s.readWords = [&reads](const QString&) {
        auto p = std::make_shared<QPromise<std::optional<QList<quint16>>>>();
        p->start();
        reads.push_back(p);
        return p->future();
    };
    const auto land = [&](std::size_t i) {
        QList<quint16> words;
        for (int b = 0; b + 1 < file.size(); b += 2)
            words << quint16(quint8(file[b]) | (quint8(file[b + 1]) << 8));
        reads[i]->addResult(std::optional<QList<quint16>>(words));
        reads[i]->finish();
        run(40ms);
    };
    auto progress = container->read(otaProgressProvider);
    PlaybackFileUploadState up(std::move(s));
    up.setTarget(ShowPlaybackFileInfo(QStringLiteral("Storm.opf")), kNode);

    up.press();
    up.confirm();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(progress->status(), OtaStatus::updating);
    up.cancel();
    EXPECT_EQ(up.dialog(), QString());
    EXPECT_NE(progress->status(), OtaStatus::updating);
    land(0);
    EXPECT_TRUE(blocks.empty()) << "a cancelled upload's read started a transfer";
    EXPECT_NE(progress->status(), OtaStatus::updating);

    // Cancelled and asked again before the first read lands: only the second one goes.
    up.press();
    up.confirm();
    up.cancel();
    up.press();
    up.confirm();
    ASSERT_EQ(reads.size(), 3u);
    land(1);
    EXPECT_TRUE(blocks.empty()) << "the cancelled read went out in the new upload's place";
    land(2);
    run(200ms);
    EXPECT_FALSE(blocks.empty());
    EXPECT_EQ(progress->status(), OtaStatus::success);
}
