/*
 * Turns connectivity events into a reaction only when the address really differs: an event starts
 * a delayed check, which compares the server's present address with the remembered one. A new
 * address clears the registry and then restarts the engine, while a lost one only warns. The
 * constructor takes the first reading, so the starting address does not count as a change.
 */
#include "Controllers/Network/network_change_monitor.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/artnet_server.h"

namespace kl {

namespace {
const QString kLogger = QStringLiteral("NetworkChangeMonitor");
}

NetworkChangeMonitor::NetworkChangeMonitor(ArtnetServer& server, Actions actions, QObject* parent)
    : QObject(parent), _server(server), _actions(std::move(actions)) {
    seed();
}

void NetworkChangeMonitor::seed() {
    _last = _server.currentAddress();
    _seeded = true;
    Logs::debug.print(QStringLiteral("Seeded with IP ") + _last.value_or(QStringLiteral("none")),
                      {.name = kLogger});
}

void NetworkChangeMonitor::onConnectivityChanged() {
    // The new timer takes the place of the pending one: events at 0 s and 1.5 s lead to one check
    // at 3.5 s.
    _pending = kl::clock().singleShot(std::chrono::seconds(2), [this] { check(); });
}

void NetworkChangeMonitor::check() {
    if (!_seeded) return;
    const auto now = _server.currentAddress();
    if (now == _last) return;
    const auto previous = _last;
    // Stored even when there is no address, so losing an address and regaining the same one counts
    // as a change and restarts the engine.
    _last = now;
    if (now) {
        const QString label = _server.networkLabel(*now);
        Logs::warn.print(QStringLiteral("Network changed: %1 -> %2 (%3)")
                             .arg(previous.value_or(QStringLiteral("none")), *now, label),
                         {.name = kLogger});
        notify(QStringLiteral("Network changed to ") + label +
               QStringLiteral(" — reconnecting Art-Net…"));
        if (_actions.clearRegistry) _actions.clearRegistry();
        if (_actions.restartEngine) _actions.restartEngine();
    } else if (previous) {
        Logs::warn.print(QStringLiteral("Wi-Fi lost (was %1)").arg(*previous), {.name = kLogger});
        notify(QStringLiteral("Wi-Fi connection lost — Art-Net output is down."));
    }
}

void NetworkChangeMonitor::notify(const QString& text) {
    // Silencing holds back the toast alone; check() still clears and restarts.
    if (_actions.notificationsSilenced && _actions.notificationsSilenced()) {
        Logs::info.print(QStringLiteral("Network notification silenced by user setting: ") + text,
                         {.name = kLogger});
        return;
    }
    if (_actions.toast) _actions.toast(text);
}

} // namespace kl
