/*
 * Keeps a table from editor kind to factory and opens a page state from it for each session. QML
 * may set the properties in either order: the setters only store them, and componentComplete does
 * the opening. A request that comes after completion runs componentComplete again. Once a state
 * exists both setters do nothing, so a session keeps the editor it opened. The session owns the
 * state, and the state owns the request.
 */
#include "Pages/Show/Building_Block_Forms/scene_editor_session.h"
#include "Controllers/Helpers/page_container.h"

#include "Pages/Show/timeline_sessions.h"

#include <map>

namespace kl {

namespace {
// A function-local static is built on the first call, so static initialisers in other modules can
// register in whatever order they run.
std::map<QString, SceneEditorFactory>& factories() {
    static std::map<QString, SceneEditorFactory> f;
    return f;
}
} // namespace

QString sceneEditorKindForPreset(const EffectPreset& preset) {
    const QString type = preset.effect ? preset.effect->type : QString();
    if (type == QLatin1String("color")) return QStringLiteral("color");
    if (type == QLatin1String("graph")) return QStringLiteral("graph");
    return QStringLiteral("sliders");
}

void registerSceneEditor(const QString& kind, SceneEditorFactory factory) {
    // Registering a kind a second time replaces its earlier factory.
    factories()[kind] = std::move(factory);
}

QObject* makeSceneEditor(const QString& kind, ProviderContainer& container,
                         FrameEditorRequest* request, QObject* parent) {
    const auto it = factories().find(kind);
    if (it == factories().end() || !request) return nullptr;
    QObject* state = it->second(container, request, parent);
    // The page owns the request from now on: it answers when the page goes.
    if (state) request->setParent(state);
    return state;
}

SceneEditorSession::SceneEditorSession(QObject* parent) : QObject(parent) {}

SceneEditorSession::~SceneEditorSession() {
    // The state was made with a null parent, so no QObject parent deletes it; the request goes
    // with it as its child.
    delete _state;
}

void SceneEditorSession::setKind(const QString& kind) {
    if (_state || kind == _kind) return;
    _kind = kind;
    emit openedChanged();
}

void SceneEditorSession::setRequest(QObject* request) {
    if (_state || request == _request) return;
    _request = request;
    emit openedChanged();
    // A request that arrives after the page was made still opens it.
    if (_complete) componentComplete();
}

void SceneEditorSession::componentComplete() {
    _complete = true;
    if (_state || !_request) return;
    auto* request = qobject_cast<FrameEditorRequest*>(_request.data());
    _openedKind = _kind;
    // With kind "preset", a block whose effect type is "graph" opens "graph", and a block with no
    // effect opens "sliders". Without an existing block the kind stays "preset" and is looked up
    // as it is.
    if (_kind == QLatin1String("preset") && request && request->existingBlock)
        _openedKind = sceneEditorKindForPreset(*request->existingBlock);
    _state = makeSceneEditor(_openedKind, containerOf(this), request, nullptr);
    emit openedChanged();
}

} // namespace kl
