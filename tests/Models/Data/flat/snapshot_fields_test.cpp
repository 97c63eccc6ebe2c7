// The snapshot records are the outbox payloads and the repositories' unit of storage, so their
// field order, JSON keys, copy subsets and entity conversions are pinned down here record by
// record.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Models/Data/flat/effects_panel_item_snapshot.h"
#include "Models/Data/flat/effects_panel_show_snapshot.h"
#include "Models/Data/flat/effects_panel_snapshot.h"
#include "Models/Data/flat/fixture_group_snapshot.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_snapshot.h"
#include "Models/Data/flat/show_snapshot.h"
#include "Models/Data/flat/timeline_frame_snapshot.h"
#include "Models/Data/flat/timeline_row_snapshot.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/show.h"
#include "Models/Data/show_playback_file_info.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

using Keys = std::vector<std::string>;

// Gives the keys in iteration order. The comparisons below only mean something if Json keeps the
// order of insertion, since the expected lists follow the field order and not the alphabet.
Keys keysOf(const Json& j) {
    Keys out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

// Names of the fields that are optional and thus none in a default-built record.
template <class R> Keys nullKeys(const R& r) {
    Keys out;
    // The document is kept in a local so that begin and end belong to the same object; calling
    // toJson for each would give iterators of two different documents.
    const Json j = r.toJson();
    // Keys whose value is an empty string, false or 0 are not collected; only a real null counts
    // as a missing value.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_null()) out.push_back(it.key());
    return out;
}

// Naming the nested type through an alias lets a probe fail quietly: for a record without
// CopyWithArgs the constraint is simply not satisfied.
template <class R> using ArgsOf = typename R::CopyWithArgs;
// Tells whether a record offers copyWith arguments at all. Every field probe is false for a record
// without them, so this check is what separates a missing argument type from a missing field.
template <class R>
concept HasCopyWith = requires {
    typename R::CopyWithArgs;
};

// One probe per copyWith field name: does the record's CopyWithArgs take that designator?
#define KL_COPY_PROBE(field)                                                                       \
    template <class R>                                                                             \
    concept Takes_##field = requires {                                                             \
        ArgsOf<R>{.field = {}};                                                                    \
    };
// Each line defines one concept, for example Takes_localId. Because the initialiser depends on R,
// an unknown designator makes the concept false instead of stopping the build. The empty braces
// only ask whether the field exists, so its type does not matter much. A field has to be listed
// here before the assertions below can name it.
KL_COPY_PROBE(localId)
KL_COPY_PROBE(serverId)
KL_COPY_PROBE(name)
KL_COPY_PROBE(createdById)
KL_COPY_PROBE(createdOn)
KL_COPY_PROBE(updatedOn)
KL_COPY_PROBE(patchLocalId)
KL_COPY_PROBE(panelUIJson)
KL_COPY_PROBE(fixtureGroupLocalId)
KL_COPY_PROBE(fixtureLocalId)
KL_COPY_PROBE(orderIndex)
KL_COPY_PROBE(targetsAllFixtures)
KL_COPY_PROBE(layoutIndex)
KL_COPY_PROBE(tempo)
KL_COPY_PROBE(repeat)
KL_COPY_PROBE(totalTime)
KL_COPY_PROBE(notes)
KL_COPY_PROBE(verified)
KL_COPY_PROBE(shared)
KL_COPY_PROBE(isTemplate)
KL_COPY_PROBE(fixtureIds)
KL_COPY_PROBE(estaManufacturerCode)
KL_COPY_PROBE(devicePortIndex)
KL_COPY_PROBE(effectLocalId)
KL_COPY_PROBE(duration)
KL_COPY_PROBE(frameCount)
KL_COPY_PROBE(showLocalId)
#undef KL_COPY_PROBE

} // namespace

