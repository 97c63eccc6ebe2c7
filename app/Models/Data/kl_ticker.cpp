#include "Models/Data/kl_ticker.h"

namespace kl {

void Ticker::start() {
    _timer.cancel();
    _startedAt = clock().monotonic();
    _timer = clock().periodic(framePeriod, [this] {
        const auto elapsed = std::chrono::duration_cast<Micros>(clock().monotonic() - _startedAt);
        // A copy: the callback may stop or destroy this ticker.
        auto onTick = _onTick;
        if (onTick) onTick(elapsed);
    });
}

void Ticker::stop() {
    _timer.cancel();
}

} // namespace kl
