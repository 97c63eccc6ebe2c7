#pragma once
// The legacy layer's online side for shows: the GraphQL operations of a show with its rows
// and of single frames (ShowQueryController, ShowFrameQueryController), and the save path
// that pushes one stored show to the cloud and writes the server's ids back into the boxes
// (ShowCacheController). The offline replay (legacy_replay.h) drives the save path.
//
// A create the server refuses, or that answers no id, fails: nothing is written back then, so
// no record takes id 0, and the replay stops instead of dropping the edit. Values always
// travel as variables.
//
// UI thread only; the boxes must be open for writing.
//
//   ShowCacheController::saveShowOnline(online, 501).then([](bool sent) { ... });

#include "Controllers/Database/legacy/legacy_online.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"

#include <QFuture>
#include <optional>

namespace kl {

struct ShowQueryController {
    // Fails with the server's error, or when it answers no id.
    static QFuture<ShowPtr> createShowOnline(const GraphqlClientHolder& db, const ShowData& show);
    // Inserts the rows the server lacks (without frames), deletes the rows the local show no
    // longer has and updates the show's columns. Fails with the server's error.
    static QFuture<ShowPtr> updateShowOnline(const GraphqlClientHolder& db, const ShowData& local,
                                             const ShowData& server);
    // Nothing when the server has no such show or the answer fails; the patch comes from the
    // boxes (an empty patch when they have none).
    static QFuture<ShowPtr> getShowByIdOnline(const LegacyOnline& online, int showId);
};

struct ShowFrameQueryController {
    // Fail with the server's error.
    static QFuture<FramePtr> createTimelineFrameOnline(const GraphqlClientHolder& db,
                                                       const TimelineFrameData& frame, int rowId);
    static QFuture<FramePtr> updateTimelineFrameOnline(const GraphqlClientHolder& db,
                                                       const TimelineFrameData& frame, int rowId);
    static QFuture<std::optional<QString>> deleteEffectOnline(const GraphqlClientHolder& db,
                                                              int effectId);
};

struct EffectPresetsQueryController {
    // Fails with the server's error, or when it answers no id.
    static QFuture<EffectPresetPtr> createEffectPresetOnline(const GraphqlClientHolder& db,
                                                             const EffectPreset& preset);
    // Nothing when the server has no such preset; fails when the answer fails, so that a save
    // does not create a preset the server may well have.
    static QFuture<EffectPresetPtr> getEffectPresetByIdOnline(const GraphqlClientHolder& db,
                                                              int presetId);
};

struct ShowCacheController {
    // True when the show went up (or there is nothing to send); false when a local row has no
    // counterpart on the server after the update; fails with the error of the failed step.
    static QFuture<bool> saveShowOnline(const LegacyOnline& online, int showId);
    // A copy of the local effect whose parts the server does not have yet carry id 0, so the
    // upsert inserts them.
    static EffectPtr setZerosOnNewEffects(const Effect& local, const Effect* server);
};

} // namespace kl
