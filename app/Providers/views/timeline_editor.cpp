#include "Providers/views/timeline_editor.h"
#include "Controllers/Helpers/future_helpers.h"

#include "Controllers/Helpers/show_data_helpers.h"
#include "Controllers/Helpers/show_hydration_helpers.h"

#include <QPointer>
#include <QPromise>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace kl {

namespace {

RowPtr findRow(const ShowData& show, int rowId) {
    for (const auto& r : show.timelineRows)
        if (r && r->id == rowId) return r;
    return nullptr;
}

template <class Pred> void eraseFrames(std::vector<FramePtr>& frames, Pred pred) {
    frames.erase(std::remove_if(frames.begin(), frames.end(), pred), frames.end());
}

// The channel values of a preset's look as stored; none when the preset or its look is gone.
std::optional<ChannelUpdates> presetLookIn(const ShowStore& st, int presetId) {
    const auto preset = onWorker(st.effectPresets->getById(presetId));
    if (!preset) return std::nullopt;
    const auto look = onWorker(st.effects->getById(preset->effectLocalId));
    if (!look) return std::nullopt;
    return decodeChannelUpdates(look->channelUpdates);
}

// Scales a sequence's steps to a new length, from what they add up to now: the sequence's own
// length stays as it was made, and scaling from it again after an earlier change would leave
// the steps longer or shorter than their scene, and every scene behind it would start at the
// wrong time. False when there is nothing to scale.
bool rescaleSteps(Effect& e, int durationMs) {
    if (!e.sequenceList) return false;
    int steps = 0;
    for (const auto& c : *e.sequenceList)
        if (c) steps += c->duration;
    const int base = steps > 0 ? steps : e.duration;
    if (base <= 0) return false;
    const double scale = double(durationMs) / double(base);
    for (auto& c : *e.sequenceList)
        if (c) c->duration = int(c->duration * scale);
    return true;
}

// The looks of every preset a scene of `show` comes from, and of the presets in `more`.
std::map<int, ChannelUpdates> presetLooksOf(const ShowStore& st, const ShowData& show,
                                            std::set<int> more = {}) {
    for (const auto& r : show.timelineRows)
        if (r)
            for (const auto& f : r->frames)
                if (f && f->sourcePresetId) more.insert(*f->sourcePresetId);
    std::map<int, ChannelUpdates> looks;
    for (const int preset : more)
        if (auto look = presetLookIn(st, preset)) looks.emplace(preset, std::move(*look));
    return looks;
}

// The rows a first read of `rows` rows gave their scenes: the first ones in layout order, as
// they were read.
std::vector<std::int64_t> rowsReadFirst(const ShowData& first, int rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : first.timelineRows)
        if (r && int(ids.size()) < rows) ids.push_back(r->id);
    return ids;
}

// The rows read first join the rest as read after them: each row of `rest` that `held` names
// came without its scenes and takes those of the same row of `first` (the same objects, their
// padding dropped), and the whole show is balanced as a whole read balances it. The rest's row
// list stands: it is the later read. UI thread: the first rows' scenes are drawn from here.
void joinRest(const ShowData& first, const std::vector<std::int64_t>& held, ShowData& rest) {
    std::unordered_map<std::int64_t, const TimelineRowData*> firstRows;
    for (const auto& r : first.timelineRows)
        if (r && std::find(held.begin(), held.end(), r->id) != held.end())
            firstRows.emplace(r->id, r.get());
    for (auto& r : rest.timelineRows) {
        if (!r) continue;
        const auto it = firstRows.find(r->id);
        if (it != firstRows.end()) r->frames = it->second->frames;
    }
    ShowDataHelpers::balanceBuffers(rest);
}

} // namespace

TimelineEditorNotifier::TimelineEditorNotifier(ShowStore store, int showId,
                                               std::optional<QString> userId, QObject* parent)
    : QObject(parent), _store(std::move(store)), _showId(showId), _userId(std::move(userId)),
      _steps(std::make_shared<TimelineSteps>(TimelineSteps{_store, showId, _userId})),
      _queue(this, QStringLiteral("Timeline persist error"),
             [this](std::exception_ptr e) { onStepFailed(e); }) {}

TimelineEditorNotifier::~TimelineEditorNotifier() = default;

bool TimelineEditorNotifier::channelValuesEqual(const ChannelUpdates& a, const ChannelUpdates& b) {
    if (a.size() != b.size()) return false;
    auto key = [](const ChannelUpdates& l) {
        std::vector<std::pair<QString, int>> out;
        for (const auto& u : l)
            out.emplace_back(u.channelName.toLower(), u.value);
        std::sort(out.begin(), out.end());
        return out;
    };
    return key(a) == key(b);
}

// ---- loading ----

