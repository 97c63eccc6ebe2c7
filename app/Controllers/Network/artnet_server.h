#pragma once
// The machine's own IPv4 address on the lighting network and the broadcast address that goes
// with it, and the bound flag that the rest of the application reads as the Art-Net
// connection state. Raw sends and bursts pass through here to the engine controller.

#include "Controllers/Network/network_info.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <memory>
#include <optional>

namespace kl {

class EngineIsolateController;

class ArtnetServer {
public:
    explicit ArtnetServer(
        std::shared_ptr<NetworkInfo> info = std::make_shared<SystemNetworkInfo>());

    // 0 when the addresses were found (the server is then bound), 1 otherwise.
    int startServer();
    void stopServer();

    // Sent only while bound and with a controller. Without an address an ArtPoll goes to the
    // broadcast address; anything else without an address is dropped (a broadcast would reach
    // every node on the network).
    void sendPacket(const QByteArray& bytes, const QString& description,
                    const std::optional<QHostAddress>& address = std::nullopt);
    void sendBurst(int count, const QByteArray& bytes, const QString& description,
                   const std::optional<QHostAddress>& ip = std::nullopt);

    QHostAddress ownAddress() const { return _own; }
    QHostAddress broadcastAddress() const { return _broadcast; }
    bool bound() const { return _bound; }
    void setController(EngineIsolateController* c) { _controller = c; }
    EngineIsolateController* controller() const { return _controller; }
    NetworkInfo& networkInfo() { return *_info; }

    // A broadcast address to use instead of the one derived from the interface (a setting;
    // tests point it at loopback). Empty for none.
    void setBroadcastOverride(const QString& address) { _broadcastOverride = address; }
    // A loopback address taken as the own address when no interface has a usable one (a
    // machine or namespace with only loopback, where a stand-in node answers). Empty: no such
    // fallback, and no address is the "no network" error.
    void setLoopbackFallback(const QString& address) { _loopbackFallback = address; }

    // The platform's Wi-Fi address, or none when it has none usable or the query fails.
    std::optional<QString> currentAddress();
    // The Wi-Fi network name without quotes, or the address when there is no usable name.
    QString networkLabel(const QString& address);

    // Exposed for tests.
    std::optional<QString> findRoutableIp();
    bool ipIsOnLiveInterface(const QString& ip);
    static bool isPrivate172(const QString& ip);

private:
    int updateAddress(); // throws std::runtime_error when no address at all
    QString deriveBroadcast(const QString& ip);
    std::optional<QHostAddress> destinationFor(const QByteArray& bytes,
                                               const std::optional<QHostAddress>& address,
                                               const QString& description);

    std::shared_ptr<NetworkInfo> _info;
    QHostAddress _own{QStringLiteral("0.0.0.0")};
    QHostAddress _broadcast{QStringLiteral("255.255.255.255")};
    bool _bound = false;
    EngineIsolateController* _controller = nullptr;
    QString _broadcastOverride;
    QString _loopbackFallback;
};

} // namespace kl
