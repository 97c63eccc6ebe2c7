// The queue playback page's state: the panel's items (save, delete, order, categories) and the
// flow view's positions.
#include "Pages/Show/Queue_Playback/list_row.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/queue_playback_parts.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/Patch/patch_map_model.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Models/Data/color_to_dmx.h"
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/core/shell_providers.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/queue_show_player_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QColor>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kl {

using namespace queue_playback_parts;

// ---- items ----

QFuture<bool> QueuePlaybackState::saveItem(const QueuePlaybackPanelItem& item) {
    // The store's answer is reduced to a yes or no: a stored item gives true, while a
    // std::exception is logged, shown to the user and turned into false. The panel itself is not
    // changed here.
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    return _guard.on(actions->upsertItemFromDomain(item, _panelId))
        .then([](const QueuePlaybackPanelItemSnapshot&) { return true; })
        .onFailed([this](const std::exception& e) {
            Logs::warn.print(QStringLiteral("Panel cue could not be stored"),
                             {.error = QString::fromUtf8(e.what())});
            showMessage(QStringLiteral("The cue could not be saved."));
            return false;
        })
        .future();
}

// The item comes in by value, so clearing its three identities leaves the caller's cue untouched.
// Passing an existing cue therefore saves its content without any tie to the row it came from.
QFuture<bool> QueuePlaybackState::addItem(QueuePlaybackPanelItem item) {
    item.id = 0;
    item.localId.reset();
    item.serverId.reset();
    return saveItem(item);
}

// The cue is taken out of play while the panel still holds it: pending release, live level, wheel
// and tile go first, then the output is flushed, and only then is the item removed. An unknown id
// does nothing.
void QueuePlaybackState::removeItem(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    // A pending touch release would fire on a cue that is going.
    _engine.cancelFlashRelease(cueId);
    if (_engine.isLive(cueId)) _engine.apply(0, cueId, true);
    wheelRelease(cueId);
    _playSurface.unregisterTile(cueId);
    flushNow();
    // Ids above 0 belong to stored rows, the same rule saveQueueOrderNow uses when it picks the
    // ids to send.
    if (cueId > 0) {
        // The store's deletion comes back through the panel's data stream.
        auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
        actions->deleteItem(cueId);
        return;
    }
    // Never stored: there is no row to delete, and no stream will take it off the page.
    auto copy = std::make_shared<QueuePlaybackPanelData>(*_panel);
    // The list is edited on a copy, so anyone still holding the old panel pointer keeps an
    // unchanged list. Null entries stay in place.
    std::erase_if(copy->panelItems,
                  [cueId](const auto& item) { return item && item->id == cueId; });
    // The page and the engine must hold the same panel, so the new pointer goes to both before the
    // signals tell listeners to read again.
    _panel = copy;
    _engine.setPanel(_panel);
    emit panelChanged();
    emit valuesChanged();
}

// Switches a cue between Flash and Button. Controls, faders and shows are left as they are, and
// asking for the type the cue already has writes nothing.
void QueuePlaybackState::setItemFlash(int cueId, bool flash) {
    auto c = cueById(cueId);
    if (!c) return;
    if (c->isControl() || c->type == QLatin1String("Fader") || c->type == QLatin1String("Show"))
        return;
    const QString kind = flash ? QStringLiteral("Flash") : QStringLiteral("Button");
    if (c->type == kind) return;
    // A live cue is brought to 0 and flushed under its old type, before the save can change that
    // type.
    if (_engine.isLive(cueId)) {
        _engine.apply(0, cueId, true);
        flushNow();
    }
    QueuePlaybackPanelItem copy = *c;
    copy.type = kind;
    saveItem(copy);
}

// The two cues trade places and nothing between them shifts: with 1, 2, 3, 4, dragging 1 onto 4
// gives 4, 2, 3, 1. True means the swap was accepted and its write started, not that the store has
// confirmed it.
bool QueuePlaybackState::swapCues(int draggedId, int targetId) {
    if (!_moveCues || draggedId == targetId) return false;
    auto a = cueById(draggedId), b = cueById(targetId);
    if (!a || !b || a->category != b->category) return false;
    std::vector<int> ids;
    for (const auto& c : sortedCues())
        ids.push_back(c->id);
    // iter_swap needs two valid positions, so sortedCues must list the cues that cueById finds.
    auto ia = std::find(ids.begin(), ids.end(), draggedId);
    auto ib = std::find(ids.begin(), ids.end(), targetId);
    std::iter_swap(ia, ib);
    // Stored at once: leaving the mode, locking or another mode loses no drop.
    saveQueueOrderNow(ids);
    return true;
}

// Leaves the move mode and stores the current order, even if nothing was moved. With the mode off,
// swapCues refuses further drops.
void QueuePlaybackState::saveOrder() {
    std::vector<int> ids;
    for (const auto& c : sortedCues())
        ids.push_back(c->id);
    _moveCues = false;
    emit settingsChanged();
    saveQueueOrderNow(ids);
}

// The new order is held in _pendingOrder and announced at once, while the write runs in the
// background.
void QueuePlaybackState::saveQueueOrderNow(const std::vector<int>& ids) {
    _pendingOrder = ids;
    _reorderInFlight = true;
    // The number tells overlapping writes apart. If write 1 completes after write 2 has started, 1
    // differs from the counter's 2, so it leaves the flag and the pending order to write 2.
    const int write = ++_reorderWrites;
    // Cues not stored yet have no row to renumber.
    QList<int> stored;
    // An order of 5, -2, 7 sends only 5 and 7, while _pendingOrder keeps all three so the unstored
    // cue holds its place on the page.
    for (int id : ids)
        if (id > 0) stored.push_back(id);
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    _guard.on(actions->reorderItems(stored)).then([this, write](bool ok) {
        // A failure is reported before the check for a later write, so the user hears of it even
        // when a newer order has already replaced this one.
        if (!ok) {
            Logs::warn.print(
                QStringLiteral("Panel cue order could not be stored"),
                {.error = _container.read(queuePlaybackPanelItemActionsProvider)->error()});
            showMessage(QStringLiteral("The cue order could not be saved."));
        }
        if (write != _reorderWrites) return; // a later write in flight keeps its own order
        _reorderInFlight = false;
        if (ok) {
            // The stored order may have reached the panel before this completion, so the
            // comparison is made here as well.
            dropPendingOrderOnceStored();
        } else {
            // Refused: the stored order is shown again.
            _pendingOrder.reset();
        }
        emit panelChanged();
    });
    emit panelChanged();
}

// Compares the pending order with the panel's own orderIndex order, both cut down to the same ids,
// and lets go of the pending one when they agree.
void QueuePlaybackState::dropPendingOrderOnceStored() {
    // The stored order comes back through the provider, before or after the write's own
    // completion; until the panel holds it the pending one is shown, so the tiles do not jump
    // back.
    if (!_pendingOrder || _reorderInFlight || !_panel) return;
    std::vector<int> pending, stored;
    // Cues removed since the drop, and cues without a row, are skipped: the stored side could not
    // match them and the pending order would stay forever.
    for (int id : *_pendingOrder)
        if (id > 0 && cueById(id)) pending.push_back(id);
    // Keeps out panel cues that the pending order does not know, such as one added after the drop,
    // which would otherwise spoil the comparison.
    const std::set<int> listed(pending.begin(), pending.end());
    std::vector<QueuePlaybackPanelItemPtr> byIndex;
    for (const auto& c : _panel->panelItems)
        if (c && listed.contains(c->id)) byIndex.push_back(c);
    std::stable_sort(byIndex.begin(), byIndex.end(),
                     [](const auto& a, const auto& b) { return a->orderIndex < b->orderIndex; });
    for (const auto& c : byIndex)
        stored.push_back(c->id);
    // With 7, 5 pending and the panel still at 5, 7, the pending order stays; once 7 has the lower
    // index the lists match and it is dropped. Two empty lists match too.
    if (stored == pending) _pendingOrder.reset();
}

// The index to is the final position, counted after the removal: moving 0 to 2 in A, B, C gives B,
// C, A. Indexes out of range change nothing.
void QueuePlaybackState::moveCategory(int from, int to) {
    auto names = displayCategoryNames();
    if (from < 0 || to < 0 || from >= int(names.size()) || to >= int(names.size()) || from == to)
        return;
    const QString moved = names[std::size_t(from)];
    names.erase(names.begin() + from);
    names.insert(names.begin() + to, moved);
    _categoryOrder = names;
    emit panelChanged();
    persistPanelUI();
}

// Unlike moveCategory, this exchanges two names and leaves those between them alone: dragging A
// onto C in A, B, C gives C, B, A.
bool QueuePlaybackState::swapCategories(const QString& dragged, const QString& target) {
    auto names = displayCategoryNames();
    auto a = std::find(names.begin(), names.end(), dragged);
    auto b = std::find(names.begin(), names.end(), target);
    if (a == names.end() || b == names.end() || a == b) return false;
    std::iter_swap(a, b);
    _categoryOrder = names;
    emit panelChanged();
    persistPanelUI();
    return true;
}

QStringList QueuePlaybackState::categoryNames() const {
    QStringList out;
    for (const auto& name : displayCategoryNames())
        out.push_back(name);
    return out;
}

// The signal is used only if something is connected to it; otherwise a show opens in the ordinary
// editor, so the request is not lost.
void QueuePlaybackState::openShowOptions(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    if (c->type == QLatin1String("Show") &&
        isSignalConnected(QMetaMethod::fromSignal(&QueuePlaybackState::showOptionsRequested)))
        emit showOptionsRequested(cueId);
    else
        openEditor(cueId);
}

// An unknown id still opens the editor, with no existing item. A known cue is handed over as a
// copy.
void QueuePlaybackState::openEditor(int cueId) {
    auto c = cueById(cueId);
    openEditorWith(c ? std::optional<QueuePlaybackPanelItem>(*c) : std::nullopt, cueId);
}

void QueuePlaybackState::openEditorOn(const QueuePlaybackPanelItem& draft) {
    QueuePlaybackPanelItem copy = draft;
    copy.id = 0;
    copy.localId.reset();
    copy.serverId.reset();
    openEditorWith(std::move(copy), 0);
}

// The order matters: the engine's record of what was written is dropped before recomposing, and
// the flush comes last to send the result.
void QueuePlaybackState::rewriteOutput() {
    if (!_panel || _disposed) return;
    _engine.forgetWritten();
    _engine.recomposeAll();
    flushNow();
}

void QueuePlaybackState::openEditorWith(std::optional<QueuePlaybackPanelItem> existing, int cueId) {
    if (!_panel || !_s.openItemEditor) return;
    auto* request = new PanelItemRequest;
    request->panelId = _panelId;
    request->patchId = _panel->patch ? _panel->patch->id : 0;
    request->existing = std::move(existing);
    for (const auto& name : displayCategoryNames())
        request->categories.push_back(name);
    // Fades are cancelled and the repeater stands still while the editor is open. Each way out
    // must start the repeater again: the result callback does it, and so does the refusal branch
    // below.
    _engine.cancelAllFades();
    _engine.stopRepeater();
    // The editor may answer after this page is gone; the QPointer is then null and the callback
    // does nothing.
    QPointer<QueuePlaybackState> self(this);
    const int editedId = cueId;
    request->onResult = [self, editedId](PanelItemRequest::Result result) {
        if (!self) return;
        // Restarted before the result is looked at, so closing the editor without a result also
        // brings the repeater back.
        self->_engine.startRepeater();
        if (!result) return;
        // Deletion is signalled by a reserved id in the result, so the cue to remove is taken from
        // the captured editedId, not from the result.
        if (result->id == PanelItemRequest::kDeleteItemId) {
            self->removeItem(editedId);
            return;
        }
        // The engine keeps a cue's level across reloads, so an edited cue that was playing
        // plays on with its new channels once the store reports it back.
        self->saveItem(*result);
    };
    // A true return leaves the request with the editor. On false it is still owned here, so it is
    // freed, and its callback can no longer restart the repeater.
    if (!_s.openItemEditor(request)) {
        delete request;
        _engine.startRepeater();
    }
}

// ---- the flow view ----

std::vector<QueuePlaybackPanelItemPtr> QueuePlaybackState::flowOrderedItems() const {
    // Sorts by the category's display position, then by orderIndex; full ties keep the order
    // sortedCues gave them.
    auto out = sortedCues();
    const auto names = displayCategoryNames();
    auto rank = [&](const QString& category) {
        auto it = std::find(names.begin(), names.end(), category);
        // A category missing from the display names goes last: with three names, at ranks 0 to 2,
        // it gets rank 3.
        return it == names.end() ? int(names.size()) : int(it - names.begin());
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(a->category), rb = rank(b->category);
        if (ra != rb) return ra < rb;
        return a->orderIndex < b->orderIndex;
    });
    return out;
}

