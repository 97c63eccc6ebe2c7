#include "Pages/Show/timeline_sessions.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Root/kelvora_app.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/fixture_dmx_service.h"

namespace kl {

namespace {
ProviderContainer*& installed() {
    static ProviderContainer* c = nullptr;
    return c;
}

void showToast(const QString& text, const QColor& color) {
    toast(text, {.color = color});
}

void pushPage(const QString& route, const QVariantMap& props, bool replace = false) {
    auto* nav = AppNavigator::instance();
    const QUrl url = Kelvora::pageUrl(route);
    if (!nav || url.isEmpty()) return;
    // The configure page closes on a swipe from the screen's edge; the others slide in.
    const RouteKind kind =
        route == QLatin1String("edit-show") ? RouteKind::swipeable : RouteKind::slideLeft;
    if (replace)
        nav->replace(route, url, kind, props);
    else
        nav->push(route, url, kind, props);
}

// "show-tracking-enabled", else the negation of the older "show-stale-channel-clear".
bool trackingEnabled() {
    auto& p = preferences();
    if (p.contains(QStringLiteral("show-tracking-enabled")))
        return p.value(QStringLiteral("show-tracking-enabled")).toBool();
    if (p.contains(QStringLiteral("show-stale-channel-clear")))
        return !p.value(QStringLiteral("show-stale-channel-clear")).toBool();
    return true;
}

std::optional<ShowPreviewData> previewFromMap(const QVariantMap& m) {
    const int id = m.value(QStringLiteral("id")).toInt();
    if (id <= 0) return std::nullopt;
    return ShowPreviewData{id, m.value(QStringLiteral("name")).toString(),
                           m.value(QStringLiteral("totalTime")).toInt(), DateTime::nowUtc()};
}
} // namespace

ProviderContainer& timelineContainer() {
    return installed() ? *installed() : appContainer();
}

void useTimelineContainer(ProviderContainer* container) {
    installed() = container;
}

std::unique_ptr<ShowListState> makeManagedShowList(ProviderContainer& container, int patchId,
                                                   QObject* parent) {
    ShowListServices s;
    s.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    s.push = [](const QString& r, const QVariantMap& props) { pushPage(r, props); };
    s.toast = showToast;
    return std::make_unique<ShowListState>(container, patchId, ShowListState::Mode::management,
                                           std::move(s), parent);
}

// ---- configure show ----

ConfigureShowSession::ConfigureShowSession(QObject* parent) : QObject(parent) {}
ConfigureShowSession::~ConfigureShowSession() = default;

void ConfigureShowSession::setShow(const QVariantMap& show) {
    if (_state) return;
    _show = show;
    emit openedChanged();
}

void ConfigureShowSession::setPatchId(int id) {
    if (_state) return;
    _patchId = id;
    emit openedChanged();
}

void ConfigureShowSession::componentComplete() {
    if (_state) return;
    ConfigureShowServices s;
    s.toast = showToast;
    s.clearToasts = [] { toastMessenger().clear(); };
    s.openTimeline = [](const QVariantMap& show) {
        pushPage(QStringLiteral("single-show"), {{QStringLiteral("show"), show}}, true);
    };
    _state = std::make_unique<ConfigureShowState>(timelineContainer(), previewFromMap(_show),
                                                  _patchId, std::move(s));
    emit openedChanged();
}

// ---- the timeline page ----

TimelineSession::TimelineSession(QObject* parent) : QObject(parent) {}

TimelineSession::~TimelineSession() = default;

void TimelineSession::setShow(const QVariantMap& show) {
    if (_state) return;
    _show = show;
    const int id = show.value(QStringLiteral("id")).toInt();
    if (id > 0) open(id, show.value(QStringLiteral("name")).toString());
}

void TimelineSession::setShowId(int id) {
    if (_state || id <= 0) return;
    open(id, {});
}

void TimelineSession::open(int showId, const QString& name) {
    ProviderContainer& c = timelineContainer();
    ProviderContainer* cp = &c;
    TimelinePageServices s;
    s.toast = showToast;
    s.close = [](const QVariantMap&) {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.makePlaybackService = [cp]() -> std::shared_ptr<TimelinePlaybackService> {
        auto engine = cp->read(artnetEngineProvider);
        return std::make_shared<TimelinePlaybackService>(engine ? engine->controller() : nullptr,
                                                         trackingEnabled());
    };
    s.blackoutUniverse = [cp](int universe) {
        cp->read(dmxOutputServiceProvider)->blackoutUniverse(universe);
    };
    s.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    s.openEditor = [](const QString& route, const QString& pageRoute, FrameEditorRequest* r) {
        auto* nav = AppNavigator::instance();
        const QUrl url = Kelvora::pageUrl(pageRoute);
        if (!nav || url.isEmpty()) {
            delete r; // answers nothing
            return;
        }
        // Held by the navigator until the page adopts it.
        r->setParent(nav);
        nav->push(route, url, RouteKind::slideUp,
                  {{QStringLiteral("request"), QVariant::fromValue<QObject*>(r)}});
    };
    _state = std::make_unique<TimelinePageState>(c, showId, name, std::move(s));
    auto* state = _state.get();
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, state,
            [state] { state->currentPageChanged(appCurrentPage().value()); });
    emit openedChanged();
}

} // namespace kl
