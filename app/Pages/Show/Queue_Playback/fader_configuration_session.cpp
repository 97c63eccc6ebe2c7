/*
 * Turns a panel item request into a working cue editor in two steps. Accepting the request starts
 * a read of its patch, and the result, or a failed read as a null patch, goes to afterPatch. That
 * step builds the body first and then the frame that points at it, or sets an error text instead.
 * Either way the views learn of it through one opened signal. The frame's services come from a
 * replaceable factory, with the application's own as the fallback.
 */
#include "Pages/Show/Queue_Playback/fader_configuration_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Pages/Show/Queue_Playback/midi_mappings_sheet.h"
#include "Pages/Show/Queue_Playback/panel_item_presets.h"
#include "Pages/Show/Queue_Playback/queue_playback_list.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/repos/database_provider.h"

#include <QQmlEngine>

namespace kl {

namespace {
// The function-local static is built on first use and starts empty; an empty function makes
// afterPatch fall back to appServices.
std::function<OverrideEditorServices()>& madeServices() {
    static std::function<OverrideEditorServices()> f;
    return f;
}
OverrideEditorServices appServices(ProviderContainer& c) {
    OverrideEditorServices s;
    s.toast = [](const QString& t) { kl::toast(t, {}); };
    s.close = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    // Keeps a plain pointer to the container, so the container has to outlive the services
    // returned here.
    s.savePreset = [cp = &c](const PanelItemPresetSnapshot& snap) {
        return cp->read(panelItemPresetActionsProvider)->savePreset(snap);
    };
    return s;
}
} // namespace

void QueuePlaybackItemFormSession::useServices(std::function<OverrideEditorServices()> make) {
    madeServices() = std::move(make);
}

QueuePlaybackItemFormSession::QueuePlaybackItemFormSession(QObject* parent) : QObject(parent) {}

QueuePlaybackItemFormSession::~QueuePlaybackItemFormSession() {
    // The frame goes first because it holds a raw pointer to the body.
    _state.reset();
    _body.reset(); // ends the preview and stops the repeater
}

// While a request is held, later ones are ignored, as are null and objects of another type.
// Nothing is emitted here: the properties share opened as their notify signal, and afterPatch
// sends it once they are filled.
void QueuePlaybackItemFormSession::setRequest(QObject* request) {
    if (_request) return;
    auto* r = qobject_cast<PanelItemRequest*>(request);
    if (!r) return;
    _request = r;
    r->setParent(this); // adopted: it answers nothing if the page goes unanswered
    // Copied out so that the read's lambda needs neither the request nor this session.
    const int patchId = r->patchId;
    const ShowStore st = ShowStore::of(*containerOf(this).read(databaseProvider));
    _guard.on(st.reading([st, patchId](SqlSession&) { return loadPatchIn(st, patchId); }))
        .then([this](QFuture<PatchPtr> f) {
            PatchPtr patch;
            try {
                // result() rethrows what the read threw; patch then stays null and afterPatch
                // reports it like a patch that was not found.
                patch = f.result();
            } catch (const std::exception& e) {
                qWarning("Cue editor: could not read the patch: %s", e.what());
            }
            afterPatch(patch);
        });
}

void QueuePlaybackItemFormSession::afterPatch(PatchPtr patch) {
    // The QPointer is null if the request was destroyed during the read; then nothing is built and
    // opened is not emitted.
    if (!_request) return;
    if (!patch) {
        _error = QStringLiteral("Couldn't find the patch of this panel. Please resync your online "
                                "data from the settings page.");
        emit opened();
        return;
    }
    CueEditorSetup setup;
    setup.setTargetsFrom(patch);
    setup.existingNames = _request->categories;
    // The editor gets its own copy, so the request's cue is not the object being edited.
    if (_request->existing)
        setup.existingItem = std::make_shared<QueuePlaybackPanelItem>(*_request->existing);
    _body = std::make_unique<QueuePlaybackItemFormState>(
        setup, setup.existingItem, std::make_unique<EditorPreview>(containerOf(this)));
    // Has to run before targetKey() is read below, since start() chooses the first target; without
    // a target the key becomes an empty string.
    _body->start();
    setup.existingTarget = _body->targetKey().value_or(QString());
    // The answer holds a guarded pointer rather than this session, and does nothing if the request
    // is gone by then.
    QPointer<PanelItemRequest> req = _request;
    setup.answer = [req](std::optional<QueuePlaybackPanelItemPtr> cue) {
        if (!req) return;
        req->finish(cue && *cue ? std::optional<QueuePlaybackPanelItem>(**cue) : std::nullopt);
    };
    _state = std::make_unique<EffectsPanelFormWrapperState>(
        std::move(setup), _body.get(),
        madeServices() ? madeServices()() : appServices(containerOf(this)));
    emit opened();
}

static void registerPanelEditingTypes() {
    qmlRegisterUncreatableType<QueuePlaybackItemFormState>(
        "Kelvora", 1, 0, "QueuePlaybackItemFormState", "made by the route's session");
    qmlRegisterType<QueuePlaybackItemFormSession>("Kelvora", 1, 0, "QueuePlaybackItemFormSession");
    qmlRegisterUncreatableType<MidiMappingsSheetState>("Kelvora", 1, 0, "MidiMappingsSheetState",
                                                       "made by the panel page");
    qmlRegisterUncreatableType<QueuePlaybackListState>("Kelvora", 1, 0, "QueuePlaybackListState",
                                                       "made by its session");
    qmlRegisterType<QueuePlaybackListSession>("Kelvora", 1, 0, "QueuePlaybackListSession");
    qmlRegisterUncreatableType<PanelItemPresetSheetState>(
        "Kelvora", 1, 0, "PanelItemPresetSheetState", "made by the panel page");
    qmlRegisterUncreatableType<PanelAddSheetState>("Kelvora", 1, 0, "PanelAddSheetState",
                                                   "made by the panel page");
}
KL_REGISTER_QML(registerPanelEditingTypes)

} // namespace kl
