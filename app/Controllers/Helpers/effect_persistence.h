#pragma once
// Storing one effect with everything it owns: its fade-from and fade-to effects and its
// sequence steps (each with its fades, and a step that is a sequence with its own steps).
// Every write is a user write (it queues an "effect" outbox record). An effect or fade end
// with id 0 becomes a new row; one with an id updates its row. Stored steps that are no
// longer in the list are deleted with their own steps and fades.
//
// The given Effect objects are not changed: callers that keep them write the ids back.
// The "...In" functions run inside a job on the database worker (show_store.h) and throw on
// failure; persistEffectWithRelations runs them as one transaction of its own.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/effect.h"

#include <QFuture>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

// The local ids of the stored fade source and target (none where the effect has none).
std::pair<std::optional<int>, std::optional<int>>
persistFadesIn(const Effect& effect, const DriftEffectRepo& repo,
               const std::optional<QString>& userId = std::nullopt);
// The local ids the store gave an effect tree, shaped like the tree.
struct StoredEffectIds {
    int id = 0;
    std::optional<int> fadeFrom;
    std::optional<int> fadeTo;
    std::vector<StoredEffectIds> children;
};
// Writes the stored ids into the effect objects (root, fade ends and steps, recursively).
void patchEffectIds(Effect& effect, const StoredEffectIds& ids);

// The stored snapshot of the effect, with its local id; `ids`, when given, receives the tree.
EffectSnapshot persistEffectWithRelationsIn(const Effect& effect, const DriftEffectRepo& repo,
                                            const std::optional<QString>& userId = std::nullopt,
                                            std::optional<int> sequenceParent = std::nullopt,
                                            std::optional<int> sequenceIndex = std::nullopt,
                                            StoredEffectIds* ids = nullptr);
QFuture<EffectSnapshot> persistEffectWithRelations(const ShowStore& store, EffectPtr effect,
                                                   std::optional<QString> userId = std::nullopt);

} // namespace kl
