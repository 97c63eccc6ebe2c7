#include "Providers/sync/sync_ingest_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/repos/database_provider.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <map>
#include <set>

namespace kl {

namespace {

const QString kLogger = QStringLiteral("SyncIngest");

void logDebug(const QString& m) {
    Logs::debug.print(m, {.name = kLogger});
}
void logWarn(const QString& m, const QString& error = {}) {
    Logs::warn.print(m, {.error = error, .name = kLogger});
}
void logError(const QString& m, const QString& error = {}) {
    Logs::error.print(m, {.error = error, .name = kLogger});
}

QString failureText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const MissingDependencyException& m) {
        return m.toString();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Blocks this (ingest) thread until the database worker answers; its error is rethrown.
template <class T> T wait(QFuture<T> f) {
    f.waitForFinished();
    return f.result();
}
void wait(QFuture<void> f) {
    f.waitForFinished();
}

// Adds the ids to the set.
void collect(std::set<std::int64_t>& into, const std::optional<std::int64_t>& id) {
    if (id) into.insert(*id);
}
void collect(std::set<std::int64_t>& into, const std::optional<IdList>& ids) {
    if (ids) into.insert(ids->begin(), ids->end());
}

// The pending outbox records by entity type (normalised) and local id: rows with local changes
// that a download must not overwrite.
using PendingRows = std::map<QString, std::set<std::int64_t>>;

// The work of one run, on the ingest thread.
class IngestRun {
public:
    IngestRun(SqlCache& cache, PendingRows pending, QPointer<QObject> uiContext,
              SyncIngestNotifier::PhaseCallback onPhaseStart)
        : _c(cache), _pending(std::move(pending)), _ui(std::move(uiContext)),
          _onPhaseStart(std::move(onPhaseStart)) {}

    FullSyncIngestResult ingestAll(const IngestLists& in);

    SyncIngestResult<BrandPayload> ingestBrands(const std::vector<BrandPayload>& list);
    SyncIngestResult<PatchPayload> ingestPatches(const std::vector<PatchPayload>& list);
    SyncIngestResult<FixtureProfilePayload>
    ingestProfiles(const std::vector<FixtureProfilePayload>& list);
    SyncIngestResult<FixturePayload> ingestFixtures(const std::vector<FixturePayload>& list);
    SyncIngestResult<FixtureGroupPayload>
    ingestFixtureGroups(const std::vector<FixtureGroupPayload>& list);
    SyncIngestResult<ShowPayload> ingestShows(const std::vector<ShowPayload>& list);
    SyncIngestResult<EffectPayload> ingestEffects(const std::vector<EffectPayload>& list);
    SyncIngestResult<TimelineRowPayload>
    ingestTimelineRows(const std::vector<TimelineRowPayload>& list);
    SyncIngestResult<TimelineFramePayload>
    ingestTimelineFrames(const std::vector<TimelineFramePayload>& list);
    SyncIngestResult<EffectPresetPayload>
    ingestEffectPresets(const std::vector<EffectPresetPayload>& list);
    SyncIngestResult<PanelItemPresetPayload>
    ingestPanelItemPresets(const std::vector<PanelItemPresetPayload>& list);
    SyncIngestResult<EffectsPanelPayload>
    ingestEffectsPanels(const std::vector<EffectsPanelPayload>& list);
    SyncIngestResult<EffectsPanelShowPayload>
    ingestEffectsPanelShows(const std::vector<EffectsPanelShowPayload>& list);
    SyncIngestResult<EffectsPanelItemPayload>
    ingestEffectsPanelItems(const std::vector<EffectsPanelItemPayload>& list);
    SyncIngestResult<QueuePlaybackPanelPayload>
    ingestQueuePlaybackPanels(const std::vector<QueuePlaybackPanelPayload>& list);
    SyncIngestResult<QueuePlaybackPanelItemPayload>
    ingestQueuePlaybackPanelItems(const std::vector<QueuePlaybackPanelItemPayload>& list,
                                  bool requireAllFixtures);
    SyncIngestResult<PlaybackFilePayload>
    ingestPlaybackFiles(const std::vector<PlaybackFilePayload>& list);

private:
    template <class Repo>
    PreloadedIdMapper lookup(const Repo& repo, const std::set<std::int64_t>& ids) {
        if (ids.empty()) return PreloadedIdMapper(IdMap{});
        return PreloadedIdMapper(wait(repo.mapServerToLocalIds(IdList(ids.begin(), ids.end()))));
    }
    template <class P> static std::set<std::int64_t> ownIds(const std::vector<P>& list) {
        std::set<std::int64_t> ids;
        for (const auto& p : list)
            collect(ids, p.id);
        return ids;
    }
    bool isPending(const char* entityType, std::int64_t localId) const {
        auto it = _pending.find(QString::fromLatin1(entityType));
        return it != _pending.end() && it->second.count(localId);
    }

    // The frame every entity shares: convert each record (setting aside those whose parents
    // are missing), then write all converted ones in one batch. Returns the written snapshots'
    // positions in `list` through `written` (for the callers that count partial rows).
    template <class P, class S, class Convert, class Write>
    void frame(const std::vector<P>& list, const char* entityType, const PreloadedIdMapper& own,
               Convert convert, const std::function<QString(const P&)>& failText,
               const QString& noun, Write write, SyncIngestResult<P>& result,
               std::vector<const P*>* deferredHere = nullptr);

    void phaseStart(const QString& key, int count);
    void retryDeferred(FullSyncIngestResult& r);
    template <class P, class Op> void retryEntity(SyncIngestResult<P>& r, Op op) {
        if (r.deferred.empty()) return;
        auto again = op(std::vector<P>(r.deferred));
        r.ingested += again.ingested;
        r.failed += again.failed;
        r.keptLocal += again.keptLocal;
        r.deferred = std::move(again.deferred);
    }

    SqlCache& _c;
    PendingRows _pending;
    QPointer<QObject> _ui;
    SyncIngestNotifier::PhaseCallback _onPhaseStart;
};

template <class P, class S, class Convert, class Write>
void IngestRun::frame(const std::vector<P>& list, const char* entityType,
                      const PreloadedIdMapper& own, Convert convert,
                      const std::function<QString(const P&)>& failText, const QString& noun,
                      Write write, SyncIngestResult<P>& result,
                      std::vector<const P*>* deferredHere) {
    std::vector<S> snaps;
    std::vector<const P*> sources;
    snaps.reserve(list.size());
    for (const auto& p : list) {
        std::optional<std::int64_t> localId;
        if constexpr (requires { p.id; }) {
            if (!p.id) {
                // A row without its server id cannot be matched again; it is bad data.
                logWarn(failText(p), QStringLiteral("the row has no id"));
                ++result.failed;
                continue;
            }
            localId = own.localIdOf(*p.id);
            if (localId && isPending(entityType, *localId)) {
                ++result.keptLocal;
                continue;
            }
        }
        try {
            snaps.push_back(convert(p, localId));
            sources.push_back(&p);
        } catch (const MissingDependencyException&) {
            if (deferredHere)
                deferredHere->push_back(&p);
            else
                result.deferred.push_back(p);
        } catch (const std::exception& e) {
            logWarn(failText(p), QString::fromUtf8(e.what()));
            ++result.failed;
        }
    }
    if (snaps.empty()) return;
    try {
        wait(write(snaps));
        result.ingested += int(snaps.size());
    } catch (...) {
        logError(QStringLiteral("Batch upsert failed for %1 %2").arg(snaps.size()).arg(noun),
                 failureText(std::current_exception()));
        // One bad row must not cost the others: write them one by one, so only the rows the
        // database refuses count as failed.
        for (std::size_t i = 0; i < snaps.size(); ++i) {
            try {
                wait(write(std::vector<S>{snaps[i]}));
                ++result.ingested;
            } catch (...) {
                logWarn(failText(*sources[i]), failureText(std::current_exception()));
                ++result.failed;
            }
        }
    }
}

// ---- the entities ----

SyncIngestResult<BrandPayload> IngestRun::ingestBrands(const std::vector<BrandPayload>& list) {
    SyncIngestResult<BrandPayload> r;
    if (list.empty()) return r;
    const auto own = lookup(*_c.brandRepo, ownIds(list));
    frame<BrandPayload, BrandSnapshot>(
        list, "brand", own,
        [](const BrandPayload& p, std::optional<std::int64_t> id) {
            return BrandPayloadToSnapshot::toLocalSnapshot(p, id);
        },
        [](const BrandPayload& p) {
            return QStringLiteral("Failed to ingest brand: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("brands"),
        [this](std::vector<BrandSnapshot> s) { return _c.brandRepo->upsertManyFromServer(s); }, r);
    return r;
}

SyncIngestResult<PatchPayload> IngestRun::ingestPatches(const std::vector<PatchPayload>& list) {
    SyncIngestResult<PatchPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> fixtures, groups;
    for (const auto& p : list) {
        collect(fixtures, p.fixtureIds);
        collect(groups, p.fixtureGroupIds);
    }
    const auto own = lookup(*_c.patchRepo, ownIds(list));
    const auto fm = lookup(*_c.fixtureRepo, fixtures);
    const auto gm = lookup(*_c.fixtureGroupRepo, groups);
    frame<PatchPayload, PatchSnapshot>(
        list, "patch", own,
        [&](const PatchPayload& p, std::optional<std::int64_t> id) {
            return PatchPayloadToSnapshot::toLocalSnapshot(p, id, fm, gm);
        },
        [](const PatchPayload& p) {
            return QStringLiteral("Failed to convert patch: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("patches"),
        [this](std::vector<PatchSnapshot> s) { return _c.patchRepo->upsertManyFromServer(s); }, r);
    return r;
}

SyncIngestResult<FixtureProfilePayload>
IngestRun::ingestProfiles(const std::vector<FixtureProfilePayload>& list) {
    SyncIngestResult<FixtureProfilePayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> fixtures;
    for (const auto& p : list)
        collect(fixtures, p.fixtureId);
    const auto own = lookup(*_c.fixtureProfileRepo, ownIds(list));
    const auto fm = lookup(*_c.fixtureRepo, fixtures);
    std::vector<const FixtureProfilePayload*> waiting;
    const auto write = [this](std::vector<FixtureProfileSnapshot> s) {
        return _c.fixtureProfileRepo->upsertManyFromServer(s);
    };
    frame<FixtureProfilePayload, FixtureProfileSnapshot>(
        list, "fixture_profile", own,
        [&](const FixtureProfilePayload& p, std::optional<std::int64_t> id) {
            return FixtureProfilePayloadToSnapshot::toLocalSnapshot(p, id, fm);
        },
        [](const FixtureProfilePayload& p) {
            return QStringLiteral("Failed to convert profile: %1 (serverId=%2)")
                .arg(payload::show(p.name), payload::show(p.id));
        },
        QStringLiteral("profiles"), write, r, &waiting);
    if (waiting.empty()) return r;
    // A profile whose fixture is not stored yet (a custom fixture names its own profile as
    // active, and the profile names that fixture) is stored first without the link, so that
    // the fixture can be stored against it; it stays deferred until a retry pass sets the
    // link. Waiting for both to exist would wait for ever.
    std::vector<FixtureProfileSnapshot> unlinked;
    for (const auto* p : waiting) {
        FixtureProfilePayload bare = *p;
        bare.fixtureId.reset();
        unlinked.push_back(
            FixtureProfilePayloadToSnapshot::toLocalSnapshot(bare, own.localIdOf(*p->id), fm));
        r.deferred.push_back(*p);
    }
    try {
        wait(write(std::move(unlinked)));
    } catch (...) {
        logError(QStringLiteral("Batch upsert failed for %1 profiles (without their fixture)")
                     .arg(waiting.size()),
                 failureText(std::current_exception()));
    }
    return r;
}

SyncIngestResult<FixturePayload>
IngestRun::ingestFixtures(const std::vector<FixturePayload>& list) {
    SyncIngestResult<FixturePayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> ownAndParents = ownIds(list), brands, profiles, patches;
    for (const auto& p : list) {
        collect(ownAndParents, p.parentFixtureId);
        collect(brands, p.brandId);
        collect(profiles, p.activeProfileId);
        collect(patches, p.patchId);
    }
    const auto own = lookup(*_c.fixtureRepo, ownAndParents);
    const auto bm = lookup(*_c.brandRepo, brands);
    const auto pm = lookup(*_c.fixtureProfileRepo, profiles);
    const auto patchMap = lookup(*_c.patchRepo, patches);
    frame<FixturePayload, FixtureSnapshot>(
        list, "fixture", own,
        [&](const FixturePayload& p, std::optional<std::int64_t> id) {
            return FixturePayloadToSnapshot::toLocalSnapshot(p, id, bm, own, patchMap, pm);
        },
        [](const FixturePayload& p) {
            return QStringLiteral("Failed to convert fixture: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("fixtures"),
        [this](std::vector<FixtureSnapshot> s) { return _c.fixtureRepo->upsertManyFromServer(s); },
        r);
    return r;
}

SyncIngestResult<FixtureGroupPayload>
IngestRun::ingestFixtureGroups(const std::vector<FixtureGroupPayload>& list) {
    SyncIngestResult<FixtureGroupPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> patches, fixtures;
    for (const auto& p : list) {
        collect(patches, p.patchId);
        collect(fixtures, p.fixtureIds);
    }
    const auto own = lookup(*_c.fixtureGroupRepo, ownIds(list));
    const auto pm = lookup(*_c.patchRepo, patches);
    const auto fm = lookup(*_c.fixtureRepo, fixtures);
    std::vector<FixtureGroupPayload> partial;
    SyncIngestResult<FixtureGroupPayload> written;
    frame<FixtureGroupPayload, FixtureGroupSnapshot>(
        list, "fixture_group", own,
        [&](const FixtureGroupPayload& p, std::optional<std::int64_t> id) {
            auto s = FixtureGroupPayloadToSnapshot::toLocalSnapshot(p, id, fm, pm);
            if (p.fixtureIds && !p.fixtureIds->empty() &&
                (!s.fixtureIds || s.fixtureIds->size() < p.fixtureIds->size()))
                partial.push_back(p);
            return s;
        },
        [](const FixtureGroupPayload& p) {
            return QStringLiteral("Failed to convert fixture group: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("fixture groups"),
        [this](std::vector<FixtureGroupSnapshot> s) {
            return _c.fixtureGroupRepo->upsertManyFromServer(s);
        },
        written);
    // A partial group is stored with the members found and waits for the others.
    r.failed = written.failed;
    r.keptLocal = written.keptLocal;
    r.deferred = std::move(written.deferred);
    r.ingested = std::max(0, written.ingested - int(partial.size()));
    r.deferred.insert(r.deferred.end(), partial.begin(), partial.end());
    return r;
}

SyncIngestResult<ShowPayload> IngestRun::ingestShows(const std::vector<ShowPayload>& list) {
    SyncIngestResult<ShowPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> patches, rows;
    for (const auto& p : list) {
        patches.insert(p.patchId);
        collect(rows, p.timelineRowIds);
    }
    const auto own = lookup(*_c.showRepo, ownIds(list));
    const auto pm = lookup(*_c.patchRepo, patches);
    const auto rm = lookup(*_c.timelineRowRepo, rows);
    frame<ShowPayload, ShowSnapshot>(
        list, "show", own,
        [&](const ShowPayload& p, std::optional<std::int64_t> id) {
            return ShowPayloadToSnapshot::toLocalSnapshot(p, id, pm, rm);
        },
        [](const ShowPayload& p) {
            return QStringLiteral("Failed to convert show: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("shows"),
        [this](std::vector<ShowSnapshot> s) { return _c.showRepo->upsertManyFromServer(s); }, r);
    return r;
}

SyncIngestResult<EffectPayload> IngestRun::ingestEffects(const std::vector<EffectPayload>& list) {
    SyncIngestResult<EffectPayload> r;
    if (list.empty()) return r;
    const auto idsOf = [](const std::vector<EffectPayload>& l) {
        std::set<std::int64_t> ids = ownIds(l);
        for (const auto& p : l) {
            collect(ids, p.sequenceParentId);
            collect(ids, p.fadeFromId);
            collect(ids, p.fadeToId);
        }
        return ids;
    };
    const auto write = [this](std::vector<EffectSnapshot> s) {
        return _c.effectRepo->upsertManyFromServer(s);
    };
    const auto first = lookup(*_c.effectRepo, idsOf(list));
    std::vector<const EffectPayload*> secondPass;
    frame<EffectPayload, EffectSnapshot>(
        list, "effect", first,
        [&](const EffectPayload& p, std::optional<std::int64_t> id) {
            return EffectPayloadToSnapshot::toLocalSnapshot(p, id, first);
        },
        [](const EffectPayload& p) {
            return QStringLiteral("Failed to convert effect: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("effects (pass 1)"), write, r, &secondPass);
    if (secondPass.empty()) return r;
    logDebug(QStringLiteral("Effects pass 2: retrying %1 deferred effects with self-references")
                 .arg(secondPass.size()));
    std::vector<EffectPayload> again;
    for (const auto* p : secondPass)
        again.push_back(*p);
    const auto second = lookup(*_c.effectRepo, idsOf(again));
    frame<EffectPayload, EffectSnapshot>(
        again, "effect", second,
        [&](const EffectPayload& p, std::optional<std::int64_t> id) {
            return EffectPayloadToSnapshot::toLocalSnapshot(p, id, second);
        },
        [](const EffectPayload& p) {
            return QStringLiteral("Failed to convert effect (pass 2): %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("effects (pass 2)"), write, r);
    if (!r.deferred.empty())
        logWarn(QStringLiteral("Effects pass 2 still has %1 unresolved effects")
                    .arg(r.deferred.size()));
    return r;
}

SyncIngestResult<TimelineRowPayload>
IngestRun::ingestTimelineRows(const std::vector<TimelineRowPayload>& list) {
    SyncIngestResult<TimelineRowPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> shows, groups, fixtures, frames;
    for (const auto& p : list) {
        shows.insert(p.showId);
        collect(groups, p.fixtureGroupId);
        collect(fixtures, p.fixtureId);
        collect(frames, p.timelineFrameIds);
    }
    const auto own = lookup(*_c.timelineRowRepo, ownIds(list));
    const auto sm = lookup(*_c.showRepo, shows);
    const auto gm = lookup(*_c.fixtureGroupRepo, groups);
    const auto fm = lookup(*_c.fixtureRepo, fixtures);
    const auto frm = lookup(*_c.timelineFrameRepo, frames);
    frame<TimelineRowPayload, TimelineRowSnapshot>(
        list, "timeline_row", own,
        [&](const TimelineRowPayload& p, std::optional<std::int64_t> id) {
            return TimelineRowPayloadToSnapshot::toLocalSnapshot(p, id, gm, fm, sm, frm);
        },
        [](const TimelineRowPayload& p) {
            return QStringLiteral("Failed to convert timeline row: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("timeline rows"),
        [this](std::vector<TimelineRowSnapshot> s) {
            return _c.timelineRowRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<TimelineFramePayload>
IngestRun::ingestTimelineFrames(const std::vector<TimelineFramePayload>& list) {
    SyncIngestResult<TimelineFramePayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> effects, rows, presets;
    for (const auto& p : list) {
        effects.insert(p.effectId);
        rows.insert(p.timelineRowId);
        collect(presets, p.sourcePresetId);
    }
    const auto own = lookup(*_c.timelineFrameRepo, ownIds(list));
    const auto em = lookup(*_c.effectRepo, effects);
    const auto rm = lookup(*_c.timelineRowRepo, rows);
    const auto pm = lookup(*_c.effectPresetRepo, presets);
    frame<TimelineFramePayload, TimelineFrameSnapshot>(
        list, "timeline_frame", own,
        [&](const TimelineFramePayload& p, std::optional<std::int64_t> id) {
            return TimelineFramePayloadToSnapshot::toLocalSnapshot(p, id, em, pm, rm);
        },
        [](const TimelineFramePayload& p) {
            return QStringLiteral("Failed to convert timeline frame (serverId=%1)")
                .arg(payload::show(p.id));
        },
        QStringLiteral("timeline frames"),
        [this](std::vector<TimelineFrameSnapshot> s) {
            return _c.timelineFrameRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<EffectPresetPayload>
IngestRun::ingestEffectPresets(const std::vector<EffectPresetPayload>& list) {
    SyncIngestResult<EffectPresetPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> effects;
    for (const auto& p : list)
        effects.insert(p.effectId);
    const auto own = lookup(*_c.effectPresetRepo, ownIds(list));
    const auto em = lookup(*_c.effectRepo, effects);
    frame<EffectPresetPayload, EffectPresetSnapshot>(
        list, "effect_preset", own,
        [&](const EffectPresetPayload& p, std::optional<std::int64_t> id) {
            return EffectPresetPayloadToSnapshot::toLocalSnapshot(p, id, em);
        },
        [](const EffectPresetPayload& p) {
            return QStringLiteral("Failed to convert effect preset: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("effect presets"),
        [this](std::vector<EffectPresetSnapshot> s) {
            return _c.effectPresetRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<PanelItemPresetPayload>
IngestRun::ingestPanelItemPresets(const std::vector<PanelItemPresetPayload>& list) {
    SyncIngestResult<PanelItemPresetPayload> r;
    if (list.empty()) return r;
    const auto own = lookup(*_c.panelItemPresetRepo, ownIds(list));
    frame<PanelItemPresetPayload, PanelItemPresetSnapshot>(
        list, "panel_item_preset", own,
        [](const PanelItemPresetPayload& p, std::optional<std::int64_t> id) {
            return PanelItemPresetPayloadToSnapshot::toLocalSnapshot(p, id);
        },
        [](const PanelItemPresetPayload& p) {
            return QStringLiteral("Failed to convert panel item preset: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("panel item presets"),
        [this](std::vector<PanelItemPresetSnapshot> s) {
            return _c.panelItemPresetRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<EffectsPanelPayload>
IngestRun::ingestEffectsPanels(const std::vector<EffectsPanelPayload>& list) {
    SyncIngestResult<EffectsPanelPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> patches;
    for (const auto& p : list)
        patches.insert(p.patchId);
    const auto own = lookup(*_c.effectsPanelRepo, ownIds(list));
    const auto pm = lookup(*_c.patchRepo, patches);
    frame<EffectsPanelPayload, EffectsPanelSnapshot>(
        list, "effects_panel", own,
        [&](const EffectsPanelPayload& p, std::optional<std::int64_t> id) {
            return EffectsPanelPayloadToSnapshot::toLocalSnapshot(p, id, pm);
        },
        [](const EffectsPanelPayload& p) {
            return QStringLiteral("Failed to convert effects panel: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("effects panels"),
        [this](std::vector<EffectsPanelSnapshot> s) {
            return _c.effectsPanelRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<EffectsPanelShowPayload>
IngestRun::ingestEffectsPanelShows(const std::vector<EffectsPanelShowPayload>& list) {
    SyncIngestResult<EffectsPanelShowPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> panels, shows;
    for (const auto& p : list) {
        panels.insert(p.effectsPanelId);
        shows.insert(p.showId);
    }
    const auto pm = lookup(*_c.effectsPanelRepo, panels);
    const auto sm = lookup(*_c.showRepo, shows);
    // Grouped by panel, in the order of each panel's first link.
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::vector<EffectsPanelShowSnapshot>> byPanel;
    for (const auto& p : list) {
        try {
            auto s = EffectsPanelShowPayloadToSnapshot::toLocalSnapshot(p, pm, sm);
            if (!byPanel.count(s.effectsPanelLocalId)) order.push_back(s.effectsPanelLocalId);
            byPanel[s.effectsPanelLocalId].push_back(s);
        } catch (const MissingDependencyException&) {
            r.deferred.push_back(p);
        } catch (const std::exception& e) {
            logWarn(QStringLiteral("Failed to convert effects panel show (panel=%1, show=%2)")
                        .arg(p.effectsPanelId)
                        .arg(p.showId),
                    QString::fromUtf8(e.what()));
            ++r.failed;
        }
    }
    for (std::int64_t panel : order) {
        auto& links = byPanel[panel];
        try {
            // A link has no server id: a download over stored data finds it by its panel and
            // its show and updates it in place instead of adding it a second time.
            const auto stored = wait(_c.effectsPanelRepo->getShowLinksForPanel(panel));
            std::map<std::int64_t, std::int64_t> byShow;
            for (const auto& l : stored)
                byShow.emplace(l.showLocalId, l.localId);
            std::vector<EffectsPanelShowSnapshot> toWrite;
            std::set<std::int64_t> seenShows;
            for (auto& l : links) {
                if (auto it = byShow.find(l.showLocalId); it != byShow.end()) {
                    l.localId = it->second;
                    if (isPending("effects_panel_show", l.localId)) {
                        ++r.keptLocal;
                        continue;
                    }
                }
                // The same show twice in one download is one link.
                if (!seenShows.insert(l.showLocalId).second && l.localId == 0) continue;
                toWrite.push_back(l);
            }
            wait(_c.effectsPanelRepo->addShowsToPanel(std::move(toWrite), WriteSource::server));
            r.ingested += int(links.size());
        } catch (...) {
            logWarn(QStringLiteral("Failed to add %1 shows to panel localId=%2")
                        .arg(links.size())
                        .arg(panel),
                    failureText(std::current_exception()));
            r.failed += int(links.size());
        }
    }
    return r;
}

SyncIngestResult<EffectsPanelItemPayload>
IngestRun::ingestEffectsPanelItems(const std::vector<EffectsPanelItemPayload>& list) {
    SyncIngestResult<EffectsPanelItemPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> panels, effects, fixtures, groups;
    for (const auto& p : list) {
        panels.insert(p.effectsPanelId);
        effects.insert(p.effectId);
        collect(fixtures, p.targetFixtureId);
        collect(groups, p.targetFixtureGroupId);
    }
    const auto own = lookup(*_c.effectsPanelItemRepo, ownIds(list));
    const auto pm = lookup(*_c.effectsPanelRepo, panels);
    const auto em = lookup(*_c.effectRepo, effects);
    const auto fm = lookup(*_c.fixtureRepo, fixtures);
    const auto gm = lookup(*_c.fixtureGroupRepo, groups);
    frame<EffectsPanelItemPayload, EffectsPanelItemSnapshot>(
        list, "effects_panel_item", own,
        [&](const EffectsPanelItemPayload& p, std::optional<std::int64_t> id) {
            return EffectsPanelItemPayloadToSnapshot::toLocalSnapshot(p, id, pm, em, fm, gm);
        },
        [](const EffectsPanelItemPayload& p) {
            return QStringLiteral("Failed to convert effects panel item (serverId=%1)")
                .arg(payload::show(p.id));
        },
        QStringLiteral("effects panel items"),
        [this](std::vector<EffectsPanelItemSnapshot> s) {
            return _c.effectsPanelItemRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<QueuePlaybackPanelPayload>
IngestRun::ingestQueuePlaybackPanels(const std::vector<QueuePlaybackPanelPayload>& list) {
    SyncIngestResult<QueuePlaybackPanelPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> patches;
    for (const auto& p : list)
        patches.insert(p.patchId);
    const auto own = lookup(*_c.queuePlaybackPanelRepo, ownIds(list));
    const auto pm = lookup(*_c.patchRepo, patches);
    frame<QueuePlaybackPanelPayload, QueuePlaybackPanelSnapshot>(
        list, "queue_playback_panel", own,
        [&](const QueuePlaybackPanelPayload& p, std::optional<std::int64_t> id) {
            return QueuePlaybackPanelPayloadToSnapshot::toLocalSnapshot(p, id, pm);
        },
        [](const QueuePlaybackPanelPayload& p) {
            return QStringLiteral("Failed to convert QP panel: %1 (serverId=%2)")
                .arg(p.name, payload::show(p.id));
        },
        QStringLiteral("QP panels"),
        [this](std::vector<QueuePlaybackPanelSnapshot> s) {
            return _c.queuePlaybackPanelRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<QueuePlaybackPanelItemPayload>
IngestRun::ingestQueuePlaybackPanelItems(const std::vector<QueuePlaybackPanelItemPayload>& list,
                                         bool requireAllFixtures) {
    SyncIngestResult<QueuePlaybackPanelItemPayload> r;
    if (list.empty()) return r;
    std::set<std::int64_t> panels, groups, shows;
    for (const auto& p : list) {
        panels.insert(p.queuePlaybackPanelId);
        collect(groups, p.fixtureGroupId);
        collect(shows, p.showId);
    }
    const auto own = lookup(*_c.queuePlaybackPanelItemRepo, ownIds(list));
    const auto pm = lookup(*_c.queuePlaybackPanelRepo, panels);
    const auto gm = lookup(*_c.fixtureGroupRepo, groups);
    const auto sm = lookup(*_c.showRepo, shows);
    IdList collected;
    {
        std::set<std::int64_t> seen;
        for (const auto& p : list)
            for (auto id : payload::effectsFixtureIds(p.effects))
                if (seen.insert(id).second) collected.push_back(id);
    }
    const auto fm =
        lookup(*_c.fixtureRepo, std::set<std::int64_t>(collected.begin(), collected.end()));
    if (fm.map().size() < collected.size() && Logs::debug.enabled()) {
        QStringList unmapped;
        for (auto id : collected)
            if (!fm.localIdOf(id) && unmapped.size() < 5) unmapped << QString::number(id);
        logDebug(QStringLiteral("QP panel item fixture remap: %1/%2 mapped. %3. Unmapped fixture "
                                "serverIds (first 5): [%4]")
                     .arg(fm.map().size())
                     .arg(collected.size())
                     .arg(requireAllFixtures ? QStringLiteral("Will defer")
                                             : QStringLiteral("Best-effort"))
                     .arg(unmapped.join(QStringLiteral(", "))));
    }
    frame<QueuePlaybackPanelItemPayload, QueuePlaybackPanelItemSnapshot>(
        list, "queue_playback_panel_item", own,
        [&](const QueuePlaybackPanelItemPayload& p, std::optional<std::int64_t> id) {
            return QueuePlaybackPanelItemPayloadToSnapshot::toLocalSnapshot(p, id, pm, gm, fm, sm,
                                                                            requireAllFixtures);
        },
        [](const QueuePlaybackPanelItemPayload& p) {
            return QStringLiteral("Failed to convert QP panel item (serverId=%1)")
                .arg(payload::show(p.id));
        },
        QStringLiteral("QP panel items"),
        [this](std::vector<QueuePlaybackPanelItemSnapshot> s) {
            return _c.queuePlaybackPanelItemRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

SyncIngestResult<PlaybackFilePayload>
IngestRun::ingestPlaybackFiles(const std::vector<PlaybackFilePayload>& list) {
    SyncIngestResult<PlaybackFilePayload> r;
    if (list.empty()) return r;
    const auto own = lookup(*_c.playbackFileRepo, ownIds(list));
    frame<PlaybackFilePayload, PlaybackFileSnapshot>(
        list, "playback_file", own,
        [](const PlaybackFilePayload& p, std::optional<std::int64_t> id) {
            return PlaybackFilePayloadToSnapshot::toLocalSnapshot(p, id);
        },
        [](const PlaybackFilePayload& p) {
            return QStringLiteral("Failed to ingest playback file: %1").arg(p.name);
        },
        QStringLiteral("playback files"),
        [this](std::vector<PlaybackFileSnapshot> s) {
            return _c.playbackFileRepo->upsertManyFromServer(s);
        },
        r);
    return r;
}

// ---- the run ----

void IngestRun::phaseStart(const QString& key, int count) {
    if (!_onPhaseStart || !_ui) return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    auto cb = _onPhaseStart;
    QMetaObject::invokeMethod(
        _ui.data(),
        [promise, cb, key, count] {
            try {
                QFuture<void> f = cb(key, count);
                const auto settle = [promise](QFuture<void> d) {
                    try {
                        d.waitForFinished();
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    promise->finish();
                };
                // A future that is already done (or was never started) settles at once; a
                // cancelled one counts as done.
                if (f.isFinished()) {
                    settle(f);
                    return;
                }
                f.then(QtFuture::Launch::Sync, settle).onCanceled([promise] { promise->finish(); });
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
            }
        },
        Qt::QueuedConnection);
    wait(done);
}

FullSyncIngestResult IngestRun::ingestAll(const IngestLists& in) {
    FullSyncIngestResult r;
    QElapsedTimer total, phase;
    total.start();
    Logs::info.print(QStringLiteral("Starting full sync ingest..."), {.name = kLogger});
    const auto run = [&](const char* n, const char* key, const char* noun, const char* label,
                         const auto& list, auto& field, auto op) {
        if (list.empty()) return;
        phaseStart(QString::fromLatin1(key), int(list.size()));
        phase.restart();
        logDebug(QStringLiteral("[Phase %1] Ingesting %2 %3...").arg(n).arg(list.size()).arg(noun));
        field.merge(op(list));
        logDebug(QStringLiteral("[Phase %1] %2 done in %3ms \u2014 %4")
                     .arg(n, label)
                     .arg(phase.elapsed())
                     .arg(field.toString()));
    };
    run("1", "brands", "brands", "Brands", in.brands, r.brands,
        [this](const auto& l) { return ingestBrands(l); });
    run("2", "patches", "patches", "Patches", in.patches, r.patches,
        [this](const auto& l) { return ingestPatches(l); });
    run("3", "profiles", "profiles", "Profiles", in.profiles, r.profiles,
        [this](const auto& l) { return ingestProfiles(l); });
    run("4", "fixtures", "fixtures", "Fixtures", in.fixtures, r.fixtures,
        [this](const auto& l) { return ingestFixtures(l); });
    run("5", "fixtureGroups", "fixture groups", "FixtureGroups", in.fixtureGroups, r.fixtureGroups,
        [this](const auto& l) { return ingestFixtureGroups(l); });
    run("6", "shows", "shows", "Shows", in.shows, r.shows,
        [this](const auto& l) { return ingestShows(l); });
    run("7", "effects", "effects (two-pass)", "Effects", in.effects, r.effects,
        [this](const auto& l) { return ingestEffects(l); });
    run("8", "timelineRows", "timeline rows", "TimelineRows", in.timelineRows, r.timelineRows,
        [this](const auto& l) { return ingestTimelineRows(l); });
    run("9", "timelineFrames", "timeline frames", "TimelineFrames", in.timelineFrames,
        r.timelineFrames, [this](const auto& l) { return ingestTimelineFrames(l); });
    run("10", "effectPresets", "effect presets", "EffectPresets", in.effectPresets, r.effectPresets,
        [this](const auto& l) { return ingestEffectPresets(l); });
    run("10b", "panelItemPresets", "panel item presets", "PanelItemPresets", in.panelItemPresets,
        r.panelItemPresets, [this](const auto& l) { return ingestPanelItemPresets(l); });
    run("11", "effectsPanels", "effects panels", "EffectsPanels", in.effectsPanels, r.effectsPanels,
        [this](const auto& l) { return ingestEffectsPanels(l); });
    run("12", "effectsPanelShows", "effects panel shows", "EffectsPanelShows", in.effectsPanelShows,
        r.effectsPanelShows, [this](const auto& l) { return ingestEffectsPanelShows(l); });
    run("13", "effectsPanelItems", "effects panel items", "EffectsPanelItems", in.effectsPanelItems,
        r.effectsPanelItems, [this](const auto& l) { return ingestEffectsPanelItems(l); });
    run("14", "queuePlaybackPanels", "queue playback panels", "QueuePlaybackPanels",
        in.queuePlaybackPanels, r.queuePlaybackPanels,
        [this](const auto& l) { return ingestQueuePlaybackPanels(l); });
    run("15", "queuePlaybackPanelItems", "queue playback panel items", "QueuePlaybackPanelItems",
        in.queuePlaybackPanelItems, r.queuePlaybackPanelItems,
        [this](const auto& l) { return ingestQueuePlaybackPanelItems(l, true); });
    run("16", "playbackFiles", "playback files", "PlaybackFiles", in.playbackFiles, r.playbackFiles,
        [this](const auto& l) { return ingestPlaybackFiles(l); });
    phaseStart(QStringLiteral("_retry"), 0);
    retryDeferred(r);
    Logs::success.print(QStringLiteral("Full sync complete in %1ms: %2 ingested, %3 failed, %4 "
                                       "still deferred")
                            .arg(total.elapsed())
                            .arg(r.totalIngested())
                            .arg(r.totalFailed())
                            .arg(r.totalDeferred()),
                        {.name = kLogger});
    return r;
}

void IngestRun::retryDeferred(FullSyncIngestResult& r) {
    for (int pass = 1; pass <= 5; ++pass) {
        const int before = r.totalDeferred();
        if (before == 0) return;
        logDebug(QStringLiteral("Retry pass %1: %2 deferred items").arg(pass).arg(before));
        retryEntity(r.patches, [this](const auto& l) { return ingestPatches(l); });
        retryEntity(r.profiles, [this](const auto& l) { return ingestProfiles(l); });
        retryEntity(r.fixtures, [this](const auto& l) { return ingestFixtures(l); });
        retryEntity(r.fixtureGroups, [this](const auto& l) { return ingestFixtureGroups(l); });
        retryEntity(r.shows, [this](const auto& l) { return ingestShows(l); });
        retryEntity(r.effects, [this](const auto& l) { return ingestEffects(l); });
        retryEntity(r.timelineRows, [this](const auto& l) { return ingestTimelineRows(l); });
        retryEntity(r.timelineFrames, [this](const auto& l) { return ingestTimelineFrames(l); });
        retryEntity(r.effectPresets, [this](const auto& l) { return ingestEffectPresets(l); });
        retryEntity(r.panelItemPresets,
                    [this](const auto& l) { return ingestPanelItemPresets(l); });
        retryEntity(r.effectsPanels, [this](const auto& l) { return ingestEffectsPanels(l); });
        retryEntity(r.effectsPanelShows,
                    [this](const auto& l) { return ingestEffectsPanelShows(l); });
        retryEntity(r.effectsPanelItems,
                    [this](const auto& l) { return ingestEffectsPanelItems(l); });
        retryEntity(r.queuePlaybackPanels,
                    [this](const auto& l) { return ingestQueuePlaybackPanels(l); });
        retryEntity(r.queuePlaybackPanelItems,
                    [this](const auto& l) { return ingestQueuePlaybackPanelItems(l, true); });
        const int after = r.totalDeferred();
        if (after >= before) {
            logWarn(QStringLiteral("Retry pass %1 made no progress. %2 items permanently deferred.")
                        .arg(pass)
                        .arg(after));
            break;
        }
    }
    if (r.queuePlaybackPanelItems.hasDeferred()) {
        auto relaxed = ingestQueuePlaybackPanelItems(r.queuePlaybackPanelItems.deferred, false);
        r.queuePlaybackPanelItems.ingested += relaxed.ingested;
        r.queuePlaybackPanelItems.failed += relaxed.failed;
        r.queuePlaybackPanelItems.keptLocal += relaxed.keptLocal;
        r.queuePlaybackPanelItems.deferred = std::move(relaxed.deferred);
    }
}

PendingRows pendingRowsOf(const std::vector<MutationEntity>& rows) {
    PendingRows out;
    for (const auto& m : rows) {
        QString type = RemoteChangeCheckService::normalizeMutationType(m.entityType);
        // Membership changes of a group are changes of the group.
        if (type == QLatin1String("fixture_group_fixture")) type = QStringLiteral("fixture_group");
        out[type].insert(m.entityLocalId);
    }
    return out;
}

// Runs `work` on a thread of its own; the future carries its value or its error.
template <class T> QFuture<T> onIngestThread(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> f = promise->future();
    QThread* t = QThread::create([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    return f;
}

} // namespace

SyncIngestNotifier::SyncIngestNotifier(std::shared_ptr<SqlCache> cache, QObject* parent)
    : QObject(parent), _cache(std::move(cache)) {}

SyncIngestNotifier::~SyncIngestNotifier() = default;

QFuture<FullSyncIngestResult> SyncIngestNotifier::ingestAll(IngestLists lists,
                                                            PhaseCallback onPhaseStart) {
    auto cache = _cache;
    QPointer<QObject> self(this);
    return onIngestThread<FullSyncIngestResult>(
        [cache, self, cb = std::move(onPhaseStart), in = std::move(lists)]() mutable {
            PendingRows pending = pendingRowsOf(wait(cache->mutationRepo->listPendingOrdered()));
            IngestRun run(*cache, std::move(pending), self, std::move(cb));
            return run.ingestAll(in);
        });
}

QFuture<SyncIngestResult<QueuePlaybackPanelItemPayload>>
SyncIngestNotifier::ingestQueuePlaybackPanelItems(std::vector<QueuePlaybackPanelItemPayload> items,
                                                  bool requireAllFixtures) {
    auto cache = _cache;
    return onIngestThread<SyncIngestResult<QueuePlaybackPanelItemPayload>>(
        [cache, list = std::move(items), requireAllFixtures]() {
            PendingRows pending = pendingRowsOf(wait(cache->mutationRepo->listPendingOrdered()));
            IngestRun run(*cache, std::move(pending), {}, {});
            return run.ingestQueuePlaybackPanelItems(list, requireAllFixtures);
        });
}

Provider<SyncIngestNotifier> syncIngestProvider{
    "syncIngestProvider",
    [](Ref& ref) { return std::make_shared<SyncIngestNotifier>(ref.read(databaseProvider)); }};

} // namespace kl
