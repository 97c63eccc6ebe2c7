/*
 * Builds the three editor pages by pairing a form, which holds the edited content, with a frame
 * around it that names, times and saves it. Each constructor makes the form first, fills a
 * configuration from the request and the form, then hands that to the frame. From then on the
 * frame calls back into the form to create items and presets, while the form's change signals tell
 * the frame that there is something to save. The default services supply navigation, output and
 * playback, and a fade end is edited on a further page whose answer comes back through a callback.
 */
#include "Pages/Show/Building_Block_Forms/animation_fade_sequence_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/ShowPlayback/bake_or_load.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/fixture_dmx_service.h"

namespace kl {

namespace {

// The part of the configuration that is the same for all three editors. The callbacks that create
// items and presets are left empty here, and each page sets them before it builds its frame.
TimelineFormConfig frameConfig(const FrameEditorRequest& r, const QString& defaultName) {
    TimelineFormConfig cfg;
    cfg.frame = r.frame;
    cfg.defaultFrameTimeMs = r.settings.defaultFrameTime;
    cfg.defaultName = defaultName;
    cfg.existingBlock = r.existingBlock;
    return cfg;
}
} // namespace

// The container is kept by pointer inside several of these functions, so it must outlive the
// services and the pages that hold them. The request is used only for the frame's services; the
// end editor gets its opener at the time of the call.
SceneEditorPageServices defaultSceneEditorPageServices(ProviderContainer& container,
                                                       FrameEditorRequest* request) {
    SceneEditorPageServices s;
    s.frame = defaultTimelineFormServices(container, request);
    s.openEndEditor = [](const QString& route, FramePtr frame, const FrameEditorRequest& opener,
                         std::function<void(std::optional<TimelineFrameData>)> done) {
        auto* nav = AppNavigator::instance();
        // Custom values open the sliders editor under the fade's own route name.
        const QUrl url = Kelvora::pageUrl(route == QLatin1String("create-fade-frame")
                                              ? QStringLiteral("create-custom-frame")
                                              : route);
        // The callback is answered even when no page can be opened, with the same empty value as
        // leaving without saving, so the opener needs no separate case.
        if (!nav || url.isEmpty()) {
            done(std::nullopt);
            return;
        }
        // The end editor gets a request of its own, owned by the navigator and not by the page
        // that asked. It takes over the show, row, fixtures and settings, but the frame is the
        // fade's end, and the result goes to the callback rather than to the opener's own result
        // handler.
        auto* r = new FrameEditorRequest(nav);
        r->showId = opener.showId;
        r->row = opener.row;
        r->fixtures = opener.fixtures;
        r->settings = opener.settings;
        r->frame = std::move(frame);
        r->onResult = std::move(done);
        // The request is complete before the push, since the pushed page is handed only a pointer
        // to it. The route keeps the fade's name even where the address is that of the custom
        // editor.
        nav->push(route, url, RouteKind::slideUp,
                  {{QStringLiteral("request"), QVariant::fromValue<QObject*>(r)}});
    };
    ProviderContainer* cp = &container;
    s.timeline.toast = [](const QString& text, const QColor& color) {
        toast(text, {.color = color});
    };
    // Each call makes a new playback service. If there is no engine it is built with a null
    // controller instead of not being built at all.
    s.timeline.makePlaybackService = [cp]() -> std::shared_ptr<TimelinePlaybackService> {
        auto engine = cp->read(artnetEngineProvider);
        return std::make_shared<TimelinePlaybackService>(engine ? engine->controller() : nullptr,
                                                         showTrackingEnabled());
    };
    // The sequence's own frame sheet opens the scene editors as the timeline's does.
    s.timeline.routeExists = [](const QString& r) { return !Kelvora::pageUrl(r).isEmpty(); };
    s.timeline.openEditor = [](const QString& route, const QString& pageRoute,
                               FrameEditorRequest* r) {
        pushRequestPage(route, pageRoute, r, RouteKind::slideUp);
    };
    s.timeline.blackoutUniverse = [cp](int universe) {
        cp->read(dmxOutputServiceProvider)->blackoutUniverse(universe);
    };
    // The presets strip over the sequence's row: its search page and the preset editor.
    s.timeline.presets.routeExists = s.timeline.routeExists;
    // The route doubles as the page's route here. The preset editor slides in from the side, and
    // any other page slides up.
    s.timeline.presets.pushRequest = [](const QString& route, QObject* request) {
        pushRequestPage(route, route, request,
                        route == QLatin1String("edit-preset") ? RouteKind::slideLeft
                                                              : RouteKind::slideUp);
    };
    // This copies the function as it is now, so it has to come after the timeline's toast is set;
    // an earlier copy would be empty. The same holds for routeExists above.
    s.timeline.presets.toast = s.timeline.toast;
    return s;
}

// ---- the animation editor ----

AnimationEditorPage::AnimationEditorPage(ProviderContainer& container, FrameEditorRequest* request,
                                         SceneEditorPageServices services, QObject* parent)
    : QObject(parent) {
    // The form comes before the configuration because its default name and hold time go into it.
    // Both the form and the frame have this page as their parent, so neither is deleted by hand.
    _form = new AnimationTimelineFormState(request->row, request->settings, request->frame,
                                           container.read(editorDmxOutputServiceProvider),
                                           container.read(editorDmxSessionProvider), this);
    TimelineFormConfig cfg = frameConfig(*request, _form->defaultName());
    AnimationTimelineFormState* form = _form;
    // The callbacks hold the form itself, since they need nothing else of the page. The name and
    // duration come from the frame at the time of saving, the content from the form.
    cfg.createTimelineItem = [form](const QString& n, int ms) {
        return form->createTimelineItem(n, ms);
    };
    cfg.createPreset = [form](const QString& c, const QString& n, int ms) {
        return form->createPreset(c, n, ms);
    };
    // The hold time travels both ways: the form's value is the starting one, and later changes in
    // the frame are written back to the form.
    cfg.holdTimeMs = _form->holdTimeMs();
    cfg.onHoldTimeChanged = [form](int ms) { form->setHoldTime(ms); };
    // The configuration is moved away here, so everything the frame needs must be set above this
    // line.
    _frame = new TimelineFormWrapperState(std::move(cfg), std::move(services.frame), this);
    TimelineFormWrapperState* frame = _frame;
    // The form's current answer is passed on rather than a fixed true, so the mark can also be
    // taken back. The frame is the context, which ends the connection when either object is
    // destroyed.
    connect(_form, &AnimationTimelineFormState::editedChanged, _frame,
            [frame, form] { frame->setBodyEdited(form->edited()); });
}

// This body runs before the base class deletes the children, so the form still exists when it is
// closed.
AnimationEditorPage::~AnimationEditorPage() {
    // Closing (saved or not) ends the preview before the frame answers nothing.
    _form->close();
}

// ---- the fade editor ----

FadeEditorPage::FadeEditorPage(FrameEditorRequest* request, SceneEditorPageServices services,
                               QObject* parent)
    : QObject(parent), _request(request), _s(std::move(services)) {
    // The form also gets the insert position and whether the request came from a placeholder,
    // which the other two editors don't take.
    _form = new FadeTimelineFormState(request->row, request->settings, request->insertIndex,
                                      request->frame, request->fromPlaceholder, this);
    TimelineFormConfig cfg = frameConfig(*request, _form->defaultName());
    FadeTimelineFormState* form = _form;
    cfg.createTimelineItem = [form](const QString& n, int ms) {
        return form->createTimelineItem(n, ms);
    };
    cfg.createPreset = [form](const QString& c, const QString& n, int ms) {
        return form->createPreset(c, n, ms);
    };
    // The frame's services are copied, not moved, because the page keeps the whole set: openEnd
    // needs its end editor later on.
    _frame = new TimelineFormWrapperState(std::move(cfg), _s.frame, this);
    TimelineFormWrapperState* frame = _frame;
    connect(_form, &FadeTimelineFormState::endsChanged, _frame,
            [frame, form] { frame->setBodyEdited(form->edited()); });
}

// Takes effect at once in the form, with no page to open. The other two options go through openEnd
// and change the end only when a frame is saved.
void FadeEditorPage::useNeighbour(bool start) {
    _form->useNeighbour(start);
}

void FadeEditorPage::useCustomValues(bool start) {
    openEnd(start, false);
}

void FadeEditorPage::useCustomColor(bool start) {
    openEnd(start, true);
}

// The form supplies the frame to begin with, so the editor opens on a value for that end. For
// example, a custom colour on the start calls customFrameFor(true, true) and opens
// "create-color-frame". A request that has gone, or a missing end editor, makes the tap do
// nothing.
void FadeEditorPage::openEnd(bool start, bool color) {
    if (!_request || !_s.openEndEditor) return;
    // The answer may arrive after this page is closed. The guarded pointer is then null and the
    // result is dropped, where a plain one would dangle.
    QPointer<FadeTimelineFormState> form(_form);
    _s.openEndEditor(color ? QStringLiteral("create-color-frame")
                           : QStringLiteral("create-fade-frame"),
                     _form->customFrameFor(start, color), *_request,
                     [form, start](std::optional<TimelineFrameData> saved) {
                         // Left without saving: the end stays as it was.
                         if (!form || !saved) return;
                         // The saved value is copied into a new shared frame, so the form doesn't
                         // depend on the callback's argument, which ends with the call.
                         form->setEnd(start, std::make_shared<TimelineFrameData>(*saved));
                     });
}

// ---- the sequence editor ----

SequenceEditorPage::SequenceEditorPage(ProviderContainer& container, FrameEditorRequest* request,
                                       SceneEditorPageServices services, QObject* parent)
    : QObject(parent) {
    // Unlike the fade's form, this one takes the container, and it has to exist before the
    // timeline at the end of this constructor is built.
    _form = new SequenceTimelineFormState(container, request->row, request->settings,
                                          request->frame, this);
    TimelineFormConfig cfg = frameConfig(*request, _form->defaultName());
    SequenceTimelineFormState* form = _form;
    cfg.createTimelineItem = [form](const QString& n, int ms) {
        return form->createTimelineItem(n, ms);
    };
    cfg.createPreset = [form](const QString& c, const QString& n, int ms) {
        return form->createPreset(c, n, ms);
    };
    cfg.holdTimeMs = _form->holdTimeMs();
    cfg.onHoldTimeChanged = [form](int ms) { form->setHoldTime(ms); };
    _frame = new TimelineFormWrapperState(std::move(cfg), std::move(services.frame), this);
    TimelineFormWrapperState* frame = _frame;
    // Each signal copies the new hold time into the frame and marks the body as edited outright,
    // where the other editors ask their form. The connection is made only after both objects are
    // built, so a signal sent during their construction leaves no mark.
    connect(_form, &SequenceTimelineFormState::holdTimeChanged, _frame, [frame, form] {
        frame->setHoldTimeMs(form->holdTimeMs());
        frame->setBodyEdited(true);
    });
    // A request that carries a frame is an edit and one without is a new sequence; the timeline is
    // told which through the route name.
    const QString route = request->frame ? QStringLiteral("edit-sequence-frame")
                                         : QStringLiteral("create-sequence-frame");
    _timeline = std::make_unique<TimelinePageState>(
        container, TimelinePageState::SequenceMode{route}, std::move(services.timeline));
}

// Ends the timeline while the form is still alive, since the form is a child that the base class
// deletes after this. The sequence thus stays held by the form's watch until the timeline has let
// go of it.
SequenceEditorPage::~SequenceEditorPage() {
    _timeline.reset();
}

} // namespace kl
