/*
 * Bridges an editor page to its C++ state. Setting the request adopts it, runs the subclass's
 * open() to build the state objects, and then emits openedChanged so that bindings read them. The
 * answer travels back through finish() or finishWithNothing() on the same request. The sequence
 * session also builds a timeline, giving it callbacks that look up services in the container when
 * they are called.
 */
#include "Pages/Show/Building_Block_Forms/animation_fade_sequence_sessions.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/fixture_dmx_service.h"

namespace kl {

namespace {
// "show-tracking-enabled", else the negation of the older "show-stale-channel-clear".
bool trackingEnabled() {
    auto& p = preferences();
    if (p.contains(QStringLiteral("show-tracking-enabled")))
        return p.value(QStringLiteral("show-tracking-enabled")).toBool();
    if (p.contains(QStringLiteral("show-stale-channel-clear")))
        return !p.value(QStringLiteral("show-stale-channel-clear")).toBool();
    // With neither key stored, tracking is on. A stored older key of true gives false here.
    return true;
}
} // namespace

void FrameEditorSessionBase::setRequest(QObject* request) {
    if (_request) return;
    auto* r = qobject_cast<FrameEditorRequest*>(request);
    if (!r) return;
    r->setParent(this); // adopted: unanswered, it answers nothing when the page goes
    _request = r;
    // The state must exist before openedChanged goes out, or bindings would read a null pageState.
    open(*r);
    emit openedChanged();
}

void FrameEditorSessionBase::finishWithNothing() {
    if (_request) _request->finish(std::nullopt);
}

void FrameEditorSessionBase::finish(const FramePtr& saved) {
    if (!_request) return;
    // A null frame gives the opener the same answer as finishWithNothing().
    if (saved)
        _request->finish(*saved);
    else
        _request->finish(std::nullopt);
}

AnimationEditorSession::~AnimationEditorSession() = default;

void AnimationEditorSession::open(FrameEditorRequest& r) {
    ProviderContainer& c = timelineContainer();
    _state = std::make_unique<AnimationTimelineFormState>(
        r.row, r.settings, r.frame, c.read(editorDmxOutputServiceProvider),
        c.read(editorDmxSessionProvider));
}

FadeEditorSession::~FadeEditorSession() = default;

void FadeEditorSession::open(FrameEditorRequest& r) {
    _state = std::make_unique<FadeTimelineFormState>(r.row, r.settings, r.insertIndex, r.frame,
                                                     r.fromPlaceholder);
}

SequenceEditorSession::~SequenceEditorSession() {
    // The timeline goes first, the reverse of open(), so the form's watch still keeps the sequence
    // holder while the timeline is torn down.
    _timeline.reset();
    _state.reset();
}

void SequenceEditorSession::open(FrameEditorRequest& r) {
    ProviderContainer& c = timelineContainer();
    ProviderContainer* cp = &c;
    _state = std::make_unique<SequenceTimelineFormState>(c, r.row, r.settings, r.frame);
    TimelinePageServices s;
    s.toast = [](const QString& text, const QColor& color) { toast(text, {.color = color}); };
    // The lambdas outlive this call and hold a plain pointer, so the container must outlive the
    // timeline. The tracking preference is read when a service is made.
    s.makePlaybackService = [cp]() -> std::shared_ptr<TimelinePlaybackService> {
        auto engine = cp->read(artnetEngineProvider);
        return std::make_shared<TimelinePlaybackService>(engine ? engine->controller() : nullptr,
                                                         trackingEnabled());
    };
    s.blackoutUniverse = [cp](int universe) {
        cp->read(dmxOutputServiceProvider)->blackoutUniverse(universe);
    };
    const QString route = r.frame ? QStringLiteral("edit-sequence-frame")
                                  : QStringLiteral("create-sequence-frame");
    _timeline = std::make_unique<TimelinePageState>(c, TimelinePageState::SequenceMode{route}, s);
}

} // namespace kl
