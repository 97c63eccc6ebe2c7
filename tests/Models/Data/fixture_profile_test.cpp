/*
 * Checks how a fixture profile is read from JSON, addressed, compared, cloned and written back,
 * and how channel names decide its colour layout. Two channel fields need keeping apart: the
 * channel number is the place within the profile, and the DMX address is computed from that number
 * and a start address. The colour mode can be derived from channel names, so the tests also pin
 * down which names count as a colour.
 */
#include "Models/Data/fixture_profile.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
// Numbers the channels from 1 in the order given and leaves their DMX addresses unset.
std::vector<FixtureProfileChannel> named(std::initializer_list<const char*> names) {
    std::vector<FixtureProfileChannel> out;
    int n = 0;
    for (const char* name : names)
        out.push_back({.name = name, .channelNumber = ++n});
    return out;
}
// The channel text is trimmed and lowercased before matching, but name is used as given, so pass
// it in lower case. Escaping makes its characters literal rather than a pattern.
bool stands(const char* channel, const char* name, bool pixelGroups = true) {
    return channelNameMatcher(QRegularExpression::escape(name), pixelGroups)
        .match(QString(channel).toLower().trimmed())
        .hasMatch();
}
} // namespace

// A name may carry a cell or pixel prefix with a number, a trailing number, or a word such as
// level or color. Another word in front, as in Dark Red, rules it out, as do longer words that
// contain it and names joining two colours.
TEST(ChannelNameMatcher, DecidesWhichNamesStandForAName) {
    for (const char* yes : {"Red", "red 2", "Red2", "Cell 3 Red", "PX1 red level", "red cell 4",
                            "  RED  ", "Pixel 12 Red", "red color"})
        EXPECT_TRUE(stands(yes, "red")) << yes;
    for (const char* no : {"Dark Red", "Infrared", "Red/Green", "12red", "redish"})
        EXPECT_FALSE(stands(no, "red")) << no;
    // Without pixel groups only "cell" prefixes and no trailing numbers.
    EXPECT_TRUE(stands("Cell1 red", "red", false));
    EXPECT_FALSE(stands("Pixel 1 Red", "red", false));
    EXPECT_FALSE(stands("red2", "red", false));
}

TEST(ColorChannelMode, DetectsTheLayoutFromChannelNames) {
    // Extra colours don't simply add up. Lime wins over White, giving rgbl for red, green, blue,
    // white and lime. Cyan beside Amber and Lime gives rgbalc, but red, green, blue and cyan stay
    // rgb. White with WW is ww, while Warm White alone is w.
    struct Case {
        std::vector<FixtureProfileChannel> channels;
        ColorChannelMode mode;
    } cases[] = {
        {named({"Red", "Green", "Blue"}), ColorChannelMode::rgb},
        {named({"Red", "Green", "Blue", "White", "Lime"}), ColorChannelMode::rgbl},
        {named({"Red", "Green", "Blue", "Amber", "White", "UV"}), ColorChannelMode::rgbawu},
        {named({"Red", "Green", "Blue", "Amber", "Lime", "Cyan"}), ColorChannelMode::rgbalc},
        {named({"Red", "Green", "Blue", "Cyan"}), ColorChannelMode::rgb},
        {named({"Cell 1 Red", "Cell 1 Green", "Cell 1 Blue"}), ColorChannelMode::rgb},
        {named({"Cyan", "Magenta", "Yellow"}), ColorChannelMode::cmy},
        {named({"White", "WW"}), ColorChannelMode::ww},
        {named({"Warm White"}), ColorChannelMode::w},
        {named({"Dimmer"}), ColorChannelMode::none},
        {{}, ColorChannelMode::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorChannelModeFromChannels(c.channels), c.mode)
            << toString(c.mode).toStdString();
    EXPECT_EQ(colorChannelModeFromString(QString("  RGBA ")), ColorChannelMode::rgba);
    // rgbacl is accepted as another spelling of rgbalc.
    EXPECT_EQ(colorChannelModeFromString(QString("rgbacl")), ColorChannelMode::rgbalc);
    EXPECT_EQ(colorChannelModeFromString(QString("rgbww")), ColorChannelMode::rgbww);
    EXPECT_EQ(colorChannelModeFromString(QString("none")), ColorChannelMode::none);
    EXPECT_EQ(colorChannelModeFromString(std::nullopt), ColorChannelMode::none);
    EXPECT_EQ(storageString(ColorChannelMode::none), "");
    EXPECT_EQ(toString(ColorChannelMode::rgbw), "ColorChannelMode.rgbw");
}

TEST(FixtureProfile, FromMapNumbersChannelsAndFallsBack) {
    Json m = Json::parse(R"({"id": 4, "name": "P", "channels": [
        {"name": "Red"}, {"name": "Green", "number": 5}, {"name": "", "DMXAddress": 9},
        {"name": "Blue", "channelNumber": 7, "segments": [{"name": 1, "start": "5", "end": 200.5}]}],
        "fixture": {"name": "Par"}, "fixture_id": 3, "updated_on": "2024-05-01T12:30:00Z",
        "unknown": 1})");
    const FixtureProfile p = FixtureProfile::fromMap(m);
    ASSERT_EQ(p.channels.size(), 4u);
    EXPECT_EQ(p.channels[0].channelNumber, 1);
    EXPECT_EQ(p.channels[1].channelNumber, 5);
    // A channel without a number takes its place in the list, so the third gets 3, not 6 as if
    // counting on from Green's 5.
    EXPECT_EQ(p.channels[2].channelNumber, 3);
    EXPECT_EQ(p.channels[2].name, "Channel 3");
    EXPECT_EQ(p.channels[2].DMXAddress, 9);
    EXPECT_EQ(p.channels[3].channelNumber, 7);
    const auto& seg = p.channels[3].segments->at(0);
    // Segment fields are read leniently: the number 1 becomes text, while the string 5 and the
    // fraction 200.5 are discarded for the defaults 0 and 255. The wrong types in the next test
    // throw instead.
    EXPECT_EQ(seg.name, "1");
    EXPECT_EQ(seg.start, 0);
    EXPECT_EQ(seg.end, 255);
    EXPECT_EQ(p.colorChannelMode, "rgb"); // derived when missing
    EXPECT_EQ(p.fixtureName, "Par");
    EXPECT_EQ(p.fixtureId, 3);
    EXPECT_EQ(p.createdBy, "");
    EXPECT_EQ(p.updatedOn, DateTime::utc(2024, 5, 1, 12, 30));

    const FixtureProfile empty = FixtureProfile::fromMap(Json::object());
    EXPECT_TRUE(empty.channels.empty());
    EXPECT_EQ(empty.colorChannelMode, "");
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(FixtureProfileChannelSegment::fromMap(Json::object()).end, 255);
}

