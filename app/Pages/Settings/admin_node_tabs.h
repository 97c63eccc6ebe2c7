#pragma once
// The node-side tabs of the admin page: firmware ("OrvanOS"), the Art-Net engine ("Server")
// and the Bluetooth DMX routes ("BLE Routes"). Each tab is a list of lines that the QML draws
// one delegate per kind: {kind: "section"|"tile"|"hint"|"error"|"mono"|"note"|"switch"
// |"heading", label, value, key}. The lines are built from a plain snapshot of the values
// (firmwareLines, serverLines, bleLines), so the texts can be checked without an engine or a
// radio; the states take those snapshots from the application's container when they are made
// and when refreshed. UI thread only; the firmware tab's two switches are the only writes.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble/ble_adapter.h"
#include "Controllers/Network/ble_dmx_transport.h"
#include "Models/Data/firmware_version.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QVariantList>
#include <map>
#include <optional>

namespace kl {

struct FirmwareSnapshot {
    bool remoteLogs = false;
    bool betaChannel = false;
    struct Family {
        QString name;
        std::optional<FirmwareVersion> bundled;
        std::optional<FirmwareVersion> latest;
        std::optional<QString> checksum;
    };
    std::vector<Family> families;
    static FirmwareSnapshot fromPreferences(bool remoteLogs);
};
QVariantList firmwareLines(const FirmwareSnapshot& s);

struct ServerSnapshot {
    bool connected = false;
    QString broadcastIP;
    bool isolateAlive = false;
    std::optional<WallTime> lastPoll;
    qint64 sendsOk = 0, sendsFailed = 0, sendsSkipped = 0;
    QString lastSendError = QStringLiteral("none");
    int lastSendErrno = 0;
    std::optional<WallTime> lastStats;
    bool hardBlocked = false;
    int sendFailureCount = 0;
    bool starting = false, restarting = false, restartQueued = false;
    std::optional<QString> lastError;
    std::optional<QString> lastBindDiagnostic;
    QStringList breadcrumbs;
};
// "never", "just now" (under one second), or whole seconds + "s ago".
QString adminAgo(const std::optional<WallTime>& t, WallTime now);
QVariantList serverLines(const ServerSnapshot& s, WallTime now);

struct BleSnapshot {
    bool transportAvailable = false;
    std::map<Mac, BleAdapterConnectionState> states;
    bool flushRunning = false;
    bool flushHasRoutes = false;
    std::map<NodeId, std::map<int, int>> portConfigs;
    bool routesLoading = false;
    BleRoutes routes;
    std::map<Mac, int> mtu; // negotiated ATT MTU; 23 when absent
};
QVariantList bleLines(const BleSnapshot& s);

// What the three node tabs share: the list of lines the QML draws and the container the
// snapshots are read from.
class NodeTabState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
public:
    QVariantList lines() const { return _lines; }

signals:
    void changed();

protected:
    explicit NodeTabState(ProviderContainer& container, QObject* parent)
        : QObject(parent), _container(container) {}

    ProviderContainer& _container;
    QVariantList _lines;
};

class FirmwareTabState : public NodeTabState {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    explicit FirmwareTabState(ProviderContainer& container = appContainer(),
                              QObject* parent = nullptr);
    bool loading() const { return _loading; }
    Q_INVOKABLE void load();
    // key "remoteLogs" or "betaChannel".
    Q_INVOKABLE void toggle(const QString& key, bool value);

private:
    bool _loading = true;
};

class ServerTabState : public NodeTabState {
    Q_OBJECT
public:
    explicit ServerTabState(ProviderContainer& container = appContainer(),
                            QObject* parent = nullptr);
    Q_INVOKABLE void refresh();
};

class BleRoutesTabState : public NodeTabState {
    Q_OBJECT
public:
    explicit BleRoutesTabState(ProviderContainer& container = appContainer(),
                               QObject* parent = nullptr);
    Q_INVOKABLE void refresh();
};

} // namespace kl
