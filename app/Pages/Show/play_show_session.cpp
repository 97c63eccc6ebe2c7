#include "Pages/Show/play_show_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/show_store.h"
#include "Models/Data/kl_exception.h"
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
    // The page state goes before the player it watches.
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
    emit pageStateChanged();

    _guard
        .on(store.reading([store, showId](SqlSession&) {
            // A show without its patch would play to no fixtures at all: say why instead.
            ShowPtr show = loadShowIn(store, showId, /*patchRequired=*/true);
            if (!show && onWorker(store.shows->getById(showId)))
                throw KLException(missingPatchReason());
            return show;
        }))
        .then([this](ShowPtr show) {
            if (show)
                _state->showLoaded(std::move(show));
            else
                _state->showMissing();
        })
        .onFailed(
            [this](const std::exception& e) { _state->showFailed(QString::fromUtf8(e.what())); });
}

} // namespace kl
