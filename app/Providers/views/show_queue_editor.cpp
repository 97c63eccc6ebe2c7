#include "Providers/views/show_queue_editor.h"
#include "Controllers/Helpers/future_helpers.h"

#include "Controllers/Database/sql/repos/sync_priority.h"
#include "Controllers/Helpers/effect_persistence.h"
#include "Controllers/Helpers/show_hydration_helpers.h"

#include <QPointer>
#include <algorithm>
#include <set>

namespace kl {

namespace {

// The effect and everything deleting it removes: its steps (depth first) and every fade end.
void collectTree(const ShowStore& st, int effectId, std::vector<EffectSnapshot>& out,
                 std::set<int>& seen) {
    if (!seen.insert(effectId).second) return;
    const auto e = onWorker(st.effects->getById(effectId));
    if (!e) return;
    out.push_back(*e);
    for (const auto& c : onWorker(st.effects->getSequenceChildren(effectId)))
        collectTree(st, c.localId, out, seen);
    for (auto end : {e->fadeFromLocalId, e->fadeToLocalId})
        if (end && seen.insert(*end).second)
            if (const auto f = onWorker(st.effects->getById(*end))) out.push_back(*f);
}

// The overrides' places as an edit left them on the page, taken when the edit is made: the
// item objects are kept, so that one stored by an earlier step is found by the id it has
// received since.
using Places = std::vector<std::pair<EffectsPanelItemPtr, int>>;

Places placesOf(const std::vector<EffectsPanelItemPtr>& items) {
    Places out;
    for (const auto& i : items)
        out.emplace_back(i, i->layoutIndex);
    return out;
}

// Stores each override's place where the store holds another (a step's job).
void storePlacesIn(const ShowStore& st, const Places& places, const std::optional<QString>& user) {
    for (const auto& [item, index] : places) {
        if (item->id == 0) continue;
        auto snap = onWorker(st.effectsPanelItems->getById(item->id));
        if (!snap || snap->layoutIndex == index) continue;
        snap->layoutIndex = index;
        onWorker(st.effectsPanelItems->upsert(*snap, WriteSource::user, user));
    }
}

} // namespace

ShowQueueEditorNotifier::ShowQueueEditorNotifier(ShowStore store, int queueId,
                                                 std::optional<QString> userId, QObject* parent)
    : QObject(parent), _store(std::move(store)), _queueId(queueId), _userId(std::move(userId)),
      _steps_queue(this, QStringLiteral("ShowQueue persist error"),
                   [this](std::exception_ptr e) { onStepFailed(e); }) {}

ShowQueueEditorNotifier::~ShowQueueEditorNotifier() = default;

QFuture<EffectsPanelPtr> ShowQueueEditorNotifier::load() const {
    const ShowStore st = _store;
    const int id = _queueId;
    return st.reading([st, id](SqlSession&) -> EffectsPanelPtr {
        const auto panel = onWorker(st.effectsPanels->getById(id));
        if (!panel) return nullptr;
        const PatchPtr patch = loadPatchIn(st, panel->patchLocalId);
        if (!patch) return nullptr;
        const EffectIndex effects(onWorker(st.effects->getAll()));
        std::map<int, FixturePtr> fixtures;
        for (const auto& f : patch->fixtures)
            fixtures[f->id] = f;
        std::map<int, FixtureGroupPtr> groups;
        for (const auto& g : patch->fixtureGroups)
            groups[g.id] = std::make_shared<FixtureGroup>(g);

        auto items = onWorker(st.effectsPanelItems->getByPanelId(id));
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.layoutIndex < b.layoutIndex;
        });
        std::vector<EffectsPanelItemPtr> overrides;
        for (const auto& i : items) {
            const auto* e = effects.byId(i.effectLocalId);
            if (!e) continue;
            FixturePtr fixture;
            FixtureGroupPtr group;
            if (i.fixtureLocalId)
                if (auto it = fixtures.find(*i.fixtureLocalId); it != fixtures.end())
                    fixture = it->second;
            if (i.fixtureGroupLocalId)
                if (auto it = groups.find(*i.fixtureGroupLocalId); it != groups.end())
                    group = it->second;
            auto item = std::make_shared<EffectsPanelItem>(
                i.localId, i.name, i.layoutIndex, hydrateEffectFromSnapshots(*e, effects), i.slider,
                i.latch, fixture, group, EffectsPanelUIData::fromStoredText(i.panelUIJson),
                i.localId);
            item->inhibitor = i.inhibitor;
            overrides.push_back(item);
        }
        // Places on the page are 0..n-1 in stored order, whatever gaps the store holds; the
        // next edit stores them so.
        for (std::size_t k = 0; k < overrides.size(); ++k)
            overrides[k]->layoutIndex = int(k);

        auto links = onWorker(st.effectsPanels->getShowLinksForPanel(id));
        std::stable_sort(links.begin(), links.end(),
                         [](const auto& a, const auto& b) { return a.orderIndex < b.orderIndex; });
        std::vector<ShowPtr> shows;
        for (const auto& l : links) {
            const auto s = onWorker(st.shows->getById(l.showLocalId));
            if (!s) continue;
            auto show = std::make_shared<ShowData>(
                s->localId, s->name, patch, std::vector<RowPtr>{}, s->bpmMode, s->defaultUniverse,
                s->defaultFrameTime, s->totalTime, s->playbackRate, false, false, s->localId);
            show->updatedOn = s->updatedOn.value_or(DateTime::nowUtc());
            shows.push_back(show);
        }
        auto out = std::make_shared<EffectsPanelData>(
            panel->localId, panel->name, std::move(overrides), std::move(shows), panel->tempo,
            panel->repeat, patch, panel->createdById.value_or(QString()), panel->type,
            panel->localId);
        if (panel->updatedOn) out->updatedOn = *panel->updatedOn;
        return out;
    });
}