QVariantMap QueuePlaybackState::gridLayout(double windowWidth, double windowHeight,
                                           bool movingCues) const {
    // A desktop window has no system inset at its bottom.
    const PanelGridLayout l = panelGridLayout(windowWidth, windowHeight, 0, movingCues);
    return {{QStringLiteral("mode"), panelGridModeName(l.mode)},
            {QStringLiteral("area"), panelGridAreaName(l.area)},
            {QStringLiteral("categoryScrolls"), l.categoryScrolls},
            {QStringLiteral("stripHeight"), l.stripHeight},
            {QStringLiteral("wideTileHeight"), l.wideTileHeight}};
}

// A category without a saved offset reads as 0, and asking adds no entry.
double QueuePlaybackState::stripOffset(const QString& category) const {
    const auto it = _stripOffsets.find(category);
    return it == _stripOffsets.end() ? 0.0 : it->second;
}

void QueuePlaybackState::setStripOffset(const QString& category, double offset) {
    // Offsets below zero are stored as 0, so -12 becomes 0; no upper limit is applied here.
    _stripOffsets[category] = std::max(0.0, offset);
}

// Besides describing the tiles, this rebuilds _flowMap, which the drag preview, the drop and the
// commit all read. A drag can give a candidate only after this has run.
QVariantMap QueuePlaybackState::flowLayout(double viewWidth, double viewHeight) {
    const auto cues = flowOrderedItems();
    const int columns = flowColumnsFor(viewWidth);
    _flowMap = flowAutoPlace(cues, columns);
    const auto [cw, rh] = flowCanvasCells(_flowMap, columns, _rearrange ? 2 : 0);
    std::set<QString> categories;
    QVariantList tiles;
    for (const auto& c : cues) {
        categories.insert(c->category);
        const GridPlacement& p = _flowMap[c->id];
        QVariantMap tile = cueMap(*c);
        tile.insert({{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}});
        const auto [wmin, hmin] = flowMinSize(c->type);
        tile.insert({{"minWidth", flowSpan(wmin)},
                     {"minHeight", flowSpan(hmin)},
                     {"widthLocked", flowWidthLocked(c->type)}});
        tiles.push_back(tile);
    }
    // The canvas is never smaller than the view, and it grows when the cells need more room.
    // Category labels are asked for only when the cues span more than one category.
    return {{"columns", cw},
            {"rows", rh},
            {"width", std::max(double(cw * kFlowPitch + kFlowMargin), viewWidth)},
            {"height", std::max(double(rh * kFlowPitch + kFlowMargin), viewHeight)},
            {"labels", categories.size() > 1},
            {"tiles", tiles}};
}