// Two things are compared for each record: the full list of keys in order, and the part of them
// that is null in a default-built record. Both expected lists are written out by hand, so a field
// that is added, moved or made optional has to be changed here too.
TEST(SnapshotReview, EveryRecordWritesItsKeysInFieldOrder) {
    // One row per record. The members are filled by position, so actual and expected lists must
    // stay in this order; they share a type, and a swap would compile.
    struct Case {
        const char* record;
        Keys keys;
        Keys expected;
        Keys nulls;
        Keys expectedNulls;
    };
    const Keys qpPanel{"localId",     "serverId",    "name",      "patchLocalId",
                       "panelUIJson", "createdById", "createdOn", "updatedOn"};
    // The two nested documents, effectsJson and iconDataJson, are ordinary keys in this flat list,
    // and the dates close it.
    const Keys qpItem{"localId",
                      "serverId",
                      "panelLocalId",
                      "name",
                      "type",
                      "effectsJson",
                      "iconDataJson",
                      "soloMode",
                      "soloByCategory",
                      "fadeInTime",
                      "fadeOutTime",
                      "category",
                      "fixtureGroupLocalId",
                      "targetsAllFixtures",
                      "orderIndex",
                      "showLocalId",
                      "inhibitor",
                      "createdById",
                      "createdOn",
                      "updatedOn"};
    const Keys preset{"localId",  "serverId",    "name",
                      "itemType", "panelUIJson", "channelUpdatesJson",
                      "category", "createdOn",   "updatedOn"};
    // The name comes late here, after createdOn, unlike in most of the other records where it
    // follows the ids closely.
    const Keys profile{"localId",    "serverId",       "channelsJson", "colorMode",
                       "isTemplate", "fixtureLocalId", "createdById",  "createdOn",
                       "name",       "shared",         "updatedOn",    "verified"};
    // Nineteen keys, the same number that the fixture test expects after a date has been cleared.
    const Keys fixture{
        "localId",         "serverId",    "name",        "createdOn",          "activeProfileId",
        "parentFixtureId", "brandId",     "createdById", "startingDmxAddress", "patchId",
        "universe",        "uniqueDmxId", "deviceMac",   "devicePortIndex",    "shared",
        "isDeprecated",    "updatedOn",   "verified",    "rdmDeviceModel"};
    // The id list of the members comes last, behind the date; patches, shows and timeline rows
    // also end with their id lists.
    const Keys group{"localId", "serverId", "name", "patchLocalId", "updatedOn", "fixtureIds"};
    const Keys patch{"localId",   "serverId",  "name",       "createdById",
                     "createdOn", "updatedOn", "fixtureIds", "fixtureGroupIds"};
    const Keys brand{"localId", "serverId", "name", "updatedOn", "estaManufacturerCode"};
    // Effects carry a creator but no dates, so there is no updatedOn to look for at the end.
    const Keys effect{"localId",
                      "serverId",
                      "name",
                      "type",
                      "channelUpdates",
                      "duration",
                      "sequenceLocalId",
                      "sequenceIndex",
                      "fadeFromLocalId",
                      "fadeToLocalId",
                      "createdById"};
    const Keys effectPreset{"localId",  "serverId", "effectLocalId", "name",
                            "category", "duration", "createdById",   "updatedOn"};
    const Keys panel{"localId", "serverId", "patchLocalId", "name",      "tempo",
                     "type",    "repeat",   "createdById",  "createdOn", "updatedOn"};
    const Keys panelItem{"localId",       "serverId",       "effectsPanelLocalId",
                         "effectLocalId", "fixtureLocalId", "fixtureGroupLocalId",
                         "name",          "layoutIndex",    "slider",
                         "latch",         "panelUIJson",    "inhibitor",
                         "createdById",   "createdOn",      "updatedOn"};
    // A link between a panel and a show: ids and a position, with neither creator nor dates. Its
    // only optional field is the server id.
    const Keys panelShow{"localId", "serverId", "effectsPanelLocalId", "showLocalId", "orderIndex"};
    const Keys show{"localId",         "serverId",         "name",         "bpmMode",
                    "defaultUniverse", "defaultFrameTime", "patchLocalId", "totalTime",
                    "playbackRate",    "createdById",      "createdOn",    "updatedOn",
                    "timelineRowIds"};
    const Keys row{"localId",        "serverId",        "showLocalId", "fixtureGroupLocalId",
                   "fixtureLocalId", "layoutIndex",     "name",        "createdById",
                   "updatedOn",      "timelineFrameIds"};
    // A frame points to its effect and its row by local id; sourcePresetLocalId is the one
    // relation that may be missing.
    const Keys frame{"localId",     "serverId",    "effectLocalId", "timelineRowLocalId",
                     "name",        "layoutIndex", "duration",      "sourcePresetLocalId",
                     "createdById", "updatedOn"};
    const Keys file{"localId",     "serverId",        "name",       "frameCount",
                    "filename",    "recordingLength", "firebaseId", "notes",
                    "createdById", "createdOn",       "updatedOn"};

    // Every optional field of a default-built record is written as null (never left out).
    const Case cases[] = {
        {"QueuePlaybackPanelSnapshot",
         keysOf(QueuePlaybackPanelSnapshot{}.toJson()),
         qpPanel,
         nullKeys(QueuePlaybackPanelSnapshot{}),
         {"serverId", "panelUIJson", "createdById", "createdOn", "updatedOn"}},
        {"QueuePlaybackPanelItemSnapshot",
         keysOf(QueuePlaybackPanelItemSnapshot{}.toJson()),
         qpItem,
         nullKeys(QueuePlaybackPanelItemSnapshot{}),
         {"serverId", "effectsJson", "iconDataJson", "fixtureGroupLocalId", "showLocalId",
          "createdById", "createdOn", "updatedOn"}},
        {"PanelItemPresetSnapshot",
         keysOf(PanelItemPresetSnapshot{}.toJson()),
         preset,
         nullKeys(PanelItemPresetSnapshot{}),
         {"serverId", "panelUIJson", "channelUpdatesJson", "category", "createdOn", "updatedOn"}},
        {"FixtureProfileSnapshot",
         keysOf(FixtureProfileSnapshot{}.toJson()),
         profile,
         nullKeys(FixtureProfileSnapshot{}),
         {"serverId", "channelsJson", "colorMode", "fixtureLocalId", "createdById", "createdOn",
          "name", "updatedOn"}},
        {"FixtureSnapshot",
         keysOf(FixtureSnapshot{}.toJson()),
         fixture,
         nullKeys(FixtureSnapshot{}),
         {"serverId", "createdOn", "activeProfileId", "parentFixtureId", "brandId", "createdById",
          "startingDmxAddress", "patchId", "universe", "uniqueDmxId", "deviceMac",
          "devicePortIndex", "updatedOn", "rdmDeviceModel"}},
        {"FixtureGroupSnapshot",
         keysOf(FixtureGroupSnapshot{}.toJson()),
         group,
         nullKeys(FixtureGroupSnapshot{}),
         {"serverId", "updatedOn", "fixtureIds"}},
        {"PatchSnapshot",
         keysOf(PatchSnapshot{}.toJson()),
         patch,
         nullKeys(PatchSnapshot{}),
         {"serverId", "createdById", "createdOn", "updatedOn", "fixtureIds", "fixtureGroupIds"}},
        {"BrandSnapshot",
         keysOf(BrandSnapshot{}.toJson()),
         brand,
         nullKeys(BrandSnapshot{}),
         {"serverId", "updatedOn", "estaManufacturerCode"}},
        {"EffectSnapshot",
         keysOf(EffectSnapshot{}.toJson()),
         effect,
         nullKeys(EffectSnapshot{}),
         {"serverId", "channelUpdates", "sequenceLocalId", "sequenceIndex", "fadeFromLocalId",
          "fadeToLocalId", "createdById"}},
        {"EffectPresetSnapshot",
         keysOf(EffectPresetSnapshot{}.toJson()),
         effectPreset,
         nullKeys(EffectPresetSnapshot{}),
         {"serverId", "category", "createdById", "updatedOn"}},
        {"EffectsPanelSnapshot",
         keysOf(EffectsPanelSnapshot{}.toJson()),
         panel,
         nullKeys(EffectsPanelSnapshot{}),
         {"serverId", "createdById", "createdOn", "updatedOn"}},
        {"EffectsPanelItemSnapshot",
         keysOf(EffectsPanelItemSnapshot{}.toJson()),
         panelItem,
         nullKeys(EffectsPanelItemSnapshot{}),
         {"serverId", "fixtureLocalId", "fixtureGroupLocalId", "panelUIJson", "createdById",
          "createdOn", "updatedOn"}},
        {"EffectsPanelShowSnapshot",
         keysOf(EffectsPanelShowSnapshot{}.toJson()),
         panelShow,
         nullKeys(EffectsPanelShowSnapshot{}),
         {"serverId"}},
        {"ShowSnapshot",
         keysOf(ShowSnapshot{}.toJson()),
         show,
         nullKeys(ShowSnapshot{}),
         {"serverId", "createdById", "createdOn", "updatedOn", "timelineRowIds"}},
        {"TimelineRowSnapshot",
         keysOf(TimelineRowSnapshot{}.toJson()),
         row,
         nullKeys(TimelineRowSnapshot{}),
         {"serverId", "fixtureGroupLocalId", "fixtureLocalId", "createdById", "updatedOn",
          "timelineFrameIds"}},
        {"TimelineFrameSnapshot",
         keysOf(TimelineFrameSnapshot{}.toJson()),
         frame,
         nullKeys(TimelineFrameSnapshot{}),
         {"serverId", "sourcePresetLocalId", "createdById", "updatedOn"}},
        {"PlaybackFileSnapshot",
         keysOf(PlaybackFileSnapshot{}.toJson()),
         file,
         nullKeys(PlaybackFileSnapshot{}),
         {"serverId", "firebaseId", "notes", "createdById", "createdOn", "updatedOn"}},
    };
    // The lists were already computed while the table was built, so this loop only compares.
    // Expectations are used instead of assertions, so one wrong record does not hide the ones
    // after it.
    for (const auto& c : cases) {
        // All records share the two expectations below, so without this name a failure would not
        // tell which record it belongs to.
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.keys, c.expected);
        // Null keys come out in field order as well, so the expected list is the full key list
        // with the required fields taken out. A field that gains a default drops out of it and
        // fails here.
        EXPECT_EQ(c.nulls, c.expectedNulls);
    }
}

