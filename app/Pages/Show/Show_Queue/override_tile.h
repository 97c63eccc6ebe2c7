#pragma once
// EffectsPanelItemBuilderState: one override tile of the show-queue page's strip, made by the
// tile's QML. It never writes DMX: it adds, levels and removes its override's entry in the
// map of active overrides, which the page pushes to the queue show player. A button tile
// registers with the page's play surface (latched or momentary, from the override); a fader
// tile registers its box as a blocker, so fingers that go down on it drive the fader. In edit
// mode it leaves the play surface and offers deletion. The override's identity is the item's
// id. UI thread only.
//
//   OverrideTileState { page: pageState; itemId: modelData.id; box: pad }

#include "Pages/Show/Show_Queue/show_queue_page.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace kl {

class EffectsPanelItem;
class ShowOverrideEffectsNotifier;

class EffectsPanelItemBuilderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::EffectsPanelState* page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(int itemId READ itemId WRITE setItemId NOTIFY changed)
    Q_PROPERTY(QQuickItem* box READ box WRITE setBox NOTIFY changed)
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)
    Q_PROPERTY(double level READ level NOTIFY changed)
    Q_PROPERTY(bool showPercentage READ showPercentage NOTIFY changed)
public:
    explicit EffectsPanelItemBuilderState(QObject* parent = nullptr);
    ~EffectsPanelItemBuilderState() override;

    EffectsPanelState* page() const { return _page; }
    void setPage(EffectsPanelState* page);
    int itemId() const { return _itemId; }
    void setItemId(int id);
    QQuickItem* box() const { return _box; }
    void setBox(QQuickItem* box);
    bool isActive() const { return _isActive; }
    // The override's level while active, else 0.
    double level() const;
    bool showPercentage() const { return _showPercentage; }

    // The fader: a move (truncated) and its switch.
    Q_INVOKABLE void setLevel(double value);
    Q_INVOKABLE void setSwitch(bool on);
    Q_INVOKABLE void remove();

    void startEffect();
    void cancelEffect();

signals:
    void changed();

private:
    void rebuild();
    void unregister();
    std::shared_ptr<EffectsPanelItem> item() const;

    QPointer<EffectsPanelState> _page;
    int _itemId = -1;
    QPointer<QQuickItem> _box;
    bool _isActive = false;
    bool _isDisposed = false;
    bool _showPercentage = false;
    int _registeredId = -1;
    QMetaObject::Connection _queueConn, _mapConn;
};

} // namespace kl
