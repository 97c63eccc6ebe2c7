// The bake's whole output over fixed shows, held as a hash: a change of how the bake computes
// its levels must leave every byte of every frame as it was.
#include "Models/Data/show_playback_buffer.h"

#include "Models/Data/fixture_group.h"
#include "Models/Data/timeline_item.h"
#include "Models/Data/timeline_row.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// Builds a fixture whose profile has channels 1 to 8, taking the addresses start to start + 7, so
// callers place neighbours in a universe 8 apart. An empty universe gives a fixture that is
// assigned to none.
FixturePtr eightChannels(int id, std::optional<int> universe, int start,
                         const QString& mode = QStringLiteral("rgbw")) {
    std::vector<FixtureProfileChannel> channels;
    const char* names[] = {"Dimmer", "Red", "Green", "Blue", "White", "Pan", "Tilt", "Strobe"};
    for (int c = 1; c <= 8; ++c)
        channels.push_back(FixtureProfileChannel{.name = names[c - 1], .channelNumber = c});
    FixtureProfile profile(id, "8ch", std::move(channels), 0, mode);
    // Set while the profile is still a local, as it is moved into the fixture next; the fixture
    // gets the same start.
    profile.setDMXAddress(start);
    return std::make_shared<Fixture>(id, QString("Fx %1").arg(id), std::nullopt, "Brand", universe,
                                     start, std::move(profile), std::vector<FixtureProfile>{},
                                     nullptr);
}

FramePtr frameOf(EffectPtr e, int index, int duration) {
    return std::make_shared<TimelineFrameData>(0, "f", std::move(e), false, index, duration);
}

RowPtr groupRow(int id, std::vector<FixturePtr> fixtures, std::vector<FramePtr> frames) {
    auto group = std::make_shared<FixtureGroup>(id, QString("G%1").arg(id), std::move(fixtures),
                                                std::vector<FixtureProfileChannel>{}, 1);
    return std::make_shared<TimelineRowData>(id, group, nullptr, std::move(frames), "row", id);
}

// Derives every level from the frame number i and the row r, so the shows are the same on each run
// while frames and rows differ. The remainders keep color in 0 to 359, brightness in 30 to 89 and
// the other three in 0 to 255. For i = 2 and r = 1 that is color 85, brightness 36, Dimmer 27, Pan
// 14 and Tilt 11.
EffectPtr look(int i, int r, int ms) {
    return Effect::make(0, "look", "sliders",
                        ChannelUpdates{{"color", (i * 37 + r * 11) % 360},
                                       {"brightness", 30 + (i * 3) % 60},
                                       {"Dimmer", (i * 13 + r) % 256},
                                       {"Pan", (i * 7) % 256},
                                       {"Tilt", (i * 5 + r) % 256}},
                        ms);
}

// Rows of three fixtures on four universes with looks and fades of every kind, animations,
// sequences, a fixture without universe, overlapping rows and frames of odd lengths.
ShowPtr mixedShow() {
    std::vector<RowPtr> rows;
    int id = 1;
    AnimationChannelFunction wave;
    wave.curve = KLCurves::named("Sin");
    wave.loopTime = 700;
    wave.minValue = 10;
    wave.maxValue = 240;
    for (int r = 0; r < 8; ++r) {
        std::vector<FixturePtr> fixtures;
        for (int k = 0; k < 3; ++k) {
            // Numbers the fixtures 0 to 23 across the rows. The remainder by 4 picks the universe
            // and the quotient the block of 8 addresses, so no two slots overlap: slot 17 goes to
            // universe 1 at 1 + 4 * 8 = 33.
            const int slot = r * 3 + k;
            fixtures.push_back(eightChannels(
                id++, r == 5 && k == 1 ? std::nullopt : std::optional(slot % 4), 1 + (slot / 4) * 8,
                k == 2 ? QStringLiteral("rgb") : QStringLiteral("rgbw")));
        }
        // Universe 0 at address 1 is also where slot 0 sits, so rows 0 and 7 write to the same
        // eight channels.
        if (r == 7) fixtures.push_back(eightChannels(id++, 0, 1)); // over row 0's first one
        std::vector<FramePtr> frames;
        int index = 0;
        for (int i = 0; i < 40; ++i) {
            // Gives 1000, 1333, 1666, 1999 or 2332 ms. For i = 1 and r = 0, 7 % 5 = 2 makes 1666.
            const int ms = 1000 + ((i * 7 + r * 3) % 5) * 333;
            EffectPtr e;
            // Adding r shifts the cycle of six by one per row, so at the same frame number
            // neighbouring rows play different cases. Remainders 0 and 2 fall to the default, a
            // plain look.
            switch ((i + r) % 6) {
            case 1:
                e = Effect::make(0, "fade", "fade", ChannelUpdates{{"all", 0}}, ms);
                break;
            case 3:
                e = Effect::make(0, "fade", "fade", ChannelUpdates{{"color", 0}, {"Pan", 0}}, ms);
                break;
            case 4:
                // One effect mixes a channel that carries the wave with one that has a plain
                // level.
                e = Effect::make(0, "anim", "animation",
                                 ChannelUpdates{{"Dimmer", 0, std::nullopt, wave}, {"Strobe", 9}},
                                 ms);
                break;
            case 5: {
                // The children last 400 + 500 + 300 = 1200, the duration given to the sequence
                // itself. The offsets 100 and 200 give the inner looks other levels than the row's
                // plain ones.
                std::vector<EffectPtr> children{
                    look(i + 100, r, 400),
                    Effect::make(0, "fade", "fade", ChannelUpdates{{"Dimmer", 0}}, 500),
                    look(i + 200, r, 300)};
                e = Effect::make(0, "seq", "sequence", ChannelUpdates{}, 1200, std::nullopt,
                                 std::move(children));
                break;
            }
            default:
                e = look(i, r, ms);
            }
            if (r == 3 && i % 6 == 1) { // a fade with its own ends
                e->fadeFrom = look(i + 300, r, 0);
                e->fadeTo = look(i + 400, r, 0);
            }
            frames.push_back(frameOf(std::move(e), index++, ms));
        }
        rows.push_back(groupRow(r + 1, std::move(fixtures), std::move(frames)));
    }
    return std::make_shared<ShowData>(1, "Mixed", nullptr, std::move(rows), false, 0, 1000, 0);
}