// The subsets are checked while compiling, so a wrong one breaks the build rather than a test run.
// Positive assertions keep callers working; negative ones make it a deliberate step to let
// copyWith change a further field. Only the last few lines run as a test.
TEST(SnapshotReview, CopyWithTakesExactlyItsSubset) {
    // Queue playback records.
    using QP = QueuePlaybackPanelSnapshot;
    static_assert(Takes_createdById<QP> && Takes_localId<QP> && Takes_name<QP> &&
                  Takes_panelUIJson<QP> && Takes_serverId<QP> && Takes_updatedOn<QP>);
    // A copy stays in its patch and keeps its creation date; neither can be passed.
    static_assert(!Takes_patchLocalId<QP> && !Takes_createdOn<QP>);
    using QI = QueuePlaybackPanelItemSnapshot;
    static_assert(Takes_createdById<QI> && Takes_fixtureGroupLocalId<QI> && Takes_localId<QI> &&
                  Takes_orderIndex<QI> && Takes_serverId<QI> && Takes_targetsAllFixtures<QI>);
    // The item's updatedOn is not accepted, unlike the panel's. Code that needs another date has
    // to assign the member on a copy.
    static_assert(!Takes_name<QI> && !Takes_showLocalId<QI> && !Takes_updatedOn<QI>);
    using PP = PanelItemPresetSnapshot;
    // Of the three names tried, only the local id can be replaced; a preset copy keeps its server
    // id and name.
    static_assert(Takes_localId<PP> && !Takes_serverId<PP> && !Takes_name<PP>);

    // Fixture-domain records.
    using FP = FixtureProfileSnapshot;
    static_assert(Takes_localId<FP> && Takes_serverId<FP> && Takes_createdById<FP> &&
                  Takes_name<FP> && Takes_verified<FP> && Takes_fixtureLocalId<FP>);
    // The verified flag can be changed through a copy while shared cannot, although both are plain
    // flags on the same record.
    static_assert(!Takes_isTemplate<FP> && !Takes_createdOn<FP> && !Takes_shared<FP> &&
                  !Takes_updatedOn<FP>);
    using FX = FixtureSnapshot;
    // Fixtures do accept createdOn, which the other records that probe it refuse. The fixture test
    // depends on this when it clears the date.
    static_assert(Takes_localId<FX> && Takes_createdOn<FX> && Takes_updatedOn<FX> &&
                  Takes_name<FX>);
    static_assert(!Takes_devicePortIndex<FX> && !Takes_shared<FX> && !Takes_verified<FX>);
    using FG = FixtureGroupSnapshot;
    static_assert(Takes_localId<FG> && Takes_serverId<FG> && Takes_patchLocalId<FG> &&
                  Takes_fixtureIds<FG>);
    // The member list can be replaced as a whole, but the name and the date stay as they were.
    static_assert(!Takes_name<FG> && !Takes_updatedOn<FG>);
    using PA = PatchSnapshot;
    // Both the id list and the server id are open to a copy, so a patch can be given new
    // references without rebuilding it from the entity.
    static_assert(Takes_localId<PA> && Takes_serverId<PA> && Takes_name<PA> &&
                  Takes_createdById<PA> && Takes_updatedOn<PA> && Takes_fixtureIds<PA>);
    static_assert(!Takes_createdOn<PA>);
    using BR = BrandSnapshot;
    // For a brand the local id is the only probed field that can change.
    static_assert(Takes_localId<BR> && !Takes_serverId<BR> && !Takes_name<BR> &&
                  !Takes_updatedOn<BR> && !Takes_estaManufacturerCode<BR>);

    // Effect-domain records.
    using EF = EffectSnapshot;
    static_assert(Takes_localId<EF> && Takes_serverId<EF>);
    // Name, duration and creator of an effect are fixed once the record exists; the ids are what a
    // copy may replace.
    static_assert(!Takes_name<EF> && !Takes_duration<EF> && !Takes_createdById<EF>);
    using EP = EffectPresetSnapshot;
    static_assert(Takes_localId<EP> && Takes_serverId<EP> && Takes_createdById<EP>);
    // The effect a preset refers to cannot be swapped through copyWith, so it has to be right when
    // the record is made.
    static_assert(!Takes_name<EP> && !Takes_effectLocalId<EP> && !Takes_updatedOn<EP>);
    using PN = EffectsPanelSnapshot;
    // Tempo and repeat are open here, so playback settings can change without a new conversion.
    static_assert(Takes_localId<PN> && Takes_serverId<PN> && Takes_name<PN> && Takes_tempo<PN> &&
                  Takes_repeat<PN> && Takes_createdById<PN> && Takes_updatedOn<PN>);
    static_assert(!Takes_patchLocalId<PN> && !Takes_createdOn<PN>);
    using PI = EffectsPanelItemSnapshot;
    // Both the fixture and the group id are accepted, so a copy can move an item from one kind of
    // target to the other by clearing one and setting the other in the same call.
    static_assert(Takes_localId<PI> && Takes_serverId<PI> && Takes_fixtureLocalId<PI> &&
                  Takes_fixtureGroupLocalId<PI> && Takes_layoutIndex<PI> && Takes_createdById<PI>);
    static_assert(!Takes_name<PI> && !Takes_effectLocalId<PI> && !Takes_updatedOn<PI>);
    // EffectsPanelShowSnapshot has no argument type at all. The second half proves that the
    // concept can also be true, so the negation is not satisfied by accident.
    static_assert(!HasCopyWith<EffectsPanelShowSnapshot> && HasCopyWith<EffectSnapshot>);

    // Show-domain records.
    using SH = ShowSnapshot;
    static_assert(Takes_localId<SH> && Takes_serverId<SH> && Takes_patchLocalId<SH> &&
                  Takes_totalTime<SH> && Takes_createdById<SH> && Takes_updatedOn<SH>);
    // Total time and patch may change with a copy, the show's name and creation date may not.
    static_assert(!Takes_name<SH> && !Takes_createdOn<SH>);
    using RO = TimelineRowSnapshot;
    static_assert(Takes_localId<RO> && Takes_fixtureGroupLocalId<RO> && Takes_fixtureLocalId<RO> &&
                  Takes_layoutIndex<RO> && Takes_createdById<RO>);
    // A row can change its target, position and creator, but it remains in the same show.
    static_assert(!Takes_showLocalId<RO> && !Takes_name<RO> && !Takes_updatedOn<RO>);
    using FR = TimelineFrameSnapshot;
    // Of the probed fields, a frame refuses only the name; effect, position, length and date can
    // all be replaced.
    static_assert(Takes_localId<FR> && Takes_serverId<FR> && Takes_effectLocalId<FR> &&
                  Takes_layoutIndex<FR> && Takes_duration<FR> && Takes_createdById<FR> &&
                  Takes_updatedOn<FR>);
    static_assert(!Takes_name<FR>);
    using PF = PlaybackFileSnapshot;
    static_assert(Takes_localId<PF> && Takes_name<PF> && Takes_notes<PF> && Takes_createdById<PF> &&
                  Takes_updatedOn<PF>);
    // The server id cannot be passed, so a copy keeps the one it has. The check on serverId
    // further down sees exactly that.
    static_assert(!Takes_serverId<PF> && !Takes_frameCount<PF> && !Takes_createdOn<PF>);

    // An explicit none clears an optional field that copyWith takes; nothing else changes.
    const PlaybackFileSnapshot f{.localId = 2, .serverId = 9, .name = "R", .createdById = "u"};
    // Clears the creator alone, leaving the server id 9 in place.
    const auto cleared = f.copyWith({.createdById = std::nullopt});
    EXPECT_FALSE(cleared.createdById);
    EXPECT_EQ(cleared.serverId, 9);
    // Putting the creator back has to give a record equal to the first one, which shows that the
    // clearing changed no other field.
    EXPECT_EQ(cleared.copyWith({.createdById = QString("u")}), f);
}

