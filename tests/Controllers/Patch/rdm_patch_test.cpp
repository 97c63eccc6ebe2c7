/*
 * Follows RDM devices from a scan to stored fixtures. The first test calls the matching function
 * directly with a hand-made library and ports; the others drive a notifier that scans a scripted
 * controller, keeps the results and patches a selection into a test database. Calls go in that
 * order: library rows first, then the scan, then the patch, which works on the results of the last
 * scan. The final test destroys the notifier while its patch is under way, using blocked
 * transactions to fix the moment.
 */
#include "Controllers/Patch/rdm_patch.h"

#include "Controllers/Helpers/show_editing_support.h"
#include "Controllers/Patch/scripted_rdm_controller.h"
#include "Providers/actions/patch_actions.h"
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <QPromise>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

// Builds a JSON array of n channels numbered from 1. QString::arg replaces every %1 at once, so a
// single argument fills both the name and the number.
QString channels(int n) {
    QStringList parts;
    for (int i = 1; i <= n; ++i)
        parts << QString(R"({"name":"C%1","channelNumber":%1})").arg(i);
    return "[" + parts.join(",") + "]";
}

// The number of channels in the JSON is what matching compares with a device's footprint.
FixtureProfileSnapshot prof(std::int64_t id, int n, std::int64_t owner) {
    return {.localId = id, .channelsJson = channels(n), .fixtureLocalId = owner};
}

// The manufacturer part is fixed, so a test can name a device again later by building the same UID
// from its id alone.
RdmDeviceState device(std::uint32_t id, std::optional<int> model, std::optional<int> address,
                      std::optional<int> footprint) {
    return {RDMUid::fromParts(0x4a4c, id),
            RdmDeviceSummary{QString("D%1").arg(id), model, address, footprint}};
}

using ScriptedController = kltest::ScriptedRdmController;

} // namespace

TEST(RdmPatchTest, MatchesByModelAndFootprintAndSortsByUniverseAndAddress) {
    const std::vector<FixtureSnapshot> library{
        {.localId = 1, .name = "Spot", .activeProfileId = 11, .rdmDeviceModel = 0x10},
        {.localId = 2, .name = "Wash", .rdmDeviceModel = 0x20},
        {.localId = 3, .name = "Odd", .rdmDeviceModel = 0x30},
    };
    // Profile 12 also has 8 channels and comes after 11, so picking 11 shows that the active
    // profile beats the later one.
    const std::map<std::int64_t, std::vector<FixtureProfileSnapshot>> profiles{
        {1, {prof(10, 8, 1), prof(11, 8, 1), prof(12, 8, 1)}}, // active 11 wins
        {2, {prof(20, 4, 2), prof(21, 4, 2)}},                 // no active: the later
        {3, {prof(30, 3, 3)}},
    };
    std::map<int, RdmPortState> ports;
    // Port 0 carries universe 2 and port 1 universe 1, so walking the ports in key order would not
    // give the expected order.
    ports[0] = {0,
                2,
                {device(1, 0x10, 100, 8), device(2, 0x20, 1, 4), device(3, std::nullopt, 50, 4),
                 RdmDeviceState{RDMUid::fromParts(1, 9), std::nullopt}}};
    ports[1] = {1,
                1,
                {device(4, 0x30, 200, 6), device(5, 0x99, 300, 2), device(6, 0x10, 510, 8),
                 device(7, 0x20, std::nullopt, 4), device(8, 0x20, 0, 4)}};
    std::vector<QString> log;
    // The profile lookup uses at(), which throws for an id outside the map, so matching may only
    // ask for fixtures in the library.
    const auto r = matchRdmDevicesToFixtures(
        library, ports, [&](std::int64_t id) { return profiles.at(id); },
        [&](const QString& m) { log.push_back(m); });

    struct Row {
        std::uint32_t device;
        int universe, address;
        std::optional<std::int64_t> profile;
    };
    // Sorted by universe, then address. A device without a usable address is listed at 0 and so
    // heads its universe.
    const std::vector<Row> want{
        {7, 1, 0, {}},   {8, 1, 0, {}},  // missing or zero address: unrecognised
        {4, 1, 200, {}},                 // model known, no profile of 6 channels
        {5, 1, 300, {}},                 // model unknown
        {6, 1, 510, {}},                 // 510 + 8 - 1 > 512: never patched
        {2, 2, 1, 21},   {3, 2, 50, {}}, // no model id
        {1, 2, 100, 11},
    };
    // Nine devices go in and eight results come out; the check stops the test before the loop
    // could index past the end.
    ASSERT_EQ(r.size(), want.size()); // the device without a summary gives no result
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r[i].uid.deviceId(), want[i].device) << i;
        EXPECT_EQ(r[i].universe, want[i].universe) << i;
        EXPECT_EQ(r[i].address, want[i].address) << i;
        EXPECT_EQ(r[i].matched(), bool(want[i].profile)) << i;
        if (want[i].profile) {
            EXPECT_EQ(r[i].profile->localId, *want[i].profile) << i;
        }
    }
    EXPECT_EQ(RDMUid::fromParts(0x4a4c, 1).toString(), "0x4a4c0001");
    EXPECT_EQ(RDMUid::fromParts(0x4a4c, 1).toFormattedString(), "4A4C:00000001");
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Device 0x4a4c0005 (D5): no parent fixture with rdmDeviceModel 0x0099"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Device 0x010009: no summary available, skipping"),
              log.end());
}

