#pragma once
// The one description of every table of the local database. Each KL_COLS_... list gives the
// table's columns in declaration order:
//   C(sql name, member name, type, Null|NotNull, default, constraint text, schema version)
// Types: Int, Text, Real, Bool (INTEGER 0/1 with its CHECK, added automatically), DateTime
// (INTEGER whole seconds). Defaults: noDefault(), literal("sql literal"), now() (current time
// in whole seconds). The version is the schema version that added the column.
//
// From each description come the DDL text, the row record (DriftShow), the companion
// (DriftShowsCompanion, every member absent / NULL / value) and the table object
// (DriftShowsTable). KL_SQL_ALL_TABLES lists the tables in creation order.
//
//   DriftShowsCompanion c{.name = "Show", .patchLocalId = 3, .createdById = std::nullopt};
//   // createdById is written as NULL; every other member is absent (SQL default applies)

#include "Controllers/Database/sql/table_records.h"

// clang-format off
#define KL_PK_AI "PRIMARY KEY AUTOINCREMENT"
#define KL_REF_CASCADE(t) "REFERENCES " t " (local_id) ON DELETE CASCADE"
#define KL_REF_SET_NULL(t) "REFERENCES " t " (local_id) ON DELETE SET NULL"
#define KL_NOW ::kl::sql::now()
#define KL_NODEF ::kl::sql::noDefault()
#define KL_LIT(x) ::kl::sql::literal(x)

#define KL_COLS_DriftBrands(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(name, name, Text, NotNull, KL_NODEF, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NODEF, "", 1) \
    C(esta_manufacturer_code, estaManufacturerCode, Int, Null, KL_NODEF, "", 1)