// Uses one record for both text forms. Fields that are not set print their defaults, such as false
// for bpmMode and 1000 for defaultFrameTime, so the literals pin those defaults too.
TEST(SnapshotReview, TextFormsPrintEveryFieldInOrder) {
    const ShowSnapshot s{.localId = 3,
                         .name = "Intro",
                         .patchLocalId = 2,
                         .totalTime = 900,
                         .playbackRate = 1.5,
                         .updatedOn = DateTime::utc(2024, 5, 1, 12, 30, 0, 0, 250),
                         .timelineRowIds = std::vector<std::int64_t>{7, 3, 9}};
    // Lists print with a blank after each comma here, and without one in the JSON text below.
    EXPECT_EQ(s.toString(),
              "ShowSnapshot(localId: 3, serverId: null, name: Intro, bpmMode: false, "
              "defaultUniverse: 0, defaultFrameTime: 1000, patchLocalId: 2, totalTime: 900, "
              "playbackRate: 1.5, createdById: null, createdOn: null, "
              "updatedOn: 2024-05-01 12:30:00.000250Z, timelineRowIds: [7, 3, 9])");
    // The last DateTime argument is microseconds, so 250 gives six fractional digits in this form
    // as well.
    EXPECT_EQ(s.toJsonText(),
              R"({"localId":3,"serverId":null,"name":"Intro","bpmMode":false,)"
              R"("defaultUniverse":0,"defaultFrameTime":1000,"patchLocalId":2,"totalTime":900,)"
              R"("playbackRate":1.5,"createdById":null,"createdOn":null,)"
              R"("updatedOn":"2024-05-01T12:30:00.000250Z","timelineRowIds":[7,3,9]})");
    // Both ways to the text must agree byte for byte, so toJsonText may not add spacing or reorder
    // keys.
    EXPECT_EQ(QString::fromStdString(s.toJson().dump()), s.toJsonText());

    // A nested document stays text inside the payload (a JSON string holding JSON).
    const EffectsPanelItemSnapshot item{.localId = 1, .panelUIJson = R"({"inhibit":true})"};
    // The value compares equal to a string, not to an object; whoever reads the payload has to
    // parse this field a second time.
    EXPECT_EQ(item.toJson()["panelUIJson"], R"({"inhibit":true})");
    // The parentheses are needed because the preprocessor would take the commas between the braces
    // as further macro arguments.
    EXPECT_EQ((EffectsPanelShowSnapshot{
                   .localId = 4, .effectsPanelLocalId = 5, .showLocalId = 6, .orderIndex = 1})
                  .toString(),
              "EffectsPanelShowSnapshot(localId: 4, serverId: null, effectsPanelLocalId: 5, "
              "showLocalId: 6, orderIndex: 1)");
}