QFuture<void> ShowQueueEditorNotifier::build() {
    _loading = true;
    emit stateChanged();
    return _guard.on(load())
        .then([this](EffectsPanelPtr q) {
            _queue = std::move(q);
            _loading = false;
            _loadError.clear();
            emit stateChanged();
        })
        .onFailed([this](const std::exception& e) {
            _queue.reset();
            _loading = false;
            _loadError = QString::fromUtf8(e.what());
            if (_loadError.isEmpty()) _loadError = QStringLiteral("unknown error");
            emit stateChanged();
        });
}

void ShowQueueEditorNotifier::onStepFailed(std::exception_ptr e) {
    emit persistFailed(describeError(e));
    if (_reloadWhenIdle) return;
    _reloadWhenIdle = true;
    // The step holds itself only weakly; each pending flush keeps it alive until it runs.
    auto whenIdle = std::make_shared<std::function<void()>>();
    *whenIdle = [this, weak = std::weak_ptr<std::function<void()>>(whenIdle)] {
        const auto whenIdle = weak.lock();
        if (!whenIdle) return;
        if (_steps_queue.processing() || _steps_queue.pending() > 0) {
            _guard.on(_steps_queue.flush()).then([whenIdle] { (*whenIdle)(); });
            return;
        }
        _reloadWhenIdle = false;
        // A step that ends while the store is read may leave the read behind it: read again
        // until a read started after the last step.
        const auto ended = _steps_queue.stepsEnded();
        _guard.on(load())
            .then([this, whenIdle, ended](EffectsPanelPtr q) {
                _queue = std::move(q);
                emit stateChanged();
                if (_steps_queue.stepsEnded() == ended && !_steps_queue.processing() &&
                    _steps_queue.pending() == 0)
                    return;
                _reloadWhenIdle = true;
                _guard.on(_steps_queue.flush()).then([whenIdle] { (*whenIdle)(); });
            })
            .onFailed([](const std::exception&) {});
    };
    _guard.on(_steps_queue.flush()).then([whenIdle] { (*whenIdle)(); });
}

QFuture<void> ShowQueueEditorNotifier::publishAndQueue(EffectsPanelPtr next, Body body) {
    _queue = std::move(next);
    emit stateChanged();
    const ShowStore st = _store;
    return _steps_queue.enqueue([st, body, this]() -> QFuture<void> {
        return _guard.on(st.batched([body](SqlSession& s) { return body(s); }))
            .then([](std::function<void()> writeBack) {
                if (writeBack) writeBack();
            });
    });
}

QFuture<void> ShowQueueEditorNotifier::addShow(const ShowPtr& show) {
    if (!_queue || !show) return readyFuture();
    auto shows = _queue->shows;
    shows.push_back(show);
    const int position = int(shows.size()) - 1;
    const auto st = _store;
    const int id = _queueId, showId = show->id;
    const auto user = _userId;
    return publishAndQueue(
        _queue->copyWithMap({.shows = shows}),
        [st, id, showId, position, user](SqlSession&) -> std::function<void()> {
            // A removal leaves the other shows' stored places as they were, so the position
            // on screen may lie at or below a place still stored: the new show goes behind
            // every stored one, or the queue would load in another order than it plays now.
            int order = position;
            for (const auto& l : onWorker(st.effectsPanels->getShowLinksForPanel(id)))
                order = std::max(order, l.orderIndex + 1);
            onWorker(st.effectsPanels->addShowsToPanel(
                {EffectsPanelShowSnapshot{
                    .effectsPanelLocalId = id, .showLocalId = showId, .orderIndex = order}},
                WriteSource::user, user));
            return {};
        });
}

