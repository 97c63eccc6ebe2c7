#pragma once
// What the cue editor's route ("single-fader-config", {request}) declares: it adopts the
// panel page's PanelItemRequest, reads the patch's fixtures and groups once, makes the cue
// body over the editor preview, lets it choose its first target, and then makes the override
// editor's frame in cue mode around it. The frame's answer (a cue, the delete marker or
// nothing) goes back through the request; the page closes itself. UI thread only.

#include "Pages/Show/Queue_Playback/fader_configuration.h"
#include "Pages/Show/Queue_Playback/panel_item_request.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace kl {

class ProviderContainer;

class QueuePlaybackItemFormSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY opened)
    Q_PROPERTY(kl::EffectsPanelFormWrapperState* pageState READ pageState NOTIFY opened)
    Q_PROPERTY(kl::QueuePlaybackItemFormState* body READ body NOTIFY opened)
    Q_PROPERTY(QString errorText READ errorText NOTIFY opened)
public:
    explicit QueuePlaybackItemFormSession(QObject* parent = nullptr);
    ~QueuePlaybackItemFormSession() override;
    QObject* request() const { return _request; }
    void setRequest(QObject* request);
    EffectsPanelFormWrapperState* pageState() const { return _state.get(); }
    QueuePlaybackItemFormState* body() const { return _body.get(); }
    QString errorText() const { return _error; }

    // Tests: the services handed to the frame (none: the application's).
    static void useServices(std::function<OverrideEditorServices()> make);

signals:
    void opened();

private:
    void afterPatch(PatchPtr patch);

    QPointer<PanelItemRequest> _request;
    std::unique_ptr<QueuePlaybackItemFormState> _body;
    std::unique_ptr<EffectsPanelFormWrapperState> _state;
    QString _error;
    FutureGuard _guard;
};

} // namespace kl
