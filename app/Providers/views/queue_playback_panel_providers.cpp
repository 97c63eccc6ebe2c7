/*
 * Turns stored panel and cue rows into shared model objects and offers them as four keyed holders.
 * Each holder gets the store, a job that reads and converts the rows, and the snapshot streams
 * whose changes make its value out of date. The jobs share itemsIn and the hydrate functions,
 * which touch nothing but their arguments, so a row converts the same way for whichever holder
 * asked. Every stream is obtained through use(), which ties it to the life of the holder.
 */
#include "Providers/views/queue_playback_panel_providers.h"

#include "Controllers/Helpers/logs.h"
#include "Providers/patch/patch_providers.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"
#include "Providers/snapshots/patch_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_item_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"

namespace kl {

namespace {

// Pairs one read with one release when the holder is disposed. Only the address of `p` is kept, so
// the provider has to outlive the queued release.
template <class T> std::shared_ptr<T> use(Ref& ref, const Provider<T>& p) {
    auto v = ref.read(p);
    ProviderContainer* c = &ref.container();
    const Provider<T>* pp = &p;
    ref.onDispose([c, pp] {
        // Queued, so that the release runs from the event loop and not inside the disposal that
        // caused it. With the container as context, Qt drops the call if the container goes first.
        QMetaObject::invokeMethod(
            c, [c, pp] { c->release(*pp); }, Qt::QueuedConnection);
    });
    return v;
}

ShowStore storeOf(Ref& ref) {
    return ShowStore::of(*ref.read(databaseProvider));
}

// Keeps the order in which getByPanelId returns the rows. Nothing is sorted here, so the order
// index order promised to callers rests on that query.
std::vector<QueuePlaybackPanelItemPtr> itemsIn(const ShowStore& st, std::int64_t panelId) {
    std::vector<QueuePlaybackPanelItemPtr> out;
    for (const auto& s : onWorker(st.queuePanelItems->getByPanelId(panelId)))
        out.push_back(hydrateQueuePlaybackItem(s));
    return out;
}

} // namespace

QueuePlaybackPanelItemPtr hydrateQueuePlaybackItem(const QueuePlaybackPanelItemSnapshot& s) {
    auto item = std::make_shared<QueuePlaybackPanelItem>();
    item->id = int(s.localId);
    // `id` and `localId` carry the same local key. The server's key is kept apart, and optional
    // columns without a value leave the model's own default in place.
    item->localId = int(s.localId);
    if (s.serverId) item->serverId = int(*s.serverId);
    item->name = s.name;
    item->type = s.type;
    item->soloMode = s.soloMode;
    item->soloByCategory = s.soloByCategory;
    item->fadeInTime = s.fadeInTime;
    item->fadeOutTime = s.fadeOutTime;
    item->category = s.category;
    item->orderIndex = s.orderIndex;
    item->targetsAllFixtures = s.targetsAllFixtures;
    item->inhibitor = s.inhibitor;
    if (s.fixtureGroupLocalId) item->fixtureGroupId = int(*s.fixtureGroupLocalId);
    if (s.showLocalId) item->showId = int(*s.showLocalId);
    // Blank text counts as no effects and logs nothing. Valid JSON that is not an array, such as
    // {}, also gives no effects silently; only an exception leads to the warning.
    if (s.effectsJson && !s.effectsJson->trimmed().isEmpty()) {
        try {
            const Json doc = json::parseText(*s.effectsJson);
            if (doc.is_array()) item->effects = QueuePlaybackItemEffect::buildListFromJSON(doc);
        } catch (const std::exception& e) {
            // Ending the exception here keeps one damaged cue from failing itemsIn, and with it
            // the whole panel.
            item->effects.clear();
            Logs::warn.print(
                QStringLiteral("Panel cue %1: its effects could not be read").arg(s.localId),
                {.error = QString::fromUtf8(e.what())});
        }
    }
    item->iconData = EffectsPanelUIData::fromStoredText(s.iconDataJson);
    return item;
}

QueuePlaybackPanelPtr hydrateQueuePlaybackPanel(const QueuePlaybackPanelSnapshot& s,
                                                std::vector<QueuePlaybackPanelItemPtr> items,
                                                PatchPtr patch) {
    auto p = std::make_shared<QueuePlaybackPanelData>(int(s.localId), s.name, std::move(items),
                                                      std::move(patch), s.createdById,
                                                      int(s.localId), s.panelUIJson);
    // A row without a time gets the moment of loading, so two loads of the same row can differ
    // here. Do not take this value as proof that the row was changed.
    p->updatedOn = s.updatedOn.value_or(DateTime::nowUtc());
    return p;
}

// The panel row comes first because it names the patch, and the cues are read only once both
// exist. A missing row gives nullopt, while a failing read leaves as an exception, so callers can
// tell the two apart.
std::optional<QueuePlaybackPanelPtr> assembleQueuePlaybackPanelIn(const ShowStore& st,
                                                                  std::int64_t panelId) {
    const auto snap = onWorker(st.queuePanels->getById(panelId));
    if (!snap) return std::nullopt;
    auto patch = assemblePatchIn(st, snap->patchLocalId);
    if (!patch) return std::nullopt;
    return hydrateQueuePlaybackPanel(*snap, itemsIn(st, panelId),
                                     std::make_shared<Patch>(std::move(*patch)));
}

// The value embeds the assembled patch, so a changed fixture or fixture profile must rebuild it
// even when the panel's own row stays the same. Those three streams are not narrowed to this
// panel's patch.
Family<QueuePlaybackPanelValue, std::int64_t> queuePlaybackPanelProvider{
    "queuePlaybackPanelProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<QueuePlaybackPanelValue>(
            storeOf(ref),
            [id](const ShowStore& st) { return assembleQueuePlaybackPanelIn(st, id); },
            std::vector<StreamTrigger>{use(ref, queuePlaybackPanelSnapshotStreamByIdProvider(id)),
                                       use(ref, queuePlaybackPanelItemsByPanelStreamProvider(id)),
                                       use(ref, patchSnapshotStreamProvider),
                                       use(ref, fixtureSnapshotStreamProvider),
                                       use(ref, fixtureProfileSnapshotStreamProvider)});
    },
    true};

