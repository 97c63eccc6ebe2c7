#include "Controllers/Helpers/connection_status.h"

#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"

#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QPointer>
#include <QPromise>
#include <QSocketNotifier>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kl {

// ---------------------------------------------------------------------------------------------
// TcpReachabilityChecker

TcpReachabilityChecker::Target TcpReachabilityChecker::targetFromSettings() {
    Target t{.host = QStringLiteral("1.1.1.1"), .port = 53, .timeout = Millis(5000)};
    auto& settings = preferences();
    const QString host = settings.value(QLatin1String(hostKey)).toString().trimmed();
    if (!host.isEmpty()) t.host = host;
    bool ok = false;
    const int port = settings.value(QLatin1String(portKey)).toInt(&ok);
    if (ok && port > 0 && port <= 65535) t.port = static_cast<quint16>(port);
    const int timeout = settings.value(QLatin1String(timeoutKey)).toInt(&ok);
    if (ok && timeout > 0) t.timeout = Millis(timeout);
    return t;
}

TcpReachabilityChecker::TcpReachabilityChecker(std::optional<Target> fixed, QObject* parent)
    : ReachabilityChecker(parent), _fixed(std::move(fixed)) {}

namespace {
// One connection attempt; answers once and then deletes itself.
class ReachabilityProbe : public QObject {
public:
    using Answer = std::function<void(InternetStatus)>;
    ReachabilityProbe(const TcpReachabilityChecker::Target& target, Answer answer)
        : _answer(std::move(answer)) {
        _socket = new QTcpSocket(this);
        // A proxy would answer for the internet instead of the internet itself; and asking
        // the system for one starts its proxy library and thread.
        _socket->setProxy(QNetworkProxy::NoProxy);
        connect(_socket, &QTcpSocket::connected, this,
                [this] { finish(InternetStatus::connected); });
        connect(_socket, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError) { finish(InternetStatus::disconnected); });
        _timeout =
            clock().singleShot(target.timeout, [this] { finish(InternetStatus::disconnected); });
        _socket->connectToHost(target.host, target.port);
    }

private:
    void finish(InternetStatus status) {
        if (_done) return;
        _done = true;
        _timeout.cancel();
        _socket->abort();
        auto answer = std::move(_answer);
        deleteLater();
        guarded([&] { answer(status); });
    }

    QTcpSocket* _socket = nullptr;
    Answer _answer;
    Timer _timeout;
    bool _done = false;
};
} // namespace

void TcpReachabilityChecker::checkStatus(Done done) {
    const Target target = _fixed ? *_fixed : targetFromSettings();
    QPointer<TcpReachabilityChecker> self(this);
    new ReachabilityProbe(target, [self, done = std::move(done)](InternetStatus status) {
        if (self) {
            const bool changed = self->_last != status;
            self->_last = status;
            if (changed) emit self->statusChanged(status);
        }
        if (done) done(status);
    });
}

// ---------------------------------------------------------------------------------------------
// NetworkInformationMonitor

void NetworkInformationMonitor::start() {
    if (_started) return;
    _started = true;
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        Logs::debug.print("No connectivity backend; no change events",
                          {.name = QStringLiteral("ConnectionStatus")});
        return;
    }
    if (auto* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability) { emit changed(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this,
                [this](QNetworkInformation::TransportMedium) { emit changed(); });
    }
}

// ---------------------------------------------------------------------------------------------
// NetlinkConnectivityMonitor

NetlinkConnectivityMonitor::~NetlinkConnectivityMonitor() {
    delete _notifier;
#ifdef Q_OS_LINUX
    if (_fd >= 0) ::close(_fd);
#endif
}

void NetlinkConnectivityMonitor::start() {
#ifdef Q_OS_LINUX
    if (_fd >= 0) return;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        Logs::debug.print("No netlink socket; no connectivity events",
                          {.name = QStringLiteral("ConnectionStatus")});
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        Logs::debug.print("The netlink socket could not subscribe; no connectivity events",
                          {.name = QStringLiteral("ConnectionStatus")});
        return;
    }
    _fd = fd;
    _notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
