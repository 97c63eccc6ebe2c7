#include "Controllers/Database/sql/repos/snapshot_mappers.h"

#include "Controllers/Database/sql/repos/repo_support.h"

namespace kl {

using repo::dateValue;
using repo::intValue;
using repo::localIdValue;
using repo::textValue;
using repo::toDateTime;
using repo::toInt;

namespace {

// One column between its row member and the snapshot field of the same name, converted by
// the types of the two ends (the same conversions the hand-written mappers below use). A pair
// of types without its overload here does not compile: a new kind of field is a decision.
// Row to snapshot:
template <class T> void take(T& field, const T& column) {
    field = column;
}
void take(std::int64_t& field, qint64 column) {
    field = column;
}
void take(int& field, qint64 column) {
    field = int(column);
}
void take(std::optional<std::int64_t>& field, const std::optional<qint64>& column) {
    field = repo::toId(column);
}
void take(std::optional<int>& field, const std::optional<qint64>& column) {
    field = toInt(column);
}
void take(std::optional<DateTime>& field, const std::optional<QDateTime>& column) {
    field = toDateTime(column);
}
// Snapshot to companion: every column present, none as NULL by omission.
template <class T> void put(sql::Value<T>& column, const T& field) {
    column = sql::Value<T>(field);
}
void put(sql::Value<QString>& column, const std::optional<QString>& field) {
    column = textValue(field);
}
void put(sql::Value<qint64>& column, std::int64_t field) {
    column = intValue(field);
}
void put(sql::Value<qint64>& column, int field) {
    column = intValue(std::int64_t(field));
}
void put(sql::Value<qint64>& column, const std::optional<std::int64_t>& field) {
    column = intValue(field);
}
void put(sql::Value<qint64>& column, const std::optional<int>& field) {
    column = intValue(field);
}
void put(sql::Value<QDateTime>& column, const std::optional<DateTime>& field) {
    column = dateValue(field);
}
// The two id columns of a companion: local_id only for a stored snapshot, server_id never.
template <class Companion, class Snapshot> Companion withIdRules(Companion c, const Snapshot& s) {
    c.localId = localIdValue(s.localId);
    c.serverId = sql::Value<qint64>::absent();
    return c;
}

} // namespace

// The tables whose every column is its snapshot's field of the same name, both ways, take the
// table's column list as their field list; the others say their exceptions field by field.
#define KL_TAKE_COLUMN(column, member, ...) take(s.member, r.member);
#define KL_PUT_COLUMN(column, member, ...) put(c.member, s.member);

// ---- rows to snapshots ----------------------------------------------------------------------

BrandSnapshot DriftBrandMapper::toSnapshot(const DriftBrand& r) {
    BrandSnapshot s;
    KL_COLS_DriftBrands(KL_TAKE_COLUMN);
    return s;
}

FixtureProfileSnapshot DriftProfileMapper::toSnapshot(const DriftFixtureProfile& r) {
    return FixtureProfileSnapshot{.localId = r.localId,
                                  .serverId = repo::toId(r.serverId),
                                  .channelsJson = r.channelsJson,
                                  .colorMode = r.colorMode,
                                  .isTemplate = r.isTemplate,
                                  .fixtureLocalId = repo::toId(r.fixtureId),
                                  .createdById = r.createdById,
                                  .createdOn = toDateTime(r.createdOn),
                                  .name = r.name,
                                  .shared = r.shared,
                                  .updatedOn = toDateTime(r.updatedOn),
                                  .verified = r.verified};
}

PatchSnapshot DriftPatchMapper::toSnapshot(const DriftPatche& r) {
    PatchSnapshot s;
    KL_COLS_DriftPatches(KL_TAKE_COLUMN);
    return s;
}

FixtureSnapshot DriftFixtureMapper::toSnapshot(const DriftFixture& r) {
    FixtureSnapshot s;
    KL_COLS_DriftFixtures(KL_TAKE_COLUMN);
    return s;
}

FixtureGroupSnapshot DriftFixtureGroupMapper::toSnapshot(const DriftFixtureGroup& r) {
    FixtureGroupSnapshot s;
    KL_COLS_DriftFixtureGroups(KL_TAKE_COLUMN);
    return s;
}

ShowSnapshot DriftShowMapper::toSnapshot(const DriftShow& r) {
    return ShowSnapshot{.localId = r.localId,
                        .serverId = repo::toId(r.serverId),
                        .name = r.name,
                        .bpmMode = r.bpmMode,
                        .defaultUniverse = int(r.defaultUniverse),
                        .defaultFrameTime = int(r.defaultFrameTime),
                        .patchLocalId = r.patchLocalId,
                        .totalTime = int(r.totalTime),
                        .playbackRate = r.playbackRate,
                        .createdById = r.createdById,
                        .createdOn = toDateTime(r.createdOn),
                        .updatedOn = toDateTime(r.updatedOn)};
}

TimelineRowSnapshot DriftTimelineRowMapper::toSnapshot(const DriftTimelineRow& r) {
    TimelineRowSnapshot s;
    KL_COLS_DriftTimelineRows(KL_TAKE_COLUMN);
    return s;
}

TimelineFrameSnapshot DriftTimelineFrameMapper::toSnapshot(const DriftTimelineFrame& r) {
    TimelineFrameSnapshot s;
    KL_COLS_DriftTimelineFrames(KL_TAKE_COLUMN);
    return s;
}

EffectSnapshot DriftEffectMapper::toSnapshot(const DriftEffect& r) {
    EffectSnapshot s;
    KL_COLS_DriftEffects(KL_TAKE_COLUMN);
    return s;
}

EffectPresetSnapshot DriftEffectPresetMapper::toSnapshot(const DriftEffectPreset& r) {
    EffectPresetSnapshot s;
    KL_COLS_DriftEffectPresets(KL_TAKE_COLUMN);
    return s;
}

PlaybackFileSnapshot DriftPlaybackFileMapper::toSnapshot(const DriftPlaybackFile& r) {
    return PlaybackFileSnapshot{.localId = r.localId,
                                .serverId = repo::toId(r.serverId),
                                .name = r.name,
                                .frameCount = int(r.frameCount),
                                .filename = r.filename,
                                .recordingLength = int(r.recordingLength),
                                .firebaseId = r.firebaseId,
                                .notes = r.notes,
                                .createdById = r.createdById,
                                .createdOn = toDateTime(r.createdOn),
                                .updatedOn = toDateTime(r.updatedOn)};
}

EffectsPanelSnapshot DriftEffectsPanelMapper::toSnapshot(const DriftEffectsPanel& r) {
    EffectsPanelSnapshot s;
    KL_COLS_DriftEffectsPanels(KL_TAKE_COLUMN);
    return s;
}

EffectsPanelItemSnapshot DriftEffectsPanelItemMapper::toSnapshot(const DriftEffectsPanelItem& r) {
    EffectsPanelItemSnapshot s;
    KL_COLS_DriftEffectsPanelItems(KL_TAKE_COLUMN);
    return s;
}

EffectsPanelShowSnapshot DriftEffectsPanelShowMapper::toSnapshot(const DriftEffectsPanelShow& r) {
    return EffectsPanelShowSnapshot{.localId = r.localId,
                                    .serverId = repo::toId(r.serverId),
                                    .effectsPanelLocalId = r.effectsPanelLocalId,
                                    .showLocalId = r.showLocalId,
                                    .orderIndex = int(r.orderIndex)};
}

QueuePlaybackPanelSnapshot
DriftQueuePlaybackPanelMapper::toSnapshot(const DriftQueuePlaybackPanel& r) {
    QueuePlaybackPanelSnapshot s;
    KL_COLS_DriftQueuePlaybackPanels(KL_TAKE_COLUMN);
    return s;
}

QueuePlaybackPanelItemSnapshot
DriftQueuePlaybackPanelItemMapper::toSnapshot(const DriftQueuePlaybackPanelItem& r) {
    QueuePlaybackPanelItemSnapshot s;
    KL_COLS_DriftQueuePlaybackPanelItems(KL_TAKE_COLUMN);
    return s;
}

PanelItemPresetSnapshot DriftPanelItemPresetMapper::toSnapshot(const DriftPanelItemPreset& r) {
    PanelItemPresetSnapshot s;
    KL_COLS_DriftPanelItemPresets(KL_TAKE_COLUMN);
    return s;
}

// ---- snapshots to companions ----------------------------------------------------------------

DriftBrandsCompanion BrandDomainMapper::toCompanion(const BrandSnapshot& s) {
    DriftBrandsCompanion c;
    KL_COLS_DriftBrands(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftFixtureProfilesCompanion ProfileDomainMapper::toCompanion(const FixtureProfileSnapshot& s) {
    return DriftFixtureProfilesCompanion{.localId = localIdValue(s.localId),
                                         .channelsJson = textValue(s.channelsJson),
                                         .colorMode = textValue(s.colorMode),
                                         .isTemplate = s.isTemplate,
                                         .fixtureId = intValue(s.fixtureLocalId),
                                         .createdById = textValue(s.createdById),
                                         .createdOn = dateValue(s.createdOn),
                                         .name = textValue(s.name),
                                         .shared = s.shared,
                                         .updatedOn = dateValue(s.updatedOn),
                                         .verified = s.verified};
}

DriftPatchesCompanion PatchDomainMapper::toCompanion(const PatchSnapshot& s) {
    DriftPatchesCompanion c;
    KL_COLS_DriftPatches(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftFixturesCompanion FixtureSnapshotMapper::toCompanion(const FixtureSnapshot& s) {
    DriftFixturesCompanion c;
    KL_COLS_DriftFixtures(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftFixtureGroupsCompanion FixtureGroupDomainMapper::toCompanion(const FixtureGroupSnapshot& s) {
    DriftFixtureGroupsCompanion c;
    KL_COLS_DriftFixtureGroups(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftShowsCompanion ShowDomainMapper::toCompanion(const ShowSnapshot& s) {
    return DriftShowsCompanion{.localId = localIdValue(s.localId),
                               .name = s.name,
                               .bpmMode = s.bpmMode,
                               .defaultUniverse = intValue(s.defaultUniverse),
                               .defaultFrameTime = intValue(s.defaultFrameTime),
                               .patchLocalId = intValue(s.patchLocalId),
                               .totalTime = intValue(s.totalTime),
                               .playbackRate = s.playbackRate,
                               .createdById = textValue(s.createdById),
                               .createdOn = dateValue(s.createdOn),
                               .updatedOn = dateValue(s.updatedOn)};
}

DriftTimelineRowsCompanion TimelineRowDomainMapper::toCompanion(const TimelineRowSnapshot& s) {
    DriftTimelineRowsCompanion c;
    KL_COLS_DriftTimelineRows(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftTimelineFramesCompanion
TimelineFrameDomainMapper::toCompanion(const TimelineFrameSnapshot& s) {
    DriftTimelineFramesCompanion c;
    KL_COLS_DriftTimelineFrames(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftEffectsCompanion EffectDomainMapper::toCompanion(const EffectSnapshot& s) {
    DriftEffectsCompanion c;
    KL_COLS_DriftEffects(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftEffectPresetsCompanion EffectPresetSnapshotMapper::toCompanion(const EffectPresetSnapshot& s) {
    DriftEffectPresetsCompanion c;
    KL_COLS_DriftEffectPresets(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftPlaybackFilesCompanion PlaybackFileSnapshotMapper::toCompanion(const PlaybackFileSnapshot& s) {
    return DriftPlaybackFilesCompanion{
        .localId = localIdValue(s.localId),
        .name = s.name,
        .frameCount = intValue(s.frameCount),
        .filename = s.filename,
        .recordingLength = intValue(s.recordingLength),
        .firebaseId = textValue(s.firebaseId),
        .notes = textValue(s.notes),
        .createdById = textValue(s.createdById),
        .createdOn = dateValue(s.createdOn),
        // The recording list sorts by this column, so a record always has one.
        .updatedOn = s.updatedOn ? dateValue(s.updatedOn) : dateValue(DateTime::nowUtc())};
}

DriftEffectsPanelsCompanion EffectsPanelSnapshotMapper::toCompanion(const EffectsPanelSnapshot& s) {
    DriftEffectsPanelsCompanion c;
    KL_COLS_DriftEffectsPanels(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftEffectsPanelItemsCompanion
EffectsPanelItemSnapshotMapper::toCompanion(const EffectsPanelItemSnapshot& s) {
    DriftEffectsPanelItemsCompanion c;
    KL_COLS_DriftEffectsPanelItems(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftEffectsPanelShowsCompanion
EffectsPanelShowSnapshotMapper::toCompanion(const EffectsPanelShowSnapshot& s) {
    return DriftEffectsPanelShowsCompanion{.localId = localIdValue(s.localId),
                                           .serverId = s.serverId ? intValue(s.serverId)
                                                                  : sql::Value<qint64>::absent(),
                                           .effectsPanelLocalId = intValue(s.effectsPanelLocalId),
                                           .showLocalId = intValue(s.showLocalId),
                                           .orderIndex = intValue(s.orderIndex)};
}

DriftQueuePlaybackPanelsCompanion
QueuePlaybackPanelSnapshotMapper::toCompanion(const QueuePlaybackPanelSnapshot& s) {
    DriftQueuePlaybackPanelsCompanion c;
    KL_COLS_DriftQueuePlaybackPanels(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftQueuePlaybackPanelItemsCompanion
QueuePlaybackPanelItemSnapshotMapper::toCompanion(const QueuePlaybackPanelItemSnapshot& s) {
    DriftQueuePlaybackPanelItemsCompanion c;
    KL_COLS_DriftQueuePlaybackPanelItems(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

DriftPanelItemPresetsCompanion
PanelItemPresetSnapshotMapper::toCompanion(const PanelItemPresetSnapshot& s) {
    DriftPanelItemPresetsCompanion c;
    KL_COLS_DriftPanelItemPresets(KL_PUT_COLUMN);
    return withIdRules(c, s);
}

} // namespace kl