TEST(FixtureProfile, FromMapRejectsWrongTypes) {
    for (const char* bad : {R"({"id": "4"})", R"({"channels": [1]})", R"({"channels": {}})",
                            R"({"shared": 1})", R"({"channels": [{"lastValue": "x"}]})",
                            R"({"channels": [{"segments": [3]}]})", R"({"fixture": "x"})"}) {
        EXPECT_THROW(FixtureProfile::fromMap(Json::parse(bad)), MapTypeError) << bad;
    }
    // A date that is text but can't be parsed raises FormatError, so callers must expect both
    // exception types.
    EXPECT_THROW(FixtureProfile::fromMap(Json::parse(R"({"updated_on": "soon"})")), FormatError);
}

TEST(FixtureProfile, MapFormsDeriveTheColourMode) {
    FixtureProfile p(2, "P", named({"Red", "Green", "Blue"}), 0, "rgbw", {.isTemplate = true});
    p.channels[0].segments = std::vector<FixtureProfileChannelSegment>{{"Low", 0, 10}};
    const Json j = p.toJSONMap();
    // The stored rgbw is ignored: the map takes the mode from the channels, which are red, green
    // and blue.
    EXPECT_EQ(j["color_mode"], "rgb");
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "channels", "color_mode", "shared",
                                              "is_template", "verified"}));
    EXPECT_EQ(j["channels"][0].dump(),
              R"({"name":"Red","DMXAddress":null,"lastValue":null,"channelNumber":1,)"
              R"("segments":[{"name":"Low","start":0,"end":10}]})");
    EXPECT_EQ(j["channels"][1]["segments"], Json::array());
    const Json d = p.toDatabaseMap();
    EXPECT_EQ(d.begin().key(), "id");
    // The database form adds id in front of the six keys above.
    EXPECT_EQ(d.size(), 7u);
    // Reading the database form back gives the same profile.
    const FixtureProfile back = FixtureProfile::fromMap(d);
    EXPECT_EQ(back.channels.size(), 3u);
    EXPECT_TRUE(back.channels[0].sameFields(p.channels[0]));
    EXPECT_TRUE(back.isTemplate);
}

TEST(FixtureProfile, AddressingFollowsChannelNumbers) {
    FixtureProfile p(1, "P",
                     {{.name = "a", .channelNumber = 1},
                      {.name = "b", .channelNumber = 2},
                      {.name = "c", .channelNumber = 5},
                      {.name = "d"}},
                     0, "");
    // A numbered channel gets start + number - 1, so number 5 lands on 104 and the gap after 2 is
    // kept.
    p.setDMXAddress(100);
    EXPECT_EQ(p.channels[0].DMXAddress, 100);
    EXPECT_EQ(p.channels[1].DMXAddress, 101);
    EXPECT_EQ(p.channels[2].DMXAddress, 104);
    EXPECT_EQ(p.channels[3].DMXAddress, 100); // no number: the start itself
}

