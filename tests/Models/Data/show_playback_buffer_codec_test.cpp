#include "Models/Data/show_playback_buffer_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

using namespace kl;

namespace {

const QByteArray kPrint(32, '\x5A');

ShowPlaybackBuffer sample() {
    ShowPlaybackBuffer b;
    b.totalMs = 4000;
    b.tickMs = 25;
    b.leadInMs = 100;
    b.universes = {7, 2};
    QByteArray u2(512, '\0');
    u2[0] = char(255);
    u2[511] = char(9);
    b.initial[2] = u2;
    b.initial[7] = QByteArray(512, '\x11');
    b.frames = {{25, {{2, 1, 10}, {7, 512, 0}, {2, 1, 11}}}, {3875, {}}};
    return b;
}

QString corruptMessage(const QByteArray& bytes) {
    try {
        decodeSpb(bytes);
    } catch (const SpbCorruptError& e) {
        return e.message;
    }
    return QStringLiteral("<decoded>");
}

// Offset of the frame count in a file of sample() with a 32-byte fingerprint.
constexpr int kFrameCountAt = 32 + 32 + 2 * 2 + 514 * 2;

} // namespace

TEST(SpbCodecTest, EmptyBufferLayoutByteForByte) {
    ShowPlaybackBuffer b;
    b.totalMs = 0x01020304;
    b.tickMs = 25;
    b.leadInMs = -5; // written as 0
    const QByteArray f = encodeSpb(b, kPrint, 0x0A0B0C0D);
    ASSERT_EQ(f.size(), 76);
    QByteArray expected = QByteArrayLiteral("KLVSPBUF");
    expected += QByteArray::fromHex("0100"     // format version 1
                                    "0300"     // codec version 3
                                    "0d0c0b0a" // show id
                                    "2000");   // fingerprint length 32
    expected += kPrint;
    expected += QByteArray::fromHex("04030201"   // total
                                    "1900"       // tick
                                    "00000000"   // lead-in
                                    "0000"       // universes
                                    "0000"       // snapshots
                                    "00000000"); // frames
    expected += QByteArrayLiteral("ENDSPBUF");
    EXPECT_EQ(f.toHex(), expected.toHex());

    const auto back = decodeSpb(f);
    EXPECT_EQ(back.totalMs, b.totalMs);
    EXPECT_EQ(back.leadInMs, 0);
    EXPECT_TRUE(back.frames.empty());
}

TEST(SpbCodecTest, RoundTripSortsPadsAndKeepsDiffOrder) {
    ShowPlaybackBuffer b = sample();
    b.initial[9] = QByteArray(3, '\x01');     // padded to 512
    b.initial[2].append(QByteArray(10, 'x')); // cut to 512
    const QByteArray f = encodeSpb(b, kPrint, 42);
    const auto back = decodeSpb(f);
    EXPECT_EQ(back.universes, (std::vector<int>{2, 7})); // ascending on disk
    EXPECT_EQ(back.initial.at(2), sample().initial.at(2));
    EXPECT_EQ(back.initial.at(9), QByteArray(3, '\x01') + QByteArray(509, '\0'));
    EXPECT_EQ(back.frames, b.frames);
    EXPECT_EQ(back.totalMs, 4000);
    EXPECT_EQ(back.leadInMs, 100);
    EXPECT_EQ(back.tickMs, 25);

    const SpbHeader h = readSpbHeader(f.left(1024));
    EXPECT_EQ(h.formatVersion, 1);
    EXPECT_EQ(h.codecVersion, 3);
    EXPECT_EQ(h.showId, 42);
    EXPECT_EQ(h.fingerprint, kPrint);
}

TEST(SpbCodecTest, EveryTruncationIsRefusedWithAClearMessage) {
    const QByteArray f = encodeSpb(sample(), kPrint, 1);
    for (int len = 0; len < f.size(); ++len) {
        const QString m = corruptMessage(f.left(len));
        EXPECT_TRUE(m.startsWith("unexpected EOF (need ") || m.startsWith("implausible count "))
            << len << ": " << m.toStdString();
    }
    EXPECT_EQ(corruptMessage(f.left(3)), "unexpected EOF (need 8 at 0, len 3)");
    EXPECT_THROW(readSpbHeader(f.left(40)), SpbCorruptError);
}