QFuture<void> ShowQueueEditorNotifier::removeShow(int showId) {
    if (!_queue) return readyFuture();
    auto shows = _queue->shows;
    shows.erase(std::remove_if(shows.begin(), shows.end(),
                               [&](const ShowPtr& s) { return s->id == showId; }),
                shows.end());
    const auto st = _store;
    const int id = _queueId;
    const auto user = _userId;
    return publishAndQueue(
        _queue->copyWithMap({.shows = shows}),
        [st, id, showId, user](SqlSession&) -> std::function<void()> {
            onWorker(st.effectsPanels->removeShowsFromPanel(id, {showId}, WriteSource::user, user));
            return {};
        });
}

QFuture<void> ShowQueueEditorNotifier::reorderShows(int oldIndex, int newIndex) {
    if (!_queue) return readyFuture();
    auto shows = _queue->shows;
    if (oldIndex < 0 || oldIndex >= int(shows.size())) return readyFuture();
    auto moved = shows[std::size_t(oldIndex)];
    shows.erase(shows.begin() + oldIndex);
    const int at = std::clamp(oldIndex < newIndex ? newIndex - 1 : newIndex, 0, int(shows.size()));
    shows.insert(shows.begin() + at, moved);
    std::vector<EffectsPanelShowSnapshot> links;
    for (std::size_t i = 0; i < shows.size(); ++i)
        links.push_back(
            {.effectsPanelLocalId = _queueId, .showLocalId = shows[i]->id, .orderIndex = int(i)});
    const auto st = _store;
    const int id = _queueId;
    const auto user = _userId;
    return publishAndQueue(
        _queue->copyWithMap({.shows = shows}),
        [st, id, links, user](SqlSession&) -> std::function<void()> {
            onWorker(st.effectsPanels->setShowsForPanel(id, links, WriteSource::user, user));
            return {};
        });
}

QFuture<void> ShowQueueEditorNotifier::addOverride(const EffectsPanelItemPtr& item) {
    if (!_queue || !item) return readyFuture();
    item->layoutIndex = int(_queue->panelItems.size());
    auto items = _queue->panelItems;
    items.push_back(item);
    const auto st = _store;
    const int id = _queueId;
    const auto user = _userId;
    const EffectPtr effect =
        item->effect ? item->effect->deepCopy() : Effect::generatePlaceholder(0);
    // Later edits renumber the item object in place; its record takes the place it has now,
    // and the steps of those edits store where they moved it.
    const int layoutIndex = item->layoutIndex;
    const Places places = placesOf(items);
    QPointer<ShowQueueEditorNotifier> self(this);
    return publishAndQueue(
        _queue->copyWithMap({.panelItems = items}),
        [st, id, user, item, effect, layoutIndex, places,
         self](SqlSession&) -> std::function<void()> {
            const auto stored = persistEffectWithRelationsIn(*effect, *st.effects);
            auto snap = EffectsPanelItemToSnapshot::toSnapshot(
                *item, stored.localId, id,
                item->fixture ? std::optional<int>(item->fixture->id) : std::nullopt,
                item->fixtureGroup ? std::optional<int>(item->fixtureGroup->id) : std::nullopt);
            snap.layoutIndex = layoutIndex;
            storePlacesIn(st, places, user);
            const int itemId =
                onWorker(st.effectsPanelItems->upsert(snap, WriteSource::user, user));
            return [self, item, itemId] {
                // The item itself takes the id, also when it has left the screen meanwhile: a
                // removal queued behind this step finds the record by it.
                if (item->id != 0) return;
                item->id = itemId;
                item->localId = itemId;
                if (!self || !self->_queue) return;
                const auto& held = self->_queue->panelItems;
                // The views key their tiles by this id: they must see the stored one, or the
                // new tile stays bound to 0 and fires nothing.
                if (std::find(held.begin(), held.end(), item) != held.end())
                    emit self->stateChanged();
            };
        });
}

