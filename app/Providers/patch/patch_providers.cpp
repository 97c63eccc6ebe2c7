/*
 * Pairs read jobs with the snapshot streams whose changes must run them again. A factory runs on
 * the UI thread and picks the store and the triggers; the job it hands over runs later on the
 * database worker, where groupIn() and patchFrom() put fixtures, groups and patches together from
 * the stored rows. The form holders and the wizard's filter stand on top of these queries and copy
 * their answers into objects the UI can change. A new table read by a job needs its stream among
 * the triggers, or the view stays stale.
 */
#include "Providers/patch/patch_providers.h"

#include "Controllers/Patch/fixture_hydration.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/brand_snapshot_provider.h"
#include "Providers/snapshots/fixture_group_snapshot_provider.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"
#include "Providers/snapshots/patch_snapshot_provider.h"

namespace kl {

namespace {

ShowStore storeOf(Ref& ref) {
    return ShowStore::of(*ref.read(databaseProvider));
}

// Hydration reads brands and profiles too, so their tables wake the fixture views.
std::vector<StreamTrigger> hydrationTriggers(Ref& ref) {
    return {ref.read(fixtureProfileSnapshotStreamProvider), ref.read(brandSnapshotStreamProvider)};
}

// Appends the further streams in argument order to a list taken by value. They may be of different
// notifier types, as long as each converts to StreamTrigger.
template <class... S> std::vector<StreamTrigger> with(std::vector<StreamTrigger> v, S... more) {
    (v.push_back(std::move(more)), ...);
    return v;
}

// Reads one group inside a job. With patchFixtures the members come from that list alone: ids 4
// and 9 against a patch holding 4 and 7 give just fixture 4. With null each member is hydrated
// from the store by itself, and an id that hydrates to nothing is left out. Members keep the order
// of the stored ids.
std::optional<FixtureGroup> groupIn(const ShowStore& st, std::int64_t groupId,
                                    const std::vector<FixturePtr>* patchFixtures) {
    const auto g = onWorker(st.fixtureGroups->getByIdWithFixtures(groupId));
    if (!g) return std::nullopt;
    std::vector<FixturePtr> members;
    for (const auto id : g->fixtureIds.value_or(std::vector<std::int64_t>{})) {
        if (patchFixtures) {
            // The patch's own objects, so an edit of a fixture shows in its groups.
            for (const auto& f : *patchFixtures)
                if (f && f->id == id) members.push_back(f);
        } else if (auto f = hydrateFixtureByIdIn(st, id)) {
            members.push_back(*f);
        }
    }
    // A statement of its own, because members is moved away in the call below.
    auto common = buildCommonChannelListFromFixtureList(members);
    return FixtureGroup(int(g->localId), g->name, std::move(members), std::move(common),
                        int(g->patchLocalId), g->updatedOn.value_or(DateTime::nowUtc()));
}

// Completes a patch row with its fixtures and groups; no row gives none. The groups are built over
// the fixtures just hydrated, so a fixture and its entry in a group are one object within this
// answer.
std::optional<Patch> patchFrom(const ShowStore& st, const std::optional<PatchSnapshot>& snap) {
    if (!snap) return std::nullopt;
    auto fixtures = hydrateFixturesOfPatchIn(st, snap->localId);
    auto groups = groupsOfPatchIn(st, snap->localId, fixtures);
    std::optional<FixtureGroup> selected;
    // The first fixture alone decides: if it has no active profile, nothing is selected, even when
    // the second one has.
    if (!fixtures.empty() && fixtures.front()->activeProfile) {
        auto common = buildCommonChannelListFromFixtureList(fixtures);
        // The list is copied here because the patch takes the original below; the copy holds the
        // same fixture objects.
        selected = FixtureGroup(0, QStringLiteral("All Fixtures"), fixtures, std::move(common), 0);
    }
    Patch p(snap->name, std::move(fixtures), int(snap->localId),
            PatchOptions{.selectedFixtureGroup = std::move(selected),
                         .fixtureGroups = std::move(groups)});
    // A row without a time gets the time of this read, so its value differs from one run to the
    // next.
    p.updatedOn = snap->updatedOn.value_or(DateTime::nowUtc());
    return p;
}

} // namespace

// Ids whose group can no longer be read are skipped without a gap: 3, 5, 8 with 5 gone gives
// groups 3 and 8.
std::vector<FixtureGroup> groupsOfPatchIn(const ShowStore& st, std::int64_t patchId,
                                          const std::vector<FixturePtr>& fixtures) {
    std::vector<FixtureGroup> out;
    for (const auto id : onWorker(st.patches->getFixtureGroupIdsForPatch(patchId)))
        if (auto g = groupIn(st, id, &fixtures)) out.push_back(std::move(*g));
    return out;
}

std::optional<Patch> assemblePatchIn(const ShowStore& st, std::int64_t patchId) {
    return patchFrom(st, onWorker(st.patches->getById(patchId)));
}

// Five streams feed this query, and its first job waits until all five have a value. The job
// captures the id by value and leaves ref alone, since it runs after the factory has returned.
Family<PatchValue, std::int64_t> patchProvider{
    "patchProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<PatchValue>(
            storeOf(ref), [id](const ShowStore& st) { return assemblePatchIn(st, id); },
            with(hydrationTriggers(ref), ref.read(patchSnapshotStreamByIdProvider(id)),
                 ref.read(fixtureSnapshotsByPatchIdStreamProvider(id)),
                 ref.read(fixtureGroupSnapshotsByPatchIdStreamProvider(id))));
    },
    true};