// Walks through profile, fixture, group and patch in turn. Values that come from the entity are
// given distinct numbers and dates, so a field filled from the wrong source shows up.
TEST(SnapshotReview, FixtureDomainConversionsMapEveryField) {
    kl::ScopedVirtualClock vc;
    // Set before any entity is built, since some dates below are taken from the clock during
    // construction or conversion.
    vc->setNow(WallTime(std::chrono::microseconds(1714566600000000LL))); // 2024-05-01 12:30Z
    // The same instant as the virtual clock, written as a calendar date in UTC so that it can be
    // compared with the record fields.
    const DateTime now = DateTime::utc(2024, 5, 1, 12, 30);

    // Profile: the stored colour mode is taken as is (not derived from the channels), the
    // channels become the document of their database maps, no creation date.
    FixtureProfile p(
        12, "Mode",
        {{.name = "Red", .channelNumber = 1},
         {.name = "Green", .channelNumber = 2},
         {.name = "Blue", .channelNumber = 3}},
        0, "", {.createdBy = "user-1", .updatedOn = DateTime::utc(2023, 1, 2), .fixtureId = 9});
    const FixtureProfileSnapshot ps = toSnapshot(p);
    // An empty mode is kept as an empty string and is not turned into none. Comparing with an
    // empty optional would fail, so the two cases stay distinct.
    EXPECT_EQ(ps.colorMode, QString(""));
    EXPECT_EQ(ps.createdById, "user-1");
    // The profile has an update date of its own, but that date is not reused as the creation date.
    EXPECT_FALSE(ps.createdOn);
    EXPECT_FALSE(ps.serverId);
    EXPECT_EQ(ps.updatedOn, DateTime::utc(2023, 1, 2));
    // Builds the expected document from the same channel maps, so this checks how they are put
    // together as one list, in order and as compact text, and not the keys inside a channel.
    Json doc = Json::array();
    for (const auto& c : p.channels)
        doc.push_back(c.toDatabaseMap());
    EXPECT_EQ(ps.channelsJson, QString::fromStdString(doc.dump()));

    // Fixture: relations by the related entities' ids, no brand or RDM model.
    auto parent = std::make_shared<Fixture>(Fixture(40, "Lib", std::nullopt, "", std::nullopt,
                                                    std::nullopt, std::nullopt, {}, nullptr));
    // Profile 12 is both the active profile and the only entry in the list of profiles, and
    // fixture 40 is the parent. The record should keep just these two ids.
    Fixture f(3, "Par", QString("U-1"), "Foo", 1, 10, p, {p}, parent,
              {.createdBy = "user-2", .deprecated = true, .patchId = 4});
    // The address is set after construction; a fixture without one prints as FF:FF:FF:FF:FF:FF.
    // The text form uses upper-case hex digits with colons.
    f.deviceMac = Mac::fromString("01:02:03:0A:0B:0C");
    f.devicePortIndex = 2;
    const FixtureSnapshot fs = toSnapshot(f);
    EXPECT_EQ(fs.activeProfileId, 12);
    EXPECT_EQ(fs.parentFixtureId, 40);
    // The fixture knows its brand by the name Foo only, and the conversion does not look up an id
    // for it.
    EXPECT_FALSE(fs.brandId);
    EXPECT_FALSE(fs.rdmDeviceModel);
    EXPECT_EQ(fs.createdById, "user-2");
    // No creation date is passed for the fixture, so the expected value is the virtual time.
    EXPECT_EQ(fs.createdOn, now);
    EXPECT_EQ(fs.deviceMac, "01:02:03:0A:0B:0C");
    EXPECT_EQ(fs.devicePortIndex, 2);
    EXPECT_EQ(fs.uniqueDmxId, "U-1");
    // The entity calls this option deprecated while the record calls it isDeprecated; the value
    // has to arrive under the other name.
    EXPECT_TRUE(fs.isDeprecated);
    EXPECT_EQ(fs.patchId, 4);

    // Group and patch: members in order, no creator for a patch, creation time now.
    auto a = std::make_shared<Fixture>(
        Fixture(7, "a", std::nullopt, "", 0, 1, std::nullopt, {}, nullptr));
    auto b = std::make_shared<Fixture>(
        Fixture(5, "b", std::nullopt, "", 0, 2, std::nullopt, {}, nullptr));
    // Fixture b comes first on purpose: the expected ids are 5 and then 7, the order of the
    // group's list and not the order in which the fixtures were created.
    FixtureGroup g(11, "G", {b, a}, {}, 2, DateTime::utc(2022));
    const FixtureGroupSnapshot gs = toSnapshot(g);
    // Compares the whole record. Fields left out of the expected value keep their defaults, so
    // this also requires that the server id is none.
    EXPECT_EQ(gs, (FixtureGroupSnapshot{.localId = 11,
                                        .name = "G",
                                        .patchLocalId = 2,
                                        .updatedOn = DateTime::utc(2022),
                                        .fixtureIds = std::vector<std::int64_t>{5, 7}}));
    Patch patch("Stage", {a, b}, 2);
    // Replaces whatever groups the patch had, so exactly one id is expected below.
    patch.fixtureGroups = {g};
    const PatchSnapshot pa = toSnapshot(patch);
    EXPECT_FALSE(pa.createdById);
    EXPECT_EQ(pa.createdOn, now);
    // The update date is carried over from the patch, whereas the creation date above is the
    // current time.
    EXPECT_EQ(pa.updatedOn, patch.updatedOn);
    EXPECT_EQ(pa.fixtureGroupIds, std::vector<std::int64_t>{11});
}

