#pragma once
// The view state that the parts of one timeline page share: the zoom, the slider's window, the
// scenes picked in multiple selection, the one-shot request to stop the preview, and the
// multiple-selection, dragging, drag-mode and progress values. Each is a small holder behind an
// auto-disposed provider: leaving the timeline page drops them all, and the next page starts
// from the initial values.
//
//   kl::Watch<kl::TimelineZoomNotifier> zoom = container.watch(kl::timelineZoomProvider);
//   zoom->setZoom(0.5);
//
// Scenes are compared field by field (TimelineFrameData::sameFields), never by hash code, so
// two different scenes can never be taken for one another.
// UI thread only.

#include "Models/Data/timeline_item.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <vector>

namespace kl {

class TimelineZoomNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY changed)
public:
    double value() const { return _value; }
    // Ignores a value that is not a number, not above 0, or equal to the current one to 10
    // significant digits. True when the zoom changed.
    Q_INVOKABLE bool setZoom(double zoom);

signals:
    void changed();

private:
    double _value = 1.0;
};

class TimelineRangeSliderNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(double start READ start NOTIFY changed)
    Q_PROPERTY(double end READ end NOTIFY changed)
public:
    double start() const { return _start; }
    double end() const { return _end; }
    void set(double start, double end);

signals:
    void changed();

private:
    double _start = 0.0;
    double _end = 50.0;
};

class TimelineSelectionsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    const std::vector<FramePtr>& frames() const { return _frames; }
    int count() const { return int(_frames.size()); }
    // Appended as given, even when the list holds it already.
    void addFrame(const FramePtr& frame);
    // Every entry with the same fields goes.
    void removeFrame(const TimelineFrameData& frame);
    bool contains(const TimelineFrameData& frame) const;
    std::vector<FramePtr> clear();
    // By row id, then by layout index.
    void sort();

signals:
    void changed();

private:
    std::vector<FramePtr> _frames;
};

// One boolean of the page (kill switch, multiple selection, dragging, drag mode).
class TimelineFlagNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE set NOTIFY changed)
public:
    explicit TimelineFlagNotifier(bool initial = false, QObject* parent = nullptr)
        : QObject(parent), _value(initial) {}
    bool value() const { return _value; }
    void set(bool value);
    Q_INVOKABLE bool toggle();

signals:
    void changed();

private:
    bool _value;
};

class TimelineProgressNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY changed)
public:
    double value() const { return _value; }
    void set(double value);

signals:
    void changed();

private:
    double _value = 0.0;
};

extern Provider<TimelineZoomNotifier> timelineZoomProvider;
extern Provider<TimelineRangeSliderNotifier> timelineRangeSliderProvider;
extern Provider<TimelineSelectionsNotifier> timelineSelectionsProvider;
extern Provider<TimelineFlagNotifier> timelineKillSwitchProvider;
extern Provider<TimelineFlagNotifier> timelineMultiSelectProvider;
extern Provider<TimelineFlagNotifier> timelineDraggingProvider;
// Starts true: scene cards can be dragged.
extern Provider<TimelineFlagNotifier> timelineDragModeProvider;
extern Provider<TimelineProgressNotifier> timelineProgressProvider;

} // namespace kl
