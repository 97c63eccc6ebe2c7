/*
 * Builds the state behind each timeline editor page and wires it to the navigator, the toasts, the
 * DMX output and the cloud through structs of callbacks. QML assigns a session's properties, then
 * the session makes its state: TimelineSession does so inside the setter that first brings a
 * positive id, while the others wait for componentComplete. From then on the setters are ignored,
 * so a session keeps the input it was opened with. Pages open through pushPage when a property map
 * is enough, and through pushRequestPage when a request object has to change owner on the way.
 */
#include "Pages/Show/timeline_sessions.h"
#include "Controllers/Helpers/page_container.h"
#include "Controllers/ShowPlayback/bake_or_load.h"

#include "Controllers/Database/sql/repos/playback_file_repo.h"
#include "Controllers/Firebase/playback_file_transfer.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Timeline/node_recording_file.h"
#include "Providers/auth_provider.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPromise>

namespace kl {

namespace {
// Gives toast() the two-argument shape that the toast callbacks in the service structs take.
void showToast(const QString& text, const QColor& color) {
    toast(text, {.color = color});
}

// Does nothing when there is no navigator or the route has no page, so callers get no sign of
// failure. With replace set, the new page takes the place of the current one instead of going on
// top of it.
void pushPage(const QString& route, const QVariantMap& props, bool replace = false) {
    auto* nav = AppNavigator::instance();
    const QUrl url = Kelvora::pageUrl(route);
    if (!nav || url.isEmpty()) return;
    // The configure page closes on a swipe from the screen's edge; the others slide in.
    const RouteKind kind = route == QLatin1String("edit-show")     ? RouteKind::swipeable
                           : route == QLatin1String("device-sync") ? RouteKind::slideUp
                                                                   : RouteKind::slideLeft;
    if (replace)
        nav->replace(route, url, kind, props);
    else
        nav->push(route, url, kind, props);
}

// What a recording converted from a show needs: the node file's writer, the upload to the
// user's cloud folder (not awaited) and the stored record (a user write). Kept alive by the
// conversion's continuation until it has ended.
struct RecordingParts final : PlaybackFileUploader, PlaybackFileStore {
    // The record, the transfer and the encoder live in one object because the conversion takes
    // references to them, and those must stay valid until its future completes.
    NodeRecordingFileEncoder encoder;
    std::shared_ptr<PlatformRecordingStorage> storage =
        std::make_shared<PlatformRecordingStorage>();
    std::unique_ptr<PlaybackFileTransfer> transfer;
    std::shared_ptr<PlaybackFileRepository> repo;
    std::optional<QString> userId;

    void uploadPlaybackFile(const QString& filePath, const QString& fileName) override {
        transfer->uploadPlaybackFile(filePath, fileName);
    }
    // The repository's ids are 64-bit while this interface answers an int, so the id is narrowed
    // on the way out.
    QFuture<int> upsertUserWrite(const PlaybackFileSnapshot& snapshot) override {
        return repo->upsert(snapshot, WriteSource::user, userId).then([](std::int64_t id) {
            return int(id);
        });
    }
};

// The user id is read once at the start, so the upload and the stored record carry the same user
// even if the sign-in changes during the conversion. With nobody signed in, userId stays unset
// rather than holding an empty string.
QFuture<QString> convertShowToRecording(ProviderContainer& c, const ShowData& show) {
    auto parts = std::make_shared<RecordingParts>();
    auto users = c.read(currentUserIdProvider);
    const QString uid = users ? users->userId() : QString();
    if (!uid.isEmpty()) parts->userId = uid;
    PlaybackFileTransfer::Services t;
    t.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    t.uid = [uid] { return uid; };
    t.storage = [storage = parts->storage] { return storage.get(); };
    parts->transfer = std::make_unique<PlaybackFileTransfer>(std::move(t));
    parts->repo = c.read(playbackFileRepoProvider);
    auto result = convertToRecording(show, parts->encoder, *parts, *parts);
    // Taking the future rather than its value makes this continuation run after an exception too,
    // and result() then throws it on to the caller. The capture is what holds the parts.
    return result.then([parts](QFuture<QString> f) { return f.result(); });
}

// A missing or non-numeric id reads as 0 and gives no preview, which is the case when a page is
// opened with only a patch id. {id: 7, name: "A"} gives show 7, "A", with a total time of 0 and
// the current UTC time as its date.
std::optional<ShowPreviewData> previewFromMap(const QVariantMap& m) {
    const int id = m.value(QStringLiteral("id")).toInt();
    if (id <= 0) return std::nullopt;
    return ShowPreviewData{id, m.value(QStringLiteral("name")).toString(),
                           m.value(QStringLiteral("totalTime")).toInt(), DateTime::nowUtc()};
}
} // namespace

// Takes over the request on both paths. It is deleted before returning when the page can't open,
// so a caller must not touch the pointer after the call. It must not be null when the page exists,
// since its parent is set.
void pushRequestPage(const QString& route, const QString& pageRoute, QObject* request,
                     RouteKind kind) {
    auto* nav = AppNavigator::instance();
    const QUrl url = Kelvora::pageUrl(pageRoute);
    if (!nav || url.isEmpty()) {
        delete request; // answers nothing
        return;
    }
    request->setParent(nav); // held by the navigator until the page adopts it
    nav->push(route, url, kind, {{QStringLiteral("request"), QVariant::fromValue(request)}});
}

// The result has two possible owners when a parent is given: the returned pointer must be
// destroyed before the parent, which would otherwise delete its child as well.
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

// Only stores the map; componentComplete reads it. An empty map is valid and means there is no
// existing show to configure.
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
    // Replaces the configure page, so going back from the timeline doesn't return to it.
    s.openTimeline = [](const QVariantMap& show) {
        pushPage(QStringLiteral("single-show"), {{QStringLiteral("show"), show}}, true);
    };
    _state = std::make_unique<ConfigureShowState>(containerOf(this), previewFromMap(_show),
                                                  _patchId, std::move(s));
    emit openedChanged();
}