QFuture<void> ShowQueueEditorNotifier::removeOverride(int itemId) {
    if (!_queue) return readyFuture();
    auto items = _queue->panelItems;
    std::vector<EffectsPanelItemPtr> removed;
    for (const auto& i : items)
        if (i->id == itemId) removed.push_back(i);
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const EffectsPanelItemPtr& i) { return i->id == itemId; }),
                items.end());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->layoutIndex = int(i);
    const Places places = placesOf(items);
    const auto st = _store;
    const auto user = _userId;
    return publishAndQueue(
        _queue->copyWithMap({.panelItems = items}),
        [st, itemId, removed, places, user](SqlSession& s) -> std::function<void()> {
            // An override not stored when it was removed has been stored by its own step,
            // which ran before this one and gave the item its id.
            std::set<int> ids;
            if (itemId != 0) ids.insert(itemId);
            for (const auto& r : removed)
                if (r->id != 0) ids.insert(r->id);
            for (const int id : ids) {
                const auto item = onWorker(st.effectsPanelItems->getById(id));
                std::vector<EffectSnapshot> tree;
                std::set<int> seen;
                if (item) collectTree(st, item->effectLocalId, tree, seen);
                onWorker(st.effectsPanelItems->deleteById(id, WriteSource::user, user));
                if (!item) continue;
                onWorker(st.effects->deleteById(item->effectLocalId, WriteSource::server));
                // Every effect of the tree gets its delete, after the item's (uploaded lowest
                // priority first), so the cloud keeps no orphaned steps or fade ends.
                const int priority = getSyncPriority(QStringLiteral("effects_panel_item")) + 1;
                for (const auto& e : tree)
                    repo::queue(s, QStringLiteral("effect"), op::remove, e.localId, e.serverId,
                                e.toJsonText(), user, priority);
            }
            // The overrides behind it close the gap, in the store as on the page.
            storePlacesIn(st, places, user);
            return {};
        });
}

QFuture<void> ShowQueueEditorNotifier::reorderOverrides(int a, int b) {
    if (!_queue) return readyFuture();
    auto items = _queue->panelItems;
    for (auto& i : items) {
        if (i->layoutIndex == a)
            i->layoutIndex = b;
        else if (i->layoutIndex == b)
            i->layoutIndex = a;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& x, const auto& y) { return x->layoutIndex < y->layoutIndex; });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->layoutIndex = int(i);
    // An override not stored at this edit is by the time this step runs (its own step comes
    // first), so it is moved too.
    const Places places = placesOf(items);
    const auto st = _store;
    const auto user = _userId;
    return publishAndQueue(_queue->copyWithMap({.panelItems = items}),
                           [st, places, user](SqlSession&) -> std::function<void()> {
                               storePlacesIn(st, places, user);
                               return {};
                           });
}

QFuture<void> ShowQueueEditorNotifier::updateTempo(int tempo) {
    if (!_queue || tempo < 1 || tempo > 999) return readyFuture();
    const auto st = _store;
    const int id = _queueId;
    const auto user = _userId;
    return publishAndQueue(_queue->copyWithMap({.tempo = tempo}),
                           [st, id, tempo, user](SqlSession&) -> std::function<void()> {
                               auto p = onWorker(st.effectsPanels->getById(id));
                               if (!p) return {};
                               p->tempo = tempo;
                               p->updatedOn = DateTime::nowUtc();
                               onWorker(st.effectsPanels->upsert(*p, WriteSource::user, user));
                               return {};
                           });
}

QFuture<void> ShowQueueEditorNotifier::updateRepeat(int repeat) {
    if (!_queue) return readyFuture();
    const auto st = _store;
    const int id = _queueId;
    const auto user = _userId;
    return publishAndQueue(_queue->copyWithMap({.repeat = repeat}),
                           [st, id, repeat, user](SqlSession&) -> std::function<void()> {
                               auto p = onWorker(st.effectsPanels->getById(id));
                               if (!p) return {};
                               p->repeat = repeat;
                               p->updatedOn = DateTime::nowUtc();
                               onWorker(st.effectsPanels->upsert(*p, WriteSource::user, user));
                               return {};
                           });
}

QFuture<ShowPtr> ShowQueueEditorNotifier::loadFullShow(int showId) {
    if (!_queue) {
        QPromise<ShowPtr> p;
        p.start();
        p.addResult(ShowPtr());
        p.finish();
        return p.future();
    }
    return hydrateFullShowFromRepos(_store, _queue->patch, showId);
}

} // namespace kl
