/*
 * Turns mouse and touch events into on and off calls for the tiles. The listener sees an event on
 * its way to a child, in the filter, or in its own handlers when no child took it; both paths go
 * through down(), move() and up(), whose _down map makes a press or lift seen twice count once.
 * The coordinator keeps three records per pointer: the tile under it now, the tile it was pressed
 * on and the time of the press. Tile callbacks can come back into registerTile() or
 * unregisterTile(), so the lists may change during a callback.
 */
#include "Pages/Show/Show_Queue/panel_play_surface.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QtQml/qqml.h>
#include <cmath>

#include "Controllers/Helpers/qml_registry.h"

namespace kl {

namespace {
constexpr auto kHoldRelease = std::chrono::microseconds(500'000);

bool inside(const QQuickItem* item, QPointF scenePos) {
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0) return false;
    const QPointF p = item->mapFromScene(scenePos);
    if (std::isnan(p.x()) || std::isnan(p.y())) return false;
    // The far edges are excluded: on an item 80 wide, x = 0 hits and x = 80 misses, so two tiles
    // side by side never both claim the border.
    return p.x() >= 0 && p.x() < item->width() && p.y() >= 0 && p.y() < item->height();
}
} // namespace

bool PlaySurfaceKey::containsGlobal(QPointF scenePos) const {
    return inside(globalKey.data(), scenePos);
}

void PanelPlaySurfaceCoordinator::registerTile(int itemId, PlaySurfaceKey key) {
    if (auto* old = find(_tileKeys, itemId)) {
        // Without this merge a re-registration would forget resting fingers. With pointers 3 and 5
        // on the tile, lifting 3 would then find the set empty and switch the tile off under 5.
        key.pointers.insert(old->pointers.begin(), old->pointers.end());
        *old = std::move(key);
    } else {
        _tileKeys.emplace_back(itemId, std::move(key));
    }
    erase(_blockers, itemId);
}

void PanelPlaySurfaceCoordinator::registerBlocker(int itemId, QQuickItem* box) {
    if (auto* b = find(_blockers, itemId))
        *b = box;
    else
        _blockers.emplace_back(itemId, box);
    erase(_tileKeys, itemId);
}

void PanelPlaySurfaceCoordinator::unregisterTile(int itemId) {
    erase(_blockers, itemId);
    auto* found = find(_tileKeys, itemId);
    if (found) {
        // The key is moved out and its entry erased before deactivate runs, so a callback that
        // registers or unregisters this id does not touch the key in use here.
        PlaySurfaceKey key = std::move(*found);
        erase(_tileKeys, itemId);
        if (!key.latch && !key.pointers.empty()) {
            key.pointers.clear();
            if (key.isActive && key.isActive() && key.deactivate) key.deactivate();
        } else if (key.latch && key.latchHoldReleases) {
            // A latched tile normally stays on when it leaves the surface. With latchHoldReleases,
            // a pointer on it that went down at least 500 ms ago counts as a hold, and its later
            // lift will find no tile, so the switch-off happens now.
            const WallTime now = clock().now();
            for (const auto& [pointer, tile] : _pointerKey) {
                if (tile != itemId) continue;
                const auto* down = find(_pointerDownTime, pointer);
                if (!down || now - *down < kHoldRelease) continue;
                if (key.isActive && key.isActive()) {
                    if (key.deactivate) key.deactivate();
                    // One switch-off is enough, and the callback may have changed the list being
                    // walked.
                    break;
                }
            }
        }
    }
    // Ids are collected first because erasing inside the loop would invalidate its iterators.
    // These pointers are forgotten altogether: their further moves do nothing until a new press.
    std::vector<int> gone;
    for (const auto& [pointer, tile] : _pointerKey)
        if (tile == itemId) gone.push_back(pointer);
    for (int p : gone) {
        erase(_pointerKey, p);
        erase(_pointerDownTime, p);
    }
    // Pointers that were pressed here but have slid to another tile lose only this record; they go
    // on playing the tile they are on.
    std::erase_if(_pointerDownKey, [itemId](const auto& e) { return e.second == itemId; });
}

bool PanelPlaySurfaceCoordinator::isOverBlocker(QPointF scenePos) const {
    // A blocker whose item has been destroyed no longer matches, even while its entry remains.
    for (const auto& [id, box] : _blockers)
        if (inside(box.data(), scenePos)) return true;
    return false;
}

std::optional<int> PanelPlaySurfaceCoordinator::keyIdAt(QPointF scenePos) const {
    // Where tiles overlap, the one registered first wins. Registering an id again keeps its place
    // in the list.
    for (const auto& [id, key] : _tileKeys)
        if (key.containsGlobal(scenePos)) return id;
    return std::nullopt;
}

void PanelPlaySurfaceCoordinator::enterMomentary(PlaySurfaceKey& key, int pointerId) {
    const bool wasEmpty = key.pointers.empty();
    // Inserted before activate runs, so that a re-registration from inside the callback carries
    // this pointer over. Only the first pointer activates: if 3 rests on the tile and 5 joins,
    // nothing is called.
    key.pointers.insert(pointerId);
    if (wasEmpty && key.activate) key.activate();
}

void PanelPlaySurfaceCoordinator::leaveMomentary(PlaySurfaceKey& key, int pointerId) {
    key.pointers.erase(pointerId);
    // The tile goes off with its last pointer, and only if it still reports itself active, so one
    // already switched off elsewhere is not switched off again.
    if (key.pointers.empty() && key.isActive && key.isActive() && key.deactivate) key.deactivate();
}

bool PanelPlaySurfaceCoordinator::pointerDown(int pointerId, QPointF scenePos) {
    if (isOverBlocker(scenePos)) return false;
    const auto id = keyIdAt(scenePos);
    // emplace_back does not check for duplicates and find() returns the first match, so leftovers
    // of an earlier press with this id would hide the new records.
    erase(_pointerKey, pointerId);
    erase(_pointerDownKey, pointerId);
    erase(_pointerDownTime, pointerId);
    // Recorded even when no tile was hit: a finger that goes down in a gap can then slide onto a
    // tile and play it.
    _pointerKey.emplace_back(pointerId, id);
    _pointerDownKey.emplace_back(pointerId, id);
    _pointerDownTime.emplace_back(pointerId, clock().now());
    if (!id) return true;
    // The callbacks may re-register tiles: look the key up again after each.
    auto* key = find(_tileKeys, *id);
    if (selectionHaptic) selectionHaptic();
    if (key->latch) {
        // The toggle follows the tile's own state rather than a count of presses, so an effect
        // switched on elsewhere is switched off by the first press.
        const bool on = key->isActive && key->isActive();
        // Copied before the call, because the callback may re-register the tile and so overwrite
        // the stored functions.
        auto cb = on ? key->deactivate : key->activate;
        if (cb) cb();
    } else {
        enterMomentary(*key, pointerId);
    }
    return true;
}

void PanelPlaySurfaceCoordinator::pointerMove(int pointerId, QPointF scenePos) {
    auto* current = find(_pointerKey, pointerId);
    if (!current) return;
    // Blockers stop only a press. A finger that slides from a tile onto a fader finds no tile
    // there, which leaves the momentary tile behind it.
    const auto next = keyIdAt(scenePos);
    if (next == *current) return;
    // The old tile is copied and the record updated before any callback runs, since current points
    // into a list that callbacks may change. Sliding from tile 7 to tile 9 leaves 7 first and then
    // enters 9, each looked up afresh.
    const auto previous = *current;
    *current = next;
    if (previous)
        if (auto* key = find(_tileKeys, *previous); key && !key->latch)
            leaveMomentary(*key, pointerId);
    if (next)
        if (auto* key = find(_tileKeys, *next); key && !key->latch) {
            if (selectionHaptic) selectionHaptic();
            enterMomentary(*key, pointerId);
        }
}

void PanelPlaySurfaceCoordinator::pointerUpOrCancel(int pointerId) {
    const auto* currentP = find(_pointerKey, pointerId);
    if (!currentP) return;
    // A copy, because the erase below removes the entry that currentP points to.
    const std::optional<int> current = *currentP;
    const auto* downP = find(_pointerDownKey, pointerId);
    // Compares only the two ends of the gesture: pressed on 7, slid to 9 and back to 7 still
    // counts as lifted where it was pressed.
    const bool downHere = downP && *downP == current;
    const auto* timeP = find(_pointerDownTime, pointerId);
    const bool held = timeP && clock().now() - *timeP >= kHoldRelease;
    erase(_pointerKey, pointerId);
    erase(_pointerDownKey, pointerId);
    erase(_pointerDownTime, pointerId);
    if (!current) return;
    auto* key = find(_tileKeys, *current);
    if (!key) return;
    if (!key->latch) {
        leaveMomentary(*key, pointerId);
        return;
    }
    // A press that switched the tile on is undone by a lift 700 ms later but stays latched after
    // 200 ms. If the press switched it off, isActive is false and the lift changes nothing.
    if (key->latchHoldReleases && downHere && held && key->isActive && key->isActive() &&
        key->deactivate)
        key->deactivate();
}

// ---- the listener around the tiles ----

namespace {
// A mouse event that the window made from a finger: the finger's touch events carry it.
bool fromTouch(const QMouseEvent* e) {
    return e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen;
}
} // namespace

PlaySurfaceListener::PlaySurfaceListener(QQuickItem* parent) : QQuickItem(parent) {
    // The filter shows this item the events meant for its children; the accepted button and touch
    // settings let it also receive presses that no child takes.
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

PlaySurfaceListener::~PlaySurfaceListener() {
    endAll();
}

void PlaySurfaceListener::setSurface(QObject* s) {
    if (_surface == s) return;
    // Pointers must end while _surface still names the old page, or their lifts would go to the
    // new page's coordinator and leave held tiles on.
    endAll();
    _surface = s;
    emit surfaceChanged();
}

void PlaySurfaceListener::setActive(bool on) {
    if (_active == on) return;
    // This has to come before _active changes, because coordinator() returns null once the
    // listener is inactive.
    if (!on) endAll();
    _active = on;
    emit activeChanged();
}

PanelPlaySurfaceCoordinator* PlaySurfaceListener::coordinator() const {
    if (!_active) return nullptr;
    // Looked up on each call and not cached. A surface that is gone or does not implement
    // PlaySurfaceOwner gives null, and pointers are then not routed.
    auto* owner = dynamic_cast<PlaySurfaceOwner*>(_surface.data());
    return owner ? owner->playSurface() : nullptr;
}

bool PlaySurfaceListener::down(int pointerId, quint64 pressedAt, QPointF scenePos) {
    auto* c = coordinator();
    if (!c) return false;
    if (auto it = _down.find(pointerId); it != _down.end()) {
        // An equal timestamp means the same press offered again, so only the earlier verdict is
        // repeated; calling pointerDown() twice would toggle a latched tile on and straight off.
        if (it->second == pressedAt) return c->tracks(pointerId);
        // Its lift went elsewhere (a grab taken away): that pointer ended unseen.
        c->pointerUpOrCancel(pointerId);
    }
    // Stored before the coordinator answers, so a press refused over a blocker is remembered too
    // and its repeats are refused as well.
    _down[pointerId] = pressedAt;
    return c->pointerDown(pointerId, scenePos);
}

void PlaySurfaceListener::move(int pointerId, QPointF scenePos) {
    if (!_down.contains(pointerId)) return;
    auto* c = coordinator();
    if (!c || !c->tracks(pointerId)) return;
    c->pointerMove(pointerId, scenePos);
    emit pointerMoved(scenePos.x());
}

void PlaySurfaceListener::up(int pointerId) {
    // One lift can arrive through the filter, the release handler and the loss of the grab. The
    // first erases the entry and the rest stop here.
    if (!_down.erase(pointerId)) return;
    _ownTouches.erase(pointerId);
    if (auto* c = coordinator()) c->pointerUpOrCancel(pointerId);
}

void PlaySurfaceListener::endAll() {
    auto* c = coordinator();
    // The map is emptied before the first callback, and the loop walks the detached copy, so a
    // callback that ends up back in this listener cannot disturb it.
    for (const auto& [id, at] : std::exchange(_down, {}))
        if (c) c->pointerUpOrCancel(id);
    _ownTouches.clear();
}

bool PlaySurfaceListener::childMouseEventFilter(QQuickItem*, QEvent* e) {
    if (!_active) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton && !fromTouch(m))
            down(kMousePointer, m->timestamp(), m->scenePosition());
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!fromTouch(m)) move(kMousePointer, m->scenePosition());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton && !fromTouch(m)) up(kMousePointer);
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* t = static_cast<QTouchEvent*>(e);
        for (const QEventPoint& p : t->points()) {
            switch (p.state()) {
            case QEventPoint::Pressed:
                down(p.id(), t->timestamp(), p.scenePosition());
                break;
            case QEventPoint::Updated:
                move(p.id(), p.scenePosition());
                break;
            case QEventPoint::Released:
                up(p.id());
                break;
            default:
                break;
            }
        }
        break;
    }
    case QEvent::TouchCancel: {
        // Collected first because up() erases from _down. The mouse pointer is left out, as a
        // cancelled touch says nothing about the button.
        std::vector<int> fingers;
        for (const auto& [id, at] : _down)
            if (id != kMousePointer) fingers.push_back(id);
        for (int id : fingers)
            up(id);
        break;
    }
    default:
        break;
    }
    return false; // never stopped: the item below gets it as it would without the surface
}

