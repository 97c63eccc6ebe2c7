#pragma once
// The read side of patches, fixtures, groups and the fixture library, as holders of the state
// container. Each follows the snapshot streams of the tables it reads (store_query.h) and is
// disposed when its last reader lets go; the next read starts again from the database.
//
//   patchProvider(id)                     the patch with its hydrated fixtures and groups, or
//                                         none; "All Fixtures" selected when its first fixture
//                                         has an active profile
//   patchWithRelationsProvider(id)        the same, from the patch-with-relations stream
//   (patchFixtureCountsProvider, the fixture counts stream, is with the patch snapshot streams)
//   patchPreviewsProvider                 one list row per stored patch, in stored order
//   fixtureProvider(id)                   one hydrated fixture, or none
//   fixturesByPatchIdProvider(id)         the hydrated fixtures of a patch
//   parentFixturePreviewsProvider         the library rows (top-level, not retired)
//   fixtureGroupWithFixturesProvider(id)  one group with its member fixtures, or none
//   fixtureGroupsByPatchIdProvider(id)    the groups of a patch, in stored order
//   brandsProvider                        every brand as {name, id}, in stored order
//   brandByBrandIdProvider(id)            one brand, or none
//   fixtureListFilterProvider             the add-fixture wizard's filter over the library
//   patchFormProvider(id or none)         the working copy of a patch, seeded once
//   fixtureGroupFormProvider(id or none)  the working copy of a group, seeded once
//
// UI thread only.

#include "Controllers/Patch/fixture_list_filter.h"
#include "Models/Data/fixture_group.h"
#include "Providers/forms/patch_forms.h"
#include "Providers/patch/store_query.h"
#include "Providers/snapshots/patch_snapshot_provider.h"

#include <map>

namespace kl {

struct Brand {
    QString name;
    std::int64_t id = 0;
    bool operator==(const Brand&) const = default;
};

using PatchValue = StoreQuery<std::optional<Patch>>;
using FixtureValue = StoreQuery<std::optional<FixturePtr>>;
using FixtureListValue = StoreQuery<std::vector<FixturePtr>>;
using PatchPreviewsValue = StreamJoin<std::vector<PatchPreviewData>>;
using FixturePreviewsValue = StoreQuery<std::vector<FixturePreviewData>>;
using FixtureGroupValue = StoreQuery<std::optional<FixtureGroup>>;
using FixtureGroupListValue = StoreQuery<std::vector<FixtureGroup>>;
using BrandsValue = StoreQuery<std::vector<Brand>>;
using BrandValue = StoreQuery<std::optional<Brand>>;

// Inside a job: the patch as the providers assemble it.
std::optional<Patch> assemblePatchIn(const ShowStore& st, std::int64_t patchId);
// Inside a job: the groups of a patch over the patch's own fixture objects.
std::vector<FixtureGroup> groupsOfPatchIn(const ShowStore& st, std::int64_t patchId,
                                          const std::vector<FixturePtr>& fixtures);

extern Family<PatchValue, std::int64_t> patchProvider;
extern Family<PatchValue, std::int64_t> patchWithRelationsProvider;
extern Provider<PatchPreviewsValue> patchPreviewsProvider;
extern Family<FixtureValue, std::int64_t> fixtureProvider;
extern Family<FixtureListValue, std::int64_t> fixturesByPatchIdProvider;
extern Provider<FixturePreviewsValue> parentFixturePreviewsProvider;
extern Family<FixtureGroupValue, std::int64_t> fixtureGroupWithFixturesProvider;
extern Family<FixtureGroupListValue, std::int64_t> fixtureGroupsByPatchIdProvider;
extern Provider<BrandsValue> brandsProvider;
extern Family<BrandValue, std::int64_t> brandByBrandIdProvider;

// The filter of the wizard over the library and the signed-in user; its settings start
// afresh with every opening (it is disposed with its last reader).
class FixtureListFilterNotifier : public FixtureListFilter {
    Q_OBJECT
public:
    FixtureListFilterNotifier(std::shared_ptr<FixturePreviewsValue> library,
                              std::function<QString()> userId);
    bool loading() const { return _library->loading(); }
    bool hasError() const { return _library->hasError(); }

private:
    void follow();
    std::shared_ptr<FixturePreviewsValue> _library;
    std::function<QString()> _userId;
};
extern Provider<FixtureListFilterNotifier> fixtureListFilterProvider;

// The working copy seeded from patchProvider the first time it holds a patch; a new patch
// (no id) starts empty at once.
class PatchFormHolder : public PatchFormNotifier {
    Q_OBJECT
public:
    explicit PatchFormHolder(std::shared_ptr<PatchValue> stored);
    // Takes the stored patch again (the opener's "rebuild from the database"); nothing
    // changes when the working copy is that very answer, untouched.
    void reseed();

private:
    void take();
    std::shared_ptr<PatchValue> _stored;
    // The stored answer the working copy was taken from, and the form's version then.
    int _takenRun = -1;
    std::uint64_t _takenVersion = 0;
};
extern Family<PatchFormHolder, std::optional<std::int64_t>> patchFormProvider;

class FixtureGroupFormHolder : public FixtureGroupFormNotifier {
    Q_OBJECT
public:
    explicit FixtureGroupFormHolder(std::shared_ptr<FixtureGroupValue> stored);

private:
    std::shared_ptr<FixtureGroupValue> _stored;
};
extern Family<FixtureGroupFormHolder, std::optional<std::int64_t>> fixtureGroupFormProvider;

} // namespace kl
