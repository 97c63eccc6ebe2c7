/*
 * Gives the remote change check its view of the local database, one table name at a time. Identity
 * reads load a table's rows and reduce them to local id, server id and creator, from which the set
 * of owned server ids and the server-to-local map are built. A single row can also be rendered as
 * the JSON an upload would send, so that it compares field by field with the server's. Deletion
 * reuses that rendering to read a row's current server id before removing it. Table names pick the
 * repo through if chains, which have to agree with the list of known names.
 */
#include "Controllers/Database/sync/remote_check_local_adapter.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/upload_payloads.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"

namespace kl {

namespace {

const QString kName = QStringLiteral("RemoteCheckLocalIndex");

// Gate for rendering and deleting: a name absent here is refused before either if chain runs. A
// new table needs an entry here and a branch in identity, localServerJson and deleteLocalRow;
// listed here but without a delete branch, it would log a deletion and remove nothing.
const char* const kTables[] = {"patches",
                               "fixture_profiles",
                               "fixtures",
                               "fixture_groups",
                               "effects",
                               "shows",
                               "timeline_rows",
                               "timeline_frames",
                               "effect_presets",
                               "panel_item_presets",
                               "effects_panels",
                               "effects_panel_items",
                               "queue_playback_panels",
                               "queue_playback_panel_items",
                               "playback_files"};

// Reads the whole table and keeps only the identity columns, so one template serves repos with
// different row types.
template <class Repo>
QFuture<std::vector<SqlCacheRemoteCheckIndex::Identity>> identities(const Repo* repo) {
    const auto rows = co_await repo->getAll();
    std::vector<SqlCacheRemoteCheckIndex::Identity> out;
    out.reserve(rows.size());
    for (const auto& s : rows) {
        SqlCacheRemoteCheckIndex::Identity id{s.localId, s.serverId, std::nullopt};
        // Compiles the assignment only for row types that have a creator column; for the others
        // creatorId stays empty. creatorless() is the runtime counterpart and must name the same
        // tables, or their rows would fail the owner test in userOwnedServerIds.
        if constexpr (requires { s.createdById; }) id.creatorId = s.createdById;
        out.push_back(id);
    }
    co_return out;
}

// Single exit for deletions, so each table's delete is marked as coming from the server and not as
// a local edit.
template <class Repo> QFuture<int> removeRow(const Repo* repo, std::int64_t localId) {
    return repo->deleteById(localId, WriteSource::server);
}

} // namespace

bool SqlCacheRemoteCheckIndex::knows(const QString& table) {
    for (const char* t : kTables)
        if (table == QLatin1String(t)) return true;
    return false;
}

bool SqlCacheRemoteCheckIndex::creatorless(const QString& table) {
    return table == QLatin1String("fixture_groups") || table == QLatin1String("panel_item_presets");
}

// The table name is taken by value because the coroutine may suspend: its frame then holds its own
// copy, where a reference could outlive the caller's string.
QFuture<std::vector<SqlCacheRemoteCheckIndex::Identity>>
SqlCacheRemoteCheckIndex::identity(QString t) const {
    const SqlCache& c = *_cache;
    if (t == "patches") co_return co_await identities(c.patchRepo.get());
    if (t == "fixture_profiles") co_return co_await identities(c.fixtureProfileRepo.get());
    if (t == "fixtures") co_return co_await identities(c.fixtureRepo.get());
    if (t == "fixture_groups") co_return co_await identities(c.fixtureGroupRepo.get());
    if (t == "effects") co_return co_await identities(c.effectRepo.get());
    if (t == "shows") co_return co_await identities(c.showRepo.get());
    if (t == "timeline_rows") co_return co_await identities(c.timelineRowRepo.get());
    if (t == "timeline_frames") co_return co_await identities(c.timelineFrameRepo.get());
    if (t == "effect_presets") co_return co_await identities(c.effectPresetRepo.get());
    if (t == "panel_item_presets") co_return co_await identities(c.panelItemPresetRepo.get());
    if (t == "effects_panels") co_return co_await identities(c.effectsPanelRepo.get());
    if (t == "effects_panel_items") co_return co_await identities(c.effectsPanelItemRepo.get());
    if (t == "queue_playback_panels") co_return co_await identities(c.queuePlaybackPanelRepo.get());
    if (t == "queue_playback_panel_items")
        co_return co_await identities(c.queuePlaybackPanelItemRepo.get());
    if (t == "playback_files") co_return co_await identities(c.playbackFileRepo.get());
    // An unknown name yields an empty list, not a failure, so the owned set and the id map built
    // on it come out empty too.
    Logs::warn.print(QStringLiteral("Unknown entity key: ") + t, {.name = kName});
    co_return std::vector<Identity>{};
}

// Rows without a server id are skipped, since the server cannot have deleted what it never
// numbered. For user "u1", rows (10, "u1"), (11, "u2"), (12, no creator) and (none, "u1") give
// {10}; in a creatorless table the same server ids would give {10, 11, 12}, which is why those
// deletions need confirming with the server.
QFuture<std::set<std::int64_t>> SqlCacheRemoteCheckIndex::userOwnedServerIds(QString table,
                                                                             QString userId) const {
    const auto ids = co_await identity(table);
    std::set<std::int64_t> out;
    for (const Identity& i : ids) {
        if (!i.serverId) continue;
        if (creatorless(table) || (i.creatorId && *i.creatorId == userId)) out.insert(*i.serverId);
    }
    co_return out;
}

QFuture<IdMap> SqlCacheRemoteCheckIndex::serverToLocal(QString table) const {
    const auto ids = co_await identity(table);
    IdMap out;
    // If two local rows carry the same server id, the later one in getAll's order wins.
    for (const Identity& i : ids)
        if (i.serverId) out[*i.serverId] = i.localId;
    co_return out;
}

// Takes the local id, not the server id. Returns nothing for an unknown table, a missing row, or a
// row whose payload throws a standard exception, so callers cannot tell these cases apart.
QFuture<std::optional<Json>> SqlCacheRemoteCheckIndex::localServerJson(QString t,
                                                                       std::int64_t id) const {
    if (!knows(t)) co_return std::nullopt;
    const SqlCache& c = *_cache;
    const UploadPayloads p(c);
    try {
        std::optional<ServerPayload> out;
        if (t == "patches") {
            auto s = co_await c.patchRepo->getByIdWithRelations(id);
            // Falls back to the plain row when the read with relations finds nothing.
            if (!s) s = co_await c.patchRepo->getById(id);
            if (s) out = co_await p.patch(*s);
        } else if (t == "fixture_profiles") {
            if (auto s = co_await c.fixtureProfileRepo->getById(id))
                out = co_await p.fixtureProfile(*s);
        } else if (t == "fixtures") {
            if (auto s = co_await c.fixtureRepo->getById(id)) out = co_await p.fixture(*s, true);
        } else if (t == "fixture_groups") {
            auto s = co_await c.fixtureGroupRepo->getByIdWithFixtures(id);
            if (!s) s = co_await c.fixtureGroupRepo->getById(id);
            if (s) out = co_await p.fixtureGroup(*s);
        } else if (t == "effects") {
            if (auto s = co_await c.effectRepo->getById(id)) out = co_await p.effect(*s);
        } else if (t == "shows") {
            if (auto s = co_await c.showRepo->getById(id)) out = co_await p.show(*s);
        } else if (t == "timeline_rows") {
            if (auto s = co_await c.timelineRowRepo->getById(id)) out = co_await p.timelineRow(*s);
        } else if (t == "timeline_frames") {
            if (auto s = co_await c.timelineFrameRepo->getById(id))
                out = co_await p.timelineFrame(*s);
        } else if (t == "effect_presets") {
            if (auto s = co_await c.effectPresetRepo->getById(id))
                out = co_await p.effectPreset(*s);
        } else if (t == "panel_item_presets") {
            if (auto s = co_await c.panelItemPresetRepo->getById(id))
                out = UploadPayloads::panelItemPreset(*s, _userId);
        } else if (t == "effects_panels") {
            if (auto s = co_await c.effectsPanelRepo->getById(id))
                out = co_await p.effectsPanel(*s);
        } else if (t == "effects_panel_items") {
            if (auto s = co_await c.effectsPanelItemRepo->getById(id))
                out = co_await p.effectsPanelItem(*s);
        } else if (t == "queue_playback_panels") {
            if (auto s = co_await c.queuePlaybackPanelRepo->getById(id))
                out = co_await p.queuePlaybackPanel(*s);
        } else if (t == "queue_playback_panel_items") {
            if (auto s = co_await c.queuePlaybackPanelItemRepo->getById(id))
                out = co_await p.queuePlaybackPanelItem(*s);
        } else if (t == "playback_files") {
            if (auto s = co_await c.playbackFileRepo->getById(id))
                out = UploadPayloads::playbackFile(*s);
        }
        if (!out) co_return std::nullopt;
        co_return out->json;
    } catch (const std::exception& e) {
        // One unrenderable row costs only its own comparison; the exception stops here and does
        // not end the caller's pass over other rows.
        Logs::debug.print(QStringLiteral("localServerJson(%1, %2) unrenderable: ").arg(t).arg(id) +
                              QString::fromUtf8(e.what()),
                          {.name = kName});
    }
    co_return std::nullopt;
}

// With an expected server id the delete is conditional; without one the local row goes
// unconditionally. Unlike rendering, a repo exception here reaches the awaiting caller.
QFuture<void> SqlCacheRemoteCheckIndex::deleteLocalRow(QString t, std::int64_t id,
                                                       std::optional<std::int64_t> expected) const {
    if (!knows(t)) {
        Logs::warn.print(QStringLiteral("deleteLocalRow: unknown entity ") + t, {.name = kName});
        co_return;
    }
    if (expected) {
        const auto json = co_await localServerJson(t, id);
        std::optional<std::int64_t> now;
        // The key is tested before it is read because indexing a const JSON object by an absent
        // key is undefined. A null or non-integer id leaves `now` empty.
        if (json && json->contains("id") && (*json)["id"].is_number_integer())
            now = (*json)["id"].get<std::int64_t>();
        // Compares optionals, so an empty `now` also counts as a mismatch. With expected 50, a row
        // now carrying 72 is kept, as is one that is gone or cannot be rendered; only a row still
        // carrying 50 goes on to deletion.
        if (now != expected) {
            Logs::warn.print(QStringLiteral("Skipping stale remote deletion: %1 #%2 now carries "
                                            "serverId=%3, not the deleted %4 (re-created during "
                                            "this sync)")
                                 .arg(t)
                                 .arg(id)
                                 .arg(now ? QString::number(*now) : QStringLiteral("null"))
                                 .arg(*expected),
                             {.name = kName});
            co_return;
        }
    }
    Logs::info.print(QStringLiteral("Applying remote deletion: %1 #%2").arg(t).arg(id),
                     {.name = kName});
    const SqlCache& c = *_cache;
    if (t == "patches")
        co_await removeRow(c.patchRepo.get(), id);
    else if (t == "fixture_profiles")
        co_await removeRow(c.fixtureProfileRepo.get(), id);
    else if (t == "fixtures")
        co_await removeRow(c.fixtureRepo.get(), id);
    else if (t == "fixture_groups")
        co_await removeRow(c.fixtureGroupRepo.get(), id);
    else if (t == "effects")
        co_await removeRow(c.effectRepo.get(), id);
    else if (t == "shows")
        co_await removeRow(c.showRepo.get(), id);
    else if (t == "timeline_rows")
        co_await removeRow(c.timelineRowRepo.get(), id);
    else if (t == "timeline_frames")
        co_await removeRow(c.timelineFrameRepo.get(), id);
    else if (t == "effect_presets")
        co_await removeRow(c.effectPresetRepo.get(), id);
    else if (t == "panel_item_presets")
        co_await removeRow(c.panelItemPresetRepo.get(), id);
    else if (t == "effects_panels")
        co_await removeRow(c.effectsPanelRepo.get(), id);
    else if (t == "effects_panel_items")
        co_await removeRow(c.effectsPanelItemRepo.get(), id);
    else if (t == "queue_playback_panels")
        co_await removeRow(c.queuePlaybackPanelRepo.get(), id);
    else if (t == "queue_playback_panel_items")
        co_await removeRow(c.queuePlaybackPanelItemRepo.get(), id);
    else if (t == "playback_files")
        co_await removeRow(c.playbackFileRepo.get(), id);
}

} // namespace kl