QFuture<TimelineEditorNotifier::Loaded> TimelineEditorNotifier::load() const {
    const ShowStore st = _store;
    const int id = _showId;
    return st.reading([st, id](SqlSession&) {
        Loaded out;
        out.show = loadShowIn(st, id, true, {.presetLinks = true});
        if (out.show) out.presetLooks = presetLooksOf(st, *out.show);
        return out;
    });
}

QFuture<TimelineEditorNotifier::Loaded>
TimelineEditorNotifier::loadRest(const ShowData& first, std::vector<std::int64_t> held) const {
    // What the job needs of the first rows is taken here: their scenes are the page's, on this
    // thread, and the job never touches them.
    std::set<int> presets;
    for (const auto& r : first.timelineRows)
        if (r && std::find(held.begin(), held.end(), r->id) != held.end())
            for (const auto& f : r->frames)
                if (f && f->sourcePresetId) presets.insert(*f->sourcePresetId);
    const ShowStore st = _store;
    const int id = _showId;
    return st.reading([st, id, held = std::move(held), presets = std::move(presets)](SqlSession&) {
        Loaded out;
        out.show = loadShowIn(st, id, true, {.presetLinks = true, .rowsHeld = held});
        if (out.show) out.presetLooks = presetLooksOf(st, *out.show, presets);
        return out;
    });
}

void TimelineEditorNotifier::take(Loaded loaded) {
    _presetLooks = std::move(loaded.presetLooks);
    publish(std::move(loaded.show));
}

QFuture<ShowPtr> TimelineEditorNotifier::loadFirstRows(int rows) const {
    const ShowStore st = _store;
    const int id = _showId;
    return st.reading([st, id, rows](SqlSession&) {
        return loadShowIn(st, id, true, {.presetLinks = true, .firstRows = rows});
    });
}

QFuture<void> TimelineEditorNotifier::build() {
    _loading = true;
    _readBegun = false;
    emit stateChanged();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QPointer<TimelineEditorNotifier> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, done] {
            if (self) self->startBuild(done);
        },
        Qt::QueuedConnection);
    return done->future();
}

void TimelineEditorNotifier::readRowsFirst(int rows) {
    if (_readBegun || rows <= 0) return;
    _rowsFirst = rows;
}

void TimelineEditorNotifier::startBuild(std::shared_ptr<QPromise<void>> done) {
    _readBegun = true;
    if (_rowsFirst <= 0) return buildWhole(done);
    // The rows in view first; the whole show is read after them (and is all that is ever
    // edited). A first read that fails changes nothing: the whole read says what is wrong.
    _guard.on(loadFirstRows(_rowsFirst))
        .then([this, done](ShowPtr first) {
            if (!first) return buildWhole(done);
            _first = std::move(first);
            _restWaits = done;
            _restTimer = clock().singleShot(kRestAfter, [this] { readRest(); });
            emit stateChanged();
        })
        .onFailed([this, done](const std::exception&) { buildWhole(done); });
}

void TimelineEditorNotifier::readRest() {
    if (!_restWaits) return;
    _restTimer.cancel();
    buildWhole(std::exchange(_restWaits, nullptr));
}

void TimelineEditorNotifier::buildWhole(std::shared_ptr<QPromise<void>> done) {
    // With the first rows in, only the others are read: their scenes join the first rows' own
    // objects, so no scene is read, decoded and built twice.
    std::vector<std::int64_t> held =
        _first ? rowsReadFirst(*_first, _rowsFirst) : std::vector<std::int64_t>{};
    _guard.on(_first ? loadRest(*_first, held) : load())
        .then([this, done, held](Loaded loaded) {
            _error.clear();
            _loading = false;
            // The first rows are held here alone (not by the read): the page lets go of them
            // with the swap, and their memory with the whole show's.
            if (_first && loaded.show) joinRest(*_first, held, *loaded.show);
            _first.reset();
            take(std::move(loaded));
            done->finish();
        })
        .onFailed([this, done](const std::exception& e) {
            _show.reset();
            _first.reset();
            _presetLooks.clear();
            _error = QString::fromUtf8(e.what());
            _loading = false;
            emit stateChanged();
            done->finish();
        });
}

QFuture<void> TimelineEditorNotifier::refreshFromDb() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    refreshWhenIdle(done);
    return done->future();
}

// A read taken while edits are still queued would miss them, and publishing it would take
// them off the screen (and out of the preview) although they are being stored: the store is
// read once the queue has drained, and again when a step ended or was queued meanwhile.
void TimelineEditorNotifier::refreshWhenIdle(std::shared_ptr<QPromise<void>> done) {
    _guard.on(_queue.flush()).then([this, done] {
        const auto ended = _queue.stepsEnded();
        _guard.on(load())
            .then([this, done, ended](Loaded loaded) {
                if (_queue.stepsEnded() != ended || busy()) return refreshWhenIdle(done);
                take(std::move(loaded));
                done->finish();
            })
            .onFailed([done](const std::exception& e) {
                done->setException(std::make_exception_ptr(std::runtime_error(e.what())));
                done->finish();
            });
    });
}