// Waits for four streams. The patch's fixture stream is not one of them, so a fixture's change
// reruns this job only when it makes one of these four emit.
Family<PatchValue, std::int64_t> patchWithRelationsProvider{
    "patchWithRelationsProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<PatchValue>(
            storeOf(ref),
            [id](const ShowStore& st) {
                return patchFrom(st, onWorker(st.patches->getByIdWithRelations(id)));
            },
            with(hydrationTriggers(ref), ref.read(patchSnapshotStreamByIdWithRelationsProvider(id)),
                 ref.read(fixtureGroupSnapshotsByPatchIdStreamProvider(id))));
    },
    true};

Provider<PatchPreviewsValue> patchPreviewsProvider{
    "patchPreviewsProvider",
    [](Ref& ref) {
        auto patches = ref.read(patchSnapshotStreamProvider);
        auto counts = ref.read(patchFixtureCountsProvider);
        // Both streams are UI-thread holders: the rows and their counts meet here, with no
        // query of the fixtures per patch.
        return std::make_shared<PatchPreviewsValue>(
            [patches, counts] {
                // Both values are dereferenced unchecked: StoreQueryBase asks for the join only
                // after every trigger has data. Keep both streams in the trigger list below for
                // that reason.
                const auto& n = *counts->value();
                std::vector<PatchPreviewData> out;
                for (const auto& p : *patches->value()) {
                    const auto c = n.find(p.localId);
                    // A patch missing from the counts shows 0 fixtures and keeps its row.
                    out.push_back({int(p.localId), p.name, c == n.end() ? 0 : c->second,
                                   p.updatedOn.value_or(DateTime::nowUtc())});
                }
                return out;
            },
            std::vector<StreamTrigger>{patches, counts});
    },
    true};

Family<FixtureValue, std::int64_t> fixtureProvider{
    "fixtureProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<FixtureValue>(
            storeOf(ref), [id](const ShowStore& st) { return hydrateFixtureByIdIn(st, id); },
            with(hydrationTriggers(ref), ref.read(fixtureSnapshotStreamByIdProvider(id))));
    },
    true};

Family<FixtureListValue, std::int64_t> fixturesByPatchIdProvider{
    "fixturesByPatchIdProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<FixtureListValue>(
            storeOf(ref), [id](const ShowStore& st) { return hydrateFixturesOfPatchIn(st, id); },
            with(hydrationTriggers(ref), ref.read(fixtureSnapshotsByPatchIdStreamProvider(id))));
    },
    true};

Provider<FixturePreviewsValue> parentFixturePreviewsProvider{
    "parentFixturePreviewsProvider",
    [](Ref& ref) {
        return std::make_shared<FixturePreviewsValue>(
            storeOf(ref), [](const ShowStore& st) { return parentFixturePreviewsIn(st); },
            std::vector<StreamTrigger>{ref.read(parentFixtureSnapshotsStreamProvider),
                                       ref.read(brandSnapshotStreamProvider)});
    },
    true};

// The member ids are known only inside the job, so the trigger is the fixture stream that takes no
// id, and a change to a fixture outside the group can rerun this too.
Family<FixtureGroupValue, std::int64_t> fixtureGroupWithFixturesProvider{
    "fixtureGroupWithFixturesProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<FixtureGroupValue>(
            storeOf(ref), [id](const ShowStore& st) { return groupIn(st, id, nullptr); },
            with(hydrationTriggers(ref),
                 ref.read(fixtureGroupSnapshotStreamByIdWithFixturesProvider(id)),
                 ref.read(fixtureSnapshotStreamProvider)));
    },
    true};

Family<FixtureGroupListValue, std::int64_t> fixtureGroupsByPatchIdProvider{
    "fixtureGroupsByPatchIdProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<FixtureGroupListValue>(
            storeOf(ref),
            [id](const ShowStore& st) {
                // The patch's fixtures are hydrated once and shared by its groups, so a fixture in
                // two groups is one object in this answer. It is not the object that patchProvider
                // holds.
                return groupsOfPatchIn(st, id, hydrateFixturesOfPatchIn(st, id));
            },
            with(hydrationTriggers(ref), ref.read(fixtureGroupSnapshotsByPatchIdStreamProvider(id)),
                 ref.read(fixtureSnapshotsByPatchIdStreamProvider(id))));
    },
    true};

Provider<BrandsValue> brandsProvider{
    "brandsProvider",
    [](Ref& ref) {
        return std::make_shared<BrandsValue>(
            storeOf(ref),
            [](const ShowStore& st) {
                std::vector<Brand> out;
                for (const auto& b : onWorker(st.brands->getAll()))
                    out.push_back({b.name, b.localId});
                return out;
            },
            std::vector<StreamTrigger>{ref.read(brandSnapshotStreamProvider)});
    },
    true};

