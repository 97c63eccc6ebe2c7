/*
 * Stores an effect tree from the leaves inward: fade ends are written before the effect whose row
 * refers to them, and the effect before its steps, which need its id as their parent. The ids come
 * back twice, in the returned snapshot and in a StoredEffectIds tree, which patchEffectIds walks
 * in step with the effect's own list. The batched entry point runs the same recursive code as one
 * job.
 */
#include "Controllers/Helpers/effect_persistence.h"

#include <set>

namespace kl {

namespace {

std::optional<int> persistEnd(const EffectPtr& end, const DriftEffectRepo& repo,
                              const std::optional<QString>& userId) {
    // An absent end writes nothing, and the effect's snapshot then carries an empty link for it.
    if (!end) return std::nullopt;
    return onWorker(repo.upsert(EffectToSnapshot::toSnapshot(*end), WriteSource::user, userId));
}

} // namespace

std::pair<std::optional<int>, std::optional<int>>
persistFadesIn(const Effect& effect, const DriftEffectRepo& repo,
               const std::optional<QString>& userId) {
    const auto from = persistEnd(effect.fadeFrom, repo, userId);
    const auto to = persistEnd(effect.fadeTo, repo, userId);
    return {from, to};
}

EffectSnapshot persistEffectWithRelationsIn(const Effect& effect, const DriftEffectRepo& repo,
                                            const std::optional<QString>& userId,
                                            std::optional<int> sequenceParent,
                                            std::optional<int> sequenceIndex,
                                            StoredEffectIds* ids) {
    const auto [from, to] = persistFadesIn(effect, repo, userId);
    EffectSnapshot snap = EffectToSnapshot::toSnapshot(effect, sequenceParent);
    // The position counts only under a parent; a root effect keeps what toSnapshot gave it.
    if (sequenceParent) snap.sequenceIndex = sequenceIndex;
    snap.fadeFromLocalId = from;
    snap.fadeToLocalId = to;
    const int id = onWorker(repo.upsert(snap, WriteSource::user, userId));
    // A new effect came in with id 0, so the snapshot takes the id from the store. The recursive
    // call below reads it from here to fill `kept`.
    snap.localId = id;
    if (ids) *ids = {id, from, to, {}};

    if (effect.type == QLatin1String("sequence")) {
        // Read before the steps are written, so it lists only what was stored earlier. With 4, 5
        // and 6 stored and a list of 4, a new step and 6, the new one gets, say, 7; `kept` is {4,
        // 6, 7} and 5 is deleted. Without a list `kept` stays empty and all stored steps go.
        const auto before = onWorker(repo.getSequenceChildren(id));
        std::set<int> kept;
        if (effect.sequenceList) {
            int i = 0;
            for (const auto& child : *effect.sequenceList) {
                // A null step takes no index, so positions stay without gaps, and no entry in
                // `ids`; patchEffectIds skips nulls the same way to stay aligned.
                if (!child) continue;
                StoredEffectIds childIds;
                kept.insert(
                    persistEffectWithRelationsIn(*child, repo, userId, id, i, &childIds).localId);
                if (ids) ids->children.push_back(std::move(childIds));
                ++i;
            }
        }
        for (const auto& old : before)
            if (!kept.count(old.localId))
                onWorker(repo.deleteById(old.localId, WriteSource::user, userId));
    }
    return snap;
}

void patchEffectIds(Effect& effect, const StoredEffectIds& ids) {
    effect.id = ids.id;
    effect.localId = ids.id;
    if (ids.fadeFrom && effect.fadeFrom) effect.fadeFrom->id = *ids.fadeFrom;
    if (ids.fadeTo && effect.fadeTo) effect.fadeTo->id = *ids.fadeTo;
    if (!effect.sequenceList) return;
    std::size_t k = 0;
    for (auto& child : *effect.sequenceList) {
        if (!child) continue;
        if (k >= ids.children.size()) break;
        patchEffectIds(*child, ids.children[k++]);
    }
}

QFuture<EffectSnapshot> persistEffectWithRelations(const ShowStore& store, EffectPtr effect,
                                                   std::optional<QString> userId) {
    // Captured by value, as the job may run after the caller has returned. The effect must not be
    // null.
    return store.batched([store, effect, userId](SqlSession&) {
        return persistEffectWithRelationsIn(*effect, *store.effects, userId);
    });
}

} // namespace kl