#endif
}

void NetlinkConnectivityMonitor::drain() {
#ifdef Q_OS_LINUX
    // Only the kernel may speak here: a message from any other sender is dropped.
    bool any = false;
    alignas(nlmsghdr) char buffer[8192];
    while (true) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(_fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // ENOBUFS: messages were lost while the queue was full; something did change.
            if (errno == ENOBUFS) any = true;
            if (errno == EINTR || errno == ENOBUFS) continue;
            break; // EAGAIN: drained
        }
        if (n == 0) break;
        if (fromLength != sizeof from || from.nl_pid != 0) continue;
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            switch (h->nlmsg_type) {
            case RTM_NEWLINK:
            case RTM_DELLINK:
            case RTM_NEWADDR:
            case RTM_DELADDR:
                any = true;
                break;
            default:
                break;
            }
        }
    }
    if (any) emit changed();
#endif
}

// ---------------------------------------------------------------------------------------------
// ConnectionStatusSingleton

ConnectionStatusSingleton::ConnectionStatusSingleton(std::unique_ptr<ReachabilityChecker> checker,
                                                     std::unique_ptr<ConnectivityMonitor> monitor,
                                                     QObject* parent)
    : QObject(parent), _checker(std::move(checker)), _monitor(std::move(monitor)) {
    if (!_checker) _checker = std::make_unique<TcpReachabilityChecker>();
    if (!_monitor) _monitor = std::make_unique<ConnectivityMonitor>();
}

ConnectionStatusSingleton::~ConnectionStatusSingleton() = default;

ConnectionStatusSingleton& ConnectionStatusSingleton::instance() {
    // Process-wide for the whole run (also a QML singleton instance), never deleted.
#ifdef Q_OS_LINUX
    using PlatformMonitor = NetlinkConnectivityMonitor;
#else
    using PlatformMonitor = NetworkInformationMonitor;
#endif
    static ConnectionStatusSingleton* singleton = new ConnectionStatusSingleton(
        std::make_unique<TcpReachabilityChecker>(), std::make_unique<PlatformMonitor>());
    return *singleton;
}

void ConnectionStatusSingleton::initialize() {
    if (!_subscribed) {
        _subscribed = true;
        connect(_checker.get(), &ReachabilityChecker::statusChanged, this,
                [this](InternetStatus status) { applyStatus(status); });
        connect(_monitor.get(), &ConnectivityMonitor::changed, this, [this] { checkConnection(); });
        _monitor->start();
    }
    if (!_recheckTimer.active())
        _recheckTimer = clock().periodic(recheckPeriod, [this] { checkConnection(); });
    checkConnection();
}

QFuture<bool> ConnectionStatusSingleton::checkConnection() {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QPointer<ConnectionStatusSingleton> self(this);
    _checker->checkStatus([self, promise](InternetStatus status) {
        bool value = false;
        if (self) {
            value = self->_hasConnection;
            if ((status == InternetStatus::connected) != self->_hasConnection)
                value = self->applyStatus(status);
        }
        promise->addResult(value);
        promise->finish();
    });
    return future;
}

bool ConnectionStatusSingleton::applyStatus(InternetStatus status) {
    const bool connected = status == InternetStatus::connected;
    Logs::debug.print(QStringLiteral("Connectivity changed: ") +
                      (connected ? QStringLiteral("true") : QStringLiteral("false")));
    const bool before = _hasConnection;
    _hasConnection = connected;
    if (before != connected) emit connectionChanged(connected);
    return _hasConnection;
}

QFuture<bool> networkNotificationsSilenced() {
    const bool silenced =
        preferences().value(QStringLiteral("silence-network-notifications"), false).toBool();
    QPromise<bool> promise;
    QFuture<bool> future = promise.future();
    promise.start();
    promise.addResult(silenced);
    promise.finish();
    return future;
}

} // namespace kl
