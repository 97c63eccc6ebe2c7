/*
 * Turns the destinations of successive frames into paired hold and release calls.
 */
#include "Providers/network/universe_hold.h"

namespace kl {

void UniverseHold::setClaim(Claim claim) {
    release();
    _claim = std::move(claim);
}

void UniverseHold::drive(int universe, const QHostAddress& ip) {
    if (!_claim) return;
    if (_held && _held->first == universe && _held->second == ip) return;
    release();
    _held.emplace(universe, ip);
    _claim(universe, ip, true);
}

void UniverseHold::release() {
    if (!_held) return;
    // Emptied before the claim is called, so a release() from inside the claim finds nothing left
    // to give back.
    const auto held = *std::exchange(_held, std::nullopt);
    if (_claim) _claim(held.first, held.second, false);
}

} // namespace kl