TEST(FixtureProfile, CloneNeverSharesChannels) {
    FixtureProfile p(1, "P", named({"a", "b"}), 3, "", {.shared = true});
    p.setDMXAddress(1);
    const FixtureProfile copy = p.cloneWithUpdate({.startingAddress = 50});
    EXPECT_EQ(copy.channels[0].DMXAddress, 50);
    EXPECT_EQ(p.channels[0].DMXAddress, 1); // the original keeps its addresses
    EXPECT_EQ(copy.index, 3);
    EXPECT_EQ(copy.updatedOn, p.updatedOn);
    // An unset option means keep the current value, so shared stays true although it is passed as
    // nullopt.
    const FixtureProfile renamed =
        p.cloneWithUpdate({.name = QString("7"), .shared = std::nullopt});
    EXPECT_EQ(renamed.name, "7");
    EXPECT_TRUE(renamed.shared);
}

TEST(FixtureProfile, EqualityIgnoresVerifiedAndUpdatedOnButSameFieldsDoesNot) {
    FixtureProfile a(1, "P", named({"a"}), 0, "");
    FixtureProfile b = a.cloneWithUpdate({.verified = true, .updatedOn = DateTime::utc(2000)});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.sameFields(b));
    EXPECT_TRUE(a.sameFields(a.cloneWithUpdate({})));
    FixtureProfile c = a.cloneWithUpdate({.name = QString("Q")});
    EXPECT_NE(a, c);
    // softEquals also disregards id, but a different name still counts.
    EXPECT_TRUE(a.softEquals(a.cloneWithUpdate({.id = 9})));
    EXPECT_FALSE(a.softEquals(c));
}

TEST(FixtureProfileChannel, SegmentsCopiesAndColours) {
    FixtureProfileChannel c{
        .name = "Red",
        .lastValue = 4,
        .DMXAddress = 3,
        .channelNumber = 2,
        .segments = std::vector<FixtureProfileChannelSegment>{{"A", 0, 10}, {"B", 10, 20}},
        .segmentError = Json{{"message", "bad"}}};
    // Both segments contain 10, and the first match wins. Ends are inclusive, and 21 lies beyond
    // both.
    EXPECT_EQ(c.getSegmentName(10), "A");
    EXPECT_EQ(c.getSegmentName(15), "B");
    EXPECT_EQ(c.getSegmentName(21), "");
    EXPECT_TRUE(c.hasSegments());
    // A copy drops the segment error, even when nothing else is changed.
    const auto copy = c.copyWithMap({});
    EXPECT_FALSE(copy.segmentError);
    EXPECT_EQ(copy.name, c.name);
    EXPECT_EQ(copy.DMXAddress, 3);
    EXPECT_EQ(copy.segments->size(), 2u);
    EXPECT_EQ(c.copyWithMap({.lastValue = 9}).lastValue, 9);
    // Unlike the channel name matcher, this finds a colour behind another word. The two lookups
    // each have their own fallback colour for names without one.
    EXPECT_EQ(FixtureProfileChannel::matchColor("Deep Blue"), QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(FixtureProfileChannel::matchColor("Pan"), QColor(Qt::black));
    EXPECT_EQ(FixtureProfileChannel::matchNeonColor("Pan"), QColor(31, 140, 249));
}

TEST(FixtureProfile, BlankProfile) {
    // Channels are numbered and addressed from 1, so the last of 8 has 8 for both.
    const FixtureProfile p = createBlankFixtureProfile(8);
    EXPECT_EQ(p.name, "Custom 8ch Profile");
    ASSERT_EQ(p.channels.size(), 8u);
    EXPECT_EQ(p.channels[7].DMXAddress, 8);
    EXPECT_EQ(p.channels[7].channelNumber, 8);
    EXPECT_EQ(p.channels[7].lastValue, 0);
    EXPECT_TRUE(p.channels[7].name.isEmpty());
}

TEST(FixtureProfile, EffectiveColourMode) {
    // A recognised stored mode is normalised and used even though these profiles have no channels;
    // one that isn't recognised gives way to the mode derived from the channels.
    EXPECT_EQ(FixtureProfile(1, "P", {}, 0, " RGBA ").effectiveColorChannelMode(), "rgba");
    EXPECT_EQ(FixtureProfile(1, "P", {}, 0, "rgbacl").effectiveColorChannelMode(), "rgbalc");
    EXPECT_EQ(FixtureProfile(1, "P", named({"Red", "Green", "Blue"}), 0, "junk")
                  .effectiveColorChannelMode(),
              "rgb");
}
