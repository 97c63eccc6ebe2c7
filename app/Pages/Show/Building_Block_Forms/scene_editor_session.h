#pragma once
// SceneEditorSession: what a scene editor's route file declares. It takes the route's
// "request" (a FrameEditorRequest), adopts it, and makes the editor's page state with the
// factory registered for its `kind` ("sliders", "color", "graph", ...), over the timeline's
// container. The state (the frame's state among its children) goes with the page; a request
// never answered by then answers nothing.
//
//   SceneEditorSession { id: session; kind: "color"; request: route.request }
//   Loader { active: session.pageState !== null; sourceComponent: ColorTimelineForm {
//            pageState: session.pageState } }
//
// Editors register their factory once, from a static initialiser of their module:
//   registerSceneEditor("color", [](ProviderContainer& c, FrameEditorRequest* r, QObject* p) {
//       return new ColorTimelineFormState(c, r, p); });
// UI thread only.

#include "Pages/Show/editor_requests.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <functional>

namespace kl {

class ProviderContainer;

using SceneEditorFactory = std::function<QObject*(ProviderContainer& container,
                                                  FrameEditorRequest* request, QObject* parent)>;
void registerSceneEditor(const QString& kind, SceneEditorFactory factory);
// The page state of an editor of `kind` over `request` (adopted by the state); none for an
// unknown kind or no request.
QObject* makeSceneEditor(const QString& kind, ProviderContainer& container,
                         FrameEditorRequest* request, QObject* parent);

// The editor of a preset ("edit-preset"): "color" or "graph" by its effect type, else "sliders".
QString sceneEditorKindForPreset(const EffectPreset& preset);

class SceneEditorSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY openedChanged)
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY openedChanged)
    Q_PROPERTY(QObject* pageState READ pageState NOTIFY openedChanged)
    // The kind that was opened: for "preset", the editor of the preset's effect type.
    Q_PROPERTY(QString openedKind READ openedKind NOTIFY openedChanged)
public:
    explicit SceneEditorSession(QObject* parent = nullptr);
    ~SceneEditorSession() override;
    QString kind() const { return _kind; }
    void setKind(const QString& kind);
    QObject* request() const { return _request; }
    void setRequest(QObject* request);
    QObject* pageState() const { return _state; }
    QString openedKind() const { return _openedKind; }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void openedChanged();

private:
    QString _kind;
    QString _openedKind;
    QPointer<QObject> _request;
    QObject* _state = nullptr;
    bool _complete = false;
};

} // namespace kl