// ---- the timeline page ----

TimelineSession::TimelineSession(QObject* parent) : QObject(parent) {}

TimelineSession::~TimelineSession() = default;

// Opens from inside the setter, with no wait for the component to complete. Whichever of show and
// showId first brings a positive id decides: show {id: 0} followed by showId 12 opens show 12 with
// an empty name.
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

// The callbacks hold the container by pointer and read providers when called, not now, so the
// container has to outlive the page's state.
void TimelineSession::open(int showId, const QString& name) {
    ProviderContainer& c = containerOf(this);
    ProviderContainer* cp = &c;
    TimelinePageServices s;
    s.toast = showToast;
    s.close = [](const QVariantMap&) {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    // Without an engine the service is still made, with a null controller.
    s.makePlaybackService = [cp]() -> std::shared_ptr<TimelinePlaybackService> {
        auto engine = cp->read(artnetEngineProvider);
        return std::make_shared<TimelinePlaybackService>(engine ? engine->controller() : nullptr,
                                                         showTrackingEnabled());
    };
    s.blackoutUniverse = [cp](int universe) {
        cp->read(dmxOutputServiceProvider)->blackoutUniverse(universe);
    };
    s.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    s.openEditor = [](const QString& route, const QString& pageRoute, FrameEditorRequest* r) {
        pushRequestPage(route, pageRoute, r, RouteKind::slideUp);
    };
    s.sheets.toast = showToast;
    s.sheets.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    s.sheets.openDeviceSync = [](int id) {
        pushPage(QStringLiteral("device-sync"), {{QStringLiteral("showId"), id}});
    };
    // Copies the callback set above, so it has to come after that assignment.
    s.sheets.blackoutUniverse = s.blackoutUniverse;
    s.sheets.convertToRecording = [cp](const ShowData& show) {
        return convertShowToRecording(*cp, show);
    };
    s.presets.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    s.presets.pushRequest = [](const QString& route, QObject* request) {
        pushRequestPage(route, route, request,
                        route == QLatin1String("edit-preset") ? RouteKind::slideLeft
                                                              : RouteKind::slideUp);
    };
    s.presets.toast = showToast;
    // Moves the services away, so every callback must be set before this line.
    _state = std::make_unique<TimelinePageState>(c, showId, name, std::move(s));
    auto* state = _state.get();
    // The state is the connection's context object, so the connection ends when the state is
    // destroyed and the raw pointer in the lambda can't outlive it.
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, state,
            [state] { state->currentPageChanged(appCurrentPage().value()); });
    emit openedChanged();
}

// ---- the device sync list ----

DeviceSyncSession::DeviceSyncSession(QObject* parent) : QObject(parent) {}
DeviceSyncSession::~DeviceSyncSession() = default;

void DeviceSyncSession::setShowId(int id) {
    if (_state) return;
    _showId = id;
    emit openedChanged();
}

void DeviceSyncSession::setFixtures(QObject* fixtures) {
    if (_state) return;
    // An object of another type casts to null and counts as no fixtures given. A valid one becomes
    // the session's child, so it lives as long as the page; the QPointer clears itself should it
    // be deleted earlier.
    _fixtures = qobject_cast<DeviceSyncFixtures*>(fixtures);
    if (_fixtures) _fixtures->setParent(this);
    emit openedChanged();
}

void DeviceSyncSession::componentComplete() {
    if (_state) return;
    DeviceSyncServices s;
    // Completes once the device sync list is the top page again.
    s.openFixture = [](int fixtureId, int patchId) {
        // QPromise can only be moved, so a shared pointer lets the slot keep it alive until the
        // user is back.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto* watcher = new QObject;
        // Connected before the push so that no page change is missed. The change to the fixture
        // page is passed over, and the later one back to "device-sync" finishes the promise. The
        // watcher goes through deleteLater because deleting it here would destroy the lambda while
        // it runs.
        QObject::connect(&appCurrentPage(), &AppCurrentPage::valueChanged, watcher,
                         [promise, watcher] {
                             if (appCurrentPage().value() != QLatin1String("device-sync")) return;
                             promise->finish();
                             watcher->deleteLater();
                         });
        pushPage(QStringLiteral("edit-fixture"), {{QStringLiteral("fixtureId"), fixtureId},
                                                  {QStringLiteral("patchId"), patchId},
                                                  {QStringLiteral("newMode"), false}});
        return promise->future();
    };
    s.close = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    // Keeps "none given" apart from "given but empty": an empty list is still passed on as a list.
    // The vector is copied, so the session's own object stays unchanged.
    std::optional<std::vector<FixturePtr>> given;
    if (_fixtures) given = _fixtures->fixtures;
    _state = std::make_unique<TimelineDeviceSyncListState>(containerOf(this), _showId,
                                                           std::move(given), std::move(s));
    emit openedChanged();
}

// ---- the preset category page ----

PresetCategorySession::PresetCategorySession(QObject* parent) : QObject(parent) {}
PresetCategorySession::~PresetCategorySession() = default;

// Keeps a plain pointer and takes no ownership, so the request has to stay alive at least until
// componentComplete passes it to the state.
void PresetCategorySession::setRequest(QObject* request) {
    if (_state) return;
    _request = request;
    emit openedChanged();
}

void PresetCategorySession::componentComplete() {
    if (_state) return;
    _state = std::make_unique<TimelinePresetsCategoryListState>(containerOf(this), _request, [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    });
    emit openedChanged();
}

} // namespace kl
