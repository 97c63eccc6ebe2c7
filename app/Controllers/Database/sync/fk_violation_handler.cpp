/*
 * Works back from a refused upload to the parent row behind it and queues that parent for creation
 * again. recover drives the steps: the constraint name gives a column, the column a parent type
 * and table, the child's local row the parent's local id, and the parent's repo its server id.
 * Only when these steps succeed does it clear the server id and add a create to the outbox. A
 * session-wide set keeps a parent from being recreated twice, so resetSession has to run before a
 * new upload run.
 */
#include "Controllers/Database/sync/fk_violation_handler.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"

#include <set>

namespace kl {

namespace {

const QString kName = QStringLiteral("FkViolationHandler");

struct ParentRow {
    const char* column;
    const char* type;
    const char* table;
};
// A type listed here also needs a branch in parentServerId: without one the lookup answers null,
// which recover reads as a recovery already under way.
constexpr ParentRow kParents[] = {
    {"timeline_row_id", "timeline_row", "drift_timeline_rows"},
    {"effect_id", "effect", "drift_effects"},
    {"patch_id", "patch", "drift_patches"},
    {"show_id", "show", "drift_shows"},
    {"fixture_id", "fixture", "drift_fixtures"},
    {"fixture_group_id", "fixture_group", "drift_fixture_groups"},
    {"effects_panel_id", "effects_panel", "drift_effects_panels"},
    {"queue_playback_panel_id", "queue_playback_panel", "drift_queue_playback_panels"},
    {"profile_id", "fixture_profile", "drift_fixture_profiles"},
    {"brand_id", "brand", "drift_brands"},
    {"parent_fixture_id", "fixture", "drift_fixtures"},
};

// Holds keys such as fixture:12 for parents already requeued. The function-local static is shared
// by the static methods, and its contents last across recover calls until resetSession empties
// them.
std::set<QString>& recoveredThisSession() {
    static std::set<QString> s;
    return s;
}

// Loads one row and picks a field from it. A missing row and an empty field both come back as
// null, and recover treats both as a parent it can't resolve.
template <class Repo, class Field>
QFuture<std::optional<std::int64_t>> fieldOf(const Repo* repo, std::int64_t id, Field field) {
    const auto snap = co_await repo->getById(id);
    if (!snap) co_return std::nullopt;
    co_return field(*snap);
}

// Picks the repo by the parent type from kParents. Null comes back when the repo has no server id
// for the row or the type has no branch.
QFuture<std::optional<std::int64_t>> parentServerId(const QString& type, std::int64_t localId,
                                                    const SqlCache& c) {
    if (type == "timeline_row") return c.timelineRowRepo->getServerId(localId);
    if (type == "effect") return c.effectRepo->getServerId(localId);
    if (type == "patch") return c.patchRepo->getServerId(localId);
    if (type == "show") return c.showRepo->getServerId(localId);
    if (type == "fixture") return c.fixtureRepo->getServerId(localId);
    if (type == "fixture_group") return c.fixtureGroupRepo->getServerId(localId);
    if (type == "effects_panel") return c.effectsPanelRepo->getServerId(localId);
    if (type == "queue_playback_panel") return c.queuePlaybackPanelRepo->getServerId(localId);
    if (type == "fixture_profile") return c.fixtureProfileRepo->getServerId(localId);
    if (type == "brand") return c.brandRepo->getServerId(localId);
    // An unknown type still needs a finished future, because the caller awaits the result.
    QPromise<std::optional<std::int64_t>> p;
    p.start();
    p.addResult(std::nullopt);
    p.finish();
    return p.future();
}

using Opt = std::optional<std::int64_t>;

} // namespace

void FkViolationHandler::resetSession() {
    recoveredThisSession().clear();
}

// Strips the suffix and looks for a known column at the end of the rest: fixtures_patch_id_fkey
// becomes fixtures_patch_id, which ends with patch_id. A name without the suffix gives null, as
// does one that ends with no known column.
std::optional<QString> FkViolationHandler::parseConstraintColumn(const QString& constraint) {
    if (!constraint.endsWith(QLatin1String("_fkey"))) return std::nullopt;
    const QString rest = constraint.left(constraint.size() - 5);
    std::optional<QString> best;
    for (const ParentRow& p : kParents) {
        const QString col = QString::fromLatin1(p.column);
        // The longest match wins because one column name can end with another:
        // fixtures_parent_fixture_id ends with both fixture_id (10 characters) and
        // parent_fixture_id (17), and the longer one names the right link.
        if (rest.endsWith(col) && (!best || col.size() > best->size())) best = col;
    }
    return best;
}

std::optional<FkViolationHandler::ParentInfo> FkViolationHandler::parentOf(const QString& column) {
    for (const ParentRow& p : kParents)
        if (column == QLatin1String(p.column))
            return ParentInfo{QString::fromLatin1(p.type), QString::fromLatin1(p.table)};
    return std::nullopt;
}

// Reads the parent's local id from the child's own row. Only the pairs of column and child type
// listed below are known; a new foreign key needs a line here as well as in kParents, or recover
// raises the violation again.
QFuture<std::optional<std::int64_t>> FkViolationHandler::getParentLocalId(QString t,
                                                                          std::int64_t id,
                                                                          QString column,
                                                                          const SqlCache& c) {
    // Both parts must match, since a column such as patch_id occurs in several child types and the
    // repo to read differs with the type.
    const auto is = [&](const char* col, const char* type) {
        return column == QLatin1String(col) && t == QLatin1String(type);
    };
    if (is("timeline_row_id", "timeline_frame"))
        co_return co_await fieldOf(c.timelineFrameRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.timelineRowLocalId; });
    if (is("effect_id", "timeline_frame"))
        co_return co_await fieldOf(c.timelineFrameRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.effectLocalId; });
    if (is("effect_id", "effects_panel_item"))
        co_return co_await fieldOf(c.effectsPanelItemRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.effectLocalId; });
    if (is("effect_id", "effect_preset"))
        co_return co_await fieldOf(c.effectPresetRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.effectLocalId; });
    if (is("patch_id", "fixture"))
        co_return co_await fieldOf(c.fixtureRepo.get(), id,
                                   [](const auto& s) { return s.patchId; });
    // A group whose patchLocalId tests false is answered as having no parent, so recover raises
    // the violation instead of searching for a patch with that id.
    if (is("patch_id", "fixture_group"))
        co_return co_await fieldOf(c.fixtureGroupRepo.get(), id, [](const auto& s) -> Opt {
            return s.patchLocalId ? Opt(s.patchLocalId) : std::nullopt;
        });
    if (is("patch_id", "show"))
        co_return co_await fieldOf(c.showRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.patchLocalId; });
    if (is("patch_id", "effects_panel"))
        co_return co_await fieldOf(c.effectsPanelRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.patchLocalId; });
    if (is("patch_id", "queue_playback_panel"))
        co_return co_await fieldOf(c.queuePlaybackPanelRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.patchLocalId; });
    if (is("show_id", "timeline_row"))
        co_return co_await fieldOf(c.timelineRowRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.showLocalId; });
    if (is("fixture_id", "timeline_row"))
        co_return co_await fieldOf(c.timelineRowRepo.get(), id,
                                   [](const auto& s) { return s.fixtureLocalId; });
    if (is("fixture_id", "effects_panel_item"))
        co_return co_await fieldOf(c.effectsPanelItemRepo.get(), id,
                                   [](const auto& s) { return s.fixtureLocalId; });
    if (is("fixture_group_id", "timeline_row"))
        co_return co_await fieldOf(c.timelineRowRepo.get(), id,
                                   [](const auto& s) { return s.fixtureGroupLocalId; });
    if (is("fixture_group_id", "queue_playback_panel_item"))
        co_return co_await fieldOf(c.queuePlaybackPanelItemRepo.get(), id,
                                   [](const auto& s) { return s.fixtureGroupLocalId; });
    if (is("fixture_group_id", "effects_panel_item"))
        co_return co_await fieldOf(c.effectsPanelItemRepo.get(), id,
                                   [](const auto& s) { return s.fixtureGroupLocalId; });
    if (is("effects_panel_id", "effects_panel_item"))
        co_return co_await fieldOf(c.effectsPanelItemRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.effectsPanelLocalId; });
    if (is("queue_playback_panel_id", "queue_playback_panel_item"))
        co_return co_await fieldOf(c.queuePlaybackPanelItemRepo.get(), id,
                                   [](const auto& s) -> Opt { return s.panelLocalId; });
    if (is("profile_id", "fixture"))
        co_return co_await fieldOf(c.fixtureRepo.get(), id,
                                   [](const auto& s) { return s.activeProfileId; });
    if (is("brand_id", "fixture"))
        co_return co_await fieldOf(c.fixtureRepo.get(), id,
                                   [](const auto& s) { return s.brandId; });
    if (is("parent_fixture_id", "fixture"))
        co_return co_await fieldOf(c.fixtureRepo.get(), id,
                                   [](const auto& s) { return s.parentFixtureId; });
    co_return std::nullopt;
}

