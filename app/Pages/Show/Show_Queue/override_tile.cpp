/*
 * Ties one tile's QML properties to two things on the page: the play surface that routes fingers
 * and the map of active overrides. The setters, the page's queueChanged and the map's changed
 * signal all end in rebuild(), which registers the tile afresh or takes it off the surface and
 * reads _isActive from the map. Presses come back through the callbacks stored with the surface
 * and change the map. A change of page or id has to unregister first, since unregister() works on
 * the old values.
 */
#include "Pages/Show/Show_Queue/override_tile.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Pages/Show/Show_Queue/show_queue_page.h"
#include "Providers/views/show_override_effects_provider.h"

#include <QCoreApplication>

namespace kl {

EffectsPanelItemBuilderState::EffectsPanelItemBuilderState(QObject* parent) : QObject(parent) {
    // Read once per tile: nothing in the class sets _showPercentage later, so a changed preference
    // shows only in tiles built afterwards.
    auto& p = preferences();
    p.sync();
    if (p.contains(QStringLiteral("percentage-option-prefs")))
        _showPercentage = p.value(QStringLiteral("percentage-option-prefs")).toBool();
}

EffectsPanelItemBuilderState::~EffectsPanelItemBuilderState() {
    // The flag goes first: unregister() may call deactivate on a tile that is still held, and
    // cancelEffect() then has to queue the removal instead of doing it inside the destructor.
    _isDisposed = true;
    unregister();
}

void EffectsPanelItemBuilderState::setPage(EffectsPanelState* page) {
    if (_page == page) return;
    unregister();
    disconnect(_queueConn);
    disconnect(_mapConn);
    _page = page;
    if (page) {
        _queueConn = connect(page, &EffectsPanelState::queueChanged, this,
                             &EffectsPanelItemBuilderState::rebuild);
        _mapConn = connect(page->activeOverrides(), &ShowOverrideEffectsNotifier::changed, this,
                           &EffectsPanelItemBuilderState::rebuild);
    }
    rebuild();
}

void EffectsPanelItemBuilderState::setItemId(int id) {
    if (_itemId == id) return;
    // Done while _itemId is still the old id, because switching off a held tile makes
    // cancelEffect() remove the override stored under _itemId.
    unregister();
    _itemId = id;
    rebuild();
}

void EffectsPanelItemBuilderState::setBox(QQuickItem* box) {
    if (_box == box) return;
    // No unregister() is needed: registering again under the same id replaces the stored item, and
    // a null box makes rebuild() unregister.
    _box = box;
    rebuild();
}

std::shared_ptr<EffectsPanelItem> EffectsPanelItemBuilderState::item() const {
    if (!_page || !_page->queue()) return nullptr;
    for (const auto& i : _page->queue()->panelItems)
        if (i->id == _itemId) return i;
    return nullptr;
}

double EffectsPanelItemBuilderState::level() const {
    if (!_page) return 0;
    const auto v = _page->activeOverrides()->valueOf(_itemId);
    return v ? double(*v) : 0.0;
}

void EffectsPanelItemBuilderState::unregister() {
    if (_registeredId < 0) return;
    // Cleared before the call, because unregisterTile() may run deactivate; a nested unregister()
    // then returns at once.
    const int id = std::exchange(_registeredId, -1);
    if (_page) _page->playSurface()->unregisterTile(id);
}

void EffectsPanelItemBuilderState::rebuild() {
    if (!_page || _itemId < 0) return;
    auto* overrides = _page->activeOverrides();
    const bool active = overrides->contains(_itemId);
    const auto it = item();
    if (!it || _page->isEditMode() || !_box) {
        unregister();
    } else if (it->slider) {
        _page->playSurface()->registerBlocker(_itemId, _box);
        _registeredId = _itemId;
    } else {
        QPointer<EffectsPanelItemBuilderState> self(this);
        PlaySurfaceKey key;
        key.activate = [self] {
            if (self) self->startEffect();
        };
        key.deactivate = [self] {
            if (self) self->cancelEffect();
        };
        key.isActive = [self] { return self && self->_isActive; };
        key.latch = it->latch;
        key.globalKey = _box;
        // A press that changes the map can bring rebuild() here while the finger is still down.
        // registerTile() keeps the pointers of the earlier key, so the hold carries over.
        _page->playSurface()->registerTile(_itemId, std::move(key));
        _registeredId = _itemId;
    }
    _isActive = active;
    emit changed();
}

void EffectsPanelItemBuilderState::startEffect() {
    auto it = item();
    if (!_page || !it) return;
    // Set without waiting for the map's signal, since the surface asks isActive before it switches
    // a tile off.
    _isActive = true;
    _page->activeOverrides()->addOverride(*it);
}

void EffectsPanelItemBuilderState::cancelEffect() {
    _isActive = false;
    if (!_page) return;
    const int id = _itemId;
    if (!_isDisposed) {
        _page->activeOverrides()->removeOverride(id);
        return;
    }
    // The tile left the screen while held: the removal runs as a task of its own, after the
    // disposal that caused it, and only while the overrides state still exists.
    QPointer<ShowOverrideEffectsNotifier> overrides(_page->activeOverrides());
    // The application object is the receiver because a call queued on this tile would be dropped
    // with it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [overrides, id] {
            if (!overrides) {
                Logs::debug.print(QStringLiteral("Pedal ") + QString::number(id) +
                                  QStringLiteral(" release after unmount skipped: the overrides "
                                                 "state is gone"));
                return;
            }
            overrides->removeOverride(id);
        },
        Qt::QueuedConnection);
}

void EffectsPanelItemBuilderState::setLevel(double value) {
    auto it = item();
    if (!_page || !it) return;
    // The cast drops the fraction: 54.9 is passed on as 54.
    _page->activeOverrides()->setOverrideValue(*it, int(value));
}

void EffectsPanelItemBuilderState::setSwitch(bool on) {
    if (on)
        startEffect();
    else
        cancelEffect();
}

void EffectsPanelItemBuilderState::remove() {
    if (_page) _page->removeOverride(_itemId);
}

} // namespace kl
