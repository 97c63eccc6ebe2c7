#pragma once
// A tick source that needs no screen: one tick per display frame (60 Hz) from the application
// clock, so animations run in tests on virtual time and in the application without a window.

#include "Controllers/Helpers/clock.h"

#include <functional>
#include <memory>

namespace kl {

class Ticker {
public:
    // Called with the time elapsed since start().
    using TickCallback = std::function<void(Micros elapsed)>;

    explicit Ticker(TickCallback onTick) : _onTick(std::move(onTick)) {}
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // (Re)starts ticking; the first tick comes one frame later.
    void start();
    void stop();
    bool isTicking() const { return _timer.active(); }

    static constexpr Micros framePeriod{16'667};

private:
    TickCallback _onTick;
    Monotonic _startedAt{};
    Timer _timer;
};

struct KLTicker {
    static std::unique_ptr<Ticker> createTicker(Ticker::TickCallback onTick) {
        return std::make_unique<Ticker>(std::move(onTick));
    }
};

} // namespace kl
