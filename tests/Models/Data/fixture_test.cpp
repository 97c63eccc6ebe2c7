/*
 * Checks how a fixture is read from JSON, written in its two map forms, cloned, compared and
 * searched for channel addresses. Reading a fixture also addresses its active profile from the
 * fixture's start address, and the cloning and lookup tests build on those addresses. The reading
 * tests cover both missing keys, which fall back to defaults, and values of the wrong type, which
 * throw.
 */
#include "Models/Data/fixture.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
// Gives channels names only, so their numbers, and from these their addresses, follow from the
// order of the list.
Json profileMap(std::initializer_list<const char*> names) {
    Json channels = Json::array();
    for (const char* n : names)
        channels.push_back(Json{{"name", n}});
    return Json{{"id", 5}, {"name", "Mode"}, {"channels", channels}};
}
std::vector<int> lookup(const Fixture& f, const char* name, bool pixelGroups) {
    return f.getDMXAddressesOfChannelWithName(name, pixelGroups);
}
} // namespace

TEST(Fixture, FromMapReadsKeysWithFallbacks) {
    Json m = {{"local_id", 12},
              {"id", 40},
              {"name", "Par"},
              {"brandName", "Foo"},
              {"brand", {{"name", "Bar"}}},
              {"starting_dmx_address", 100},
              {"device_mac", "0a:1b:2c:3d:4e:5f"},
              {"active_profile", profileMap({"Red", "Green", "Blue"})},
              {"profiles", Json::array({profileMap({"Dimmer"})})},
              {"parent_fixture", {{"id", 2}, {"name", "Library"}}},
              {"updated_on", "2024-05-01T12:30:00.000250Z"},
              {"unknown_key", true}};
    // Where keys compete, local_id 12 wins over id 40, and the name inside brand wins over
    // brandName. Start address 100 puts the third channel at 100 + 3 - 1 = 102.
    const Fixture f = Fixture::fromMap(m);
    EXPECT_EQ(f.id, 12);
    EXPECT_EQ(f.brandName, "Bar");
    EXPECT_EQ(f.deviceMac.toString(), "0A:1B:2C:3D:4E:5F");
    EXPECT_FALSE(f.shared); // fromMap falls back to false
    EXPECT_EQ(f.universe, 0);
    ASSERT_TRUE(f.activeProfile);
    EXPECT_EQ(f.activeProfile->channels[2].DMXAddress, 102);
    EXPECT_FALSE(f.profileList[0].channels[0].DMXAddress); // offered profiles stay unaddressed
    ASSERT_TRUE(f.parentFixture);
    EXPECT_EQ(f.parentFixture->name, "Library");
    EXPECT_EQ(f.updatedOn.toIso8601(), "2024-05-01T12:30:00.000250Z");

    // A brand object without a name falls back to brandName, and brand may also be plain text.
    Json brandNoName = {{"brandName", "Foo"}, {"brand", Json::object()}};
    EXPECT_EQ(Fixture::fromMap(brandNoName).brandName, "Foo");
    EXPECT_EQ(Fixture::fromMap(Json{{"brand", "Text"}}).brandName, "Text");

    const Fixture bare =
        Fixture::fromMap(Json{{"active_profile", profileMap({"a", "b", "c", "d"})}});
    EXPECT_EQ(bare.activeProfile->channels[3].DMXAddress, 4); // addressed from 1
    EXPECT_EQ(bare.startingDmxAddress, 1);
    EXPECT_EQ(bare.deviceMac, Mac::broadcast);
    // The constructor defaults shared to true, the opposite of what fromMap does for a missing
    // key.
    EXPECT_TRUE(Fixture(1, "x", std::nullopt, "", 0, 1, std::nullopt, {}, nullptr).shared);
}

TEST(Fixture, FromMapFailsClearly) {
    EXPECT_THROW(Fixture::fromMap(Json{{"universe", "1"}}), MapTypeError);
    EXPECT_THROW(Fixture::fromMap(Json{{"brand", 3}}), MapTypeError);
    EXPECT_THROW(Fixture::fromMap(Json{{"profiles", Json::array({1})}}), MapTypeError);
    // This is a string, as required, but holds too few bytes, so it is a format error and not a
    // type error.
    EXPECT_THROW(Fixture::fromMap(Json{{"device_mac", "00:11"}}), FormatError);
    EXPECT_THROW(Fixture::fromMap(Json::array()), MapTypeError);
}

