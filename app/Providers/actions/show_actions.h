#pragma once
// ShowActionsNotifier: saves a show with its timeline rows and deletes a show (with its cached
// baked buffer). Saving a show from its domain form is one transaction: the show, its rows
// and the removal of rows the form dropped are stored together, or, when any write fails,
// nothing is (a failed show write never leaves rows written against a show id of 0).
// EffectActionsNotifier: stores an effect with its fades and sequence steps.
// See action_holder.h for states and kinds of result.

#include "Controllers/Helpers/effect_persistence.h"
#include "Models/Data/show.h"
#include "Providers/actions/action_holder.h"

#include <functional>

namespace kl {

class ShowActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    // `deleteCachedBuffer`: removes a show's baked buffer file; it must not throw.
    ShowActionsNotifier(ShowStore store, std::optional<QString> userId,
                        std::function<void(int showId)> deleteCachedBuffer = {},
                        QObject* parent = nullptr);
    ShowActionsNotifier(ShowStore store, UserSource user,
                        std::function<void(int showId)> deleteCachedBuffer,
                        QObject* parent = nullptr);

    // Snapshot or input.
    QFuture<ShowSnapshot> upsertShow(const ShowSnapshot& snapshot);
    // Snapshot or error: the stored show snapshot.
    QFuture<ShowSnapshot> upsertShowFromDomain(const ShowData& show);
    // Status only.
    QFuture<void> deleteShow(int showLocalId);
    Q_INVOKABLE void deleteShowById(int showLocalId) { deleteShow(showLocalId); }

private:
    std::function<void(int)> _deleteCachedBuffer;
};

class EffectActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    // Snapshot or error ("Failed to upsert effect with relations").
    QFuture<EffectSnapshot> upsertEffectWithRelations(const EffectPtr& effect);
};

} // namespace kl
