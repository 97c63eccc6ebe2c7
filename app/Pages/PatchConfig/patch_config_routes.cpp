/*
 * Builds each page's state together with the services it needs, then either pushes the page or
 * returns the state to QML. The two ways differ in who gets the result: the open functions take a
 * C++ callback, while the PatchConfigPages methods wrap a QML object with toTarget(). Both start
 * from defaultPatchPageServices(), whose close pops the route before it delivers the result;
 * per-page helpers add the profile list, the default device or the RDM scanner. The RDM source is
 * process-wide and is looked up when a scan asks for a controller.
 */
#include "Pages/PatchConfig/patch_config_routes.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Profiles/profile_routes.h"
#include "Providers/core/state_container.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/number_pad.h"

#include <QQmlEngine>

namespace kl {

namespace {

// The static is made on first call, so setRdmControllerSource() works even when it runs during
// another file's static initialisation.
RdmControllerSource& rdmSource() {
    static RdmControllerSource source;
    return source;
}

ConfigureFixtureServices configureServices(PatchPageDone onResult) {
    ConfigureFixtureServices s;
    // Assigns the shared base part only; the callbacks special to this page are filled in below.
    static_cast<PatchPageServices&>(s) = defaultPatchPageServices(std::move(onResult));
    s.pickProfile = [](std::vector<FixtureProfile> candidates, const Fixture& fixture,
                       std::function<void(std::optional<FixtureProfile>)> chosen) {
        // With false the list page is used to pick one profile, and its second result, the edited
        // list, is ignored.
        openProfileList(std::move(candidates), fixture, false,
                        [chosen](std::optional<FixtureProfile> p, auto) {
                            if (chosen) chosen(std::move(p));
                        });
    };
    // A missing key gives nullopt, which stays distinct from a stored empty string.
    s.defaultDevice = []() -> std::optional<QString> {
        const QString key = QStringLiteral("default-device-prefs");
        if (!preferences().contains(key)) return std::nullopt;
        return preferences().value(key).toString();
    };
    return s;
}

EditParentFixtureServices editParentServices(PatchPageDone onResult) {
    EditParentFixtureServices s;
    static_cast<PatchPageServices&>(s) = defaultPatchPageServices(std::move(onResult));
    s.editProfiles = [](std::vector<FixtureProfile> profiles, const Fixture& fixture,
                        std::function<void(std::optional<std::vector<FixtureProfile>>)> done) {
        // With true the edited list is what counts and the picked profile is ignored. An empty
        // optional is passed on as it is, so the caller can tell "no list" from "a list with no
        // profiles".
        openProfileList(std::move(profiles), fixture, true,
                        [done](auto, std::optional<std::vector<FixtureProfile>> list) {
                            if (done) done(std::move(list));
                        });
    };
    return s;
}

// The node's own RDM controller, as the auto-patch scans with it.
class NodeRdmScan : public RdmScanSource {
public:
    // Sharing ownership keeps the controller alive for as long as the scan source exists.
    explicit NodeRdmScan(std::shared_ptr<RdmController> c) : _c(std::move(c)) {}
    QFuture<void> discoverAll() override { return _c->discoverAll().future(); }
    // Returns a copy of the port map, so a caller can keep it while the controller's state moves
    // on.
    std::map<int, RdmPortState> ports() const override { return *_c->state(); }

private:
    std::shared_ptr<RdmController> _c;
};

RdmPatchServices rdmServices(PatchPageDone onResult) {
    RdmPatchServices s;
    static_cast<PatchPageServices&>(s) = defaultPatchPageServices(std::move(onResult));
    s.controllerFor = [](const NodeId& node) -> std::shared_ptr<RdmScanSource> {
        // Read at the time of the call, so a source set after the page was opened still applies to
        // its next scan. A source may return null; the page then puts in a controller whose scan
        // fails with a message.
        if (rdmSource()) return rdmSource()(node);
        return std::make_shared<NodeRdmScan>(appContainer().read(rdmControllerProvider(node)));
    };
    return s;
}

// A QML opener's result: its pageResult(QVariant) method, when it has one.
PatchPageDone toTarget(QObject* target) {
    // The target can be destroyed while the page is open; the guarded pointer then turns null and
    // the result is dropped.
    QPointer<QObject> t(target);
    return [t](const PatchPageResult& r) {
        // indexOfMethod() matches the exact normalised signature, so a handler with a typed
        // parameter such as pageResult(int) is not found and is not called.
        if (t && t->metaObject()->indexOfMethod("pageResult(QVariant)") >= 0)
            QMetaObject::invokeMethod(t, "pageResult", Q_ARG(QVariant, r.toVariant()));
    };
}

} // namespace

PatchPageServices defaultPatchPageServices(PatchPageDone onResult) {
    PatchPageServices s;
    s.toast = [](const QString& text, const QColor& color) { toast(text, {.color = color}); };
    // The route is popped first, so an opener that pushes another page from onResult does not have
    // that new page popped instead.
    s.close = [onResult](const PatchPageResult& r) {
        if (auto* nav = AppNavigator::instance()) nav->pop();
        if (onResult) onResult(r);
    };
    s.confirmDelete = [](QObject* context, const QString& title, const QString& text,
                         std::function<void()> confirmed) {
        // The dialog helper takes the text before the title, the reverse of this callback's own
        // order.
        KLDialogs::showActionDialog(context, QStringLiteral("Delete"), KLColors::red, text, title,
                                    {.action = std::move(confirmed)});
    };
    s.showInfo = [](QObject* context, const QString& title, const QString& text) {
        KLDialogs::showInfo(context, text, title);
    };
    s.editNumber = [](QObject* context, const QString& title, int value, int min, int max,
                      std::function<void(int)> apply) {
        // The pad reports a double, and int() cuts towards zero; with isDouble off and whole
        // limits, the value is meant to be whole already.
        NumberPadBottomDrawer pad([apply](double v) { apply(int(v)); }, title, value);
        pad.isDouble = false;
        pad.min = min;
        pad.max = max;
        showNumberPad(context, std::move(pad));
    };
    return s;
}

void openConfigureFixture(ConfigureFixtureArgs args, PatchPageDone onResult) {
    // The route must be chosen before args is moved into the state below.
    const QString route =
        args.newMode ? patch_config_routes::configureFixture : patch_config_routes::editFixture;
    // The state is made without a parent; the page's root takes it over through attachTo().
    auto* state = new ConfigureFixtureState(appContainer(), std::move(args),
                                            configureServices(std::move(onResult)));
    pushStatePage(route, "qrc:/Pages/PatchConfig/ConfigureFixturePage.qml", state,
                  RouteKind::slideLeft);
}

void openMultiConfigure(std::vector<int> fixtureIds, PatchPageDone onResult) {
    auto* state = new MultiConfigureState(appContainer(), std::move(fixtureIds),
                                          defaultPatchPageServices(std::move(onResult)));
    pushStatePage(patch_config_routes::multiConfigure,
                  "qrc:/Pages/PatchConfig/MultiConfigureFixturePage.qml", state,
                  RouteKind::slideLeft);
}

void openRdmPatch(int patchId, PatchPageDone onResult) {
    auto* state = new RdmPatchPageState(appContainer(), patchId, rdmServices(std::move(onResult)));
    pushStatePage(patch_config_routes::rdmPatch, "qrc:/Pages/PatchConfig/RdmPatchPage.qml", state,
                  RouteKind::slideLeft);
}

void openEditParentFixture(int fixtureId, PatchPageDone onResult) {
    auto* state = new EditParentFixtureState(appContainer(), fixtureId,
                                             editParentServices(std::move(onResult)));
    pushStatePage(patch_config_routes::editParentFixture,
                  "qrc:/Pages/PatchConfig/EditParentFixturePage.qml", state, RouteKind::slideLeft);
}

// Replaces the earlier source. An empty function brings back the node's own controller, since the
// lookup tests the source before calling it.
void setRdmControllerSource(RdmControllerSource source) {
    rdmSource() = std::move(source);
}

QObject* PatchConfigPages::configureState(int fixtureId, int patchId, bool newMode,
                                          const QString& name, QObject* resultTarget) {
    ConfigureFixtureArgs args{.fixtureId = fixtureId, .patchId = patchId, .newMode = newMode};
    // An empty name from QML counts as not given, so args.name keeps its default.
    if (!name.isEmpty()) args.name = name;
    auto* s = new ConfigureFixtureState(appContainer(), std::move(args),
                                        configureServices(toTarget(resultTarget)));
    // QML takes ownership of a parentless object returned from an invokable and may
    // garbage-collect it. C++ ownership stops that, and attachTo() then ties its life to the page.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

QObject* PatchConfigPages::multiConfigureState(const QVariantList& fixtureIds,
                                               QObject* resultTarget) {
    std::vector<int> ids;
    for (const auto& v : fixtureIds)
        ids.push_back(v.toInt());
    auto* s = new MultiConfigureState(appContainer(), std::move(ids),
                                      defaultPatchPageServices(toTarget(resultTarget)));
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

QObject* PatchConfigPages::editParentState(int fixtureId, QObject* resultTarget) {
    auto* s = new EditParentFixtureState(appContainer(), fixtureId,
                                         editParentServices(toTarget(resultTarget)));
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

QObject* PatchConfigPages::rdmPatchState(int patchId, QObject* resultTarget) {
    auto* s = new RdmPatchPageState(appContainer(), patchId, rdmServices(toTarget(resultTarget)));
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

} // namespace kl