// ---- the queue ----

void TimelineEditorNotifier::publish(ShowPtr next) {
    _show = std::move(next);
    emit stateChanged();
}

ShowPtr TimelineEditorNotifier::copyHeld() const {
    auto copy = _show->copyWithMap({});
    copy->localId = _show->localId;
    return copy;
}

QFuture<void> TimelineEditorNotifier::publishAndQueue(ShowPtr next, Body body) {
    ShowDataHelpers::balanceBuffers(*next);
    publish(std::move(next));
    const ShowStore st = _store;
    auto f = _queue.enqueue([st, body, this]() -> QFuture<void> {
        return _guard.on(st.batched([body](SqlSession& s) { return body(s); }))
            .then([](std::function<void()> writeBack) {
                if (writeBack) writeBack();
            });
    });
    emit busyChanged();
    _guard.on(f).then([this] { emit busyChanged(); }).onFailed([this] { emit busyChanged(); });
    return f;
}

QFuture<void> TimelineEditorNotifier::flushQueue() {
    return _queue.flush();
}

void TimelineEditorNotifier::onStepFailed(std::exception_ptr e) {
    emit persistFailed(describeError(e));
    if (_reloadWhenIdle) return;
    _reloadWhenIdle = true;
    // The failed step was rolled back: once nothing is queued any more, the store is the
    // truth, and the screen must not keep the edit that was not stored.
    // The step holds itself only weakly; each pending flush keeps it alive until it runs.
    auto whenIdle = std::make_shared<std::function<void()>>();
    *whenIdle = [this, weak = std::weak_ptr<std::function<void()>>(whenIdle)] {
        const auto whenIdle = weak.lock();
        if (!whenIdle) return;
        if (busy()) {
            _guard.on(_queue.flush()).then([whenIdle] { (*whenIdle)(); });
            return;
        }
        _reloadWhenIdle = false;
        // A step that ends while the store is read may leave the read behind it: read again
        // until a read started after the last step.
        const auto ended = _queue.stepsEnded();
        _guard.on(refreshFromDb())
            .then([this, whenIdle, ended] {
                if (_queue.stepsEnded() == ended && !busy()) return;
                _reloadWhenIdle = true;
                _guard.on(_queue.flush()).then([whenIdle] { (*whenIdle)(); });
            })
            .onFailed([](const std::exception&) {});
    };
    _guard.on(_queue.flush()).then([whenIdle] { (*whenIdle)(); });
}

void TimelineEditorNotifier::assignFrameId(int provisionalId, int newId) {
    _storedIds[provisionalId] = newId;
    if (!_show) return;
    for (const auto& r : _show->timelineRows)
        for (const auto& f : r->frames)
            if (f->id == provisionalId && !f->isPlaceholder) {
                f->id = newId;
                f->localId = newId;
                return;
            }
}

int TimelineEditorNotifier::currentId(int frameId) const {
    const auto it = _storedIds.find(frameId);
    return it == _storedIds.end() ? frameId : it->second;
}

// ---- provisional ids (worker) ----

int TimelineSteps::storedId(int frameId) const {
    if (frameId >= 0) return frameId;
    std::lock_guard<std::mutex> hold(provisional->lock);
    const auto it = provisional->stored.find(frameId);
    return it == provisional->stored.end() ? 0 : it->second;
}

void TimelineSteps::noteStored(int provisionalId, int stored) const {
    std::lock_guard<std::mutex> hold(provisional->lock);
    provisional->stored[provisionalId] = stored;
}

std::vector<int> TimelineSteps::storedIds(const std::vector<int>& frameIds) const {
    std::vector<int> out;
    for (int id : frameIds)
        if (const int stored = storedId(id)) out.push_back(stored);
    return out;
}

// ---- shared step operations (worker) ----

TimelineFrameSnapshot TimelineSteps::frameSnapshot(int localId, int effectId, int rowId,
                                                   const TimelineFrameData& f, int layoutIndex,
                                                   std::optional<int> link) const {
    TimelineFrameSnapshot s;
    s.localId = localId;
    s.effectLocalId = effectId;
    s.timelineRowLocalId = rowId;
    s.name = f.name;
    s.layoutIndex = layoutIndex;
    s.duration = f.duration;
    s.sourcePresetLocalId = link;
    s.createdById = userId;
    s.updatedOn = DateTime::nowUtc();
    return s;
}

void TimelineSteps::deleteEffectIfUnusedIn(int effectId) const {
    // Copies and presets may share a record; it goes only with its last user.
    for (const auto& f : onWorker(store.frames->getAll()))
        if (f.effectLocalId == effectId) return;
    for (const auto& p : onWorker(store.effectPresets->getAll()))
        if (p.effectLocalId == effectId) return;
    onWorker(store.effects->deleteById(effectId, WriteSource::user, userId));
}

