// The upload direction of the payload conversion: local rows to their server form, written as
// JSON, read back and converted to local rows again must give the rows we started from, with
// every relation translated both ways; and the upload's own rules (soft links, empty lists,
// the all-fixtures target, the brand only with its mapper, the first unsynced list member).

#include "Models/Data/cloud/brand_payload.h"
#include "Models/Data/cloud/effect_payload.h"
#include "Models/Data/cloud/effect_preset_payload.h"
#include "Models/Data/cloud/effects_panel_item_payload.h"
#include "Models/Data/cloud/effects_panel_payload.h"
#include "Models/Data/cloud/effects_panel_show_payload.h"
#include "Models/Data/cloud/fixture_group_payload.h"
#include "Models/Data/cloud/fixture_payload.h"
#include "Models/Data/cloud/fixture_profile_payload.h"
#include "Models/Data/cloud/panel_item_preset_payload.h"
#include "Models/Data/cloud/patch_payload.h"
#include "Models/Data/cloud/playback_file_payload.h"
#include "Models/Data/cloud/queue_playback_panel_item_payload.h"
#include "Models/Data/cloud/queue_playback_panel_payload.h"
#include "Models/Data/cloud/show_payload.h"
#include "Models/Data/cloud/timeline_frame_payload.h"
#include "Models/Data/cloud/timeline_row_payload.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Local ids 1..20 have the server ids 1001..1020; local id 99 has none.
PreloadedIdMapper makeIds() {
    IdMap m;
    for (std::int64_t i = 1; i <= 20; ++i)
        m[1000 + i] = i;
    return PreloadedIdMapper(std::move(m));
}
const PreloadedIdMapper ids = makeIds();
const DateTime when = DateTime::utc(2024, 5, 1);

// The mapper futures are ready at once, so the conversion has finished when it returns.
template <class T> T now(QFuture<T> f) {
    EXPECT_TRUE(f.isFinished());
    return f.result();
}

// Through the wire: the payload as JSON text and read back.
template <class P> P wire(const P& p) {
    return payload::read<P>(Json::parse(p.toJson().dump()));
}