TEST(RdmPatchTest, ScanAndPatchTheSelectionAgainstAScriptedController) {
    ShowDb db;
    FixtureActionsNotifier actions(db.store, [] { return QString("u1"); });
    // The returned id becomes the profile's owner below, so the fixture has to be stored first.
    const auto library = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Spot", .deviceMac = "0a:0b:0c:0d:0e:0f", .rdmDeviceModel = 0x10},
        WriteSource::server));
    await(db.cache->fixtureProfileRepo->upsert(
        FixtureProfileSnapshot{.channelsJson = channels(2), .fixtureLocalId = library},
        WriteSource::server));
    // The patch already holds one fixture (from ShowDb).
    ScriptedController node;
    node.script[0] = {
        0, 3, {device(1, 0x10, 100, 2), device(2, 0x10, 1, 2), device(3, 0x77, 5, 2)}};

    RdmPatchNotifier rdm(db.store, actions, db.patchId);
    await(rdm.scanNode(node));
    ASSERT_EQ(rdm.status(), RdmPatchNotifier::Status::data);
    // The unmatched device 3 is still listed as a result; it only drops out when patching.
    ASSERT_EQ(rdm.results().size(), 3u);

    const auto made =
        await(rdm.patchSelected({RDMUid::fromParts(0x4a4c, 1), RDMUid::fromParts(0x4a4c, 2),
                                 RDMUid::fromParts(0x4a4c, 3)})); // 3 is not matched
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].startingDmxAddress, 1); // result order: by address
    // Numbering goes on after the fixture already in the patch, and follows address order: device
    // 2 at address 1 gets "2", device 1 at address 100 gets "3".
    EXPECT_EQ(made[0].uniqueDmxId, QString("2"));
    EXPECT_EQ(made[1].uniqueDmxId, QString("3"));
    EXPECT_EQ(made[1].universe, 3);
    EXPECT_EQ(made[1].parentFixtureId, library);
    EXPECT_EQ(made[1].deviceMac, QString("0a:0b:0c:0d:0e:0f")); // the library's link, not the node
    EXPECT_EQ(await(db.cache->patchRepo->getFixtureIdsForPatch(db.patchId)).size(), 3u);

    node.fail = true;
    await(rdm.scanNode(node));
    EXPECT_EQ(rdm.status(), RdmPatchNotifier::Status::error);
    EXPECT_EQ(rdm.errorText(), "port timed out");
    // The script still holds the devices and the earlier scan had matched this one, yet after a
    // failed scan nothing can be patched.
    EXPECT_TRUE(await(rdm.patchSelected({RDMUid::fromParts(0x4a4c, 1)})).empty());
}

// A notifier that goes in the middle of a patch lets the run go: the future it handed out ends
// (cancelled) instead of waiting for ever, and the copy stored before it went stays.
TEST(RdmPatchTest, ANotifierGoneMidPatchEndsItsFuture) {
    ShowDb db;
    FixtureActionsNotifier actions(db.store, [] { return QString("u1"); });
    const auto library = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Spot", .rdmDeviceModel = 0x10}, WriteSource::server));
    await(db.cache->fixtureProfileRepo->upsert(
        FixtureProfileSnapshot{.channelsJson = channels(2), .fixtureLocalId = library},
        WriteSource::server));
    ScriptedController node;
    node.script[0] = {0, 3, {device(1, 0x10, 100, 2), device(2, 0x10, 1, 2)}};
    // Held by pointer so that the test can destroy it halfway through the patch.
    auto rdm = std::make_unique<RdmPatchNotifier>(db.store, actions, db.patchId);
    await(rdm->scanNode(node));
    ASSERT_EQ(rdm->results().size(), 2u);
    const auto before = await(db.cache->patchRepo->getFixtureIdsForPatch(db.patchId)).size();

    // The database worker is held twice: the patch's first read waits behind the first hold,
    // its first copy behind the second.
    std::promise<void> first, second;
    std::atomic<bool> secondHeld{false};
    // The worker's queue is built up as: this hold, the patch's read, the second hold, the first
    // copy.
    auto a = db.cache->db().transaction(
        [g = first.get_future().share()](kl::sql::SqlSession&) { g.wait(); });
    auto made = rdm->patchSelected({RDMUid::fromParts(0x4a4c, 1), RDMUid::fromParts(0x4a4c, 2)});
    auto b = db.cache->db().transaction(
        [g = second.get_future().share(), &secondHeld](kl::sql::SqlSession&) {
            // Set on the database worker and polled from the test thread, hence the atomic. Once
            // it is true, the read queued ahead of it has run.
            secondHeld = true;
            g.wait();
        });
    first.set_value();
    ASSERT_TRUE(waitFor([&] { return secondHeld.load(); }));
    for (int i = 0; i < 5; ++i) // the read's answer: the first copy is asked for
        QCoreApplication::processEvents();
    // The first copy is queued but cannot have run yet, because the worker still waits on the
    // second hold.
    rdm.reset();
    second.set_value();
    ASSERT_TRUE(waitFor([&] { return made.isFinished(); }));
    EXPECT_TRUE(made.isCanceled());
    // One more, not two: the copy already queued is stored, and the second is never asked for.
    EXPECT_EQ(await(db.cache->patchRepo->getFixtureIdsForPatch(db.patchId)).size(), before + 1);
}
