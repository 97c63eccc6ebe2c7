// Recording and playback against the real output path on loopback: the old keypad console
// drives a fake legacy node at 127.0.0.2 while its frames go, through the console's recording
// hand-off, into the recorder; the recording is written, read back and played to the node,
// whose ArtDmx arrivals are stamped on the virtual clock and must follow the recording's
// timing within one 13 ms step.
#include "Controllers/LiveControl/console_recording.h"
#include "Controllers/LiveControl/old_miniconsole.h"
#include "Controllers/PlaybackFile/playback_file_playback_service.h"
#include "Controllers/PlaybackFile/playback_file_recording_service.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/loopback_engine_test.h"
#include "Providers/network/node_command_provider.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

const Mac kNode{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               kl::clock().now().time_since_epoch())
        .count();
}

struct Arrival {
    qint64 at; // virtual ms
    QByteArray data;
};

class RecordAndPlay : public kltest::LoopbackEngineTest {
protected:
    FakeNode broadcast{kltest::kEngineBroadcast};
    FakeNode node{"127.0.0.2"};
    std::vector<Arrival> arrivals;

    void SetUp() override {
        ASSERT_TRUE(broadcast.bound && node.bound);
        LoopbackEngineTest::SetUp();
        startEngine();
        kltest::ReplySpec spec;
        spec.mac = kNode;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.numPorts = 1;
        spec.swOut = {4};
        container->read(discoveredNodesProvider)->handlePollReply(kNode, kltest::pollReply(spec));
        node.settle(20);
        node.received.clear();
    }
    // Virtual time in 1 ms steps; each ArtDmx the node gets is stamped with the step it came in.
    void run(std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 1ms) {
            QCoreApplication::processEvents();
            vc->advance(1ms);
            QCoreApplication::processEvents();
            for (std::size_t i = 0; i < node.received.size(); ++i) {
                const QByteArray d = node.received[i].data();
                if (d.size() >= 18 && uchar(d[9]) == 0x50) arrivals.push_back({nowMs(), d});
            }
            node.received.clear();
        }
    }
    void keys(OldMiniconsole& c, const char* text) {
        for (const QString& k : QString::fromLatin1(text).split(' ', Qt::SkipEmptyParts))
            c.press(QString(k).replace('_', ' '));
    }
    PlaybackServices services() {
        ProviderContainer* c = container.get();
        PlaybackServices p;
        p.addressOf = [c](const Mac& mac) -> std::optional<QHostAddress> {
            const auto* n = c->read(discoveredNodesProvider)->node({mac, TransportType::udp});
            return n ? n->ipAddress : std::nullopt;
        };
        p.universeOf = [c](const Mac& mac) {
            const auto* n = c->read(discoveredNodesProvider)->node({mac, TransportType::udp});
            return n ? std::max(0, n->universeForPort(0)) : 0;
        };
        p.send = [c](int count, const QByteArray& bytes, const QHostAddress& ip, const QString& d) {
            c->read(nodeCommandProvider)
                ->sendBurst(count, bytes, {.description = d, .ip = ip, .targetNode = {}});
        };
        return p;
    }
};

// The value of channel 1 at a virtual time, as the node last received it.
int channelAt(const std::vector<Arrival>& a, qint64 t, int channel) {
    int v = -1;
    for (const auto& x : a)
        if (x.at <= t) v = kltest::slotOf(x.data, channel);
    return v;
}

} // namespace

