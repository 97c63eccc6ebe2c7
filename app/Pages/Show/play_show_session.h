#pragma once
// What the route "play-show" opens with: given the show's list row (`show`: its id and name),
// it makes the page's player over the application's shared parts (the timeline layer, the
// buffer cache, the store, the running timecode, the lock-out, the wake lock), the page
// state, and loads the show from the store. PlayShowRoute.qml declares it and shows the page
// once `pageState` exists.
//
//   navigator->push("play-show", Kelvora::pageUrl("play-show"), RouteKind::slideLeft,
//                   {{"show", QVariantMap{{"id", 7}, {"name", "Friday"}}}});
//
// The parts come from appContainer(), or from the container a test installs. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Pages/Show/play_show_page.h"

#include <QObject>
#include <QVariantMap>
#include <memory>

namespace kl {

class ProviderContainer;
class ShowPlayer;
class PlaybackLockout;
class WakelockCoordinator;

class PlayShowSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap show READ show WRITE setShow NOTIFY showChanged)
    Q_PROPERTY(kl::PlayShowPageState* pageState READ pageState NOTIFY pageStateChanged)
public:
    explicit PlayShowSession(QObject* parent = nullptr);
    ~PlayShowSession() override;

    QVariantMap show() const { return _show; }
    // The first show with an id above 0 opens the session; later ones are ignored.
    void setShow(const QVariantMap& show);
    PlayShowPageState* pageState() const { return _state.get(); }

signals:
    void showChanged();
    void pageStateChanged();

private:
    void open(int showId, const QString& name);

    QVariantMap _show;
    std::unique_ptr<ShowPlayer> _player;
    std::shared_ptr<PlaybackLockout> _lockout;
    std::shared_ptr<WakelockCoordinator> _wakelock;
    std::unique_ptr<PlayShowPageState> _state;
    FutureGuard _guard; // last: pending continuations go first
};

} // namespace kl