void TimelineSteps::deleteFramesAndEffectsIn(const std::vector<int>& frameIds) const {
    std::vector<int> effects;
    for (int id : frameIds) {
        if (const auto rec = onWorker(store.frames->getById(id)))
            effects.push_back(rec->effectLocalId);
        onWorker(store.frames->deleteById(id, WriteSource::user, userId));
    }
    std::set<int> done;
    for (int e : effects)
        if (done.insert(e).second) deleteEffectIfUnusedIn(e);
}

void TimelineSteps::recalculateTotalTimeIn() const {
    const auto show = onWorker(store.shows->getById(showId));
    if (!show) return;
    int total = show->defaultFrameTime;
    for (const auto& row : onWorker(store.rows->getRowsForShow(showId))) {
        int sum = 0;
        for (const auto& f : onWorker(store.frames->getFramesForRow(row.localId)))
            sum += f.duration;
        total = std::max(total, sum);
    }
    if (total == show->totalTime) return;
    onWorker(
        store.shows->upsert(show->copyWith({.totalTime = total, .updatedOn = DateTime::nowUtc()}),
                            WriteSource::user, userId));
}

void TimelineSteps::reindexRowIn(int rowId) const {
    auto frames = onWorker(store.frames->getFramesForRow(rowId));
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return a.layoutIndex < b.layoutIndex; });
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].layoutIndex != int(i))
            onWorker(store.frames->updateLayoutIndex(frames[i].localId, int(i), WriteSource::user,
                                                     userId));
}

// ---- edits ----

QFuture<void> TimelineEditorNotifier::removeFrame(int frameId, int rowId) {
    if (!_show) return readyFuture();
    frameId = currentId(frameId);
    const auto held = findRow(*_show, rowId);
    if (!held) return readyFuture();
    if (std::none_of(held->frames.begin(), held->frames.end(),
                     [&](const FramePtr& f) { return f->id == frameId; }))
        return readyFuture();
    auto next = copyHeld();
    auto row = findRow(*next, rowId);
    int removedIndex = 0;
    for (const auto& f : row->frames)
        if (f->id == frameId) {
            removedIndex = f->layoutIndex;
            break;
        }
    eraseFrames(row->frames, [&](const FramePtr& f) { return f->id == frameId; });
    for (auto& f : row->frames)
        if (f->layoutIndex > removedIndex) f->layoutIndex -= 1;
    return publishAndQueue(
        next, [steps = _steps, frameId, rowId](SqlSession&) -> std::function<void()> {
            const int id = steps->storedId(frameId);
            const auto rec = id ? onWorker(steps->store.frames->getById(id)) : std::nullopt;
            if (!rec) return {};
            steps->deleteFramesAndEffectsIn({id});
            for (const auto& f : onWorker(steps->store.frames->getFramesForRow(rowId)))
                if (f.layoutIndex > rec->layoutIndex)
                    onWorker(steps->store.frames->updateLayoutIndex(
                        f.localId, f.layoutIndex - 1, WriteSource::user, steps->userId));
            steps->recalculateTotalTimeIn();
            return {};
        });
}