// Id 0 with zero offsets means no drag; in that state no signal is sent.
void QueuePlaybackState::clearFlowDrag() {
    if (_flowDragId == 0 && _flowDrag.dx == 0 && _flowDrag.dy == 0) return;
    _flowDragId = 0;
    _flowDrag = {};
    emit flowDragChanged();
}

// Only one drag runs at a time, and none starts while placements are being saved.
void QueuePlaybackState::startFlowDrag(int cueId, bool resize) {
    if (!_rearrange || _flowDragId != 0 || _flowCommitting || !cueById(cueId)) return;
    _flowDragId = cueId;
    _flowDrag = {resize, 0, 0};
    emit flowDragChanged();
}

// The offsets are steps since the last call and add up: 10 then 5 makes 15. Calls for a cue other
// than the dragged one are ignored.
void QueuePlaybackState::updateFlowDrag(int cueId, double dx, double dy) {
    if (cueId == 0 || cueId != _flowDragId) return;
    _flowDrag.dx += dx;
    _flowDrag.dy += dy;
    emit flowDragChanged();
}

void QueuePlaybackState::cancelFlowDrag(int cueId) {
    if (cueId == 0 || cueId != _flowDragId) return;
    clearFlowDrag();
}

// Uses the same candidate and fit functions as endFlowDrag, so the preview shows what a drop would
// do. The map is empty when the dragged cue or its placement cannot be found.
QVariantMap QueuePlaybackState::flowCandidate() const {
    auto c = cueById(_flowDragId);
    auto it = _flowMap.find(_flowDragId);
    if (!c || it == _flowMap.end()) return {};
    const GridPlacement p = flowDragCandidate(c->type, it->second, _flowDrag);
    return {{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}, {"fits", flowFits(c->id, p, _flowMap)}};
}

