/*
 * Pins how fixture-side entities become flat snapshot records and how a profile record becomes an
 * entity again. Each test fills an entity or a record by hand, converts or copies it, and compares
 * the outcome with literals, so a changed key, default or text format fails an expectation. The
 * tests share no state; the one that expects fixed dates installs its own virtual clock.
 */
#include "Controllers/Helpers/clock.h"
#include "Models/Data/flat/fixture_group_snapshot.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(FixtureSnapshot, JsonHasAllKeysWithNullsAndMicroseconds) {
    kl::ScopedVirtualClock vc;
    // Both dates in the expected JSON equal this virtual time, so the clock must be set before the
    // fixture is built and converted.
    vc->setNow(WallTime(std::chrono::microseconds(1714566600000250LL))); // 2024-05-01 12:30 +250us
    Fixture f(3, "Par", std::nullopt, "Foo", 1, 10, std::nullopt, {}, nullptr, {.patchId = 4});
    const FixtureSnapshot s = toSnapshot(f);
    EXPECT_FALSE(s.activeProfileId);
    EXPECT_FALSE(s.parentFixtureId);
    EXPECT_EQ(
        s.toJsonText(),
        R"({"localId":3,"serverId":null,"name":"Par","createdOn":"2024-05-01T12:30:00.000250Z",)"
        R"("activeProfileId":null,"parentFixtureId":null,"brandId":null,"createdById":null,)"
        R"("startingDmxAddress":10,"patchId":4,"universe":1,"uniqueDmxId":null,)"
        R"("deviceMac":"FF:FF:FF:FF:FF:FF","devicePortIndex":null,"shared":true,)"
        R"("isDeprecated":false,"updatedOn":"2024-05-01T12:30:00.000250Z","verified":false,)"
        R"("rdmDeviceModel":null})");
    // Naming a field with nullopt clears it, which differs from leaving it out. The cleared key
    // stays in the JSON as null, so the key count remains 19.
    const FixtureSnapshot noDate = s.copyWith({.createdOn = std::nullopt});
    EXPECT_TRUE(noDate.toJson().contains("createdOn"));
    EXPECT_TRUE(noDate.toJson()["createdOn"].is_null());
    EXPECT_EQ(noDate.toJson().size(), 19u);
    EXPECT_NE(noDate, s);
    EXPECT_EQ(s.copyWith({}), s);
    EXPECT_EQ(s.copyWith({}).hashCode(), s.hashCode());
}

TEST(PatchSnapshot, IdListsAndCopyWithClearing) {
    Patch p("Stage",
            {std::make_shared<Fixture>(
                 Fixture(7, "a", std::nullopt, "", 0, 1, std::nullopt, {}, nullptr)),
             std::make_shared<Fixture>(
                 Fixture(3, "b", std::nullopt, "", 0, 1, std::nullopt, {}, nullptr))},
            2);
    p.fixtureGroups.push_back(FixtureGroup(11, "G", {p.fixtures[1]}, {}, 2));
    // The selection is not an element of fixtureGroups, so only group 11 may show up in
    // fixtureGroupIds.
    p.selectedFixtureGroup = p.toFixtureGroup();
    const PatchSnapshot s = toSnapshot(p).copyWith({.serverId = 40});
    const Json j = s.toJson();
    EXPECT_EQ(j["fixtureIds"].dump(), "[7,3]");
    EXPECT_EQ(j["fixtureGroupIds"].dump(), "[11]");
    EXPECT_EQ(s.serverId, 40);
    EXPECT_FALSE(s.copyWith({.serverId = std::nullopt}).serverId);
    EXPECT_EQ(s.copyWith({.name = QString("X")}).serverId, 40);
    // Iteration has to yield the keys in the order they were written; a Json type that sorts its
    // keys would fail the comparison below.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"localId", "serverId", "name", "createdById", "createdOn",
                                        "updatedOn", "fixtureIds", "fixtureGroupIds"}));
}