QFuture<void> TimelineEditorNotifier::updateFrame(const FramePtr& frame) {
    if (!_show || !frame) return readyFuture();
    // A scene taken before its first step had stored it goes by its stored id now.
    frame->id = currentId(frame->id);
    FramePtr held;
    for (const auto& r : _show->timelineRows) {
        for (const auto& f : r->frames)
            if (f->id == frame->id) {
                held = f;
                break;
            }
        if (held) break;
    }
    // A scene keeps its link while its look is still its preset's: the held look, or the
    // preset's own, as when an editor made the preset from the look it saves (the held scene
    // still has the look it had before).
    if (frame->sourcePresetId && held && held->effect && frame->effect &&
        !channelValuesEqual(held->effect->channelUpdates, frame->effect->channelUpdates)) {
        const auto look = _presetLooks.find(*frame->sourcePresetId);
        if (look == _presetLooks.end() ||
            !channelValuesEqual(look->second, frame->effect->channelUpdates))
            frame->sourcePresetId.reset();
    }
    // A move or a rename hands in the held scene's own effect; an editor builds a new one.
    const bool lookKept = held && held->effect && held->effect == frame->effect;
    auto next = copyHeld();
    for (auto& r : next->timelineRows) {
        const auto it = std::find_if(r->frames.begin(), r->frames.end(),
                                     [&](const FramePtr& f) { return f->id == frame->id; });
        if (it == r->frames.end()) continue;
        // The others keep their indexes until the row is renumbered: the new index names the
        // place before the scene that held it before the move (A of A B C D to 2: B A C D).
        eraseFrames(r->frames, [&](const FramePtr& f) { return f->id == frame->id; });
        break;
    }
    if (auto target = findRow(*next, frame->rowId)) {
        for (auto& f : target->frames)
            if (f->layoutIndex >= frame->layoutIndex) f->layoutIndex += 1;
        target->frames.push_back(frame->copy());
    }
    const EffectPtr effect = frame->effect;
    auto snapshotFrame = frame->copy();
    return publishAndQueue(
        next,
        [steps = _steps, snapshotFrame, effect, lookKept](SqlSession&) -> std::function<void()> {
            const auto& f = *snapshotFrame;
            const int id = steps->storedId(f.id);
            const auto before = id ? onWorker(steps->store.frames->getById(id)) : std::nullopt;
            if (!before) return {};
            // The new position counts the rows' scenes as the screen does.
            steps->reindexRowIn(before->timelineRowLocalId);
            if (f.rowId != before->timelineRowLocalId) steps->reindexRowIn(f.rowId);
            const auto rec = onWorker(steps->store.frames->getById(id));
            if (!rec) return {};
            const int oldRow = rec->timelineRowLocalId, oldIndex = rec->layoutIndex;
            const int newRow = f.rowId;
            int newIndex = f.layoutIndex;
            // A preset update since the show was loaded gives the scene a new effect record
            // and deletes the one the screen still holds; writing that one would bring it back
            // and leave the new one behind. The edit goes to the record the store holds now.
            const int storedEffect = int(rec->effectLocalId);
            const bool replaced = effect && effect->id > 0 && effect->id != storedEffect;
            // Only its place or name changed: it keeps the look and link the store holds.
            const bool keepStored = replaced && lookKept;
            std::optional<int> link = f.sourcePresetId;
            if (keepStored) {
                link = rec->sourcePresetLocalId ? std::optional<int>(int(*rec->sourcePresetLocalId))
                                                : std::nullopt;
            } else if (link) {
                const auto stored = onWorker(steps->store.effects->getById(rec->effectLocalId));
                const ChannelUpdates before =
                    stored ? decodeChannelUpdates(stored->channelUpdates) : ChannelUpdates{};
                const ChannelUpdates now = f.effect ? f.effect->channelUpdates : ChannelUpdates{};
                if (!channelValuesEqual(before, now)) {
                    const auto look = presetLookIn(steps->store, *link);
                    if (!look || !channelValuesEqual(*look, now)) link.reset();
                }
            }
            // A move or a rename hands in the very look the store holds: it is not written
            // again, so the outbox carries the scene's new place and nothing else.
            const bool sameLook = lookKept && effect && effect->id == storedEffect;
            StoredEffectIds ids;
            ids.id = storedEffect;
            if (!keepStored && !sameLook) {
                const EffectPtr work =
                    effect ? effect->deepCopy() : Effect::generatePlaceholder(f.duration);
                if (replaced) {
                    // Its fade ends are kept; its steps are written anew.
                    const auto now = onWorker(steps->store.effects->getById(storedEffect));
                    work->clearIds();
                    work->id = storedEffect;
                    work->localId = storedEffect;
                    if (work->fadeFrom && now && now->fadeFromLocalId)
                        work->fadeFrom->id = int(*now->fadeFromLocalId);
                    if (work->fadeTo && now && now->fadeToLocalId)
                        work->fadeTo->id = int(*now->fadeToLocalId);
                }
                persistEffectWithRelationsIn(*work, *steps->store.effects, std::nullopt,
                                             std::nullopt, std::nullopt, &ids);
            }
            if (oldRow != newRow || oldIndex != newIndex) {
                for (const auto& o : onWorker(steps->store.frames->getFramesForRow(oldRow)))
                    if (o.localId != id && o.layoutIndex > oldIndex)
                        onWorker(steps->store.frames->updateLayoutIndex(
                            o.localId, o.layoutIndex - 1, WriteSource::user, steps->userId));
                // The stored row has closed up behind the scene, as the held one has not.
                if (oldRow == newRow && oldIndex < newIndex) newIndex -= 1;
                // Past the row's end is its end: the indexes stay the places on screen.
                int others = 0;
                for (const auto& o : onWorker(steps->store.frames->getFramesForRow(newRow)))
                    others += o.localId != id;
                newIndex = std::clamp(newIndex, 0, others);
                for (const auto& o : onWorker(steps->store.frames->getFramesForRow(newRow)))
                    if (o.localId != id && o.layoutIndex >= newIndex)
                        onWorker(steps->store.frames->updateLayoutIndex(
                            o.localId, o.layoutIndex + 1, WriteSource::user, steps->userId));
            }
            onWorker(steps->store.frames->upsert(
                steps->frameSnapshot(id, ids.id, newRow, f, newIndex, link), WriteSource::user,
                steps->userId));
            steps->recalculateTotalTimeIn();
            return [effect, ids, keepStored, sameLook] {
                // A kept record's look is not the one held; the next load brings it.
                if (effect && !keepStored && !sameLook) patchEffectIds(*effect, ids);
            };
        });
}

