#pragma once
// The fingerprint of a show's baked buffer, taken from the stored records the bake reads
// (rows, scenes, the effects behind them, fixtures, groups, profiles) and the settings that
// change its result, without hydrating the show. Equal fingerprints mean the same bake input;
// names, server ids and times stay out of it, so renaming a show keeps its cached buffer.
//
//   QByteArray fp = kl::gatherShowFingerprint(store, showId, defaultFrameTime, settings);
//
// gatherShowFingerprint runs its reads as one job of the database worker and blocks the
// calling thread until they are done: call it from a pool thread (bake_or_load.h does).
// Repository errors propagate. computeShowBufferFingerprint is pure and works on copies.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Models/Data/flat/fixture_group_snapshot.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Models/Data/flat/timeline_frame_snapshot.h"
#include "Models/Data/flat/timeline_row_snapshot.h"
#include "Models/Data/show_playback_buffer.h"

#include <QByteArray>
#include <vector>

namespace kl {

struct ShowFingerprintInput {
    std::int64_t showLocalId = 0;
    int defaultFrameTime = 0;
    BakeSettings settings;
    std::vector<TimelineRowSnapshot> rows;
    std::vector<TimelineFrameSnapshot> scenes;
    std::vector<EffectSnapshot> effects;
    std::vector<FixtureSnapshot> fixtures;
    std::vector<FixtureProfileSnapshot> profiles;
    std::vector<FixtureGroupSnapshot> groups;
};

// The byte stream that is hashed (exposed so its layout can be checked).
QByteArray showFingerprintStream(const ShowFingerprintInput& input);
// SHA-256 of showFingerprintStream: 32 bytes.
QByteArray computeShowBufferFingerprint(const ShowFingerprintInput& input);

// The records of one show as the bake reads them; for use inside a job of the store.
ShowFingerprintInput gatherShowFingerprintInputIn(const ShowStore& store, std::int64_t showLocalId,
                                                  int defaultFrameTime,
                                                  const BakeSettings& settings);
// Blocking: one reading job on the database worker. Not on the UI thread.
QByteArray gatherShowFingerprint(const ShowStore& store, std::int64_t showLocalId,
                                 int defaultFrameTime, const BakeSettings& settings);

} // namespace kl