TEST(Fixture, MapFormsKeepKeyOrder) {
    Fixture f = Fixture::fromMap(Json{{"id", 3},
                                      {"name", "Par"},
                                      {"brandName", "Foo"},
                                      {"patch_id", 9},
                                      {"active_profile", profileMap({"Red"})},
                                      {"parent_fixture", {{"id", 2}}}});
    // The JSON form leaves out id, wraps brand and active profile in data objects and reduces the
    // parent to its id. The database form keeps the brand as plain text and the parent as an
    // object.
    const Json j = f.toJSONMap();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"name", "active_profile", "brand", "brand_name", "patch_id",
                                        "parent_fixture_id", "profiles", "unique_dmx_id",
                                        "starting_dmx_address", "universe", "shared", "verified",
                                        "deprecated", "device_mac", "device_port_index"}));
    EXPECT_EQ(j["brand"].dump(), R"({"data":{"name":"Foo"},"on_conflict":{"constraint":)"
                                 R"("brands_name_key","update_columns":"name"}})");
    EXPECT_EQ(j["active_profile"]["data"]["name"], "Mode");
    EXPECT_EQ(j["parent_fixture_id"], 2);
    const Json d = f.toDatabaseMap();
    EXPECT_EQ(d["brand"], "Foo");
    EXPECT_EQ(d["parent_fixture"]["id"], 2);
    // The database form reads back into an equal fixture.
    Json back = d;
    back["brandName"] = back["brand"];
    EXPECT_EQ(Fixture::fromMap(back), f);
}

TEST(Fixture, CloneReaddressesItsOwnProfileOnly) {
    Fixture f = Fixture::fromMap(Json{{"starting_dmx_address", 10},
                                      {"active_profile", profileMap({"a", "b"})},
                                      {"parent_fixture", {{"id", 2}}}});
    // The clone has a profile of its own: channel 2 moves to 20 + 1 = 21 while the source still
    // has 10 + 1 = 11.
    const Fixture moved = f.cloneWithUpdate({.startingAddress = 20});
    EXPECT_EQ(moved.startingDmxAddress, 20);
    EXPECT_EQ(moved.activeProfile->channels[1].DMXAddress, 21);
    EXPECT_EQ(f.activeProfile->channels[1].DMXAddress, 11); // original untouched
    EXPECT_NE(moved.parentFixture, f.parentFixture);        // own parent object
    EXPECT_EQ(moved.parentFixture->id, 2);
    // Passing nullopt keeps the current MAC, so it can't be used to clear it.
    const Fixture same = f.cloneWithUpdate({.deviceMAC = std::nullopt});
    EXPECT_EQ(same.deviceMac, f.deviceMac);
    EXPECT_EQ(same.activeProfile->channels[0].DMXAddress, 10);
    EXPECT_TRUE(same.sameFields(f));
}

TEST(Fixture, LooksUpAddressesByChannelName) {
    Fixture f = Fixture::fromMap(
        Json{{"active_profile", profileMap({"Intensity", "dimmer", "Dimmer 2", "Red", "Cell 1 Red",
                                            "Pixel 1 Red", "red2", "Cell1 red"})}});
    // Intensity counts as a dimmer, which brings in address 1. Dimmer 2 at address 3 needs pixel
    // groups, because only then are trailing numbers accepted.
    EXPECT_EQ(lookup(f, "Dimmer", true), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lookup(f, "Dimmer", false), (std::vector<int>{1, 2}));
    EXPECT_EQ(lookup(f, " RED ", true), (std::vector<int>{4, 5, 6, 7, 8}));
    // Pixel 1 Red at 6 and red2 at 7 drop out, while both cell spellings stay.
    EXPECT_EQ(lookup(f, "red", false), (std::vector<int>{4, 5, 8}));
    EXPECT_TRUE(lookup(Fixture::empty(), "red", true).empty());
    f.activeProfile->channels[3].DMXAddress.reset();
    EXPECT_EQ(lookup(f, "red", false), (std::vector<int>{5, 8})); // no address: skipped
    EXPECT_TRUE(lookup(f, "r(e", true).empty());                  // escaped, no regex error
}

TEST(Fixture, EqualityByHashIgnoresUpdatedOn) {
    Fixture a = Fixture::empty();
    Fixture b = Fixture::empty();
    b.updatedOn = DateTime::utc(1999);
    b.verified = true;
    // Neither verified nor updatedOn takes part in equality, while name does.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.sameFields(b));
    b.name = "Other";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString(),
              "Fixture 0:  None has 0 profiles. Current Profile = null, Current Patch "
              "ID = null");
}
