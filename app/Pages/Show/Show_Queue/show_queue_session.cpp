/*
 * Turns the properties a route was pushed with into page state, and gives those pages their
 * navigation as plain callbacks. ShowQueueSession builds its state from a panel id alone;
 * SelectShowSession needs a patch id and a request, which may be set in either order. Both emit
 * opened right after the state is made, so QML bindings reread a pointer that was null until then.
 * A chosen show travels back through the request object carried in the route's properties.
 */
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Show_Queue/override_editor.h"
#include "Pages/Show/Show_Queue/override_tile.h"
#include "Pages/Show/Show_Queue/panel_play_surface.h"
#include "Pages/Show/Show_Queue/show_queue_list.h"
#include "Pages/Show/device_sync_fixtures.h"

#include <QtQml>

namespace kl {

namespace {
const QString kQueueRoute = QStringLiteral("single-effects-panel");

// An empty url means there is no page for the route, and the push is then dropped silently.
// Callers that hand over an allocated request therefore check the url themselves first.
void push(const QString& route, const QVariantMap& props) {
    auto* nav = AppNavigator::instance();
    const QUrl url = Kelvora::pageUrl(route);
    if (!nav || url.isEmpty()) return;
    nav->push(route, url, RouteKind::slideUp, props);
}

void popToQueue() {
    auto* nav = AppNavigator::instance();
    if (!nav) return;
    // Ends at the queue route, at the last remaining page or at a pop that returns false, so it
    // also ends when the queue is not on the stack. With the queue, an editor and a picker on top
    // of a root page it pops twice.
    while (nav->depth() > 1 && !nav->routeNames().isEmpty() &&
           nav->routeNames().last() != kQueueRoute)
        if (!nav->pop()) break;
}
} // namespace

ShowQueueSession::ShowQueueSession(QObject* parent) : QObject(parent) {}
ShowQueueSession::~ShowQueueSession() = default;

void ShowQueueSession::setPanelId(int id) {
    // Opens once: ids of 0 or below are ignored, and so is every id after the state exists, so
    // panelId stays the one the state was built with.
    if (_state || id <= 0) return;
    _panelId = id;
    ShowQueuePageServices s;
    s.closePage = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.chooseShow = [](int patchId, std::function<void(std::optional<QVariantMap>)> done) {
        // Checked before the request is allocated, so nothing has to be cleaned up; done is not
        // called in this case.
        if (Kelvora::pageUrl(QStringLiteral("add-show-to-panel")).isEmpty()) return;
        auto* request = new ShowChoiceRequest;
        request->onResult = std::move(done);
        push(QStringLiteral("add-show-to-panel"),
             {{"patchId", patchId}, {"request", QVariant::fromValue<QObject*>(request)}});
    };
    s.openOverrideEditor = [](OverrideEditorRequest* request) {
        if (Kelvora::pageUrl(QStringLiteral("create-custom-override")).isEmpty()) {
            // The caller has given the request away, so it is deleted here when no page can take
            // it. The caller must not touch it after this call.
            delete request;
            return;
        }
        push(QStringLiteral("create-custom-override"),
             {{"request", QVariant::fromValue<QObject*>(request)}});
    };
    s.popToQueue = popToQueue;
    s.toast = [](const QString& text, const QColor& color) { toast(text, {.color = color}); };
    s.openDeviceSync = [](int showId, std::vector<FixturePtr> fixtures) {
        if (Kelvora::pageUrl(QStringLiteral("device-sync")).isEmpty()) {
            toast(QStringLiteral("The device check is not available in this version yet."), {});
            return;
        }
        // Route properties are variants, so the fixture vector is moved into a QObject and travels
        // as one pointer.
        push(QStringLiteral("device-sync"),
             {{"showId", showId},
              {"fixtures",
               QVariant::fromValue<QObject*>(new DeviceSyncFixtures(std::move(fixtures)))}});
    };
    _state = std::make_unique<EffectsPanelState>(containerOf(this), id, std::move(s));
    emit opened();
}

SelectShowSession::SelectShowSession(QObject* parent) : QObject(parent) {}
SelectShowSession::~SelectShowSession() = default;

void SelectShowSession::setPatchId(int id) {
    if (_list) return;
    // A patch id of 0 or below is stored too, but open() keeps waiting until a positive one
    // arrives.
    _patchId = id;
    open();
}

void SelectShowSession::setRequest(QObject* r) {
    if (_list) return;
    // The cast gives null for an object of another type, and open() then goes on waiting.
    _request = qobject_cast<ShowChoiceRequest*>(r);
    // The session becomes the owner, so the request is destroyed with it; its destructor runs
    // finishUnanswered(), which covers a page left without a choice.
    if (_request) _request->setParent(this);
    open();
}

void SelectShowSession::open() {
    // Both setters end here. The first call finds the other half missing and returns, the second
    // makes the list, and later ones are stopped by _list.
    if (_list || _patchId <= 0 || !_request) return;
    ShowListServices s;
    s.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    // The list gets a push that does nothing, so it cannot lead away from this page while a show
    // is being chosen.
    s.push = [](const QString&, const QVariantMap&) {};
    s.toast = [](const QString& t, const QColor& c) { toast(t, {.color = c}); };
    // The callback holds a guarded pointer: if the request is deleted before the list, a tap does
    // nothing instead of reaching a dead object.
    QPointer<ShowChoiceRequest> request = _request;
    s.choose = [request](const QVariantMap& show) {
        if (request) request->finish(show);
    };
    _list = std::make_unique<ShowListState>(containerOf(this), _patchId,
                                            ShowListState::Mode::selection, std::move(s));
    emit opened();
}

// Uncreatable types reach QML only as objects made in C++; the text is the error QML reports when
// a page tries to create one.
static void registerShowQueueTypes() {
    qmlRegisterUncreatableType<EffectsPanelState>("Kelvora", 1, 0, "EffectsPanelState",
                                                  "made by the route's session");
    qmlRegisterUncreatableType<EffectsPanelTapTempoState>(
        "Kelvora", 1, 0, "EffectsPanelTapTempoState", "made by the page");
    qmlRegisterUncreatableType<EffectsPanelFormWrapperState>(
        "Kelvora", 1, 0, "EffectsPanelFormWrapperState", "made by the route's session");
    qmlRegisterUncreatableType<OverrideEditorBody>("Kelvora", 1, 0, "OverrideEditorBody",
                                                   "made by the route's session");
    qmlRegisterUncreatableType<SlidersOverrideBody>("Kelvora", 1, 0, "SlidersOverrideBody",
                                                    "made by the route's session");
    qmlRegisterUncreatableType<TileStylePickerState>("Kelvora", 1, 0, "TileStylePickerState",
                                                     "made by the editor");
    qmlRegisterUncreatableType<ShowQueueListState>("Kelvora", 1, 0, "ShowQueueListState",
                                                   "made by the patch page");
    qmlRegisterType<ShowQueueSession>("Kelvora", 1, 0, "ShowQueueSession");
    qmlRegisterType<SelectShowSession>("Kelvora", 1, 0, "SelectShowSession");
    qmlRegisterType<OverrideEditorSession>("Kelvora", 1, 0, "OverrideEditorSession");
    // QML knows this class under a different name, OverrideTileState.
    qmlRegisterType<EffectsPanelItemBuilderState>("Kelvora", 1, 0, "OverrideTileState");
}
KL_REGISTER_QML(registerShowQueueTypes)

} // namespace kl
