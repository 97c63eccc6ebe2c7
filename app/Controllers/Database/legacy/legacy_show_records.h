#pragma once
// The record conversions of the show tree in the older boxes: shows, timeline rows, frames and
// effects (with their sequence children and fade ends). The getters (toShow, toRow, toFrame,
// toEffect) rebuild the domain entities and only read; the builders (fromShow, fromRow,
// fromFrame, fromEffect) write an entity into its box, children first, and return the record.
//
// Matching as in legacy_online.h: a record matches an id when its id or its local id equals
// it, and 0 matches nothing. Normal mode (rekey false): the entity is the current state of a
// stored one and its id finds the record. Re-key mode: the entity was just created on the
// server, its local id finds the record, which takes the server id.
//
// The boxes are written as soon as a builder runs, so the builders are plain calls; the boxes
// must be open for writing. UI thread only.
//
//   auto show = kl::legacy::toShow(store, *store.box("shows")->get(key));
//   kl::legacy::fromShow(store, *created, /*rekey=*/true);

#include "Controllers/Database/legacy/box_store.h"
#include "Models/Data/effect.h"
#include "Models/Data/effect_preset.h"
#include "Models/Data/show.h"
#include "Models/Data/timeline_item.h"
#include "Models/Data/timeline_row.h"

#include <optional>

namespace kl::legacy {

EffectPtr toEffect(const CacheBoxStore& store, const BoxValue& record, int depth = 0);
FramePtr toFrame(const CacheBoxStore& store, const BoxValue& record);
RowPtr toRow(const CacheBoxStore& store, const BoxValue& record);
ShowPtr toShow(const CacheBoxStore& store, const BoxValue& record);

// Nothing for a placeholder effect, which has no record.
std::optional<BoxValue> fromEffect(CacheBoxStore& store, const Effect& effect, bool rekey);
BoxValue fromFrame(CacheBoxStore& store, const TimelineFrameData& frame, bool rekey);
BoxValue fromRow(CacheBoxStore& store, const TimelineRowData& row, bool rekey);
BoxValue fromShow(CacheBoxStore& store, const ShowData& show, bool rekey);

// A preset needs its effect's record: reading fails without it. Writing re-keys the effect's
// record (which must exist) and finds the preset's own record by its local id, which must
// not be 0.
EffectPresetPtr toEffectPreset(const CacheBoxStore& store, const BoxValue& record);
BoxValue fromEffectPreset(CacheBoxStore& store, const EffectPreset& preset);

} // namespace kl::legacy
