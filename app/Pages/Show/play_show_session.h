#pragma once
// What the route "play-show" opens with: given the show's list row (`show`: its id and name),
// it makes the page's player over the application's shared parts (the timeline layer, the
// buffer cache, the store, the running timecode, the lock-out, the wake lock) and the page
// state, and watches the stored show (showWithRelationsProvider) for as long as it is open:
// each new value of the show reaches the page, and the page's Retry builds the show's holder
// anew, which loads it again. PlayShowRoute.qml declares it and shows the page once
// `pageState` exists.
//
//   navigator->push("play-show", Kelvora::pageUrl("play-show"), RouteKind::slideLeft,
//                   {{"show", QVariantMap{{"id", 7}, {"name", "Friday"}}}});
//
// The parts come from appContainer(), or from the container a test installs. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Pages/Show/play_show_page.h"
#include "Providers/views/show_editor_providers.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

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
    // The stored show's holder the page follows (tests and diagnostics); null before open.
    ShowWithRelationsNotifier* stored() const { return _stored.get(); }

signals:
    void showChanged();
    void pageStateChanged();

private:
    void open(int showId, const QString& name);
    // Watches the show's holder (a new one after a Retry) and hands its values on.
    void follow();
    void takeStored();

    QVariantMap _show;
    std::unique_ptr<ShowPlayer> _player;
    std::shared_ptr<PlaybackLockout> _lockout;
    std::shared_ptr<WakelockCoordinator> _wakelock;
    std::unique_ptr<PlayShowPageState> _state;
    QPointer<ProviderContainer> _container;
    std::optional<ShowStore> _store;
    int _showId = 0;
    Watch<ShowWithRelationsNotifier> _stored;
    int _generation = 0; // of _stored: a reason asked for an older holder is dropped
    FutureGuard _guard;  // last: pending continuations go first
};

} // namespace kl