TEST(PayloadUpload, EveryKindComesBackAsTheRowItWas) {
    const PatchSnapshot patch{.localId = 7,
                              .serverId = 1007,
                              .name = "Stage",
                              .createdById = "u1",
                              .createdOn = when,
                              .updatedOn = when,
                              .fixtureIds = std::vector<std::int64_t>{1, 2, 2},
                              .fixtureGroupIds = std::vector<std::int64_t>{3}};
    EXPECT_EQ(PatchPayloadToSnapshot::toLocalSnapshot(
                  wire(now(PatchSnapshotToPayload::toServerPayload(patch, ids, ids))), 7, ids, ids),
              patch);

    const FixtureProfileSnapshot profile{.localId = 4,
                                         .serverId = 1004,
                                         .channelsJson = R"([{"name":"Dimmer"}])",
                                         .colorMode = "rgb",
                                         .isTemplate = true,
                                         .fixtureLocalId = 2,
                                         .createdById = "u1",
                                         .name = "Wash",
                                         .verified = true};
    EXPECT_EQ(
        FixtureProfilePayloadToSnapshot::toLocalSnapshot(
            wire(now(FixtureProfileSnapshotToPayload::toServerPayload(profile, ids))), 4, ids),
        profile);

    const FixtureSnapshot fixture{.localId = 2,
                                  .serverId = 1002,
                                  .name = "Left",
                                  .activeProfileId = 4,
                                  .parentFixtureId = 1,
                                  .brandId = 5,
                                  .startingDmxAddress = 17,
                                  .patchId = 7,
                                  .universe = 2,
                                  .deviceMac = "aa:bb",
                                  .devicePortIndex = 1,
                                  .isDeprecated = true,
                                  .rdmDeviceModel = 300};
    EXPECT_EQ(
        FixturePayloadToSnapshot::toLocalSnapshot(
            wire(now(FixtureSnapshotToPayload::toServerPayload(fixture, ids, ids, ids, &ids))), 2,
            ids, ids, ids, ids),
        fixture);

    const FixtureGroupSnapshot group{.localId = 3,
                                     .serverId = 1003,
                                     .name = "Front",
                                     .patchLocalId = 7,
                                     .fixtureIds = std::vector<std::int64_t>{2, 1}};
    EXPECT_EQ(FixtureGroupPayloadToSnapshot::toLocalSnapshot(
                  wire(now(FixtureGroupSnapshotToPayload::toServerPayload(group, ids, ids))), 3,
                  ids, ids),
              group);

    const ShowSnapshot show{.localId = 8,
                            .serverId = 1008,
                            .name = "Opening",
                            .bpmMode = true,
                            .defaultUniverse = 1,
                            .defaultFrameTime = 500,
                            .patchLocalId = 7,
                            .totalTime = 9000,
                            .playbackRate = 1.5,
                            .timelineRowIds = std::vector<std::int64_t>{9}};
    EXPECT_EQ(ShowPayloadToSnapshot::toLocalSnapshot(
                  wire(now(ShowSnapshotToPayload::toServerPayload(show, ids, ids))), 8, ids, ids),
              show);

    const TimelineRowSnapshot row{.localId = 9,
                                  .serverId = 1009,
                                  .showLocalId = 8,
                                  .fixtureGroupLocalId = 3,
                                  .layoutIndex = 2,
                                  .name = "Row",
                                  .timelineFrameIds = std::vector<std::int64_t>{10}};
    EXPECT_EQ(TimelineRowPayloadToSnapshot::toLocalSnapshot(
                  wire(now(TimelineRowSnapshotToPayload::toServerPayload(row, ids, ids, ids, ids))),
                  9, ids, ids, ids, ids),
              row);

    const TimelineFrameSnapshot frame{.localId = 10,
                                      .serverId = 1010,
                                      .effectLocalId = 11,
                                      .timelineRowLocalId = 9,
                                      .name = "Hit",
                                      .layoutIndex = 3,
                                      .duration = 250,
                                      .sourcePresetLocalId = 12,
                                      .updatedOn = when};
    EXPECT_EQ(TimelineFramePayloadToSnapshot::toLocalSnapshot(
                  wire(now(TimelineFrameSnapshotToPayload::toServerPayload(frame, ids, ids, ids))),
                  10, ids, ids, ids),
              frame);

    const EffectSnapshot effect{.localId = 11,
                                .serverId = 1011,
                                .name = "Chase",
                                .type = "sliders",
                                .channelUpdates = R"([{"channelName":"dimmer"}])",
                                .duration = 800,
                                .sequenceLocalId = 13,
                                .sequenceIndex = 4};
    EXPECT_EQ(EffectPayloadToSnapshot::toLocalSnapshot(
                  wire(now(EffectSnapshotToPayload::toServerPayload(effect, ids))), 11, ids),
              effect);

    const EffectPresetSnapshot preset{.localId = 12,
                                      .serverId = 1012,
                                      .effectLocalId = 11,
                                      .name = "Fast",
                                      .category = "Moves",
                                      .duration = 100};
    EXPECT_EQ(EffectPresetPayloadToSnapshot::toLocalSnapshot(
                  wire(now(EffectPresetSnapshotToPayload::toServerPayload(preset, ids))), 12, ids),
              preset);

    const EffectsPanelSnapshot panel{.localId = 14,
                                     .serverId = 1014,
                                     .patchLocalId = 7,
                                     .name = "Live",
                                     .tempo = 120,
                                     .type = "show-queue",
                                     .repeat = 3};
    EXPECT_EQ(EffectsPanelPayloadToSnapshot::toLocalSnapshot(
                  wire(now(EffectsPanelSnapshotToPayload::toServerPayload(panel, ids))), 14, ids),
              panel);

    const EffectsPanelShowSnapshot link{
        .effectsPanelLocalId = 14, .showLocalId = 8, .orderIndex = 2};
    EXPECT_EQ(EffectsPanelShowPayloadToSnapshot::toLocalSnapshot(
                  wire(now(EffectsPanelShowSnapshotToPayload::toServerPayload(link, ids, ids))),
                  ids, ids),
              link);

    const EffectsPanelItemSnapshot item{.localId = 15,
                                        .serverId = 1015,
                                        .effectsPanelLocalId = 14,
                                        .effectLocalId = 11,
                                        .fixtureLocalId = 2,
                                        .fixtureGroupLocalId = 3,
                                        .name = "Pad",
                                        .layoutIndex = 1,
                                        .slider = true,
                                        .panelUIJson = R"({"inhibit":false})",
                                        .inhibitor = true};
    EXPECT_EQ(
        EffectsPanelItemPayloadToSnapshot::toLocalSnapshot(
            wire(now(EffectsPanelItemSnapshotToPayload::toServerPayload(item, ids, ids, ids, ids))),
            15, ids, ids, ids, ids),
        item);

    const QueuePlaybackPanelSnapshot queue{
        .localId = 16, .serverId = 1016, .name = "Cues", .patchLocalId = 7, .panelUIJson = "{}"};
    EXPECT_EQ(
        QueuePlaybackPanelPayloadToSnapshot::toLocalSnapshot(
            wire(now(QueuePlaybackPanelSnapshotToPayload::toServerPayload(queue, ids))), 16, ids),
        queue);

    const QueuePlaybackPanelItemSnapshot cue{.localId = 17,
                                             .serverId = 1017,
                                             .panelLocalId = 16,
                                             .name = "Cue 1",
                                             .type = "fader",
                                             .effectsJson = R"([{"fixture_id":2,"level":5}])",
                                             .iconDataJson = "{}",
                                             .fadeInTime = 40,
                                             .category = "Main",
                                             .fixtureGroupLocalId = 3,
                                             .orderIndex = 6,
                                             .showLocalId = 8,
                                             .inhibitor = true};
    const auto cuePayload =
        now(QueuePlaybackPanelItemSnapshotToPayload::toServerPayload(cue, ids, ids, ids, ids));
    EXPECT_EQ(cuePayload.effects, R"([{"fixture_id":1002,"level":5}])");
    EXPECT_EQ(QueuePlaybackPanelItemPayloadToSnapshot::toLocalSnapshot(wire(cuePayload), 17, ids,
                                                                       ids, ids, ids),
              cue);

    const BrandSnapshot brand{
        .localId = 5, .serverId = 1005, .name = "Acme", .estaManufacturerCode = 0x1234};
    EXPECT_EQ(BrandPayloadToSnapshot::toLocalSnapshot(
                  wire(BrandSnapshotToPayload::toServerPayload(brand)), 5),
              brand);
    const PanelItemPresetSnapshot itemPreset{.localId = 18,
                                             .serverId = 1018,
                                             .name = "Strobe",
                                             .itemType = "Flash",
                                             .category = "FX",
                                             .createdOn = when};
    const auto itemPresetPayload =
        PanelItemPresetSnapshotToPayload::toServerPayload(itemPreset, QString("u1"));
    EXPECT_EQ(itemPresetPayload.createdById, "u1");
    EXPECT_EQ(PanelItemPresetPayloadToSnapshot::toLocalSnapshot(wire(itemPresetPayload), 18),
              itemPreset);
    PlaybackFileSnapshot file{.localId = 19,
                              .serverId = 1019,
                              .name = "Take",
                              .frameCount = 40,
                              .filename = "take.rec",
                              .recordingLength = 2000,
                              .notes = "ok"};
    auto back = PlaybackFilePayloadToSnapshot::toLocalSnapshot(
        wire(PlaybackFileSnapshotToPayload::toServerPayload(file)), 19);
    back.updatedOn.reset(); // the download stamps its own time
    EXPECT_EQ(back, file);
}

