#pragma once
// The write side of patches, fixtures, fixture groups and brands. Every operation sets the
// holder's state to loading, runs its work as one job on the database worker and ends done or
// failed (see action_holder.h); user writes queue their outbox rows in the same transaction.
//
//   auto r = co_await fixtureActions.patchFixtureCopies(spot, 3, "Brand", 24, profile);
//   if (!r.ok()) toast(r.error); // nothing was stored
//
// Each multi-step operation (deleting a patch with its own profiles, deleting a fixture with
// its own profile, a group with its members, a batch of copies) is one transaction: a failure
// leaves the store as it was, and the watchers of the tables run once per operation, not once
// per row.
//
// Ownership: editing, deleting and deprecating a stored row is refused when the signed-in user
// is not its creator (the library's "System" rows and verified library fixtures are nobody's
// to change); the refusal is the failed state with `refusedText`, and nothing is written.
// Rows without a creator are local-only rows of this device and may be changed.
//
// UI thread only; each holder lives for the whole run.

#include "Models/Data/flat/fixture_group_snapshot.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/actions/action_holder.h"

#include <functional>

namespace kl {

// The signed-in user's id, read at each call; empty while signed out.
using UserIdSource = std::function<QString()>;

inline const QString kRefusedText = QStringLiteral("You can only change what you created.");

// Whether `userId` may change a stored row with this creator (and verified flag).
bool mayModifyRow(const std::optional<QString>& createdById, bool verified, const QString& userId);

// The outcome of a write that the page reports.
struct WriteOutcome {
    QString error; // empty: stored
    bool ok() const { return error.isEmpty(); }
};

class PatchActionHolder : public ActionHolder {
    Q_OBJECT
public:
    PatchActionHolder(ShowStore store, UserIdSource user, QObject* parent = nullptr)
        : ActionHolder(std::move(store), std::nullopt, parent), _user(std::move(user)) {}
    QString currentUser() const { return _user ? _user() : QString(); }
    std::optional<QString> userOrNone() const {
        const QString u = currentUser();
        return u.isEmpty() ? std::nullopt : std::optional<QString>(u);
    }

protected:
    // The body's outcome: the error text when it threw, else empty.
    template <class F> QFuture<WriteOutcome> outcome(F body) {
        return guarded<void>(std::move(body))
            .then([] { return WriteOutcome{}; })
            .onFailed([this](const std::exception&) { return WriteOutcome{error()}; });
    }

private:
    UserIdSource _user;
};

class PatchActionsNotifier : public PatchActionHolder {
    Q_OBJECT
public:
    using PatchActionHolder::PatchActionHolder;
    // Snapshot or input; a new patch takes the user as its creator.
    QFuture<PatchSnapshot> upsertPatch(const PatchSnapshot& snapshot);
    // True when a row changed.
    QFuture<bool> renamePatch(std::int64_t localId, const QString& name);
    // The patch, its fixtures' own profiles and its shows' effects, in one transaction.
    QFuture<WriteOutcome> deletePatch(std::int64_t localId);
};

struct CopiesResult {
    std::vector<FixtureSnapshot> copies; // as stored, with their local ids
    QString error;                       // empty: stored
    bool ok() const { return error.isEmpty(); }
};

class FixtureActionsNotifier : public PatchActionHolder {
    Q_OBJECT
public:
    using PatchActionHolder::PatchActionHolder;
    // Each as a user write, in list order, all in one transaction.
    QFuture<WriteOutcome> upsertFixtures(const std::vector<FixtureSnapshot>& snapshots);
    // Snapshot or input. A brand name without brand id finds or creates that brand. The start
    // address is stored as given, also past the universe's end.
    QFuture<FixtureSnapshot> upsertFixture(const FixtureSnapshot& snapshot,
                                           const QString& brandName);
    // Edit mode's save: `chosen` (when given) goes into the fixture's own profile row (a new
    // own row when its active profile is a template or a library fixture's), keeping that
    // row's owner and flags; then the fixture is stored pointing at it. One transaction.
    QFuture<FixtureSnapshot> saveEditedFixture(const FixtureSnapshot& snapshot,
                                               const QString& brandName,
                                               const std::optional<FixtureProfileSnapshot>& chosen);
    // `count` copies, each with its own profile row, at consecutive addresses (start + i x
    // footprint); an address past 512 is stored as computed. A count below 1 stores nothing.
    QFuture<CopiesResult> patchFixtureCopies(const FixtureSnapshot& snapshot, int count,
                                             const std::optional<QString>& brandName, int footprint,
                                             const std::optional<FixtureProfileSnapshot>& profile);
    // The fixture with its own profile row.
    QFuture<WriteOutcome> deleteFixture(std::int64_t localId);
    // Marks a library fixture retired; an id without a row writes nothing.
    QFuture<WriteOutcome> deprecateFixture(std::int64_t localId);
};

class FixtureGroupActionsNotifier : public PatchActionHolder {
    Q_OBJECT
public:
    using PatchActionHolder::PatchActionHolder;
    // Snapshot or input: the group row and its members (each once, first place kept) in one
    // transaction.
    QFuture<FixtureGroupSnapshot> upsertFixtureGroup(const FixtureGroupSnapshot& snapshot,
                                                     const std::vector<std::int64_t>& fixtureIds);
    QFuture<WriteOutcome> deleteFixtureGroup(std::int64_t localId);
};

class BrandActionsNotifier : public PatchActionHolder {
    Q_OBJECT
public:
    using PatchActionHolder::PatchActionHolder;
    // The brand of that name, letter case ignored (blanks are not trimmed), or a new one.
    QFuture<BrandSnapshot> getOrCreateBrandByName(const QString& name);
    // Snapshot or input; brands queue no outbox row.
    QFuture<BrandSnapshot> upsertBrand(const BrandSnapshot& snapshot);
};

} // namespace kl