// Follows rows, shows, panel items and playback files. Most of these converters take ids from the
// caller, so the ids passed in differ from those inside the entities.
TEST(SnapshotReview, ShowDomainConversionsMapEveryField) {
    kl::ScopedVirtualClock vc;
    // The row below gets no date of its own, so its updatedOn can only be predicted with the clock
    // fixed before it is built.
    vc->setNow(WallTime(std::chrono::microseconds(1714566600000000LL)));
    const DateTime now = DateTime::utc(2024, 5, 1, 12, 30);

    auto fx = kltest::fixture(3, "Par", 1, {"Dimmer"});
    auto group = std::make_shared<FixtureGroup>(FixtureGroup(21, "G", {fx}, {}, 2));
    // The row is aimed at a group and has no fixture, so only the group id may be filled. Frame 41
    // is placed before 40 to show that frame ids are not sorted.
    auto row = std::make_shared<TimelineRowData>(
        8, group, nullptr,
        std::vector<FramePtr>{kltest::frame(41, "sliders", 100, {}),
                              kltest::frame(40, "sliders", 100, {})},
        "Row", 3);
    // The show id 5 is given by the caller, as the row was built without one.
    const TimelineRowSnapshot rs = TimelineRowDataToSnapshot::toSnapshot(*row, 5);
    // The missing fixture id, server id and creator are part of the comparison too, because unset
    // fields of the expected record are none.
    EXPECT_EQ(rs, (TimelineRowSnapshot{.localId = 8,
                                       .showLocalId = 5,
                                       .fixtureGroupLocalId = 21,
                                       .layoutIndex = 3,
                                       .name = "Row",
                                       .updatedOn = now,
                                       .timelineFrameIds = std::vector<std::int64_t>{41, 40}}));

    ShowData show(6, "S", std::make_shared<Patch>(Patch::emptyPatch(2)), {row}, true, 1, 500, 900,
                  1.25);
    // An update date far from the clock separates the two sources: updatedOn must be this one,
    // while createdOn must be the virtual time.
    show.updatedOn = DateTime::utc(2021, 3, 4);
    // Patch and rows shrink to ids: 2 for the empty patch and a list with row 8. The rate 1.25 has
    // an exact binary form, so comparing it with equality is fine.
    EXPECT_EQ(ShowDataToSnapshot::toSnapshot(show),
              (ShowSnapshot{.localId = 6,
                            .name = "S",
                            .bpmMode = true,
                            .defaultUniverse = 1,
                            .defaultFrameTime = 500,
                            .patchLocalId = 2,
                            .totalTime = 900,
                            .playbackRate = 1.25,
                            .createdOn = now,
                            .updatedOn = DateTime::utc(2021, 3, 4),
                            .timelineRowIds = std::vector<std::int64_t>{8}}));

    // An override without an explicit group takes the id of its own group.
    EffectsPanelItem o(
        5, "O", 2, Effect::make(1, "e", "sliders", ChannelUpdates{}, 1), false, true, nullptr,
        group, EffectsPanelUIData::fromMap(Json::parse(R"({"color": "red", "icon": "fire"})")));
    // The effect id is passed before the panel id, and since both are plain numbers a swap would
    // compile. The item's own effect has id 1, but the record must get 20.
    const auto os = EffectsPanelItemToSnapshot::toSnapshot(o, 20, 30);
    EXPECT_FALSE(os.fixtureLocalId);
    EXPECT_EQ(os.fixtureGroupLocalId, 21);
    EXPECT_EQ(os.effectLocalId, 20);
    EXPECT_EQ(os.effectsPanelLocalId, 30);
    EXPECT_EQ(os.layoutIndex, 2);
    // Latch and slider are neighbouring flags with opposite values here, so mixing them up would
    // fail one of these two lines.
    EXPECT_TRUE(os.latch);
    EXPECT_FALSE(os.slider);
    // The fourth argument is the fixture id and stays none; the fifth is the group id, and its 77
    // replaces the 21 of the item's own group.
    EXPECT_EQ(
        EffectsPanelItemToSnapshot::toSnapshot(o, 20, 30, std::nullopt, 77).fixtureGroupLocalId,
        77);

    // Playback file: a round trip keeps every stored field.
    const PlaybackFileSnapshot stored{.localId = 4,
                                      .name = "Rec",
                                      .frameCount = 12,
                                      .filename = "Rec.opf",
                                      .recordingLength = 3000,
                                      .firebaseId = "fb",
                                      .notes = "n",
                                      .createdById = "u",
                                      .createdOn = DateTime::utc(2024, 1, 2, 3, 4, 5, 6),
                                      .updatedOn = DateTime::utc(2024, 2, 3)};
    const ShowPlaybackFileInfo info = PlaybackFileSnapshotToEntity::toEntity(stored);
    // Without a server id the entity falls back to the local id 4; with one, the server id would
    // be used.
    EXPECT_EQ(info.id, 4);
    // Full equality also requires that the way back leaves the server id at none, even though the
    // entity carries 4 as its id.
    EXPECT_EQ(ShowPlaybackFileInfoToSnapshot::toSnapshot(info), stored);
}
