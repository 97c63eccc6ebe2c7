#pragma once
// The pages of the animation, fade and sequence editors, as the scene editor session opens
// them (kinds "animation", "fade", "sequence"; routes "create-…-frame" and "edit-…-frame"):
// each holds its editor's state (`form`) and the scene editor frame around it (`formState`),
// wired to the request it was opened on. The page owns both; it goes with its route.
//
//   SceneEditorSession { id: session; kind: "fade"; request: route.request }
//   FadeTimelineForm { pageState: session.pageState }
//
// UI thread only.

#include "Pages/Show/Building_Block_Forms/animation_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/fade_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/sequence_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/timeline_form_wrapper.h"
#include "Pages/Show/single_show_page.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace kl {

// The editors' outside world; each part is replaceable in tests.
struct SceneEditorPageServices {
    TimelineFormServices frame;
    // The sliders or colour editor over a fade's end (route "create-fade-frame" or
    // "create-color-frame"); `done` gets the saved frame, or none.
    std::function<void(const QString& route, FramePtr frame, const FrameEditorRequest& opener,
                       std::function<void(std::optional<TimelineFrameData>)> done)>
        openEndEditor;
    // The sequence editor's timeline preview.
    TimelinePageServices timeline;
};

SceneEditorPageServices defaultSceneEditorPageServices(ProviderContainer& container,
                                                       FrameEditorRequest* request);

class AnimationEditorPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::AnimationTimelineFormState* form READ form CONSTANT)
    Q_PROPERTY(kl::TimelineFormWrapperState* formState READ formState CONSTANT)
public:
    AnimationEditorPage(ProviderContainer& container, FrameEditorRequest* request,
                        SceneEditorPageServices services, QObject* parent = nullptr);
    ~AnimationEditorPage() override;
    AnimationTimelineFormState* form() const { return _form; }
    TimelineFormWrapperState* formState() const { return _frame; }

private:
    AnimationTimelineFormState* _form;
    TimelineFormWrapperState* _frame;
};

class FadeEditorPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::FadeTimelineFormState* form READ form CONSTANT)
    Q_PROPERTY(kl::TimelineFormWrapperState* formState READ formState CONSTANT)
public:
    FadeEditorPage(FrameEditorRequest* request, SceneEditorPageServices services,
                   QObject* parent = nullptr);
    FadeTimelineFormState* form() const { return _form; }
    TimelineFormWrapperState* formState() const { return _frame; }

    // A tap on an end tile's options: its neighbour, custom values or a custom colour.
    Q_INVOKABLE void useNeighbour(bool start);
    Q_INVOKABLE void useCustomValues(bool start);
    Q_INVOKABLE void useCustomColor(bool start);

private:
    void openEnd(bool start, bool color);

    QPointer<FrameEditorRequest> _request;
    SceneEditorPageServices _s;
    FadeTimelineFormState* _form;
    TimelineFormWrapperState* _frame;
};

class SequenceEditorPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(kl::SequenceTimelineFormState* form READ form CONSTANT)
    Q_PROPERTY(kl::TimelineFormWrapperState* formState READ formState CONSTANT)
    Q_PROPERTY(kl::TimelinePageState* timeline READ timeline CONSTANT)
public:
    SequenceEditorPage(ProviderContainer& container, FrameEditorRequest* request,
                       SceneEditorPageServices services, QObject* parent = nullptr);
    ~SequenceEditorPage() override;
    SequenceTimelineFormState* form() const { return _form; }
    TimelineFormWrapperState* formState() const { return _frame; }
    TimelinePageState* timeline() const { return _timeline.get(); }

private:
    // The form first: its watch holds the sequence while the timeline watches it too.
    SequenceTimelineFormState* _form;
    TimelineFormWrapperState* _frame;
    std::unique_ptr<TimelinePageState> _timeline;
};

} // namespace kl