TEST(FixtureGroupSnapshot, OrderMattersAndTextUsesBraces) {
    const FixtureGroupSnapshot a{.localId = 1,
                                 .name = "G",
                                 .patchLocalId = 2,
                                 .fixtureIds = std::vector<std::int64_t>{1, 2}};
    FixtureGroupSnapshot b = a;
    // Same ids, other order: lists compare position by position, and the hash has to tell these
    // two apart as well.
    b.fixtureIds = std::vector<std::int64_t>{2, 1};
    EXPECT_NE(a, b);
    EXPECT_NE(a.hashCode(), b.hashCode());
    EXPECT_EQ(FixtureGroupSnapshot{}, FixtureGroupSnapshot{}); // two missing lists are equal
    EXPECT_EQ(a.toString(), "FixtureGroupSnapshot{localId: 1, serverId: null, name: G, "
                            "patchLocalId: 2, updatedOn: null, fixtureIds: [1, 2]}");
    // The extra parentheses keep the commas inside the braces from splitting the macro argument.
    // The code 0x7FF0 prints in decimal, as 32752.
    EXPECT_EQ(
        (BrandSnapshot{.localId = 1, .name = "Foo", .estaManufacturerCode = 0x7FF0}).toString(),
        "BrandSnapshot(localId: 1, serverId: null, name: Foo, updatedOn: null, "
        "estaManufacturerCode: 32752)");
}

TEST(FixtureProfileSnapshot, RoundTripsAProfile) {
    FixtureProfile p(12, "Mode",
                     {{.name = "Red", .lastValue = 5, .channelNumber = 1},
                      {.name = "Green",
                       .channelNumber = 2,
                       .segments = std::vector<FixtureProfileChannelSegment>{{"Low", 0, 9}}},
                      {.name = "", .channelNumber = 3}},
                     4, "rgb",
                     {.shared = true,
                      .verified = true,
                      .isTemplate = true,
                      .fixtureName = "Par",
                      .fixtureId = 9});
    // With the base address at 10, channel 3 gets 10 + 3 - 1 = 12, and that address has to survive
    // the trip through the channel document.
    p.setDMXAddress(10);
    const FixtureProfileSnapshot s = toSnapshot(p);
    EXPECT_EQ(s.localId, 12);
    EXPECT_TRUE(s.isTemplate);
    EXPECT_EQ(s.fixtureLocalId, 9);
    const FixtureProfile back = s.toFixtureProfile();
    EXPECT_EQ(back.id, 12);
    EXPECT_EQ(back.name, "Mode");
    EXPECT_TRUE(back.shared);
    EXPECT_TRUE(back.verified);
    // The template flag, the index 4 and the fixture name are not restored, although the record
    // itself does hold isTemplate as true.
    EXPECT_FALSE(back.isTemplate);
    EXPECT_EQ(back.index, 0);
    EXPECT_EQ(back.fixtureName, "");
    // A fatal assertion, because the lines below index the list and would read past its end if
    // channels were lost.
    ASSERT_EQ(back.channels.size(), 3u);
    EXPECT_TRUE(back.channels[0].sameFields(p.channels[0]));
    EXPECT_TRUE(back.channels[1].sameFields(p.channels[1]));
    EXPECT_EQ(back.channels[2].name, "Channel 3");
    EXPECT_EQ(back.channels[2].DMXAddress, 12);
}

TEST(FixtureProfileSnapshot, RebuildsNamesNumbersAndColourMode) {
    const FixtureProfileSnapshot s{
        .localId = 12,
        .channelsJson = R"([{"name":"Red"},{"name":"Green","number":3},{"name":"Blue"}])",
        .colorMode = ""};
    const FixtureProfile p = s.toFixtureProfile();
    // Without a stored name the local id supplies one, unless the caller passes a default as
    // further down.
    EXPECT_EQ(p.name, "Fixture Profile 12");
    EXPECT_EQ(p.colorChannelMode, "rgb");
    // A channel without a number takes its position plus one: the first gets 1 and the third gets
    // 3. The second states 3 itself, so duplicates are kept rather than renumbered.
    EXPECT_EQ(p.channels[0].channelNumber, 1);
    EXPECT_EQ(p.channels[1].channelNumber, 3);
    EXPECT_EQ(p.channels[2].channelNumber, 3);
    EXPECT_EQ(s.toFixtureProfile(QString("Dflt")).name, "Dflt");
    // A record without a channel document gives an empty list, not an error.
    EXPECT_TRUE(FixtureProfileSnapshot{}.toChannels().empty());
    // Text that cannot be parsed is a FormatError, and so is 1e999, which is too large for a
    // double.
    EXPECT_THROW((FixtureProfileSnapshot{.channelsJson = "{"}).toChannels(), FormatError);
    EXPECT_THROW((FixtureProfileSnapshot{.channelsJson = R"([{"name":"R","lastValue":1e999}])"})
                     .toChannels(),
                 FormatError);
    // Valid JSON of the wrong shape is a different error: an object where a list is needed, or a
    // list element that is not a map.
    EXPECT_THROW((FixtureProfileSnapshot{.channelsJson = "{}"}).toChannels(), MapTypeError);
    EXPECT_THROW((FixtureProfileSnapshot{.channelsJson = "[1]"}).toChannels(), MapTypeError);
}