// The child type and the violation are copies because the coroutine reads them after it has
// waited; the cache is a reference and must live until the future finishes. An empty
// requeuedParent says that the parent already lacks a server id, so nothing new was queued.
QFuture<FkRecoveryResult> FkViolationHandler::recover(QString childType, std::int64_t childLocalId,
                                                      StaleForeignKeyException violation,
                                                      const SqlCache& cache) {
    const auto column = parseConstraintColumn(violation.constraint);
    if (!column) {
        Logs::warn.print(QStringLiteral("Unrecognized FK constraint: ") + violation.constraint,
                         {.name = kName});
        throw violation;
    }
    // The dereference holds because parseConstraintColumn returns only columns taken from
    // kParents.
    const ParentInfo parent = *parentOf(*column);
    const auto parentLocal = co_await getParentLocalId(childType, childLocalId, *column, cache);
    if (!parentLocal) {
        Logs::warn.print(QStringLiteral("Could not resolve parent localId for %1 on %2 localId=%3")
                             .arg(*column, childType)
                             .arg(childLocalId),
                         {.name = kName});
        throw violation;
    }
    const auto parentServer = co_await parentServerId(parent.entityType, *parentLocal, cache);
    // Two children of one lost parent can both fail: the first clears the server id, the second
    // arrives here and finds it null. It gets an empty result rather than an error, and no second
    // create is queued.
    if (!parentServer) {
        Logs::debug.print(QStringLiteral("FK recovery: %1 localId=%2 already has null serverId "
                                         "(recovery already in progress)")
                              .arg(parent.entityType)
                              .arg(*parentLocal),
                          {.name = kName});
        co_return FkRecoveryResult{};
    }
    const QString key = parent.entityType + ':' + QString::number(*parentLocal);
    // The type is part of the key because fixture 12 and patch 12 are different rows. A hit means
    // the parent has a server id although a repair was already recorded for it, so another create
    // would not settle the refusal.
    if (recoveredThisSession().count(key)) {
        Logs::warn.print(QStringLiteral("FK recovery already attempted this session for %1 "
                                        "localId=%2 — not re-creating it again; surfacing the "
                                        "original FK violation")
                             .arg(parent.entityType)
                             .arg(*parentLocal),
                         {.name = kName});
        throw violation;
    }
    // Recorded before the waits below, so a second call that starts meanwhile already finds the
    // key, and a failed attempt isn't repeated in this run.
    recoveredThisSession().insert(key);
    // The server id goes before the create is queued: the upload of a create refuses a payload
    // that still carries an id, with EntityAlreadyCreatedException.
    co_await cache.db().clearServerId(parent.table, *parentLocal);
    MutationEntity m(*parentLocal, parent.entityType, QStringLiteral("create"),
                     getSyncPriority(parent.entityType));
    const qint64 rowId = co_await cache.mutationRepo->add(m);
    // Take the record back as stored: it carries the client UUID the outbox gave it.
    std::optional<MutationEntity> stored;
    if (rowId > 0) stored = co_await cache.mutationRepo->getById(rowId);
    if (!stored) {
        // If the record can't be read back, the one built above is returned with the row id that
        // add gave.
        m.id = rowId;
        stored = m;
    }
    Logs::warn.print(QStringLiteral("FK recovery: cleared stale serverId=%1 for %2 localId=%3, "
                                    "re-queued as create mutation")
                         .arg(*parentServer)
                         .arg(parent.entityType)
                         .arg(*parentLocal),
                     {.name = kName});
    co_return FkRecoveryResult{stored};
}

} // namespace kl