#define KL_COLS_DriftMutations(C) \
    C(id, id, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(entity_type, entityType, Text, NotNull, KL_NODEF, "", 1) \
    C(operation, operation, Text, NotNull, KL_NODEF, "", 1) \
    C(entity_local_id, entityLocalId, Int, NotNull, KL_NODEF, "", 1) \
    C(entity_server_id, entityServerId, Int, Null, KL_NODEF, "", 1) \
    C(payload_json, payloadJson, Text, Null, KL_NODEF, "", 1) \
    C(client_uuid, clientUuid, Text, Null, KL_NODEF, "", 8) \
    C(created_at, createdAt, DateTime, NotNull, KL_NOW, "", 1) \
    C(last_sync_attempt, lastSyncAttempt, DateTime, Null, KL_NODEF, "", 1) \
    C(sync_attempts, syncAttempts, Int, NotNull, KL_LIT("0"), "", 1) \
    C(last_sync_error, lastSyncError, Text, Null, KL_NODEF, "", 1) \
    C(sync_priority, syncPriority, Int, NotNull, KL_LIT("50"), "", 1) \
    C(synced, synced, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(superseded, superseded, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(user_id, userId, Text, Null, KL_NODEF, "", 1)

#define KL_COLS_DriftMetadata(C) \
    C(key, key, Text, NotNull, KL_NODEF, "", 1) \
    C(value, value, Text, NotNull, KL_NODEF, "", 1)

#define KL_COLS_DriftPatches(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(name, name, Text, NotNull, KL_NODEF, "", 1) \
    C(created_by_id, createdById, Text, Null, KL_NODEF, "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftFixtures(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(active_profile_id, activeProfileId, Int, Null, KL_NODEF, "", 1) \
    C(parent_fixture_id, parentFixtureId, Int, Null, KL_NODEF, KL_REF_SET_NULL("drift_fixtures"), 1) \
    C(brand_id, brandId, Int, Null, KL_NODEF, "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(starting_dmx_address, startingDmxAddress, Int, Null, KL_NODEF, "", 1) \
    C(patch_id, patchId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_patches"), 1) \
    C(universe, universe, Int, Null, KL_NODEF, "", 1) \
    C(unique_dmx_id, uniqueDmxId, Text, Null, KL_NODEF, "", 1) \
    C(device_mac, deviceMac, Text, Null, KL_LIT("'FF:FF:FF:FF:FF:FF'"), "", 1) \
    C(device_port_index, devicePortIndex, Int, Null, KL_NODEF, "", 2) \
    C(shared, shared, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(is_deprecated, isDeprecated, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1) \
    C(verified, verified, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(rdm_device_model, rdmDeviceModel, Int, Null, KL_NODEF, "", 1)

#define KL_COLS_DriftFixtureProfiles(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(channels_json, channelsJson, Text, Null, KL_NODEF, "", 1) \
    C(color_mode, colorMode, Text, Null, KL_NODEF, "", 1) \
    C(is_template, isTemplate, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(fixture_id, fixtureId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixtures"), 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(name, name, Text, Null, KL_NODEF, "", 1) \
    C(shared, shared, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1) \
    C(verified, verified, Bool, NotNull, KL_LIT("0"), "", 1)

#define KL_COLS_DriftFixtureGroups(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(name, name, Text, NotNull, KL_NODEF, "", 1) \
    C(patch_local_id, patchLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_patches"), 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftFixtureGroupFixtures(C) \
    C(fixture_group_local_id, fixtureGroupLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_fixture_groups"), 1) \
    C(fixture_local_id, fixtureLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_fixtures"), 1)

#define KL_COLS_DriftChannelNames(C) \
    C(id, id, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(name, name, Text, NotNull, KL_NODEF, "UNIQUE", 1)

#define KL_COLS_DriftShows(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(name, name, Text, NotNull, KL_NODEF, "", 1) \
    C(bpm_mode, bpmMode, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(broadcast_mode, broadcastMode, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(default_universe, defaultUniverse, Int, NotNull, KL_LIT("0"), "", 1) \
    C(default_frame_time, defaultFrameTime, Int, NotNull, KL_LIT("1000"), "", 1) \
    C(patch_local_id, patchLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_patches"), 1) \
    C(total_time, totalTime, Int, NotNull, KL_LIT("0"), "", 1) \
    C(playback_rate, playbackRate, Real, NotNull, KL_LIT("1.0"), "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftTimelineRows(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(show_local_id, showLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_shows"), 1) \
    C(fixture_group_local_id, fixtureGroupLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixture_groups"), 1) \
    C(fixture_local_id, fixtureLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixtures"), 1) \
    C(layout_index, layoutIndex, Int, NotNull, KL_LIT("0"), "", 1) \
    C(name, name, Text, NotNull, KL_LIT("''"), "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftEffects(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(name, name, Text, NotNull, KL_LIT("''"), "", 1) \
    C(type, type, Text, NotNull, KL_LIT("'generic'"), "", 1) \
    C(channel_updates, channelUpdates, Text, Null, KL_NODEF, "", 1) \
    C(duration, duration, Int, NotNull, KL_LIT("1000"), "", 1) \
    C(sequence_local_id, sequenceLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_effects"), 1) \
    C(sequence_index, sequenceIndex, Int, Null, KL_NODEF, "", 1) \
    C(fade_from_local_id, fadeFromLocalId, Int, Null, KL_NODEF, KL_REF_SET_NULL("drift_effects"), 1) \
    C(fade_to_local_id, fadeToLocalId, Int, Null, KL_NODEF, KL_REF_SET_NULL("drift_effects"), 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1)

#define KL_COLS_DriftEffectPresets(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(effect_local_id, effectLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_effects"), 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Preset'"), "", 1) \
    C(category, category, Text, Null, KL_NODEF, "", 1) \
    C(duration, duration, Int, NotNull, KL_LIT("1000"), "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftTimelineFrames(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "", 1) \
    C(effect_local_id, effectLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_effects"), 1) \
    C(timeline_row_local_id, timelineRowLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_timeline_rows"), 1) \
    C(name, name, Text, NotNull, KL_LIT("''"), "", 1) \
    C(layout_index, layoutIndex, Int, NotNull, KL_LIT("0"), "", 1) \
    C(duration, duration, Int, NotNull, KL_LIT("1000"), "", 1) \
    C(source_preset_local_id, sourcePresetLocalId, Int, Null, KL_NODEF, KL_REF_SET_NULL("drift_effect_presets"), 3) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftQueuePlaybackPanels(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Panel'"), "", 1) \
    C(patch_local_id, patchLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_patches"), 1) \
    C(panel_u_i_json, panelUIJson, Text, Null, KL_NODEF, "", 7) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftQueuePlaybackPanelItems(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(panel_local_id, panelLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_queue_playback_panels"), 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Item'"), "", 1) \
    C(type, type, Text, NotNull, KL_LIT("'fader'"), "", 1) \
    C(effects_json, effectsJson, Text, Null, KL_NODEF, "", 1) \
    C(icon_data_json, iconDataJson, Text, Null, KL_NODEF, "", 1) \
    C(solo_mode, soloMode, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(solo_by_category, soloByCategory, Bool, NotNull, KL_LIT("0"), "", 9) \
    C(fade_in_time, fadeInTime, Int, NotNull, KL_LIT("0"), "", 1) \
    C(fade_out_time, fadeOutTime, Int, NotNull, KL_LIT("0"), "", 1) \
    C(category, category, Text, NotNull, KL_LIT("'Main'"), "", 1) \
    C(fixture_group_local_id, fixtureGroupLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixture_groups"), 1) \
    C(targets_all_fixtures, targetsAllFixtures, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(order_index, orderIndex, Int, NotNull, KL_LIT("0"), "", 1) \
    C(show_local_id, showLocalId, Int, Null, KL_NODEF, KL_REF_SET_NULL("drift_shows"), 4) \
    C(inhibitor, inhibitor, Bool, NotNull, KL_LIT("0"), "", 6) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftEffectsPanels(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(patch_local_id, patchLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_patches"), 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Effects Panel'"), "", 1) \
    C(tempo, tempo, Int, NotNull, KL_LIT("60"), "", 1) \
    C(type, type, Text, NotNull, KL_LIT("'show-queue'"), "", 1) \
    C(repeat, repeat, Int, NotNull, KL_LIT("1"), "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftEffectsPanelItems(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(effects_panel_local_id, effectsPanelLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_effects_panels"), 1) \
    C(effect_local_id, effectLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_effects"), 1) \
    C(fixture_local_id, fixtureLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixtures"), 1) \
    C(fixture_group_local_id, fixtureGroupLocalId, Int, Null, KL_NODEF, KL_REF_CASCADE("drift_fixture_groups"), 1) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Item'"), "", 1) \
    C(layout_index, layoutIndex, Int, NotNull, KL_LIT("0"), "", 1) \
    C(slider, slider, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(latch, latch, Bool, NotNull, KL_LIT("0"), "", 1) \
    C(panel_u_i_json, panelUIJson, Text, Null, KL_NODEF, "", 1) \
    C(inhibitor, inhibitor, Bool, NotNull, KL_LIT("0"), "", 6) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftEffectsPanelShows(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(effects_panel_local_id, effectsPanelLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_effects_panels"), 1) \
    C(show_local_id, showLocalId, Int, NotNull, KL_NODEF, KL_REF_CASCADE("drift_shows"), 1) \
    C(order_index, orderIndex, Int, NotNull, KL_LIT("0"), "", 1)

#define KL_COLS_DriftPlaybackFiles(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 1) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 1) \
    C(name, name, Text, NotNull, KL_LIT("'Untitled Playback File'"), "", 1) \
    C(frame_count, frameCount, Int, NotNull, KL_LIT("0"), "", 1) \
    C(filename, filename, Text, NotNull, KL_LIT("''"), "", 1) \
    C(recording_length, recordingLength, Int, NotNull, KL_LIT("0"), "", 1) \
    C(firebase_id, firebaseId, Text, Null, KL_NODEF, "", 1) \
    C(notes, notes, Text, Null, KL_NODEF, "", 1) \
    C(created_by_id, createdById, Text, Null, KL_LIT("'deleted_user'"), "", 1) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 1) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 1)

#define KL_COLS_DriftPanelItemPresets(C) \
    C(local_id, localId, Int, NotNull, KL_NODEF, KL_PK_AI, 5) \
    C(server_id, serverId, Int, Null, KL_NODEF, "UNIQUE", 5) \
    C(name, name, Text, NotNull, KL_LIT("'Unnamed Preset'"), "", 5) \
    C(item_type, itemType, Text, NotNull, KL_LIT("'Button'"), "", 5) \
    C(panel_u_i_json, panelUIJson, Text, Null, KL_NODEF, "", 5) \
    C(channel_updates_json, channelUpdatesJson, Text, Null, KL_NODEF, "", 5) \
    C(category, category, Text, Null, KL_NODEF, "", 5) \
    C(created_on, createdOn, DateTime, Null, KL_NOW, "", 5) \
    C(updated_on, updatedOn, DateTime, Null, KL_NOW, "", 5)

#define KL_COLS_DriftHiveIdMap(C) \
    C(entity_type, entityType, Text, NotNull, KL_NODEF, "", 1) \
    C(hive_id, hiveId, Int, NotNull, KL_NODEF, "", 1) \
    C(drift_local_id, driftLocalId, Int, NotNull, KL_NODEF, "", 1)

// T(declared name, row record, SQL table, accessor, columns, primary key, rowid member,
//   copyWith, schema version that added the table) in creation order.
#define KL_SQL_ALL_TABLES(T) \
    T(DriftBrands, DriftBrand, drift_brands, driftBrands, KL_COLS_DriftBrands, "local_id", NoRowid, CopyWith, 1) \
    T(DriftMutations, DriftMutation, drift_mutations, driftMutations, KL_COLS_DriftMutations, "id", NoRowid, NoCopyWith, 1) \
    T(DriftMetadata, DriftMetadataData, drift_metadata, driftMetadata, KL_COLS_DriftMetadata, "key", Rowid, NoCopyWith, 1) \
    T(DriftPatches, DriftPatche, drift_patches, driftPatches, KL_COLS_DriftPatches, "local_id", NoRowid, CopyWith, 1) \
    T(DriftFixtures, DriftFixture, drift_fixtures, driftFixtures, KL_COLS_DriftFixtures, "local_id", NoRowid, CopyWith, 1) \
    T(DriftFixtureProfiles, DriftFixtureProfile, drift_fixture_profiles, driftFixtureProfiles, KL_COLS_DriftFixtureProfiles, "local_id", NoRowid, CopyWith, 1) \
    T(DriftFixtureGroups, DriftFixtureGroup, drift_fixture_groups, driftFixtureGroups, KL_COLS_DriftFixtureGroups, "local_id", NoRowid, CopyWith, 1) \
    T(DriftFixtureGroupFixtures, DriftFixtureGroupFixture, drift_fixture_group_fixtures, driftFixtureGroupFixtures, KL_COLS_DriftFixtureGroupFixtures, "fixture_group_local_id,fixture_local_id", Rowid, NoCopyWith, 1) \
    T(DriftChannelNames, DriftChannelName, drift_channel_names, driftChannelNames, KL_COLS_DriftChannelNames, "id", NoRowid, NoCopyWith, 1) \
    T(DriftShows, DriftShow, drift_shows, driftShows, KL_COLS_DriftShows, "local_id", NoRowid, CopyWith, 1) \
    T(DriftTimelineRows, DriftTimelineRow, drift_timeline_rows, driftTimelineRows, KL_COLS_DriftTimelineRows, "local_id", NoRowid, CopyWith, 1) \
    T(DriftEffects, DriftEffect, drift_effects, driftEffects, KL_COLS_DriftEffects, "local_id", NoRowid, CopyWith, 1) \
    T(DriftEffectPresets, DriftEffectPreset, drift_effect_presets, driftEffectPresets, KL_COLS_DriftEffectPresets, "local_id", NoRowid, CopyWith, 1) \
    T(DriftTimelineFrames, DriftTimelineFrame, drift_timeline_frames, driftTimelineFrames, KL_COLS_DriftTimelineFrames, "local_id", NoRowid, CopyWith, 1) \
    T(DriftQueuePlaybackPanels, DriftQueuePlaybackPanel, drift_queue_playback_panels, driftQueuePlaybackPanels, KL_COLS_DriftQueuePlaybackPanels, "local_id", NoRowid, CopyWith, 1) \
    T(DriftQueuePlaybackPanelItems, DriftQueuePlaybackPanelItem, drift_queue_playback_panel_items, driftQueuePlaybackPanelItems, KL_COLS_DriftQueuePlaybackPanelItems, "local_id", NoRowid, CopyWith, 1) \
    T(DriftEffectsPanels, DriftEffectsPanel, drift_effects_panels, driftEffectsPanels, KL_COLS_DriftEffectsPanels, "local_id", NoRowid, CopyWith, 1) \
    T(DriftEffectsPanelItems, DriftEffectsPanelItem, drift_effects_panel_items, driftEffectsPanelItems, KL_COLS_DriftEffectsPanelItems, "local_id", NoRowid, CopyWith, 1) \
    T(DriftEffectsPanelShows, DriftEffectsPanelShow, drift_effects_panel_shows, driftEffectsPanelShows, KL_COLS_DriftEffectsPanelShows, "local_id", NoRowid, NoCopyWith, 1) \
    T(DriftPlaybackFiles, DriftPlaybackFile, drift_playback_files, driftPlaybackFiles, KL_COLS_DriftPlaybackFiles, "local_id", NoRowid, CopyWith, 1) \
    T(DriftPanelItemPresets, DriftPanelItemPreset, drift_panel_item_presets, driftPanelItemPresets, KL_COLS_DriftPanelItemPresets, "local_id", NoRowid, CopyWith, 5) \
    T(DriftHiveIdMap, DriftHiveIdMapData, drift_hive_id_map, driftHiveIdMap, KL_COLS_DriftHiveIdMap, "entity_type,hive_id", Rowid, NoCopyWith, 1)
// clang-format on

namespace kl {

KL_SQL_ALL_TABLES(KL_SQL_DECLARE_TABLE)

// The membership companion's named constructor: both ids are required.
inline DriftFixtureGroupFixturesCompanion insertGroupFixture(qint64 groupLocalId,
                                                             qint64 fixtureLocalId) {
    return DriftFixtureGroupFixturesCompanion{.fixtureGroupLocalId = groupLocalId,
                                              .fixtureLocalId = fixtureLocalId};
}

} // namespace kl
