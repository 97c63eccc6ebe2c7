/*
 * Builds the page's playback state once a usable panel id arrives, handing it callbacks for
 * navigation, toasts and the current page, so that the state calls these instead of the navigator.
 * Each pad then takes that state, a cue id and a box as properties, in any order; a changed
 * property runs rebuild(), which joins the play surface only when all three are there and the
 * page's modes allow it. settingsChanged runs the same rebuild. The id a pad joined under is kept
 * apart from its current cue id, so leaving removes the entry that was made.
 */
#include "Pages/Show/Queue_Playback/queue_playback_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"

#include <QtQml>

namespace kl {

QueuePlaybackSession::QueuePlaybackSession(QObject* parent) : QObject(parent) {}
QueuePlaybackSession::~QueuePlaybackSession() = default;

void QueuePlaybackSession::setPanelId(int id) {
    // One session opens one panel: a second id is ignored once the state exists, and zero or a
    // negative id leaves pageState null.
    if (_state || id <= 0) return;
    _panelId = id;
    QueuePlaybackServices s;
    s.closePage = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.openItemEditor = [](PanelItemRequest* request) {
        const QString route = QStringLiteral("single-fader-config");
        auto* nav = AppNavigator::instance();
        const QUrl url = Kelvora::pageUrl(route);
        // A build without the editor gives an empty URL; the false result tells the caller that no
        // editor took the request.
        if (!nav || url.isEmpty()) {
            toast(QStringLiteral("The cue editor is not available in this version yet."), {});
            return false;
        }
        nav->push(route, url, RouteKind::slideUp,
                  {{"request", QVariant::fromValue<QObject*>(request)}});
        return true;
    };
    s.currentPage = [] { return appCurrentPage().value(); };
    s.showMessage = [](const QString& text) { toast(text, {}); };
    s.openPatchMap = [](int patchId, int universe) {
        const QString route = QStringLiteral("patch-map");
        auto* nav = AppNavigator::instance();
        const QUrl url = Kelvora::pageUrl(route);
        if (!nav || url.isEmpty()) return;
        nav->push(route, url, RouteKind::slideLeft, {{"patchId", patchId}, {"universe", universe}});
    };
    _state = std::make_unique<QueuePlaybackState>(containerOf(this), id, std::move(s));
    // The state is the connection's context, so the connection ends with it and the raw pointer in
    // the lambda can't outlive it.
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, _state.get(),
            [state = _state.get()] { state->onCurrentPageChanged(); });
    // Emitted only after the state is in place, because both properties notify through it and QML
    // reads pageState again at this moment.
    emit opened();
}

QueuePlaybackTileState::QueuePlaybackTileState(QObject* parent) : QObject(parent) {}

QueuePlaybackTileState::~QueuePlaybackTileState() {
    unregister();
}

void QueuePlaybackTileState::setPage(QueuePlaybackState* p) {
    if (_page == p) return;
    // Has to run before _page changes, since unregister() reaches the play surface through the old
    // page.
    unregister();
    disconnect(_conn);
    _page = p;
    if (p)
        _conn = connect(p, &QueuePlaybackState::settingsChanged, this,
                        &QueuePlaybackTileState::rebuild);
    rebuild();
}

void QueuePlaybackTileState::setCueId(int id) {
    if (_cueId == id) return;
    // Without this, rebuild() would overwrite _registeredId and the old cue's entry would stay on
    // the surface.
    unregister();
    _cueId = id;
    rebuild();
}

void QueuePlaybackTileState::setBox(QQuickItem* b) {
    if (_box == b) return;
    _box = b;
    rebuild();
}

void QueuePlaybackTileState::unregister() {
    if (_registeredId < 0) return;
    // -1 means not registered. Clearing the id first makes a second call, such as the
    // destructor's, return at once.
    const int id = std::exchange(_registeredId, -1);
    if (_page) _page->playSurface()->unregisterTile(id);
}

void QueuePlaybackTileState::rebuild() {
    const bool want = _page && _cueId > 0 && _box && _page->surfaceActive() && !_page->moveCues() &&
                      !_page->rearrange();
    if (!want) {
        const bool was = registered();
        unregister();
        if (was) emit changed();
        return;
    }
    const auto cue = [this]() -> QueuePlaybackPanelItemPtr {
        if (!_page || !_page->panel()) return nullptr;
        for (const auto& c : _page->panel()->panelItems)
            if (c && c->id == _cueId) return c;
        return nullptr;
    }();
    if (!cue) return;
    if (cue->type != QLatin1String("Flash") && cue->type != QLatin1String("Button")) {
        // Faders, show buttons, wheels and maps handle their own pointers.
        _page->playSurface()->registerBlocker(_cueId, _box);
    } else {
        // The callbacks hold the page weakly: called after it has gone, the first two do nothing
        // and isActive answers false.
        QPointer<QueuePlaybackState> page = _page;
        const int id = _cueId;
        PlaySurfaceKey key;
        const bool flash = cue->type == QLatin1String("Flash");
        key.activate = [page, id] {
            if (page) page->setFaderLevel(id, 255);
        };
        key.deactivate = [page, id] {
            if (page) page->setFaderLevel(id, 0);
        };
        // A cue dimming out counts as off, so a tap on it starts it again as a plain tap does.
        key.isActive = [page, id] {
            return page && page->engine().isLive(id) && !page->engine().fadingOut(id);
        };
        key.latch = !flash;
        key.latchHoldReleases = !flash;
        key.globalKey = _box;
        _page->playSurface()->registerTile(_cueId, std::move(key));
    }
    _registeredId = _cueId;
    emit changed();
}

static void registerQueuePlaybackTypes() {
    qmlRegisterUncreatableType<QueuePlaybackState>("Kelvora", 1, 0, "QueuePlaybackState",
                                                   "made by the route's session");
    qmlRegisterType<QueuePlaybackSession>("Kelvora", 1, 0, "QueuePlaybackSession");
    qmlRegisterUncreatableType<PanelMidiLearn>("Kelvora", 1, 0, "PanelMidiLearn",
                                               QStringLiteral("made by the panel page"));
    qmlRegisterType<QueuePlaybackTileState>("Kelvora", 1, 0, "QueuePlaybackTileState");
}
KL_REGISTER_QML(registerQueuePlaybackTypes)

} // namespace kl
