#pragma once
// The swipe that closes a swipeable page: it must start at the page's left edge, and closes
// the page when it has travelled far enough to the right.

#include <QObject>
#include <algorithm>

namespace kl {

class SwipeBackGesture : public QObject {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool active READ active NOTIFY offsetChanged)
public:
    static constexpr double edgeWidth = 20.0;    // where a swipe may start
    static constexpr double closeFraction = 0.3; // of the page width

    using QObject::QObject;

    // Returns whether the gesture takes this press.
    Q_INVOKABLE bool press(double x, double pageWidth);
    Q_INVOKABLE void move(double x);
    // Returns whether the page should close.
    Q_INVOKABLE bool release();
    Q_INVOKABLE void cancel();

    double offset() const { return _active ? std::max(0.0, _x - _startX) : 0.0; }
    bool active() const { return _active; }

signals:
    void offsetChanged();

private:
    bool _active = false;
    double _startX = 0, _x = 0, _width = 0;
};

} // namespace kl