QFuture<void> TimelineEditorNotifier::addFrame(const FramePtr& frame, int layoutIndex, int rowId) {
    if (!_show || !frame) return readyFuture();
    if (!findRow(*_show, rowId)) return readyFuture();
    auto next = copyHeld();
    auto row = findRow(*next, rowId);
    auto copy = frame->copy();
    copy->id = nextProvisionalId();
    copy->localId.reset();
    copy->isPlaceholder = false;
    copy->rowId = rowId;
    copy->layoutIndex = layoutIndex;
    for (auto& f : row->frames)
        if (f->layoutIndex >= layoutIndex) f->layoutIndex += 1;
    row->frames.push_back(copy);
    eraseFrames(row->frames, [](const FramePtr& f) { return f->isPlaceholder; });
    const EffectPtr effect = frame->effect ? frame->effect : Effect::generatePlaceholder(0);
    copy->effect = effect;
    auto snapshotFrame = frame->copy();
    QPointer<TimelineEditorNotifier> self(this);
    return publishAndQueue(
        next,
        [steps = _steps, self, snapshotFrame, effect, layoutIndex, rowId,
         provisional = copy->id](SqlSession&) -> std::function<void()> {
            StoredEffectIds ids;
            persistEffectWithRelationsIn(*effect->deepCopy(), *steps->store.effects, std::nullopt,
                                         std::nullopt, std::nullopt, &ids);
            steps->reindexRowIn(rowId); // the position counts the scenes as the screen does
            for (const auto& o : onWorker(steps->store.frames->getFramesForRow(rowId)))
                if (o.layoutIndex >= layoutIndex)
                    onWorker(steps->store.frames->updateLayoutIndex(
                        o.localId, o.layoutIndex + 1, WriteSource::user, steps->userId));
            const int id = onWorker(steps->store.frames->upsert(
                steps->frameSnapshot(0, ids.id, rowId, *snapshotFrame, layoutIndex,
                                     snapshotFrame->sourcePresetId),
                WriteSource::user, steps->userId));
            steps->recalculateTotalTimeIn();
            // Only once committed: a rolled-back id is given to the next new record.
            return [steps, self, effect, ids, id, provisional] {
                steps->noteStored(provisional, id);
                if (!self) return;
                self->assignFrameId(provisional, id);
                patchEffectIds(*effect, ids);
            };
        });
}

QFuture<void> TimelineEditorNotifier::copyFrames(const std::vector<FramePtr>& frames, int rowId) {
    if (!_show) return readyFuture();
    if (!findRow(*_show, rowId)) return readyFuture();
    auto next = copyHeld();
    auto row = findRow(*next, rowId);
    int at = 0;
    for (const auto& f : row->frames)
        if (!f->isPlaceholder) at = std::max(at, f->layoutIndex + 1);
    // Each copy gets an effect of its own, so that the stored ids it receives are its own and
    // later edits of the copy never reach the source frame.
    struct Copy {
        FramePtr frame;
        EffectPtr effect;
    };
    std::vector<Copy> copies;
    for (const auto& f : frames) {
        if (!f) continue;
        auto c = f->copy();
        c->id = nextProvisionalId();
        c->localId.reset();
        c->rowId = rowId;
        c->layoutIndex = at++;
        c->isPlaceholder = false;
        c->effect = f->effect ? f->effect->cleanCopy() : Effect::generatePlaceholder(f->duration);
        row->frames.push_back(c);
        copies.push_back({c->copy(), c->effect});
    }
    QPointer<TimelineEditorNotifier> self(this);
    return publishAndQueue(
        next, [steps = _steps, self, copies, rowId](SqlSession&) -> std::function<void()> {
            int stored = 0;
            for (const auto& f : onWorker(steps->store.frames->getFramesForRow(rowId)))
                stored = std::max(stored, f.layoutIndex + 1);
            std::vector<std::pair<int, StoredEffectIds>> results;
            for (const auto& c : copies) {
                StoredEffectIds ids;
                persistEffectWithRelationsIn(*c.effect->deepCopy(), *steps->store.effects,
                                             std::nullopt, std::nullopt, std::nullopt, &ids);
                const int id = onWorker(steps->store.frames->upsert(
                    steps->frameSnapshot(0, ids.id, rowId, *c.frame, stored++,
                                         c.frame->sourcePresetId),
                    WriteSource::user, steps->userId));
                results.emplace_back(id, ids);
            }
            steps->recalculateTotalTimeIn();
            return [steps, self, copies, results] {
                for (std::size_t i = 0; i < copies.size(); ++i)
                    steps->noteStored(copies[i].frame->id, results[i].first);
                if (!self) return;
                for (std::size_t i = 0; i < copies.size(); ++i) {
                    self->assignFrameId(copies[i].frame->id, results[i].first);
                    patchEffectIds(*copies[i].effect, results[i].second);
                }
            };
        });
}