TEST_F(RecordAndPlay, ConsoleRecordingPlaysBackWithItsTiming) {
    auto recorder = container->read(playbackFileRecordingProvider);
    recorder->setService(
        std::make_unique<PlaybackFileRecordingService>(PlaybackFileRecording::empty()));
    recorder->clearRecording();
    recorder->startRecording(QByteArray(512, 0));
    const qint64 start = nowMs();
    container->read(consoleRecordingProvider)->setRecorder([recorder](const QByteArray& s) {
        recorder->addFrameFromDMX(s);
    });
    {
        OldMiniconsole console(*container, kNode, false, [this](const QByteArray& s) {
            container->read(consoleRecordingProvider)->addFrameFromDMX(s);
        });
        console.start();
        run(400ms);
        keys(console, "1 @ FULL"); // live: repeated every 13 ms, one frame only
        run(700ms);
        keys(console, "REDRUM 2 @ 5 0 GO_BABY_GO");
        run(1200ms);
        keys(console, "REDRUM 3 @ FULL");
        run(600ms);
        keys(console, "REDRUM REDRUM"); // stops, then blacks out
        run(300ms);
        console.close();
    }
    container->read(consoleRecordingProvider)->clearRecorder();
    recorder->stopRecording();
    const PlaybackFileRecording rec = recorder->state();
    ASSERT_GE(rec.frameCount, 3);
    EXPECT_EQ(rec.totalTime, nowMs() - start);
    // The frames and their capture times, as offsets from the start.
    std::vector<std::pair<qint64, QByteArray>> expected{{0, rec.startingDMX}};
    for (const auto& f : rec.frames)
        expected.push_back({f.timestamp - start, f.dmxValues});

    // Saved and read back as the player does.
    PlaybackFileRecording named = rec;
    named.filename = QStringLiteral("Timing.opf");
    const QByteArray file = named.toZazezevuPlaybackFile();
    ShowPlaybackFileInfo info(QStringLiteral("Timing.opf"));
    info.title = QStringLiteral("Timing");
    info.id = 7;
    info.frameCount = rec.frameCount;
    info.recordingLength = int(rec.totalTime);

    PlaybackFilePlaybackService player(services());
    player.switchDevice(DeviceModel{kNode, QHostAddress("127.0.0.2"), "Dravo"});
    arrivals.clear();
    const qint64 playStart = nowMs();
    player.initiateWithBytes(info, file);
    ASSERT_TRUE(player.state().error.isEmpty());
    run(std::chrono::milliseconds(rec.totalTime + 100));

    ASSERT_FALSE(arrivals.empty());
    for (const auto& a : arrivals) {
        EXPECT_EQ(kltest::universeOf(a.data), 4); // the node's first port
        EXPECT_EQ(a.data.size(), 530);
    }
    // Every frame stands on the node from its recorded offset, within one 13 ms step.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const qint64 at = playStart + expected[i].first;
        const qint64 until =
            i + 1 < expected.size() ? playStart + expected[i + 1].first : playStart + rec.totalTime;
        for (qint64 t : {at + 13, (at + until) / 2, until - 1}) {
            if (t < at + 13 || t >= until) continue;
            for (int ch : {1, 2}) {
                EXPECT_EQ(channelAt(arrivals, t, ch), quint8(expected[i].second[ch - 1]))
                    << "frame " << i << " channel " << ch << " at +" << (t - playStart) << " ms";
            }
        }
    }
    // The player's information for the upload keeps the row's own identity.
    const auto out = player.extractShowInfo();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, 7);
    EXPECT_FALSE(out->firebaseId.has_value());
}

TEST_F(RecordAndPlay, StepsStopAndDeviceChoice) {
    PlaybackFileRecording r;
    r.filename = QStringLiteral("Steps.opf");
    r.initialDelay = 2000;
    r.startingDMX = QByteArray(512, 0);
    for (int i = 1; i <= 3; ++i) {
        PlaybackFileRecordingFrame f;
        f.holdTime = i == 2 ? 0 : 500;
        f.dmxValues = QByteArray(512, 0);
        f.dmxValues[0] = char(i * 10);
        f.frameDifferences = {{1, i * 10}};
        f.diffCount = 1;
        r.frames.push_back(f);
    }
    r.frameCount = 3;
    r.totalTime = 3000;
    ShowPlaybackFileInfo info(r.filename);
    PlaybackFilePlaybackService player(services());
    player.switchDevice(DeviceModel{kNode, QHostAddress("127.0.0.2"), "Dravo"});
    const qint64 t0 = nowMs();
    player.initiateWithBytes(info, r.toZazezevuPlaybackFile());
    run(1990ms);
    EXPECT_EQ(channelAt(arrivals, nowMs(), 1), 0); // the start frame stands for the delay
    run(30ms);
    EXPECT_EQ(channelAt(arrivals, nowMs(), 1), 10); // the first frame about 2000 ms later
    EXPECT_NEAR(double(arrivals.back().at - t0), 2000.0, 13.0);
    // The first frame is current: it starts after the 2000 ms delay of 3000.
    EXPECT_DOUBLE_EQ(player.calculateProgressOfCurrentFrame(0), 2000.0 / 3000.0);

    // Stop sends nothing and rewinds.
    arrivals.clear();
    player.stop();
    run(50ms);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(player.state().currentFrame, 0);
    // Back at index 1 while stopped sends the starting DMX; forward past the end sends the
    // last frame and rewinds.
    player.seek(true);
    player.seek(false);
    run(5ms);
    EXPECT_EQ(channelAt(arrivals, nowMs(), 1), 0);
    for (int i = 0; i < 4; ++i)
        player.seek(true);
    run(5ms);
    EXPECT_EQ(channelAt(arrivals, nowMs(), 1), 30);
    EXPECT_EQ(player.currentIndex(), 0);

    // A node not in the registry: play runs, nothing is sent.
    arrivals.clear();
    player.switchDevice(DeviceModel::broadcastDevice());
    player.play();
    run(100ms);
    EXPECT_TRUE(player.state().isPlaying);
    EXPECT_TRUE(arrivals.empty());
}

