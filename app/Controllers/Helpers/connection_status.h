#pragma once
// The application's online flag. ConnectionStatusSingleton watches the platform's connectivity
// events and an internet reachability check, re-checks every 30 s, and broadcasts each change
// of the flag (connectionChanged). One process-wide instance (instance()); tests build their
// own with fake parts.
//
// The reachability check only tries to open a TCP connection to one host and port from the
// preference store (kl::preferences(): "connectivity-check-host", "connectivity-check-port";
// default 1.1.1.1:53) and closes it again: nothing is sent over it.

#include "Controllers/Helpers/clock.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace kl {

enum class InternetStatus { connected, disconnected };

// Answers whether the internet is reachable.
class ReachabilityChecker : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(InternetStatus)>;
    explicit ReachabilityChecker(QObject* parent = nullptr) : QObject(parent) {}
    // Calls done exactly once, at once or later on the calling thread.
    virtual void checkStatus(Done done) = 0;

signals:
    // A status the checker learned on its own (for the TCP checker: a check whose answer
    // differs from the previous answer).
    void statusChanged(kl::InternetStatus status);
};

// Tries a TCP connection to host:port; connected when it opens within the timeout.
class TcpReachabilityChecker final : public ReachabilityChecker {
    Q_OBJECT
public:
    struct Target {
        QString host;
        quint16 port = 0;
        Millis timeout{5000};
    };
    static constexpr const char* hostKey = "connectivity-check-host";
    static constexpr const char* portKey = "connectivity-check-port";
    static constexpr const char* timeoutKey = "connectivity-check-timeout-ms";
    // The target from the preference store, with the defaults for missing or bad values.
    static Target targetFromSettings();

    // Without a fixed target each check reads the preference store.
    explicit TcpReachabilityChecker(std::optional<Target> fixed = std::nullopt,
                                    QObject* parent = nullptr);
    void checkStatus(Done done) override;

private:
    std::optional<Target> _fixed;
    std::optional<InternetStatus> _last;
};

// Platform connectivity change events (interface up/down, network switched).
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityMonitor(QObject* parent = nullptr) : QObject(parent) {}
    virtual void start() {}

signals:
    void changed();
};

// Over QNetworkInformation; when the platform has no backend there are simply no events.
class NetworkInformationMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    void start() override;

private:
    bool _started = false;
};

// Linux: the kernel's own route messages (a link going up or down, an address added or
// removed), read from a netlink socket. Unlike the platform backends behind
// QNetworkInformation it needs no desktop bus or GLib's I/O library, which would cost the
// start-up some megabytes of resident memory, and it also reports a changed address, which
// the Art-Net engine needs to know about. One changed() per batch of messages.
class NetlinkConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    using ConnectivityMonitor::ConnectivityMonitor;
    ~NetlinkConnectivityMonitor() override;
    void start() override;
    // False when the socket could not be opened (then there are no events).
    bool listening() const { return _fd >= 0; }

private:
    void drain();

    int _fd = -1;
    QSocketNotifier* _notifier = nullptr;
};

class ConnectionStatusSingleton : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasConnection READ hasConnection NOTIFY connectionChanged)
public:
    static constexpr Millis recheckPeriod{30000};

    ConnectionStatusSingleton(std::unique_ptr<ReachabilityChecker> checker,
                              std::unique_ptr<ConnectivityMonitor> monitor,
                              QObject* parent = nullptr);
    ~ConnectionStatusSingleton() override;

    // The process-wide instance, with the TCP checker and the platform monitor.
    static ConnectionStatusSingleton& instance();

    // Subscribes to the checker and the monitor, starts the 30 s re-check (once) and checks
    // once now. Calling it again only checks again.
    void initialize();
    // Asks the checker; the future gives hasConnection after the answer was applied.
    QFuture<bool> checkConnection();
    bool hasConnection() const { return _hasConnection; }

    ReachabilityChecker& checker() { return *_checker; }
    ConnectivityMonitor& monitor() { return *_monitor; }

signals:
    // The broadcast stream of the flag: emitted only when it changes.
    void connectionChanged(bool hasConnection);

private:
    bool applyStatus(InternetStatus status);

    std::unique_ptr<ReachabilityChecker> _checker;
    std::unique_ptr<ConnectivityMonitor> _monitor;
    bool _hasConnection = false;
    bool _subscribed = false;
    Timer _recheckTimer;
};

// The preference "silence-network-notifications" (false when missing).
QFuture<bool> networkNotificationsSilenced();

} // namespace kl