void QueuePlaybackState::endFlowDrag(int cueId) {
    if (cueId == 0 || cueId != _flowDragId) return;
    auto c = cueById(cueId);
    auto it = _flowMap.find(cueId);
    // Copied first, because clearFlowDrag resets the offsets that the candidate below is worked
    // out from.
    const FlowDrag drag = _flowDrag;
    clearFlowDrag();
    if (!c || it == _flowMap.end()) return;
    const GridPlacement from = it->second;
    const GridPlacement to = flowDragCandidate(c->type, from, drag);
    // An overlapping drop is refused: the cue stays where it was and nothing is stored.
    if (!flowFits(cueId, to, _flowMap) || to == from) return;
    commitFlowPlacement(cueId, to);
}

// The returned future says only that saving has ended: it finishes the same way after a failed
// save, and at once when there is nothing to do.
QFuture<void> QueuePlaybackState::commitFlowPlacement(int cueId, const GridPlacement& p) {
    auto cue = cueById(cueId);
    if (!_panel || _flowCommitting || !cue) return QtFuture::makeReadyFuture();
    const FlowPlacementMap shown = _flowMap;
    auto steps = std::make_shared<FlowSaveSteps>();
    // The moved cue is the first step, so its placement is already stored if a later step fails.
    steps->push_back({*cue, p});
    // The cues placed automatically are stored where they are shown now, so the move does not
    // shift them; a cue with a stored placement keeps it.
    for (const auto& c : _panel->panelItems) {
        if (!c || c->id == cueId || c->iconData.grid) continue;
        auto it = shown.find(c->id);
        if (it != shown.end()) steps->push_back({*c, it->second});
    }
    // Blocks new drags and a second commit until the chain has ended.
    _flowCommitting = true;
    emit flowDragChanged();
    // One promise is shared by the whole chain, and finishing it is what clears _flowCommitting.
    // Every end of the chain must therefore call finish, after the last step as well as after a
    // failed save.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    _guard.on(finished).then([this] {
        _flowCommitting = false;
        emit flowDragChanged();
    });
    saveFlowChain(steps, 0, done);
    return finished;
}

