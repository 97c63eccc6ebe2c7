/*
 * Checks, completes and stores edits of patches, fixtures, groups and brands, each operation as
 * one job on the show store. The user is read when the method is called, and the job works from
 * copies of the user, the store and the arguments. Where ownership counts, the job first reads the
 * stored row and refuses by exception before its first write. Rows that others point at are
 * written first, since their ids come from the upsert: brand and profile before fixture, group
 * before members. Deletes run the other way, because dependents are found through the row that
 * goes last.
 */
#include "Providers/actions/patch_actions.h"

#include "Controllers/Patch/patch_rules.h"

#include <limits>
#include <set>
#include <stdexcept>

namespace kl {

namespace {

// Leaves the job by exception, so call it before the job's first write. The wrapper around the job
// turns it into the caller's result: an error text, the input or false.
[[noreturn]] void refuse() {
    throw std::runtime_error(kRefusedText.toStdString());
}

// Inside a job: the brand id a fixture takes for `brandName` (its own when it has one).
std::optional<std::int64_t> brandIdIn(const ShowStore& st, const FixtureSnapshot& s,
                                      const QString& brandName) {
    // An id already in the snapshot wins over the name. An empty name without an id leaves the
    // fixture without a brand.
    if (s.brandId || brandName.isEmpty()) return s.brandId;
    // Letter case is ignored, so "ACME" finds "Acme". Blanks count, so "Acme " would become a
    // second brand.
    const QString wanted = brandName.toLower();
    for (const auto& b : onWorker(st.brands->getAll()))
        if (b.name.toLower() == wanted) return b.localId;
    // The insert belongs to the calling job, so a brand made for a fixture that then fails to
    // store is not kept. The server source keeps it out of the outbox.
    return onWorker(st.brands->upsert(
        BrandSnapshot{.name = brandName, .updatedOn = DateTime::nowUtc()}, WriteSource::server));
}

// A profile row that belongs to one patched fixture alone: neither a library fixture's nor a
// template.
bool isOwnProfile(const FixtureProfileSnapshot& p) {
    return !p.fixtureLocalId && !p.isTemplate;
}

// Inside a job: deletes a fixture's own profile row, when it has one.
void deleteOwnProfileIn(const ShowStore& st, const FixtureSnapshot& f,
                        const std::optional<QString>& user) {
    if (!f.activeProfileId) return;
    const auto p = onWorker(st.profiles->getById(*f.activeProfileId));
    // The active profile can also be a template or a library fixture's. Those must survive, since
    // other fixtures may use them.
    if (p && isOwnProfile(*p))
        onWorker(st.profiles->deleteById(p->localId, WriteSource::user, user));
}

} // namespace

// The order of the tests matters: being signed out or a verified row refuses even when there is no
// creator. After that a missing or empty creator lets any signed-in user through, and only then
// are ids compared. An unverified row without creator gives true for user "u1" and false for an
// empty user.
bool mayModifyRow(const std::optional<QString>& createdById, bool verified, const QString& userId) {
    if (userId.isEmpty() || verified) return false;
    if (!createdById || createdById->isEmpty()) return true;
    return userOwnsRow(createdById, userId);
}

// ---- patches ----------------------------------------------------------------------------

QFuture<PatchSnapshot> PatchActionsNotifier::upsertPatch(const PatchSnapshot& snapshot) {
    const ShowStore st = store();
    const QString user = currentUser();
    return orInput(snapshot, [st, user, snapshot](SqlSession&) {
        auto out = snapshot;
        if (out.localId != 0) {
            // The creator is taken from the stored row, not from the snapshot, whose field the
            // caller may have changed.
            const auto stored = onWorker(st.patches->getById(out.localId));
            if (stored && !mayModifyRow(stored->createdById, false, user)) refuse();
        } else if (!out.createdById && !user.isEmpty()) {
            // Only a new patch is stamped, and a creator already in the snapshot stays. Made while
            // signed out, the patch has no creator, and any signed-in user may change it later.
            out.createdById = user;
        }
        // `user` is empty while signed out; the store gets no value instead of an empty id.
        const auto u = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
        out.localId = onWorker(st.patches->upsert(out, WriteSource::user, u));
        return out;
    });
}

QFuture<bool> PatchActionsNotifier::renamePatch(std::int64_t localId, const QString& name) {
    const ShowStore st = store();
    const QString user = currentUser();
    return guarded<bool>([st, user, localId, name](SqlSession&) {
               const auto stored = onWorker(st.patches->getById(localId));
               if (!stored) return false;
               if (!mayModifyRow(stored->createdById, false, user)) refuse();
               // The store reports how many rows it changed. False therefore stands for a missing
               // row, a refusal and a failed write alike; the holder's state tells a failure
               // apart.
               return onWorker(st.patches->updateName(localId, name, WriteSource::user, user)) > 0;
           })
        .onFailed([](const std::exception&) { return false; });
}

QFuture<WriteOutcome> PatchActionsNotifier::deletePatch(std::int64_t localId) {
    const ShowStore st = store();
    const QString user = currentUser();
    return outcome([st, user, localId](SqlSession&) {
        const auto stored = onWorker(st.patches->getById(localId));
        // A patch that is already gone counts as deleted: the outcome has no error.
        if (!stored) return;
        if (!mayModifyRow(stored->createdById, false, user)) refuse();
        // Profiles and effects are found by way of the patch's id, through its fixtures and its
        // shows' frames, so this must happen before the patch row is deleted.
        for (const auto fixtureId : onWorker(st.patches->getFixtureIdsForPatch(localId)))
            if (const auto f = onWorker(st.fixtures->getById(fixtureId)))
                deleteOwnProfileIn(st, *f, std::nullopt);
        // An effect shared by several frames is deleted once.
        std::vector<std::int64_t> effects;
        // `seen` filters while `effects` keeps the order: frames with effects 5, 7, 5 give 5, 7.
        // Collecting ends before the first delete, so the walk never reads rows that its own
        // deletes have changed.
        std::set<std::int64_t> seen;
        for (const auto& show : onWorker(st.shows->getShowsForPatch(localId)))
            for (const auto& row : onWorker(st.rows->getRowsForShow(show.localId)))
                for (const auto& frame : onWorker(st.frames->getFramesForRow(row.localId)))
                    if (seen.insert(frame.effectLocalId).second)
                        effects.push_back(frame.effectLocalId);
        // Effects go with their frames on the server, so they queue nothing here.
        for (const auto e : effects)
            onWorker(st.effects->deleteById(e, WriteSource::server));
        onWorker(st.patches->deleteById(localId, WriteSource::user));
    });
}

// ---- fixtures ---------------------------------------------------------------------------

QFuture<WriteOutcome>
FixtureActionsNotifier::upsertFixtures(const std::vector<FixtureSnapshot>& snapshots) {
    const ShowStore st = store();
    const auto user = userOrNone();
    return outcome([st, user, snapshots](SqlSession&) {
        // The ids of new rows are dropped here. A caller that needs one uses upsertFixture.
        for (const auto& s : snapshots)
            onWorker(st.fixtures->upsert(s, WriteSource::user, user));
    });
}

QFuture<FixtureSnapshot> FixtureActionsNotifier::upsertFixture(const FixtureSnapshot& snapshot,
                                                               const QString& brandName) {
    const ShowStore st = store();
    const QString user = currentUser();
    return orInput(snapshot, [st, user, snapshot, brandName](SqlSession&) {
        if (snapshot.localId != 0) {
            // The verified flag blocks only a library fixture, one without a patch. A verified
            // fixture inside a patch can still be changed by its creator.
            const auto stored = onWorker(st.fixtures->getById(snapshot.localId));
            if (stored &&
                !mayModifyRow(stored->createdById, stored->verified && !stored->patchId, user))
                refuse();
        }
        auto out = snapshot;
        // Resolved after the ownership check, so a refused edit leaves no new brand behind.
        out.brandId = brandIdIn(st, snapshot, brandName);
        // Applies to updates too: a snapshot without creator, saved while signed in, becomes the
        // user's.
        if (!out.createdById && !user.isEmpty()) out.createdById = user;
        const auto u = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
        out.localId = onWorker(st.fixtures->upsert(out, WriteSource::user, u));
        return out;
    });
}

QFuture<FixtureSnapshot>
FixtureActionsNotifier::saveEditedFixture(const FixtureSnapshot& snapshot, const QString& brandName,
                                          const std::optional<FixtureProfileSnapshot>& chosen) {
    const ShowStore st = store();
    const QString user = currentUser();
    return orInput(snapshot, [st, user, snapshot, brandName, chosen](SqlSession&) {
        const auto u = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
        const auto stored = onWorker(st.fixtures->getById(snapshot.localId));
        // Editing needs the row to exist. Without this stop the upsert below could bring back a
        // fixture that was deleted while its editor was open.
        if (!stored) throw std::runtime_error("The fixture is no longer stored.");
        if (!mayModifyRow(stored->createdById, false, user)) refuse();
        auto out = snapshot;
        if (chosen) {
            // Only the fixture's own row takes the chosen profile; a template or a library
            // fixture's profile stays as it is and the fixture gets an own row instead.
            std::optional<FixtureProfileSnapshot> own;
            // The profile to overwrite comes from the stored fixture, not from the snapshot, so an
            // edited snapshot can't steer the write to another fixture's row.
            if (stored->activeProfileId)
                if (auto p = onWorker(st.profiles->getById(*stored->activeProfileId));
                    p && isOwnProfile(*p))
                    own = p;
            // Starting from the own row keeps its id, so the upsert overwrites it, along with its
            // creator and the fields not set below. A new row starts with just the creator.
            FixtureProfileSnapshot row = own ? *own : FixtureProfileSnapshot{.createdById = u};
            row.channelsJson = chosen->channelsJson;
            row.colorMode = chosen->colorMode;
            row.name = chosen->name;
            // With no template flag and no fixtureLocalId the row passes isOwnProfile, so the next
            // save reuses it and deleting the fixture removes it.
            row.isTemplate = false;
            row.verified = false;
            row.fixtureLocalId = std::nullopt;
            row.updatedOn = DateTime::nowUtc();
            // Stored before the fixture, which needs this id. Without a chosen profile the fixture
            // keeps the id its snapshot brought.
            out.activeProfileId = onWorker(st.profiles->upsert(row, WriteSource::user, u));
        }
        out.brandId = brandIdIn(st, out, brandName);
        out.localId = onWorker(st.fixtures->upsert(out, WriteSource::user, u));
        return out;
    });
}

QFuture<CopiesResult>
FixtureActionsNotifier::patchFixtureCopies(const FixtureSnapshot& snapshot, int count,
                                           const std::optional<QString>& brandName, int footprint,
                                           const std::optional<FixtureProfileSnapshot>& profile) {
    const ShowStore st = store();
    const auto user = userOrNone();
    return guarded<CopiesResult>([st, user, snapshot, count, brandName, footprint,
                                  profile](SqlSession&) {
               CopiesResult r;
               // Looked up once, before the loop, so that the copies share one brand.
               const auto brandId = brandIdIn(st, snapshot, brandName.value_or(QString()));
               // Start 1 with footprint 24 puts three copies at 1, 25 and 49. The product is taken
               // in 64 bits, so a large count is cut to the int's limit instead of overflowing.
               // Without a start address, or with a footprint of 0 or less, each copy keeps the
               // snapshot's value.
               for (int i = 0; i < count; ++i) {
                   FixtureSnapshot c = snapshot;
                   // Clearing both ids makes each copy a new row, even when the snapshot came from
                   // a stored fixture.
                   c.localId = 0;
                   c.serverId = std::nullopt;
                   // Three copies of "Spot" become "Spot 1", "Spot 2" and "Spot 3"; a single one
                   // stays "Spot".
                   c.name = count > 1 ? snapshot.name + QLatin1Char(' ') + QString::number(i + 1)
                                      : snapshot.name;
                   c.uniqueDmxId = copyUniqueId(snapshot.uniqueDmxId, i, count);
                   // Copies past the universe's end are stored where they fall: every writer of
                   // DMX keeps to channels 1..512 itself. Only the int's own range bounds it.
                   if (snapshot.startingDmxAddress && footprint > 0)
                       c.startingDmxAddress = int(std::min<long long>(
                           *snapshot.startingDmxAddress + static_cast<long long>(i) * footprint,
                           std::numeric_limits<int>::max()));
                   // The snapshot's profile is not shared: an own profile is edited in place, so a
                   // change to one copy would show in the others. Without `profile` the copy has
                   // none.
                   c.activeProfileId = std::nullopt;
                   if (profile)
                       c.activeProfileId = onWorker(st.profiles->upsert(
                           FixtureProfileSnapshot{.channelsJson = profile->channelsJson,
                                                  .colorMode = profile->colorMode,
                                                  .createdById = user,
                                                  .name = profile->name,
                                                  .shared = profile->shared},
                           WriteSource::user, user));
                   c.brandId = brandId;
                   c.createdById = user;
                   c.localId = onWorker(st.fixtures->upsert(c, WriteSource::user, user));
                   r.copies.push_back(std::move(c));
               }
               return r;
           })
        .onFailed([this](const std::exception&) {
            // The copies gathered before the failure are lost with the job's result, so the caller
            // never gets local ids of rows that were rolled back.
            return CopiesResult{{}, error()};
        });
}

QFuture<WriteOutcome> FixtureActionsNotifier::deleteFixture(std::int64_t localId) {
    const ShowStore st = store();
    const QString user = currentUser();
    return outcome([st, user, localId](SqlSession&) {
        const auto f = onWorker(st.fixtures->getById(localId));
        if (f) {
            if (!mayModifyRow(f->createdById, f->verified && !f->patchId, user)) refuse();
            // The row in `f` names the profile, so the profile goes first.
            deleteOwnProfileIn(st, *f, std::nullopt);
        }
        onWorker(st.fixtures->deleteById(localId, WriteSource::user));
    });
}

QFuture<WriteOutcome> FixtureActionsNotifier::deprecateFixture(std::int64_t localId) {
    const ShowStore st = store();
    const QString user = currentUser();
    return outcome([st, user, localId](SqlSession&) {
        auto f = onWorker(st.fixtures->getById(localId));
        if (!f) return;
        // The verified flag counts on its own here, also for a fixture in a patch, unlike in
        // deleteFixture.
        if (!mayModifyRow(f->createdById, f->verified, user)) refuse();
        f->isDeprecated = true;
        f->updatedOn = DateTime::nowUtc();
        onWorker(st.fixtures->upsert(*f, WriteSource::user, user));
    });
}

// ---- groups -----------------------------------------------------------------------------

QFuture<FixtureGroupSnapshot>
FixtureGroupActionsNotifier::upsertFixtureGroup(const FixtureGroupSnapshot& snapshot,
                                                const std::vector<std::int64_t>& fixtureIds) {
    const ShowStore st = store();
    const QString user = currentUser();
    std::vector<std::int64_t> members;
    std::set<std::int64_t> seen;
    // insert reports true only for an id not met before: 4, 2, 4, 9 gives 4, 2, 9.
    for (const auto id : fixtureIds)
        if (seen.insert(id).second) members.push_back(id);
    return orInput(snapshot, [st, user, snapshot, members](SqlSession&) {
        // A group is its patch's: the patch's creator may change it.
        if (const auto p = onWorker(st.patches->getById(snapshot.patchLocalId));
            p && !mayModifyRow(p->createdById, false, user))
            refuse();
        const auto u = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
        auto out = snapshot;
        // The group is stored first because a new group's members need the id that this returns.
        out.localId = onWorker(st.fixtureGroups->upsert(snapshot, WriteSource::user, u));
        onWorker(st.fixtureGroups->setFixturesForGroup(out.localId, members, WriteSource::user, u));
        // The result lists the members as stored, without repeats, and not the list the snapshot
        // came with.
        out.fixtureIds = members;
        return out;
    });
}

QFuture<WriteOutcome> FixtureGroupActionsNotifier::deleteFixtureGroup(std::int64_t localId) {
    const ShowStore st = store();
    const QString user = currentUser();
    return outcome([st, user, localId](SqlSession&) {
        const auto g = onWorker(st.fixtureGroups->getById(localId));
        if (!g) return;
        // As with saving, the patch decides who may do this. If the patch row is gone, nobody is
        // refused.
        if (const auto p = onWorker(st.patches->getById(g->patchLocalId));
            p && !mayModifyRow(p->createdById, false, user))
            refuse();
        const auto u = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
        onWorker(st.fixtureGroups->deleteById(localId, WriteSource::user, u));
    });
}

// ---- brands -----------------------------------------------------------------------------

QFuture<BrandSnapshot> BrandActionsNotifier::getOrCreateBrandByName(const QString& name) {
    const ShowStore st = store();
    // What the caller gets back after a failure: the name alone, without an id from the store.
    const BrandSnapshot fresh{.name = name};
    return orInput(fresh, [st, name](SqlSession&) {
        const QString wanted = name.toLower();
        // Search and insert share one job, so of two calls with the same new name the second finds
        // the row the first one made.
        for (const auto& b : onWorker(st.brands->getAll()))
            if (b.name.toLower() == wanted) return b;
        BrandSnapshot b{.name = name, .updatedOn = DateTime::nowUtc()};
        b.localId = onWorker(st.brands->upsert(b, WriteSource::server));
        return b;
    });
}

QFuture<BrandSnapshot> BrandActionsNotifier::upsertBrand(const BrandSnapshot& snapshot) {
    const ShowStore st = store();
    return orInput(snapshot, [st, snapshot](SqlSession&) {
        auto out = snapshot;
        out.localId = onWorker(st.brands->upsert(snapshot, WriteSource::server));
        return out;
    });
}

} // namespace kl
