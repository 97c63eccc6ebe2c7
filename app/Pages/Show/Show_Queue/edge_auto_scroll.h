#pragma once
// EdgeAutoScroll: while a tile is dragged in "Move Cues" or a pointer plays the show-queue
// page's override strip, a pointer within 50 px of the window's left or right edge scrolls the
// strip under it by 100 px, animated linearly over 200 ms on the injectable clock. A step left
// at offset 0, or right with nothing left to scroll, is dropped.
//
//   EdgeAutoScroll { id: edge; onOffsetChanged: grid.contentX = offset }   // QML
//   edge.pointerMoved(sceneX, window.width, grid.contentX, grid.contentWidth - grid.width)
//
// UI thread only.
#include "Controllers/Helpers/clock.h"

#include <QObject>

namespace kl {

// -100, +100 or 0 for a pointer at `x` in a window `width` wide over a strip at `offset` of
// `maxOffset` (a negative maximum counts as 0).
int edgeScrollStep(double x, double width, double offset, double maxOffset);

class EdgeAutoScroll : public QObject {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int kEdge = 50;
    static constexpr int kStep = 100;
    static constexpr std::chrono::milliseconds kDuration{200};
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit EdgeAutoScroll(QObject* parent = nullptr) : QObject(parent) {}

    double offset() const { return _offset; }
    bool running() const { return _tick.active(); }
    // Starts a step's animation from `offset`; answers the step taken (0: none).
    Q_INVOKABLE int pointerMoved(double x, double width, double offset, double maxOffset);
    Q_INVOKABLE void stop();

signals:
    void offsetChanged();
    void runningChanged();

private:
    void advance();

    double _offset = 0, _from = 0, _to = 0;
    std::int64_t _startMs = 0;
    Timer _tick;
};

} // namespace kl