// Saves one step at a time, starting the next only after the store has accepted the one before.
// With three steps, next runs 0, 1, 2, and the call with 3 finishes the promise.
void QueuePlaybackState::saveFlowChain(std::shared_ptr<FlowSaveSteps> steps, std::size_t next,
                                       std::shared_ptr<QPromise<void>> done) {
    if (next >= steps->size()) {
        done->finish();
        return;
    }
    const auto& [item, placement] = (*steps)[next];
    // Only the grid placement differs from the item as it stood when the commit began; the shared
    // steps stay unchanged.
    QueuePlaybackPanelItem copy = item;
    copy.iconData = item.iconData.copyWithGrid(placement);
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    _guard.on(actions->upsertItemFromDomain(copy, _panelId))
        .then([this, steps, next, done](const QueuePlaybackPanelItemSnapshot&) {
            saveFlowChain(steps, next + 1, done);
        })
        .onFailed([done](const std::exception& e) {
            // The placements stored so far stay; the rest keep being placed automatically.
            Logs::error.print(QStringLiteral("Flow placement save failed"),
                              {.error = QString::fromUtf8(e.what()),
                               .name = QStringLiteral("QueuePlayback"),
                               .stackTrace = QStringLiteral("QueuePlaybackState::saveFlowChain")});
            done->finish();
        });
}

} // namespace kl