TEST_F(RecordAndPlay, CorruptFileIsShownAndNothingPlays) {
    PlaybackFilePlaybackService player(services());
    player.switchDevice(DeviceModel{kNode, QHostAddress("127.0.0.2"), "Dravo"});
    QByteArray bad = PlaybackFileRecording{}.toZazezevuPlaybackFile();
    bad.replace(8, 4, QByteArray("\x05\x00\x00\x00", 4)); // five frames announced, none there
    player.initiateWithBytes(ShowPlaybackFileInfo(QStringLiteral("Bad.opf")), bad);
    run(50ms);
    EXPECT_TRUE(player.state().error.startsWith("corrupt recording: "));
    EXPECT_FALSE(player.state().isPlaying);
    EXPECT_TRUE(arrivals.empty());

    // A damaged file asked for while another recording plays: that one stops, and the state
    // says nothing plays rather than showing the old recording as playing.
    PlaybackFileRecording good;
    good.frameCount = 1;
    good.totalTime = 1000;
    good.initialDelay = 500;
    PlaybackFileRecordingFrame f;
    f.isFullFrame = true;
    f.holdTime = 500;
    f.dmxValues = QByteArray(512, char(200));
    good.frames.push_back(f);
    player.initiateWithBytes(ShowPlaybackFileInfo(QStringLiteral("Good.opf")),
                             good.toZazezevuPlaybackFile());
    ASSERT_TRUE(player.state().isPlaying);
    EXPECT_TRUE(player.state().error.isEmpty());
    run(100ms);
    arrivals.clear();
    player.initiateWithBytes(ShowPlaybackFileInfo(QStringLiteral("Bad.opf")), bad.left(700));
    EXPECT_TRUE(player.state().error.startsWith("corrupt recording: "));
    EXPECT_FALSE(player.state().isPlaying);
    run(1000ms);
    EXPECT_TRUE(arrivals.empty()); // the good recording's frame at 500 ms never went out

    // A name that is not a plain recording name never reaches the file reader.
    PlaybackServices s = services();
    std::vector<QString> asked;
    s.readFile = [&asked](const QString& name) {
        asked.push_back(name);
        return QtFuture::makeReadyFuture(QByteArray());
    };
    PlaybackFilePlaybackService guarded(s);
    for (const char* name : {"../../etc/passwd", "a/b.opf", "x.opf\n"})
        guarded.initiate(ShowPlaybackFileInfo(QString::fromLatin1(name)));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(guarded.state().error.startsWith("corrupt recording: "));

    // A file that is not there says so, not that it is corrupt.
    guarded.initiate(ShowPlaybackFileInfo(QStringLiteral("Gone.opf")));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, (std::vector<QString>{"Gone.opf"}));
    EXPECT_EQ(guarded.state().error,
              "The recording file \"Gone.opf\" is missing or cannot be read");
    EXPECT_FALSE(guarded.state().isPlaying);
}

// A step of the wall clock (a time sync) while recording or playing: the hold times stay the
// spans that passed, and playback keeps each frame on the node for its own time.
TEST_F(RecordAndPlay, WallClockStepsDoNotBendTheTiming) {
    PlaybackFileRecordingService rec(PlaybackFileRecording::empty());
    rec.startRecording(QByteArray(512, 0));
    QByteArray v(512, 0);
    vc->advance(100ms);
    v[0] = char(10);
    rec.addFrameFromDMX(v);
    vc->setNow(vc->now() - std::chrono::hours(1)); // the clock is set back an hour
    vc->advance(200ms);
    v[0] = char(20);
    rec.addFrameFromDMX(v);
    vc->setNow(vc->now() + std::chrono::hours(2)); // and forward two
    vc->advance(300ms);
    rec.stopRecording();
    const auto& r = rec.recording();
    ASSERT_EQ(r.frameCount, 2);
    EXPECT_EQ(r.initialDelay, 100);
    EXPECT_EQ(r.frames[0].holdTime, 200);
    EXPECT_EQ(r.frames[1].holdTime, 300);
    EXPECT_EQ(r.totalTime, 600);

    PlaybackFileRecording named = r;
    named.filename = QStringLiteral("Steps.opf");
    ShowPlaybackFileInfo info(QStringLiteral("Steps.opf"));
    info.frameCount = r.frameCount;
    info.recordingLength = int(r.totalTime);
    PlaybackFilePlaybackService player(services());
    player.switchDevice(DeviceModel{kNode, QHostAddress("127.0.0.2"), "Dravo"});
    const auto last = [this] {
        return arrivals.empty() ? -1 : kltest::slotOf(arrivals.back().data, 1);
    };
    arrivals.clear();
    player.initiateWithBytes(info, named.toZazezevuPlaybackFile());
    run(50ms);
    EXPECT_EQ(last(), 0);                          // the starting DMX
    vc->setNow(vc->now() + std::chrono::hours(1)); // forward: nothing may be skipped
    run(100ms);
    EXPECT_EQ(last(), 10) << "+150 ms: the first frame";
    vc->setNow(vc->now() - std::chrono::hours(3)); // back: nothing may stand for hours
    run(250ms);
    EXPECT_EQ(last(), 20) << "+400 ms: the second frame";
}