TEST(SpbCodecTest, ForgedAndForeignFilesAreRefused) {
    const QByteArray good = encodeSpb(sample(), kPrint, 1);
    auto patched = [&](int at, const QByteArray& bytes) {
        QByteArray f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    // The first frame's diff count forged to 1000 with far fewer bytes left.
    const int diffCountAt = kFrameCountAt + 4 + 4;
    const int totalAt = 18 + 32, leadInAt = totalAt + 6, firstDurationAt = kFrameCountAt + 4;
    const qint64 leftAfter = good.size() - (diffCountAt + 4);
    struct Case {
        QByteArray file;
        QString message;
    } cases[] = {
        {patched(diffCountAt, QByteArray::fromHex("e8030000")),
         QStringLiteral("implausible count 1000 (min stride 5, remaining %1)").arg(leftAfter)},
        {patched(kFrameCountAt, QByteArray::fromHex("ffffffff")),
         QStringLiteral("implausible count 4294967295 (min stride 8, remaining %1)")
             .arg(good.size() - kFrameCountAt - 4)},
        {good + QByteArray(1, 'x'), QStringLiteral("trailing garbage (1 bytes after tail)")},
        // Times past the int range, which would read as negative.
        {patched(totalAt, QByteArray::fromHex("00000080")),
         QStringLiteral("total time 2147483648 ms out of range")},
        {patched(leadInAt, QByteArray::fromHex("ffffffff")),
         QStringLiteral("lead-in 4294967295 ms out of range")},
        {patched(firstDurationAt, QByteArray::fromHex("00000080")),
         QStringLiteral("frame duration 2147483648 ms out of range")},
        {patched(firstDurationAt, QByteArray::fromHex("ffffff7f")),
         QStringLiteral("frames end at 2147483747 ms, out of range")},
        {patched(8, QByteArray::fromHex("0200")), QStringLiteral("format version 2 != 1")},
        {patched(0, "X"), QStringLiteral("bad head magic at 0")},
        {patched(good.size() - 3, "XXX"),
         QStringLiteral("bad tail magic at %1").arg(good.size() - 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corruptMessage(c.file), c.message);

    // A forged universe count is refused before anything is reserved for it.
    const int universeCountAt = 18 + 32 + 10;
    EXPECT_TRUE(corruptMessage(patched(universeCountAt, QByteArray::fromHex("ffff")))
                    .startsWith("implausible count 65535 (min stride 2"));

    // Another codec version decodes: only the cache judges it, from the header.
    const QByteArray codec2 = patched(10, QByteArray::fromHex("0200"));
    EXPECT_EQ(decodeSpb(codec2).frames, sample().frames);
    EXPECT_EQ(readSpbHeader(codec2).codecVersion, 2);

    SpbCorruptError e(QStringLiteral("x"));
    EXPECT_EQ(e.toString(), "SpbCorruptError: x");
    EXPECT_STREQ(e.what(), "SpbCorruptError: x");
}

// A show of some tens of megabytes: its file is written in pieces and its diffs are built in
// parts side by side; neither may change a byte or the order of a frame's diffs.
TEST(SpbCodecTest, ALargeShowStreamsAndDecodesInPartsUnchanged) {
    ShowPlaybackBuffer b = sample();
    b.frames.clear();
    for (int i = 0; i < 30000; ++i) {
        ShowFrame f{25, {}};
        for (int k = 0; k < 100 + i % 7; ++k)
            f.diffs.push_back({(i + k) % 9, 1 + (i * 31 + k) % 512, (i + k * 3) % 256});
        b.frames.push_back(std::move(f));
    }
    const QByteArray whole = encodeSpb(b, kPrint, 3);
    ASSERT_GT(whole.size(), 8 << 20);

    QByteArray streamed;
    qsizetype largest = 0;
    ASSERT_TRUE(writeSpb(b, kPrint, 3, [&](const char* data, qsizetype n) {
        streamed.append(data, n);
        largest = std::max(largest, n);
        return true;
    }));
    EXPECT_TRUE(streamed == whole);
    EXPECT_LE(largest, qsizetype(1) << 20);
    EXPECT_EQ(spbSize(b, kPrint), whole.size());

    const auto back = decodeSpb(whole);
    EXPECT_EQ(back.frames, b.frames);

    // A sink that refuses stops the writing.
    int pieces = 0;
    EXPECT_FALSE(writeSpb(b, kPrint, 3, [&](const char*, qsizetype) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);

    // A damaged count deep in a large file still fails with its own message, nothing built.
    QByteArray cut = whole;
    cut.chop(9);
    EXPECT_THROW(decodeSpb(cut), SpbCorruptError);
}

// A large file read in parts while it is decoded: on any number of threads the buffer is the
// one decodeSpb gives, no more threads read than were allowed, and a file cut short, a failed
// read or a damaged count deep inside fail as they should, with every thread joined.
TEST(SpbCodecTest, AFileReadInPartsDecodesAsAWholeOne) {
    ShowPlaybackBuffer b = sample();
    b.frames.clear();
    // One frame in the middle is larger than the reader's window: its bytes are stepped over
    // or built a window at a time.
    constexpr int kLargeFrame = 35000;
    for (int i = 0; i < 70000; ++i) {
        ShowFrame f{25, {}};
        for (int k = 0; k < (i == kLargeFrame ? 150000 : 90 + i % 23); ++k)
            f.diffs.push_back({(i + k) % 9, 1 + (i * 31 + k) % 512, (i + k * 3) % 256});
        b.frames.push_back(std::move(f));
    }
    const QByteArray whole = encodeSpb(b, kPrint, 3);
    ASSERT_GT(whole.size(), 32 << 20); // four parts of at least 8 MB
    const qint64 have = 1024;

    struct Case {
        unsigned threads;
        qint64 cutAt = -1;  // the file ends here while it is read
        qint64 failAt = -1; // a read that covers this offset fails
        qint64 damageAt = -1;
        const char* error = nullptr; // none: it decodes
    };
    const qint64 size = whole.size();
    // Where frame i starts, and the diff count of the first frame that starts past `at`.
    auto frameAt = [&](std::size_t i) {
        qint64 pos = kFrameCountAt + 4;
        for (std::size_t k = 0; k < i; ++k)
            pos += 8 + 5 * qint64(b.frames[k].diffs.size());
        return pos;
    };
    auto countPast = [&](qint64 at) {
        std::size_t i = 0;
        while (frameAt(i) <= at)
            ++i;
        return frameAt(i) + 4;
    };
    const qint64 insideLarge = frameAt(kLargeFrame) + 8 + 5 * 100000;
    const Case cases[] = {
        {1},
        {2},
        {3},
        {4},
        {15},
        {4, size * 3 / 4},
        {4, size - 3},
        {1, size / 2},
        {4, -1, size / 3},
        {1, -1, size / 3},
        {4, -1, -1, kFrameCountAt},
        // Of a failing read and a damaged count, the first in the file is the error given.
        {4, -1, size / 3, countPast(size * 2 / 3)},
        {4, -1, insideLarge, countPast(insideLarge + 1000)},
        {2, -1, insideLarge, countPast(insideLarge + 1000)},
        {1, -1, size / 3, countPast(size * 2 / 3)},
        {4, -1, size * 2 / 3, countPast(size / 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.threads << " threads, cut at " << c.cutAt << ", failing at " << c.failAt
                     << ", damaged at " << c.damageAt);
        QByteArray source = whole;
        if (c.damageAt >= 0) source[c.damageAt] = char(0xFF), source[c.damageAt + 3] = char(0x7F);
        const QByteArray head = source.left(have);
        std::mutex m;
        std::set<std::thread::id> readers;
        const qint64 end = c.cutAt >= 0 ? c.cutAt : size;
        const SpbReadAt readAt = [&](char* into, qint64 at, qint64 n) -> qint64 {
            {
                std::lock_guard l(m);
                readers.insert(std::this_thread::get_id());
            }
            if (c.failAt >= at && c.failAt < at + n) return -1;
            const qint64 got = std::clamp<qint64>(end - at, 0, n);
            std::memcpy(into, source.constData() + at, std::size_t(got));
            return got;
        };
        if (c.failAt >= 0 && (c.damageAt < 0 || c.failAt < c.damageAt)) {
            EXPECT_THROW(readAndDecodeSpb(head, size, readAt, c.threads), SpbReadError);
        } else if (c.cutAt >= 0 || c.damageAt >= 0) {
            EXPECT_THROW(readAndDecodeSpb(head, size, readAt, c.threads), SpbCorruptError);
        } else {
            const auto back = readAndDecodeSpb(head, size, readAt, c.threads);
            EXPECT_EQ(back.frames, b.frames);
            EXPECT_EQ(back.initial, b.initial);
            EXPECT_EQ(back.totalMs, b.totalMs);
            if (c.threads > 1) {
                EXPECT_GT(readers.size(), 1u); // the parts were read side by side
            }
        }
        EXPECT_LE(readers.size(), std::max(1u, c.threads));
    }
}