QFuture<void> TimelineEditorNotifier::createSequence(const std::vector<FramePtr>& frames) {
    if (frames.size() < 2 || !_show) return readyFuture();
    std::vector<FramePtr> sorted;
    for (const auto& f : frames)
        if (f) sorted.push_back(f);
    std::stable_sort(sorted.begin(), sorted.end(), [](const FramePtr& a, const FramePtr& b) {
        return a->rowId != b->rowId ? a->rowId < b->rowId : a->layoutIndex < b->layoutIndex;
    });
    int total = 0;
    std::vector<EffectPtr> children;
    std::set<int> ids;
    for (const auto& f : sorted) {
        total += f->duration;
        // Own copies: the grouped frames' records are deleted by the step.
        children.push_back(f->effect ? f->effect->cleanCopy()
                                     : Effect::generatePlaceholder(f->duration));
        ids.insert(currentId(f->id));
    }
    const QString name = QStringLiteral("Sequence (%1)").arg(sorted.size());
    auto effect = Effect::make(0, name, QStringLiteral("sequence"), ChannelUpdates{}, total,
                               std::nullopt, children);
    const FramePtr first = sorted.front();
    const int provisional = nextProvisionalId();
    auto next = copyHeld();
    for (auto& r : next->timelineRows)
        eraseFrames(r->frames, [&](const FramePtr& f) { return ids.count(f->id) > 0; });
    if (auto row = findRow(*next, first->rowId)) {
        auto seq = std::make_shared<TimelineFrameData>(provisional, name, effect, false,
                                                       first->layoutIndex, total);
        seq->rowId = first->rowId;
        row->frames.push_back(seq);
    }
    const std::vector<int> frameIds(ids.begin(), ids.end());
    const int rowId = first->rowId, index = first->layoutIndex;
    auto shape = std::make_shared<TimelineFrameData>(0, name, effect, false, index, total);
    QPointer<TimelineEditorNotifier> self(this);
    return publishAndQueue(
        next,
        [steps = _steps, self, effect, frameIds, rowId, index, shape,
         provisional](SqlSession&) -> std::function<void()> {
            StoredEffectIds stored;
            persistEffectWithRelationsIn(*effect->deepCopy(), *steps->store.effects, std::nullopt,
                                         std::nullopt, std::nullopt, &stored);
            steps->deleteFramesAndEffectsIn(steps->storedIds(frameIds));
            steps->reindexRowIn(rowId);
            for (const auto& o : onWorker(steps->store.frames->getFramesForRow(rowId)))
                if (o.layoutIndex >= index)
                    onWorker(steps->store.frames->updateLayoutIndex(
                        o.localId, o.layoutIndex + 1, WriteSource::user, steps->userId));
            const int id = onWorker(steps->store.frames->upsert(
                steps->frameSnapshot(0, stored.id, rowId, *shape, index, std::nullopt),
                WriteSource::user, steps->userId));
            steps->reindexRowIn(rowId);
            steps->recalculateTotalTimeIn();
            return [steps, self, effect, stored, id, provisional] {
                steps->noteStored(provisional, id);
                if (!self) return;
                self->assignFrameId(provisional, id);
                patchEffectIds(*effect, stored);
            };
        });
}

QFuture<void> TimelineEditorNotifier::deleteFrames(const QList<int>& frameIds) {
    if (!_show) return readyFuture();
    std::vector<int> list;
    for (int id : frameIds)
        list.push_back(currentId(id));
    const std::set<int> ids(list.begin(), list.end());
    auto next = copyHeld();
    for (auto& r : next->timelineRows)
        eraseFrames(r->frames, [&](const FramePtr& f) { return ids.count(f->id) > 0; });
    return publishAndQueue(next, [steps = _steps, list](SqlSession&) -> std::function<void()> {
        const std::vector<int> stored = steps->storedIds(list);
        std::set<int> rows;
        for (int id : stored)
            if (const auto rec = onWorker(steps->store.frames->getById(id)))
                rows.insert(rec->timelineRowLocalId);
        steps->deleteFramesAndEffectsIn(stored);
        // No gaps: later positions from the screen count the scenes left.
        for (int row : rows)
            steps->reindexRowIn(row);
        steps->recalculateTotalTimeIn();
        return {};
    });
}

