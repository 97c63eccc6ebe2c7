#include "Pages/Show/play_show_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Providers/core/shell_providers.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QGuiApplication>

namespace kl {
PlayShowSession::PlayShowSession(QObject* parent) : QObject(parent) {}

PlayShowSession::~PlayShowSession() {
    // The show's holder stops telling first, then the page state goes before the player it
    // watches.
    _stored.reset();
    _state.reset();
    _player.reset();
}

void PlayShowSession::setShow(const QVariantMap& show) {
    if (_state) return;
    _show = show;
    emit showChanged();
    const int id = show.value(QStringLiteral("id")).toInt();
    if (id > 0) open(id, show.value(QStringLiteral("name")).toString());
}

void PlayShowSession::open(int showId, const QString& name) {
    ProviderContainer& c = containerOf(this);
    const ShowStore store = ShowStore::of(*c.read(databaseProvider));
    ProviderContainer* cp = &c;
    _player = std::make_unique<ShowPlayer>(ShowPlayerDeps{
        .mixer = c.read(timelineLayerMixerProvider),
        .cache = c.read(showBufferCacheProvider),
        .store = store,
        .timecode = timecodeReaderOf(c.read(timecodePositionProvider)),
        .dropout = c.read(timecodeDropoutProvider),
        .engineStarted = [cp] { return cp->read(artnetEngineProvider)->isIsolateAlive(); }});
    _lockout = c.read(lockoutProvider);
    _wakelock = c.read(wakelockCoordinatorProvider);
    _state =
        std::make_unique<PlayShowPageState>(_player.get(), _lockout.get(), _wakelock.get(), name);
    auto* state = _state.get();
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, state,
            [state] { state->currentPageChanged(appCurrentPage().value()); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, state,
                [state](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive) state->resumed();
                });
    connect(state, &PlayShowPageState::retryRequested, this, [this] {
        // The failed holder goes, and the next watch builds and loads the show anew.
        if (_container) _container->invalidate(showWithRelationsProvider(_showId));
        follow();
    });
    _container = &c;
    _store = store;
    _showId = showId;
    emit pageStateChanged();
    follow();
}

void PlayShowSession::follow() {
    if (!_container) return;
    ++_generation;
    _stored = _container->watch(showWithRelationsProvider(_showId));
    connect(_stored.get(), &ShowWithRelationsNotifier::changed, this, &PlayShowSession::takeStored);
    takeStored();
}

void PlayShowSession::takeStored() {
    ShowWithRelationsNotifier* stored = _stored.get();
    if (!stored || !_state || stored->loading()) return;
    if (!stored->error().isEmpty()) {
        _state->showFailed(stored->error());
        return;
    }
    if (ShowPtr show = stored->show()) {
        _state->showLoaded(std::move(show));
        return;
    }
    // None: not stored, or stored without its patch. A show without its patch would play to
    // no fixtures at all: say why instead.
    const int generation = _generation;
    const ShowStore store = *_store;
    const int id = _showId;
    _guard
        .on(store.reading(
            [store, id](SqlSession&) { return onWorker(store.shows->getById(id)).has_value(); }))
        .then([this, generation](bool stored) {
            if (generation != _generation || !_state) return;
            if (_stored && _stored->show()) return; // loaded meanwhile
            if (stored)
                _state->showFailed(missingPatchReason());
            else
                _state->showMissing();
        });
}

} // namespace kl
