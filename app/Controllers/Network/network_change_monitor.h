#pragma once
// Watches the platform's connectivity events and, 2 s after the last of a burst, restarts
// Art-Net when the machine's own address has changed.

#include "Controllers/Helpers/clock.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

class ArtnetServer;

class NetworkChangeMonitor : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> clearRegistry; // keep only connected Bluetooth nodes
        std::function<void()> restartEngine;
        std::function<void(const QString&)> toast;
        std::function<bool()> notificationsSilenced;
    };

    NetworkChangeMonitor(ArtnetServer& server, Actions actions, QObject* parent = nullptr);

    bool seeded() const { return _seeded; }
    std::optional<QString> lastKnownAddress() const { return _last; }

public slots:
    // One platform connectivity event.
    void onConnectivityChanged();

private:
    void seed();
    void check();
    void notify(const QString& text);

    ArtnetServer& _server;
    Actions _actions;
    Timer _pending;
    std::optional<QString> _last;
    bool _seeded = false;
};

} // namespace kl