// Follows the stream of brands as a whole, so a change to another brand runs this query again as
// well.
Family<BrandValue, std::int64_t> brandByBrandIdProvider{
    "brandByBrandIdProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<BrandValue>(
            storeOf(ref),
            [id](const ShowStore& st) -> std::optional<Brand> {
                const auto b = onWorker(st.brands->getById(id));
                if (!b) return std::nullopt;
                return Brand{b->name, b->localId};
            },
            std::vector<StreamTrigger>{ref.read(brandSnapshotStreamProvider)});
    },
    true};

// ---- the wizard's filter ----------------------------------------------------------------

FixtureListFilterNotifier::FixtureListFilterNotifier(std::shared_ptr<FixturePreviewsValue> library,
                                                     std::function<QString()> userId)
    : _library(std::move(library)), _userId(std::move(userId)) {
    connect(_library.get(), &StoreQueryBase::changed, this, [this] { follow(); });
    // The library may already have its answer, and the signal for it will not come again.
    follow();
}

// Passes on the current user, then the library rows. While there are no rows it emits changed
// itself, so that views read loading() and hasError() again.
void FixtureListFilterNotifier::follow() {
    setUserId(_userId ? _userId() : QString());
    if (_library->value())
        setLibrary(*_library->value());
    else
        emit changed();
}

Provider<FixtureListFilterNotifier> fixtureListFilterProvider{
    "fixtureListFilterProvider",
    [](Ref& ref) {
        auto user = ref.read(currentUserIdProvider);
        auto holder = std::make_shared<FixtureListFilterNotifier>(
            ref.read(parentFixturePreviewsProvider), [user] { return user->userId(); });
        // The user can change while the library stays the same, so this needs its own connection.
        // The holder is captured as a plain pointer, because a shared one stored in the connection
        // would keep it alive; as the context object it ends the connection when it is destroyed.
        QObject::connect(user.get(), &CurrentUserIdNotifier::userIdChanged, holder.get(),
                         [h = holder.get(), user] { h->setUserId(user->userId()); });
        return holder;
    },
    true};

// ---- working copies ---------------------------------------------------------------------

PatchFormHolder::PatchFormHolder(std::shared_ptr<PatchValue> stored) : _stored(std::move(stored)) {
    if (!_stored) {
        seed(Patch(QString(), {}, 0));
        return;
    }
    connect(_stored.get(), &StoreQueryBase::changed, this, [this] {
        // Later answers are ignored once the form is seeded, so a database write does not replace
        // edits in progress.
        if (!seeded()) take();
    });
    // Covers a query that was answered before this holder connected; otherwise the form would wait
    // for the next write.
    take();
}

// Copies the stored patch into the form. The value is an optional within an optional: the outer
// one is empty before the first answer, the inner one when the id has no patch. In both cases, and
// on an error, the form stays as it is.
void PatchFormHolder::take() {
    if (!_stored->hasData() || !_stored->value() || !*_stored->value()) return;
    retake(*_stored->value());
    _takenRun = _stored->runCount();
    // Read after retake(), so the version that retake() leaves behind is the one that counts as
    // untouched.
    _takenVersion = version();
}

// Compares both numbers: taken at run 3 and version 8, the form is left alone while they still
// read 3 and 8. A version of 9 or a run of 4 takes the stored patch again, dropping the edits. A
// form without a stored patch has nothing to return to.
void PatchFormHolder::reseed() {
    if (!_stored) return;
    if (_takenRun == _stored->runCount() && _takenVersion == version()) return;
    take();
}

Family<PatchFormHolder, std::optional<std::int64_t>> patchFormProvider{
    "patchFormProvider",
    [](Ref& ref, const std::optional<std::int64_t>& id) {
        // Without an id the holder gets null, which its constructor takes as a new, empty patch.
        return std::make_shared<PatchFormHolder>(id ? ref.read(patchProvider(*id)) : nullptr);
    },
    true};

FixtureGroupFormHolder::FixtureGroupFormHolder(std::shared_ptr<FixtureGroupValue> stored)
    : _stored(std::move(stored)) {
    if (!_stored) {
        seed(FixtureGroup(0, QString(), {}, {}, 0));
        return;
    }
    connect(_stored.get(), &StoreQueryBase::changed, this, [this] {
        // Passes on the inner optional, which is empty when no group has the id.
        if (_stored->hasData() && _stored->value()) seed(*_stored->value());
    });
    if (_stored->hasData() && _stored->value()) seed(*_stored->value());
}

Family<FixtureGroupFormHolder, std::optional<std::int64_t>> fixtureGroupFormProvider{
    "fixtureGroupFormProvider",
    [](Ref& ref, const std::optional<std::int64_t>& id) {
        return std::make_shared<FixtureGroupFormHolder>(
            id ? ref.read(fixtureGroupWithFixturesProvider(*id)) : nullptr);
    },
    true};

} // namespace kl
