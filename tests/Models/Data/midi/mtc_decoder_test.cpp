#include "Models/Data/midi/mtc_decoder.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The eight quarter frames of one time, pieces 0..7 (or in the given order).
QByteArray quarters(int h, int m, int s, int f, int type, std::vector<int> order = {}) {
    const int nibbles[8] = {f & 0xF, (f >> 4) & 1, s & 0xF, (s >> 4) & 3,
                            m & 0xF, (m >> 4) & 3, h & 0xF, ((h >> 4) & 1) | (type << 1)};
    if (order.empty()) order = {0, 1, 2, 3, 4, 5, 6, 7};
    QByteArray out;
    for (int p : order) {
        out.append(char(0xF1));
        out.append(char((p << 4) | nibbles[p]));
    }
    return out;
}

struct Decoder {
    std::int64_t now = 1000;
    MtcDecoder d{[this] { return now; }};
    std::vector<MtcTimecode> feed(const QByteArray& b) { return d.feed(b); }
};

} // namespace

TEST(MtcDecoder, QuarterFramesGiveOneValueTwoFramesOnAtEveryRate) {
    struct Case {
        int h, m, s, f, type;
        MtcTimecode expected;
    } cases[] = {
        {1, 2, 3, 4, 1, {1, 2, 3, 6, 1}},
        {1, 2, 3, 24, 1, {1, 2, 4, 1, 1}},    // 25 fps carries a second
        {23, 59, 59, 29, 3, {0, 0, 0, 1, 3}}, // 30 fps wraps the day
        {0, 0, 0, 28, 2, {0, 0, 1, 0, 2}},    // 29.97 counts 30 frames, no drop-frame skip
        {0, 9, 59, 22, 0, {0, 10, 0, 0, 0}},  // 24 fps carries a minute
    };
    for (const auto& c : cases) {
        Decoder d;
        const QByteArray run = quarters(c.h, c.m, c.s, c.f, c.type);
        EXPECT_TRUE(d.feed(run.left(14)).empty()) << "nothing after seven pieces";
        auto out = d.feed(run.mid(14));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.expected) << out[0].toString().toStdString();
    }
}

TEST(MtcDecoder, BackwardsJoinsAndGaps) {
    Decoder d;
    // Reverse play breaks every run; the final piece 0 starts a new one.
    EXPECT_TRUE(d.feed(quarters(0, 0, 1, 0, 1, {7, 6, 5, 4, 3, 2, 1, 0})).empty());
    auto out = d.feed(quarters(0, 0, 1, 0, 1, {1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (MtcTimecode{0, 0, 1, 2, 1}));
    // Joining mid-run: pieces up to the next piece 0 are dropped.
    EXPECT_TRUE(d.feed(quarters(0, 0, 2, 0, 1, {5, 6, 7})).empty());
    EXPECT_EQ(d.feed(quarters(0, 0, 2, 0, 1)).size(), 1u);

    // A pause of more than 500 ms empties the run; exactly 500 ms keeps it.
    for (auto [pause, values] : {std::pair{501, 0u}, std::pair{500, 1u}}) {
        Decoder g;
        const QByteArray run = quarters(0, 1, 0, 0, 3);
        g.feed(run.left(8));
        g.now += pause;
        EXPECT_EQ(g.feed(run.mid(8)).size(), values) << "pause " << pause;
    }
}

TEST(MtcDecoder, RealTimeBytesAndSystemExclusive) {
    Decoder d;
    // F1, F8, 0x20: the clock byte is skipped and 0x20 still counts as piece 2.
    QByteArray run = quarters(0, 0, 3, 0, 1);
    run.insert(5, char(0xF8)); // between the status and the data byte of piece 2
    EXPECT_EQ(d.feed(run).size(), 1u);

    struct Case {
        const char* hex;
        std::vector<MtcTimecode> expected;
    } cases[] = {
        {"f07f7f0101610203 04f7", {{1, 2, 3, 4, 3}}},
        {"f07f000102610203 04f7", {}}, // not a full-frame message
        {"f07f7f01016102f7", {}},      // fewer than eight data bytes
        {"f07f7f010161020304 0000000000000000000000f7", {{1, 2, 3, 4, 3}}}, // 20 bytes: 16 kept
        {"f07f7f0101 90 61020304f7", {}},             // a status byte ends the message unparsed
        {"f07f7f01017f000000f7", {{31, 0, 0, 0, 3}}}, // out of range: left to the consumer
    };
    for (const auto& c : cases) {
        Decoder f;
        QString hex = QString::fromLatin1(c.hex).remove(' ');
        auto out = f.feed(QByteArray::fromHex(hex.toLatin1()));
        EXPECT_EQ(out, c.expected) << c.hex;
    }
}

TEST(MtcTimecode, PositionAndText) {
    EXPECT_EQ((MtcTimecode{0, 0, 1, 15, 2}).positionMs(), 1501);
    EXPECT_EQ((MtcTimecode{0, 0, 1, 15, 1}).positionMs(), 1600);
    EXPECT_EQ((MtcTimecode{1, 2, 3, 4, 1}).toString(), "01:02:03:04 (type 1)");
}