// A few minutes of the bench's hour: 24 rows of three fixtures, a look every 2 s and every
// other one a fade of everything.
ShowPtr benchShow() {
    std::vector<RowPtr> rows;
    int id = 1;
    for (int r = 0; r < 24; ++r) {
        std::vector<FixturePtr> fixtures;
        for (int k = 0; k < 3; ++k) {
            // Slots 0 to 71 are spread over eight universes, nine fixtures in each. The last, slot
            // 71, goes to universe 7 at 1 + 8 * 8 = 65.
            const int slot = r * 3 + k;
            fixtures.push_back(eightChannels(id++, slot % 8, 1 + (slot / 8) * 8));
        }
        std::vector<FramePtr> frames;
        for (int i = 0; i < 60; ++i) {
            EffectPtr e;
            // Odd frames fade and the last index is 59, so every row ends in a fade.
            if (i % 2 == 1)
                e = Effect::make(0, "fade", "fade", ChannelUpdates{{"all", 0}}, 2000);
            else
                e = Effect::make(0, "look", "sliders",
                                 ChannelUpdates{{"color", (i * 37 + r * 11) % 360},
                                                {"brightness", 50},
                                                {"Dimmer", (i * 13 + r) % 256},
                                                {"Pan", (i * 7) % 256},
                                                {"Tilt", (i * 5 + r) % 256}},
                                 2000);
            frames.push_back(frameOf(std::move(e), i, 2000));
        }
        rows.push_back(groupRow(r + 1, std::move(fixtures), std::move(frames)));
    }
    // The last argument equals the length of each row: 60 frames of 2000 ms, 120000 in all.
    return std::make_shared<ShowData>(1, "Hour", nullptr, std::move(rows), false, 0, 1000,
                                      60 * 2000);
}

// Feeds the times, universes, initial levels and every frame with its diffs to one digest, in the
// order the buffer holds them. Reordered diffs therefore change the hash even if the final levels
// agree. Changing what is added here, or its order, invalidates all the stored hashes.
std::string hashOf(const ShowPlaybackBuffer& b) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Widening each number to 64 bits makes it always add eight bytes, whatever the type of the
    // field it came from.
    auto add = [&h](std::int64_t v) {
        h.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
    };
    add(b.totalMs);
    add(b.tickMs);
    add(b.leadInMs);
    for (int u : b.universes)
        add(u);
    for (const auto& [u, bytes] : b.initial) {
        add(u);
        h.addData(bytes);
    }
    // The counts mark where each list ends, so moving a diff from one frame to the next changes
    // the hash.
    add(std::int64_t(b.frames.size()));
    for (const auto& f : b.frames) {
        add(f.durationMs);
        add(std::int64_t(f.diffs.size()));
        // Packs a diff into one number: the value in the low 8 bits, the channel from bit 8, the
        // universe from bit 24. Channels up to 512 need more than one byte, hence the gap of 16
        // bits. Universe 2, channel 1, value 10 gives 0x0200010A. The casts come before the shifts
        // so that a large universe does not overflow an int.
        for (const auto& d : f.diffs)
            add((std::int64_t(d.universe) << 24) | (std::int64_t(d.channel) << 8) | d.value);
    }
    // Keeps 16 hex digits, the first 8 of the digest's 32 bytes; the expected strings below have
    // the same length and lower case.
    return h.result().toHex().left(16).toStdString();
}

} // namespace

TEST(ShowBakeGoldenTest, EveryByteOfFixedShowsStaysAsItWas) {
    struct Case {
        const char* name;
        ShowPtr show;
        BakeSettings settings;
        const char* hash;
    };
    // Each show is built once and shared by its cases, so only the settings differ between them.
    const ShowPtr mixed = mixedShow();
    const ShowPtr bench = benchShow();
    // With tracking on, rows that end in a fade end on the fade's target (rows 0 and 4 of the
    // mixed show, every row of the bench's): those hashes hold that last write.
    const Case cases[] = {
        {"mixed, tracking", mixed, {.trackingEnabled = true}, "257b10d6ed279121"},
        {"mixed, tracking off", mixed, {.trackingEnabled = false}, "4666e690c2d6c91e"},
        {"mixed, standard rgb",
         mixed,
         {.trackingEnabled = true, .standardRgb = true},
         "158ba48b23596111"},
        {"bench, tracking", bench, {.trackingEnabled = true}, "0a8eb903fb5a2c96"},
        {"bench, tracking off", bench, {.trackingEnabled = false}, "6d1fbfe92a612b63"},
    };
    for (const auto& c : cases) {
        const auto baked = bakeShow(*c.show, c.settings);
        // Tells a bake that produced next to nothing from one whose levels changed. Both checks
        // let the loop go on, so one run reports every case that differs, by name and with its new
        // hash.
        EXPECT_GT(baked.frames.size(), 100u) << c.name;
        EXPECT_EQ(hashOf(baked), c.hash) << c.name;
    }
}
