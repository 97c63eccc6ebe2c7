/*
 * Stores shows and effects through tasks handed to ActionHolder's orInput and guarded. Each method
 * first copies the store and its input, and the user where needed, into the task, so later changes
 * to the caller's objects or the notifier do not reach it. Saving from the form matches form rows
 * to stored rows, works out the length, then writes the show, its rows and the removals in that
 * order.
 */
#include "Providers/actions/show_actions.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace kl {

ShowActionsNotifier::ShowActionsNotifier(ShowStore store, std::optional<QString> userId,
                                         std::function<void(int)> deleteCachedBuffer,
                                         QObject* parent)
    : ActionHolder(std::move(store), std::move(userId), parent),
      _deleteCachedBuffer(std::move(deleteCachedBuffer)) {}

ShowActionsNotifier::ShowActionsNotifier(ShowStore store, UserSource user,
                                         std::function<void(int)> deleteCachedBuffer,
                                         QObject* parent)
    : ActionHolder(std::move(store), std::move(user), parent),
      _deleteCachedBuffer(std::move(deleteCachedBuffer)) {}

QFuture<ShowSnapshot> ShowActionsNotifier::upsertShow(const ShowSnapshot& snapshot) {
    const ShowStore st = store();
    const auto user = userId();
    return orInput(snapshot, [st, user, snapshot](SqlSession&) {
        auto out = snapshot;
        // Only localId is taken from the store; the other fields of the result are the caller's
        // input, not a fresh read.
        out.localId = onWorker(st.shows->upsert(snapshot, WriteSource::user, user));
        return out;
    });
}

QFuture<ShowSnapshot> ShowActionsNotifier::upsertShowFromDomain(const ShowData& show) {
    const ShowStore st = store();
    const auto user = userId();
    ShowSnapshot snap = ShowDataToSnapshot::toSnapshot(show);
    // Null rows are skipped here, so the layout indexes given later have no gaps.
    std::vector<TimelineRowSnapshot> rows;
    for (const auto& r : show.timelineRows)
        if (r) rows.push_back(TimelineRowDataToSnapshot::toSnapshot(*r, 0));
    return guarded<ShowSnapshot>([st, user, snap, rows](SqlSession&) mutable {
        const auto stored = snap.localId > 0 ? onWorker(st.rows->getRowsForShow(snap.localId))
                                             : std::vector<TimelineRowSnapshot>{};
        // Ids of stored rows that a form row stands for; a stored row missing from this set at the
        // end is deleted.
        std::set<int> kept;
        for (auto& row : rows) {
            if (row.localId != 0) {
                kept.insert(row.localId);
                continue;
            }
            // A row added in the form for a fixture or group that already has a stored row
            // updates that row in place, keeping its frames.
            for (const auto& s : stored) {
                const bool sameFixture =
                    row.fixtureLocalId && s.fixtureLocalId == row.fixtureLocalId;
                // The group counts only when the row has no fixture, and an unset id never matches
                // another unset id.
                const bool sameGroup = !row.fixtureLocalId && row.fixtureGroupLocalId &&
                                       s.fixtureGroupLocalId == row.fixtureGroupLocalId;
                // A stored row can be taken once. With stored row 7 for fixture 3 and two new rows
                // for fixture 3, the first takes id 7 and the second keeps 0.
                if ((sameFixture || sameGroup) && !kept.count(s.localId)) {
                    row.localId = s.localId;
                    kept.insert(s.localId);
                    break;
                }
            }
        }
        if (snap.localId > 0) {
            // The show's length is its longest kept row as the store holds it now: the form's
            // copy may predate the timeline's last edits, and a removed row takes its length
            // with it.
            int total = snap.defaultFrameTime;
            for (const auto& s : stored) {
                if (!kept.count(s.localId)) continue;
                int sum = 0;
                for (const auto& f : onWorker(st.frames->getFramesForRow(s.localId)))
                    sum += f.duration;
                // With a default of 1000 and kept rows of 400+500 and 800+700, total stays 1000
                // after the first and ends at 1500.
                total = std::max(total, sum);
            }
            snap.totalTime = total;
        }
        // Must come before the row writes: a new show gets its id here, and each row needs it.
        snap.localId = onWorker(st.shows->upsert(snap, WriteSource::user, user));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto row = rows[i];
            row.showLocalId = snap.localId;
            row.layoutIndex = int(i);
            onWorker(st.rows->upsert(row, WriteSource::user, user));
        }
        for (const auto& s : stored)
            if (!kept.count(s.localId))
                onWorker(st.rows->deleteById(s.localId, WriteSource::user, user));
        return snap;
    });
}

QFuture<void> ShowActionsNotifier::deleteShow(int showLocalId) {
    const ShowStore st = store();
    auto cache = _deleteCachedBuffer;
    return guarded<void>([st, showLocalId](SqlSession&) {
               onWorker(st.shows->deleteById(showLocalId, WriteSource::user));
           })
        .then([cache, showLocalId] {
            // Runs only after the delete succeeded. A failure skips it and is swallowed below, so
            // the returned future finishes normally either way.
            if (cache) cache(showLocalId);
        })
        .onFailed([](const std::exception&) {});
}

QFuture<EffectSnapshot> EffectActionsNotifier::upsertEffectWithRelations(const EffectPtr& effect) {
    const ShowStore st = store();
    const EffectPtr copy = effect ? effect->deepCopy() : nullptr;
    return guarded<EffectSnapshot>([st, copy](SqlSession&) {
        // Thrown inside the task, so a null effect fails the same way as a failed write.
        if (!copy) throw std::runtime_error("Failed to upsert effect with relations");
        return persistEffectWithRelationsIn(*copy, *st.effects);
    });
}

} // namespace kl