TEST(PayloadUpload, RelationRules) {
    // Soft links without a server id are left out; required ones defer the row.
    TimelineFrameSnapshot frame{
        .effectLocalId = 11, .timelineRowLocalId = 9, .sourcePresetLocalId = 99};
    const auto framePayload =
        now(TimelineFrameSnapshotToPayload::toServerPayload(frame, ids, ids, ids));
    EXPECT_FALSE(framePayload.sourcePresetId);
    EXPECT_FALSE(framePayload.isPlaceholder);
    EXPECT_TRUE(framePayload.toJson().at("id").is_null()); // never uploaded
    frame.effectLocalId = 99;
    auto missing = TimelineFrameSnapshotToPayload::toServerPayload(frame, ids, ids, ids);
    try {
        missing.waitForFinished();
        ADD_FAILURE() << "an effect without a server id must defer the frame";
    } catch (const MissingDependencyException& e) {
        EXPECT_TRUE(e.isUpload);
        EXPECT_EQ(e.message, "Effect with localId 99 has not been synced to server yet");
    }

    // Lists: empty is absent, except a group's members; the first unsynced member raises.
    const auto emptyPatch = now(PatchSnapshotToPayload::toServerPayload(
        PatchSnapshot{.fixtureIds = std::vector<std::int64_t>{}}, ids, ids));
    EXPECT_TRUE(emptyPatch.toJson().at("fixture_ids").is_null());
    const auto emptyGroup = now(FixtureGroupSnapshotToPayload::toServerPayload({}, ids, ids));
    EXPECT_EQ(emptyGroup.toJson().at("fixture_ids"), Json::array());
    EXPECT_TRUE(emptyGroup.toJson().at("patch_id").is_null()); // patch 0: none
    auto unsynced = PatchSnapshotToPayload::toServerPayload(
        PatchSnapshot{.fixtureIds = std::vector<std::int64_t>{1, 99, 98}}, ids, ids);
    try {
        unsynced.waitForFinished();
        ADD_FAILURE() << "a fixture without a server id must defer the patch";
    } catch (const MissingDependencyException& e) {
        EXPECT_EQ(e.message, "Fixture with localId 99 has not been synced to server yet");
    }

    // A cue for every fixture sends no group, whatever the row still holds; its show is soft.
    const QueuePlaybackPanelItemSnapshot all{.panelLocalId = 16,
                                             .fixtureGroupLocalId = 99,
                                             .targetsAllFixtures = true,
                                             .showLocalId = 99};
    const auto allPayload =
        now(QueuePlaybackPanelItemSnapshotToPayload::toServerPayload(all, ids, ids, ids, ids));
    EXPECT_FALSE(allPayload.fixtureGroupId);
    EXPECT_FALSE(allPayload.showId);
    EXPECT_EQ(allPayload.effects, "[]");

    // The brand travels only with its mapper (a create nests it instead).
    const FixtureSnapshot branded{.name = "Spot", .brandId = 5};
    EXPECT_FALSE(now(FixtureSnapshotToPayload::toServerPayload(branded, ids, ids, ids)).brandId);
    EXPECT_EQ(now(FixtureSnapshotToPayload::toServerPayload(branded, ids, ids, ids, &ids)).brandId,
              1005);
}

} // namespace
