#pragma once
// ShowStore: the repositories the show editors and actions write through, and the one
// database they share. Its steps run as single jobs on the database worker:
//
//   store.batched([=](kl::SqlSession&) {
//       const int id = kl::onWorker(store.frames->upsert(snap, kl::WriteSource::user, user));
//       kl::onWorker(store.frames->updateLayoutIndex(other, 3, kl::WriteSource::user, user));
//   });   // one transaction: both writes and their outbox records, or none
//
// Inside a job a repository call runs at once, nested in the job (see app_database.h), so its
// future is already finished; onWorker takes its value or rethrows its error. (A read that runs
// beside the job, on the second connection, is waited for.) Never call onWorker outside a job:
// it would block on the worker.

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"

#include <QFuture>
#include <memory>

namespace kl {

// The future is the caller's own (a call's answer, handed over): its value is moved out, not
// copied, since a show's read hands over tens of thousands of rows.
template <class T> T onWorker(QFuture<T> f) {
    f.waitForFinished(); // rethrows the job's error
    if constexpr (!std::is_void_v<T>) return f.takeResult();
}

struct ShowStore {
    const AppDatabase* db = nullptr;
    std::shared_ptr<DriftMutationRepo> mutations;
    std::shared_ptr<DriftShowRepo> shows;
    std::shared_ptr<DriftTimelineRowRepo> rows;
    std::shared_ptr<DriftTimelineFrameRepo> frames;
    std::shared_ptr<DriftEffectRepo> effects;
    std::shared_ptr<DriftEffectPresetRepo> effectPresets;
    std::shared_ptr<DriftPatchRepo> patches;
    std::shared_ptr<DriftFixtureRepo> fixtures;
    std::shared_ptr<DriftFixtureGroupRepo> fixtureGroups;
    std::shared_ptr<DriftFixtureProfileRepo> profiles;
    std::shared_ptr<DriftBrandRepo> brands;
    std::shared_ptr<DriftEffectsPanelRepo> effectsPanels;
    std::shared_ptr<DriftEffectsPanelItemRepo> effectsPanelItems;
    std::shared_ptr<DriftQueuePlaybackPanelRepo> queuePanels;
    std::shared_ptr<DriftQueuePlaybackPanelItemRepo> queuePanelItems;
    std::shared_ptr<DriftPanelItemPresetRepo> panelItemPresets;
    std::shared_ptr<DriftPlaybackFileRepo> playbackFiles;

    // The repositories of an initialised cache.
    static ShowStore of(const SqlCache& cache);

    // `f(session)` as one transaction job; its writes commit together or roll back together.
    template <class F> auto batched(F f) const { return db->transaction(std::move(f)); }
    // `f(session)` as one job of reads.
    template <class F> auto reading(F f) const { return db->run(std::move(f)); }
};

} // namespace kl
