/*
 * Pins the behaviour that KL_SNAPSHOT and KL_SNAPSHOT_BRACES give a plain struct: JSON, readable
 * text, equality and hashing. Two small local structs stand in for real models, and demo()
 * supplies the populated sample that is compared with literal strings or with altered copies of
 * itself. copyWith is written by hand here, on top of kl::Arg. Changing a default, a field or the
 * field order in DemoSnapshot changes the expected strings too.
 */
#include "Models/Data/flat/snapshot_support.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace {

struct DemoSnapshot {
    int localId = 0;
    std::optional<int> serverId;
    QString name;
    double rate = 1.0;
    bool on = false;
    std::optional<kl::DateTime> updatedOn;
    std::optional<std::vector<int>> ids;

    // The order of this list is the order of the keys in the JSON and of the fields in the text.
    KL_SNAPSHOT(DemoSnapshot, localId, serverId, name, rate, on, updatedOn, ids)

    struct CopyWithArgs {
        // Wrapping the optional in Arg gives three states: not passed, passed as empty, passed
        // with a value.
        kl::Arg<int> localId;
        kl::Arg<std::optional<int>> serverId;
        kl::Arg<std::optional<kl::DateTime>> updatedOn;
    };
    // Starts from a full copy, so a field whose Arg was not given keeps its current value.
    DemoSnapshot copyWith(const CopyWithArgs& a) const {
        DemoSnapshot c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.updatedOn.applyTo(c.updatedOn);
        return c;
    }
};

struct BraceSnapshot {
    int localId = 0;
    QString name;
    KL_SNAPSHOT_BRACES(BraceSnapshot, localId, name)
};

// Leaves `on` at its default of false. The 250 microseconds make the tests notice any loss of
// precision below a millisecond.
DemoSnapshot demo() {
    return DemoSnapshot{.localId = 3,
                        .serverId = 9,
                        .name = "Stage",
                        .rate = 1.0,
                        .updatedOn = kl::DateTime::utc(2024, 5, 1, 12, 30).addMicroseconds(250),
                        .ids = std::vector<int>{7, 3}};
}

} // namespace

TEST(SnapshotSupport, JsonHasEveryKeyInOrderWithNullsAndIsoTimes) {
    EXPECT_EQ(demo().toJsonText(),
              R"({"localId":3,"serverId":9,"name":"Stage","rate":1.0,"on":false,)"
              R"("updatedOn":"2024-05-01T12:30:00.000250Z","ids":[7,3]})");
    // An empty optional keeps its key and is written as null.
    EXPECT_EQ(DemoSnapshot{}.toJsonText(),
              R"({"localId":0,"serverId":null,"name":"","rate":1.0,"on":false,)"
              R"("updatedOn":null,"ids":null})");
}

TEST(SnapshotSupport, TextForm) {
    EXPECT_EQ(demo().toString(), "DemoSnapshot(localId: 3, serverId: 9, name: Stage, rate: 1.0, "
                                 "on: false, updatedOn: 2024-05-01 12:30:00.000250Z, ids: [7, 3])");
    EXPECT_EQ(DemoSnapshot{}.toString(), "DemoSnapshot(localId: 0, serverId: null, name: , "
                                         "rate: 1.0, on: false, updatedOn: null, ids: null)");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((BraceSnapshot{.localId = 1, .name = "G"}).toString(),
              "BraceSnapshot{localId: 1, name: G}");
}

TEST(SnapshotSupport, CopyWithTellsLeftOutFromExplicitNone) {
    auto d = demo();
    EXPECT_EQ(d.copyWith({}), d);
    // nullopt counts as a passed value, so it clears the field, whereas the `{}` above changed
    // nothing.
    auto cleared = d.copyWith({.serverId = std::nullopt, .updatedOn = std::nullopt});
    EXPECT_FALSE(cleared.serverId);
    EXPECT_FALSE(cleared.updatedOn);
    EXPECT_EQ(cleared.localId, 3);
    auto moved = d.copyWith({.localId = 5});
    EXPECT_EQ(moved.serverId, 9);
    EXPECT_EQ(moved.localId, 5);
}

TEST(SnapshotSupport, EqualityAndHashCoverEveryField) {
    auto a = demo();
    auto b = demo();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    // Same numbers in another order: the list is compared by position.
    b.ids = std::vector<int>{3, 7};
    EXPECT_NE(a, b);
    b = demo();
    b.updatedOn = b.updatedOn->toLocal(); // same instant, other zone flag
    EXPECT_NE(a, b);
    // Three inserts leave two elements, because demo() equals `a` in both hash and value.
    std::unordered_set<DemoSnapshot> s{a, demo(), DemoSnapshot{}};
    EXPECT_EQ(s.size(), 2u);
}

TEST(SnapshotSupport, DirectTextMatchesTheMapDump) {
    for (const char* name : {"plain", "quote \" back \\ slash", "tab\tnew\nline\x01", "caf\xC3\xA9",
                             "\xF0\x9F\x8E\xB5 note", ""}) {
        DemoSnapshot d = demo();
        d.name = QString::fromUtf8(name);
        // 0.1 has no exact binary form, so both writers must also agree on how a double is rounded
        // to text.
        d.rate = 0.1;
        EXPECT_EQ(d.toJsonUtf8(), d.toJson().dump()) << name;
    }
    DemoSnapshot lone = demo();
    lone.name = QString(QChar(0xD800)); // a lone surrogate is written as U+FFFD
    EXPECT_NE(lone.toJsonUtf8().find("\"name\":\"\xEF\xBF\xBD\""), std::string::npos);
    EXPECT_EQ(DemoSnapshot{}.toJsonUtf8(), DemoSnapshot{}.toJson().dump());
}
