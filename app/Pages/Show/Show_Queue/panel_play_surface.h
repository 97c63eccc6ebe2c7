#pragma once
// The play surface: one per page that lets several fingers play its tiles at once and slide
// across them (the override strip of the show-queue page, the queue playback panel's body).
// The page wraps the views that hold the tiles in a PlaySurfaceListener; it hands every
// pointer to the page's PanelPlaySurfaceCoordinator, which decides per pointer which tile is
// under the finger and calls that tile's callbacks. It never writes DMX itself.
//
//   coordinator.registerTile(7, PlaySurfaceKey{on, off, isOn, /*latch=*/false, tileItem});
//   coordinator.registerBlocker(8, faderItem);   // pointers going down there are not routed
//   coordinator.unregisterTile(7);               // a held momentary tile is switched off
//
// Tiles are momentary (on while a pointer rests on them) or latched (each pointer-down
// toggles; sliding on or off does nothing). A latched tile with `latchHoldReleases` treats a
// press of 500 ms or more as momentary. Positions are scene (window) coordinates; a tile is
// found by the on-screen item it registered. Times come from kl::clock(). UI thread only.

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Controllers/Helpers/clock.h"

namespace kl {

struct PlaySurfaceKey {
    std::function<void()> activate;
    std::function<void()> deactivate;
    std::function<bool()> isActive;
    bool latch = false;
    QPointer<QQuickItem> globalKey; // the tile's on-screen item, for hit tests
    bool latchHoldReleases = false;
    std::set<int> pointers; // pointers holding a momentary tile

    // False while the item is gone, not in a window or not sized yet.
    bool containsGlobal(QPointF scenePos) const;
};

class PanelPlaySurfaceCoordinator {
public:
    PanelPlaySurfaceCoordinator() = default;
    PanelPlaySurfaceCoordinator(const PanelPlaySurfaceCoordinator&) = delete;
    PanelPlaySurfaceCoordinator& operator=(const PanelPlaySurfaceCoordinator&) = delete;

    // Keeps the pointers of a key already stored under the id; drops a blocker of that id.
    void registerTile(int itemId, PlaySurfaceKey key);
    // Drops a tile key of that id (its pointers are forgotten without calling the tile).
    void registerBlocker(int itemId, QQuickItem* box);
    void unregisterTile(int itemId);

    // False when the position lies over a blocker (the pointer is not tracked then).
    bool pointerDown(int pointerId, QPointF scenePos);
    void pointerMove(int pointerId, QPointF scenePos);
    void pointerUpOrCancel(int pointerId);

    bool isOverBlocker(QPointF scenePos) const;
    // The selection click; nothing where the platform has no haptics.
    std::function<void()> selectionHaptic = [] {};

    // For tests and diagnostics.
    bool tracks(int pointerId) const { return find(_pointerKey, pointerId) != nullptr; }
    bool hasTile(int itemId) const { return find(_tileKeys, itemId) != nullptr; }

private:
    template <class V> using Ordered = std::vector<std::pair<int, V>>; // insertion order
    template <class V> static V* find(Ordered<V>& m, int k) {
        for (auto& [key, v] : m)
            if (key == k) return &v;
        return nullptr;
    }
    template <class V> static const V* find(const Ordered<V>& m, int k) {
        for (const auto& [key, v] : m)
            if (key == k) return &v;
        return nullptr;
    }
    template <class V> static void erase(Ordered<V>& m, int k) {
        std::erase_if(m, [k](const auto& e) { return e.first == k; });
    }
    std::optional<int> keyIdAt(QPointF scenePos) const;
    void enterMomentary(PlaySurfaceKey& key, int pointerId);
    void leaveMomentary(PlaySurfaceKey& key, int pointerId);

    Ordered<PlaySurfaceKey> _tileKeys;
    Ordered<std::optional<int>> _pointerKey;
    Ordered<QPointer<QQuickItem>> _blockers;
    Ordered<std::optional<int>> _pointerDownKey;
    Ordered<WallTime> _pointerDownTime;
};

// The play surface as a listener around the views that hold the tiles (the queue playback
// panel's body, the show-queue page's override strip). While active, every pointer that goes down,
// moves and lifts over it is also handed to the coordinator without being stopped: the items inside
// (edit buttons, scrollbars, faders, the colour wheel) still get their pointers as they would
// without it. A pointer that nothing inside takes is taken here, so that its moves keep arriving.
// Inactive, it only holds its children. `pointerMoved` reports the scene x of each move of a
// pointer the coordinator tracks, for a page's edge auto-scroll.
class PlaySurfaceListener : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit PlaySurfaceListener(QQuickItem* parent = nullptr);
    ~PlaySurfaceListener() override;
    QObject* surface() const { return _surface; }
    void setSurface(QObject* s);
    bool active() const { return _active; }
    void setActive(bool on);

signals:
    void surfaceChanged();
    void activeChanged();
    void pointerMoved(qreal sceneX);

protected:
    bool childMouseEventFilter(QQuickItem* child, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* e) override;
    void touchUngrabEvent() override;

private:
    PanelPlaySurfaceCoordinator* coordinator() const;
    // One press reaches the listener once per item it is offered to: only its first sighting
    // goes to the coordinator. True when the coordinator tracks the pointer.
    bool down(int pointerId, quint64 pressedAt, QPointF scenePos);
    void move(int pointerId, QPointF scenePos);
    void up(int pointerId);
    void endAll();
    static constexpr int kMousePointer = -1;
    QPointer<QObject> _surface;
    bool _active = false;
    std::map<int, quint64> _down; // pointer -> the timestamp of its press
    std::set<int> _ownTouches;    // touch points this item grabbed
};

// What a page state implements to lend its coordinator to a PlaySurfaceListener.
class PlaySurfaceOwner {
public:
    virtual ~PlaySurfaceOwner() = default;
    virtual PanelPlaySurfaceCoordinator* playSurface() = 0;
};

} // namespace kl