QFuture<void> TimelineEditorNotifier::updateFrameDurations(const QList<int>& frameIds,
                                                           int durationMs) {
    if (!_show) return readyFuture();
    std::vector<int> list;
    for (int id : frameIds)
        list.push_back(currentId(id));
    const std::set<int> ids(list.begin(), list.end());
    auto next = copyHeld();
    std::vector<EffectPtr> rescaled;
    // Each scene with the effect id it holds and the rescaled effect it shares (or -1).
    struct Held {
        int frameId;
        int effectId;
        int rescaled;
    };
    std::vector<Held> held;
    for (auto& r : next->timelineRows)
        for (auto& f : r->frames) {
            if (!ids.count(f->id)) continue;
            f->duration = durationMs;
            const auto& e = f->effect;
            Held h{f->id, e ? e->id : 0, -1};
            // Scenes sharing one sequence scale its steps once.
            const auto done = std::find(rescaled.begin(), rescaled.end(), e);
            if (e && done != rescaled.end()) {
                h.rescaled = int(done - rescaled.begin());
            } else if (e && rescaleSteps(*e, durationMs)) {
                h.rescaled = int(rescaled.size());
                rescaled.push_back(e);
            }
            held.push_back(h);
        }
    std::vector<EffectPtr> copies;
    for (const auto& e : rescaled)
        copies.push_back(e->deepCopy());
    return publishAndQueue(
        next,
        [steps = _steps, list, durationMs, rescaled, copies,
         held](SqlSession&) -> std::function<void()> {
            for (int id : steps->storedIds(list))
                onWorker(steps->store.frames->updateDuration(id, durationMs, WriteSource::user,
                                                             steps->userId));
            // The rescaled steps are stored with their frames, so a reload shows what the editor
            // showed. A preset update since the show was loaded gives a scene a new effect record
            // and deletes the one the screen still holds: writing that one would bring it back, so
            // the steps of the record the store holds now are scaled instead.
            std::vector<bool> writeHeld(copies.size(), false);
            std::set<int> scaledInStore;
            std::optional<EffectIndex> all;
            for (const auto& h : held) {
                const int id = steps->storedId(h.frameId);
                const auto rec = id ? onWorker(steps->store.frames->getById(id)) : std::nullopt;
                if (!rec) continue;
                const int storedEffect = int(rec->effectLocalId);
                if (h.effectId <= 0 || h.effectId == storedEffect) {
                    if (h.rescaled >= 0) writeHeld[std::size_t(h.rescaled)] = true;
                    continue;
                }
                if (!scaledInStore.insert(storedEffect).second) continue;
                if (!all) all.emplace(onWorker(steps->store.effects->getAll()));
                const EffectSnapshot* snap = all->byId(storedEffect);
                if (!snap) continue;
                const EffectPtr now = hydrateEffectFromSnapshots(*snap, *all);
                if (rescaleSteps(*now, durationMs))
                    persistEffectWithRelationsIn(*now, *steps->store.effects);
            }
            std::vector<StoredEffectIds> stored(copies.size());
            for (std::size_t i = 0; i < copies.size(); ++i)
                if (writeHeld[i] && copies[i]->id != 0)
                    persistEffectWithRelationsIn(*copies[i], *steps->store.effects, std::nullopt,
                                                 std::nullopt, std::nullopt, &stored[i]);
            steps->recalculateTotalTimeIn();
            return [rescaled, copies, stored, writeHeld] {
                // A record the store replaced is not the one held; the next load brings it.
                for (std::size_t i = 0; i < rescaled.size(); ++i)
                    if (writeHeld[i] && copies[i]->id != 0) patchEffectIds(*rescaled[i], stored[i]);
            };
        });
}

QFuture<void> TimelineEditorNotifier::deleteRow(int rowId) {
    if (!_show) return readyFuture();
    auto next = copyHeld();
    next->timelineRows.erase(std::remove_if(next->timelineRows.begin(), next->timelineRows.end(),
                                            [&](const RowPtr& r) { return r->id == rowId; }),
                             next->timelineRows.end());
    return publishAndQueue(next, [steps = _steps, rowId](SqlSession&) -> std::function<void()> {
        std::vector<int> effects;
        for (const auto& f : onWorker(steps->store.frames->getFramesForRow(rowId)))
            effects.push_back(f.effectLocalId);
        onWorker(steps->store.rows->deleteById(rowId, WriteSource::user, steps->userId));
        std::set<int> done;
        for (int e : effects)
            if (done.insert(e).second) steps->deleteEffectIfUnusedIn(e);
        steps->recalculateTotalTimeIn();
        return {};
    });
}

QFuture<void> TimelineEditorNotifier::clearRow(int rowId) {
    if (!_show) return readyFuture();
    auto next = copyHeld();
    if (auto row = findRow(*next, rowId)) row->frames.clear();
    return publishAndQueue(next, [steps = _steps, rowId](SqlSession&) -> std::function<void()> {
        std::vector<int> ids;
        for (const auto& f : onWorker(steps->store.frames->getFramesForRow(rowId)))
            ids.push_back(f.localId);
        steps->deleteFramesAndEffectsIn(ids);
        steps->recalculateTotalTimeIn();
        return {};
    });
}

} // namespace kl
