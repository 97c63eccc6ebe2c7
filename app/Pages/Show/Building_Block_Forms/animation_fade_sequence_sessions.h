#pragma once
// What the routes of the animation, fade and sequence editors open with. Each route's QML
// declares its session with the route's property "request" (a FrameEditorRequest, see
// editor_requests.h); the session adopts the request and makes the page's state over the
// application's container (or the one a test installs), with the row, the show settings and
// the edited frame of the request. The state goes with the page.
//
//   "create-animation-frame", "edit-animation-frame"   AnimationEditorSession
//   "create-fade-frame", "edit-fade-frame"             FadeEditorSession
//   "create-sequence-frame", "edit-sequence-frame"     SequenceEditorSession
//
// UI thread only.

#include "Pages/Show/Building_Block_Forms/animation_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/fade_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/sequence_timeline_form.h"
#include "Pages/Show/editor_requests.h"
#include "Pages/Show/single_show_page.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace kl {

class FrameEditorSessionBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY openedChanged)
public:
    using QObject::QObject;
    QObject* request() const { return _request; }
    // The first request opens the page; later ones are ignored.
    void setRequest(QObject* request);
    FrameEditorRequest* frameRequest() const { return _request; }

    // The answer to the opener: the saved frame, or nothing.
    Q_INVOKABLE void finishWithNothing();
    void finish(const FramePtr& saved);

signals:
    void openedChanged();

protected:
    virtual void open(FrameEditorRequest& request) = 0;

private:
    QPointer<FrameEditorRequest> _request;
};

class AnimationEditorSession : public FrameEditorSessionBase {
    Q_OBJECT
    Q_PROPERTY(kl::AnimationTimelineFormState* pageState READ pageState NOTIFY openedChanged)
public:
    using FrameEditorSessionBase::FrameEditorSessionBase;
    ~AnimationEditorSession() override;
    AnimationTimelineFormState* pageState() const { return _state.get(); }

protected:
    void open(FrameEditorRequest& request) override;

private:
    std::unique_ptr<AnimationTimelineFormState> _state;
};

class FadeEditorSession : public FrameEditorSessionBase {
    Q_OBJECT
    Q_PROPERTY(kl::FadeTimelineFormState* pageState READ pageState NOTIFY openedChanged)
public:
    using FrameEditorSessionBase::FrameEditorSessionBase;
    ~FadeEditorSession() override;
    FadeTimelineFormState* pageState() const { return _state.get(); }

protected:
    void open(FrameEditorRequest& request) override;

private:
    std::unique_ptr<FadeTimelineFormState> _state;
};

class SequenceEditorSession : public FrameEditorSessionBase {
    Q_OBJECT
    Q_PROPERTY(kl::SequenceTimelineFormState* pageState READ pageState NOTIFY openedChanged)
    Q_PROPERTY(kl::TimelinePageState* timeline READ timeline NOTIFY openedChanged)
public:
    using FrameEditorSessionBase::FrameEditorSessionBase;
    ~SequenceEditorSession() override;
    SequenceTimelineFormState* pageState() const { return _state.get(); }
    TimelinePageState* timeline() const { return _timeline.get(); }

protected:
    void open(FrameEditorRequest& request) override;

private:
    // The form first: its watch keeps the sequence holder while the timeline is made.
    std::unique_ptr<SequenceTimelineFormState> _state;
    std::unique_ptr<TimelinePageState> _timeline;
};

} // namespace kl