// The cue stream is enough here: a cue refers to its fixture group and show by id only, so changes
// inside those do not alter this list.
Family<QueuePlaybackItemsValue, std::int64_t> queuePlaybackPanelItemsForPanelProvider{
    "queuePlaybackPanelItemsForPanelProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<QueuePlaybackItemsValue>(
            storeOf(ref), [id](const ShowStore& st) { return itemsIn(st, id); },
            std::vector<StreamTrigger>{use(ref, queuePlaybackPanelItemsByPanelStreamProvider(id))});
    },
    true};

Family<CountValue, std::int64_t> queuePlaybackPanelCountForPatchProvider{
    "queuePlaybackPanelCountForPatchProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<CountValue>(
            storeOf(ref),
            [id](const ShowStore& st) {
                int n = 0;
                // Reads every panel and filters by patch: with panels on patches 3, 5 and 3, the
                // count for 3 is 2. A panel is counted even if its patch row is missing, although
                // queuePlaybackPanelProvider then gives none.
                for (const auto& p : onWorker(st.queuePanels->getAll()))
                    if (p.patchLocalId == id) ++n;
                return n;
            },
            std::vector<StreamTrigger>{use(ref, queuePlaybackPanelsByPatchStreamProvider(id))});
    },
    true};

Family<CountValue, std::int64_t> queuePlaybackPanelItemCountProvider{
    "queuePlaybackPanelItemCountProvider",
    [](Ref& ref, const std::int64_t& id) {
        return std::make_shared<CountValue>(
            storeOf(ref),
            [id](const ShowStore& st) {
                // Counts the raw rows without hydrating them, so no effects are parsed and a cue
                // with unreadable effects counts like any other.
                return int(onWorker(st.queuePanelItems->getByPanelId(id)).size());
            },
            std::vector<StreamTrigger>{use(ref, queuePlaybackPanelItemsByPanelStreamProvider(id))});
    },
    true};

} // namespace kl