void PlaySurfaceListener::mousePressEvent(QMouseEvent* e) {
    // Nothing inside took the press; over a blocker it is not ours either.
    if (fromTouch(e) || !down(kMousePointer, e->timestamp(), e->scenePosition())) {
        e->ignore();
        return;
    }
    e->accept();
}

void PlaySurfaceListener::mouseMoveEvent(QMouseEvent* e) {
    move(kMousePointer, e->scenePosition());
}

void PlaySurfaceListener::mouseReleaseEvent(QMouseEvent*) {
    up(kMousePointer);
}

void PlaySurfaceListener::mouseUngrabEvent() {
    // Another item can take the grab in mid-press, and then no release arrives here; without this
    // the tile would stay held. After a normal release it does nothing.
    up(kMousePointer);
}

void PlaySurfaceListener::touchEvent(QTouchEvent* e) {
    if (!coordinator()) {
        e->ignore();
        return;
    }
    bool any = false;
    for (qsizetype i = 0; i < e->pointCount(); ++i) {
        QEventPoint& p = e->point(i);
        bool mine = false;
        switch (p.state()) {
        case QEventPoint::Pressed:
            if (down(p.id(), e->timestamp(), p.scenePosition())) {
                _ownTouches.insert(p.id());
                mine = true;
            }
            break;
        case QEventPoint::Updated:
        case QEventPoint::Stationary:
            // Only points this item accepted at their press are handled here. Fingers taken by a
            // child reach the coordinator through the filter instead.
            if (_ownTouches.contains(p.id())) {
                if (p.state() == QEventPoint::Updated) move(p.id(), p.scenePosition());
                mine = true;
            }
            break;
        case QEventPoint::Released:
            if (_ownTouches.contains(p.id())) {
                up(p.id());
                mine = true;
            }
            break;
        default:
            break;
        }
        p.setAccepted(mine);
        any = any || mine;
    }
    e->setAccepted(any);
}

void PlaySurfaceListener::touchUngrabEvent() {
    // The set is swapped out first because up() erases from _ownTouches, which would break a loop
    // over the member itself.
    for (int id : std::exchange(_ownTouches, {}))
        up(id);
}

static void registerPlaySurfaceTypes() {
    qmlRegisterType<PlaySurfaceListener>("Kelvora", 1, 0, "PlaySurfaceListener");
}
KL_REGISTER_QML(registerPlaySurfaceTypes)

} // namespace kl
