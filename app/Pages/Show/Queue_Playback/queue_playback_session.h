#pragma once
// What the route "queue-playback-panel" ({panelId}) opens with: QueuePlaybackSession makes the
// page's QueuePlaybackState over the application's container and wires its pages (the cue
// editor "single-fader-config" when this build has it) and the page tracker.
// QueuePlaybackTileState is one cue pad: it registers with the page's play surface while
// glissando drag is on (latched with hold release for every kind but "Flash"), and leaves it
// when it goes. UI thread only.
//
//   navigator->push("queue-playback-panel", Kelvora::pageUrl("queue-playback-panel"),
//                   RouteKind::slideLeft, {{"panelId", 4}});

#include "Pages/Show/Queue_Playback/queue_playback.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace kl {

class QueuePlaybackSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int panelId READ panelId WRITE setPanelId NOTIFY opened)
    Q_PROPERTY(kl::QueuePlaybackState* pageState READ pageState NOTIFY opened)
public:
    explicit QueuePlaybackSession(QObject* parent = nullptr);
    ~QueuePlaybackSession() override;
    int panelId() const { return _panelId; }
    void setPanelId(int id);
    QueuePlaybackState* pageState() const { return _state.get(); }

signals:
    void opened();

private:
    int _panelId = 0;
    std::unique_ptr<QueuePlaybackState> _state;
};

class QueuePlaybackTileState : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::QueuePlaybackState* page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(int cueId READ cueId WRITE setCueId NOTIFY changed)
    Q_PROPERTY(QQuickItem* box READ box WRITE setBox NOTIFY changed)
    Q_PROPERTY(bool registered READ registered NOTIFY changed)
public:
    explicit QueuePlaybackTileState(QObject* parent = nullptr);
    ~QueuePlaybackTileState() override;
    QueuePlaybackState* page() const { return _page; }
    void setPage(QueuePlaybackState* p);
    int cueId() const { return _cueId; }
    void setCueId(int id);
    QQuickItem* box() const { return _box; }
    void setBox(QQuickItem* b);
    bool registered() const { return _registeredId >= 0; }

signals:
    void changed();

private:
    void rebuild();
    void unregister();
    QPointer<QueuePlaybackState> _page;
    int _cueId = -1;
    QPointer<QQuickItem> _box;
    int _registeredId = -1;
    QMetaObject::Connection _conn;
};

} // namespace kl
