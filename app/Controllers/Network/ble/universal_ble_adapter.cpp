/*
 * Implements the BLE adapter on QtBluetooth, turning Qt signals into callbacks and BleSubscription
 * handles. A scan fills _devices, which connectToDevice() needs to create a controller, so a
 * device must have been seen before it can be connected. The controller then finds the node's
 * service, whose details must be discovered before the link is reported as connected. Reads and
 * acknowledged writes wait in the Link's pending queue until attachService()'s handlers match a
 * signal to them, while notifications go to the Link's listeners.
 */
#include "Controllers/Network/ble/universal_ble_adapter.h"

#include "Controllers/Helpers/logs.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QLowEnergyService>
#ifdef KL_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

namespace kl {

namespace {
const QString kLogger = QStringLiteral("UniversalBleAdapter");

// The id is the key for _devices and _links. Some platforms hide the Bluetooth address and give a
// device UUID instead, so the UUID is used when the address is null.
QString deviceIdOf(const QBluetoothDeviceInfo& info) {
    return info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces)
                                   : info.address().toString();
}

// Qt's UUIDs and those passed in by callers go through the same normalization, so they can be
// compared as plain strings and used as map keys.
QString uuidText(const QBluetoothUuid& uuid) {
    return normalizeBleUuid(uuid.toString(QUuid::WithoutBraces));
}

// Any mode other than powered off counts as ready, including the one in which the adapter is
// merely connectable.
BleAdapterRadioStatus statusOf(QBluetoothLocalDevice::HostMode mode) {
    return mode == QBluetoothLocalDevice::HostPoweredOff ? BleAdapterRadioStatus::poweredOff
                                                         : BleAdapterRadioStatus::ready;
}
} // namespace

UniversalBleAdapter::UniversalBleAdapter(QObject* parent) : QObject(parent) {}

// Subscriptions may outlive the adapter. With the flag false, cancelling a connection later stops
// before it reaches a member that no longer exists.
UniversalBleAdapter::~UniversalBleAdapter() {
    *_alive = false;
    for (auto& [id, link] : _links)
        if (link->controller) link->controller->disconnectFromDevice();
}

bool UniversalBleAdapter::hasAdapter() {
#ifdef KL_HAVE_QTDBUS
    // Without the BlueZ daemon there is no adapter to use; asking QtBluetooth would only make
    // it complain about the missing daemon on the console.
    const auto bus = QDBusConnection::systemBus();
    // The order matters: the interface pointer is tested before it is used, and the service query
    // is made only on a connected bus.
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QStringLiteral("org.bluez")).value())
        return false;
#endif
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}

// Calls onStatus once before returning, then again on each change of the host mode until the
// subscription is cancelled. The presence answer is kept, so an object that found no adapter goes
// on reporting unsupported.
BleSubscription
UniversalBleAdapter::statusStream(std::function<void(BleAdapterRadioStatus)> onStatus) {
    // Asked once per adapter: each answer costs blocking calls on the system bus, and every
    // subscriber (the radio status, the discovery) asks at start.
    if (!_adapterPresent) _adapterPresent = hasAdapter();
    if (!*_adapterPresent) {
        onStatus(BleAdapterRadioStatus::unsupported);
        return BleSubscription([] {});
    }
    // Created on first need and then shared by the subscribers; isLinkEncrypted() also depends on
    // it.
    if (!_local) _local = std::make_unique<QBluetoothLocalDevice>();
    onStatus(_local->isValid() ? statusOf(_local->hostMode()) : BleAdapterRadioStatus::unknown);
    auto connection = QObject::connect(
        _local.get(), &QBluetoothLocalDevice::hostModeStateChanged, this,
        [onStatus](QBluetoothLocalDevice::HostMode mode) { onStatus(statusOf(mode)); });
    return BleSubscription([connection] { QObject::disconnect(connection); });
}

// Results arrive for new devices and for updates of known ones, so onResult can run many times for
// one device. The scan mode is not used.
BleSubscription
UniversalBleAdapter::scanForDevices(BleAdapterScanMode, const QStringList& serviceUuids,
                                    std::function<void(const BleAdapterScanResult&)> onResult,
                                    BleErrorCallback onError) {
    if (_agent) _agent->deleteLater();
    auto* agent = new QBluetoothDeviceDiscoveryAgent(this);
    _agent = agent;
    agent->setLowEnergyDiscoveryTimeout(0); // until stopped
    const auto wanted = normalizedUuidSet(serviceUuids);
    auto handle = [this, wanted, onResult](const QBluetoothDeviceInfo& info) {
        BleScanRecord record;
        record.id = deviceIdOf(info);
        // Name and signal strength stay unset when Qt has none, so a missing value is not taken
        // for an empty name or a reading of 0.
        if (!info.name().isEmpty()) record.name = info.name();
        for (const auto& u : info.serviceUuids())
            record.serviceUuids << uuidText(u);
        const auto data = info.serviceData();
        for (auto it = data.begin(); it != data.end(); ++it)
            record.serviceData[uuidText(it.key())] = it.value();
        if (info.rssi() != 0) record.rssi = info.rssi();
        // Stored before the filter, and renewed with each sighting, so connectToDevice() works
        // from the latest information.
        _devices[record.id] = info;
        if (auto result = matchScanRecord(record, wanted)) {
            onResult(*result);
        } else if (Logs::debug.enabled()) {
            QStringList keys;
            for (const auto& [k, v] : record.serviceData)
                keys << k;
            Logs::debug.print(QStringLiteral("skipping %1 name=%2 services=%3 serviceData=%4")
                                  .arg(record.id, record.name.value_or(QString()),
                                       record.serviceUuids.join(','), keys.join(',')),
                              {.name = kLogger});
        }
    };
    // The agent is the context object of these connections, so the handlers go away together with
    // it.
    connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent, handle);
    connect(
        agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent,
        [handle](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { handle(info); });
    connect(agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, agent,
            [agent, onError](QBluetoothDeviceDiscoveryAgent::Error) {
                if (onError) onError(agent->errorString());
            });
    agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    QPointer<QBluetoothDeviceDiscoveryAgent> guard = agent;
    // Signals are detached before stop(), so no result or error reaches the caller once it has
    // cancelled. The guarded pointer covers an agent that a later scan has already deleted.
    return BleSubscription([guard] {
        if (!guard) return;
        guard->disconnect();
        guard->stop();
        guard->deleteLater();
    });
}

// Connects one service's signals to the Link's queue and listeners. The handlers hold the Link
// weakly, so a signal that arrives after the connection was cancelled finds nothing and is
// ignored.
void UniversalBleAdapter::attachService(const QString& deviceId, QLowEnergyService* service) {
    auto it = _links.find(deviceId);
    if (it == _links.end()) return;
    std::weak_ptr<Link> weak = it->second;
    // Takes the oldest entry with the same characteristic and direction. With a write to A, a read
    // of B and a second write to A waiting, an answer for B skips the first entry, and an answer
    // for A completes the first write, not the second.
    auto popFor = [weak](const QString& chr, bool read) -> std::optional<PendingOp> {
        auto link = weak.lock();
        if (!link) return std::nullopt;
        for (auto p = link->pending.begin(); p != link->pending.end(); ++p)
            if (p->characteristic == chr && p->read == read) {
                // Moved out and erased before the caller's callback runs, so that callback may
                // queue another operation without disturbing the search.
                PendingOp op = std::move(*p);
                link->pending.erase(p);
                return op;
            }
        return std::nullopt;
    };
    connect(service, &QLowEnergyService::characteristicWritten, this,
            [popFor](const QLowEnergyCharacteristic& c, const QByteArray&) {
                if (auto op = popFor(uuidText(c.uuid()), false); op && op->writeDone)
                    op->writeDone(std::nullopt);
            });
    connect(service, &QLowEnergyService::characteristicRead, this,
            [popFor](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                if (auto op = popFor(uuidText(c.uuid()), true); op && op->readDone)
                    op->readDone(value, QString());
            });
    connect(service, &QLowEnergyService::characteristicChanged, this,
            [weak](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                auto link = weak.lock();
                if (!link) return;
                auto l = link->listeners.find(uuidText(c.uuid()));
                if (l == link->listeners.end()) return;
                // Works on a copy because a callback may subscribe or cancel, which changes the
                // list being walked.
                const auto copy = l->second;
                for (const auto& [id, cb] : copy)
                    cb(value);
            });
    connect(service, &QLowEnergyService::errorOccurred, this,
            [this, weak](QLowEnergyService::ServiceError error) {
                // The signal names no characteristic, so the error goes to the operation that has
                // waited longest.
                if (auto link = weak.lock())
                    failPending(*link, QStringLiteral("GATT error %1").arg(int(error)));
            });
}

// Completes one operation, the oldest, through the callback that fits its direction; an empty
// queue is left alone. The entry leaves the queue before its callback runs.
void UniversalBleAdapter::failPending(Link& link, const QString& error) {
    if (link.pending.empty()) return;
    PendingOp op = std::move(link.pending.front());
    link.pending.pop_front();
    if (op.read && op.readDone) op.readDone(std::nullopt, error);
    if (!op.read && op.writeDone) op.writeDone(error);
}

// Reports connecting at once, and connected only after four steps: the controller connects,
// services are discovered, the service object is created and its details arrive. Reporting earlier
// would let callers read or write characteristics that Qt does not know yet. Errors go to onError,
// and the returned subscription closes the link.
BleSubscription
UniversalBleAdapter::connectToDevice(const QString& deviceId, const QStringList& serviceUuids,
                                     std::function<void(BleAdapterConnectionState)> onUpdate,
                                     BleErrorCallback onError) {
    onUpdate(BleAdapterConnectionState::connecting);
    auto dev = _devices.find(deviceId);
    // Both onUpdate and onError have then run before this function returns, so the caller must be
    // ready for them before it holds the subscription.
    if (dev == _devices.end()) {
        onError(QStringLiteral("device %1 was not seen by a scan").arg(deviceId));
        return BleSubscription([] {});
    }
    auto link = std::make_shared<Link>();
    _links[deviceId] = link;
    auto* controller = QLowEnergyController::createCentral(dev->second, this);
    link->controller = controller;
    // Shared by the handlers of this one attempt. connected means that the caller was told so, not
    // that the radio link is up; connectFinished means that the attempt was settled, by success,
    // error or timeout.
    struct Flags {
        bool servicesDiscovered = false;
        bool connected = false;
        bool connectFinished = false;
        Timer timeout;
    };
    auto flags = std::make_shared<Flags>();
    // Only the first requested service is looked for; with an empty list the first one the device
    // offers is taken.
    const QString wanted = serviceUuids.isEmpty() ? QString() : normalizeBleUuid(serviceUuids[0]);
    QPointer<QLowEnergyController> guard = controller;

    auto linkUp = [flags, onUpdate, guard] {
        if (!guard) return;
        if (flags->servicesDiscovered) {
            flags->connected = true;
            onUpdate(BleAdapterConnectionState::connected);
            return;
        }
        guard->discoverServices();
    };
    connect(controller, &QLowEnergyController::connected, this, [flags, linkUp] {
        flags->connectFinished = true;
        // The timeout covers the radio connection alone; service discovery starts after it has
        // been cancelled.
        flags->timeout.cancel();
        linkUp();
    });
    connect(controller, &QLowEnergyController::discoveryFinished, this,
            [this, deviceId, flags, onUpdate, onError, wanted, guard] {
                if (!guard) return;
                QLowEnergyService* svc = nullptr;
                for (const auto& uuid : guard->services()) {
                    if (!wanted.isEmpty() && uuidText(uuid) != wanted) continue;
                    // The controller becomes the parent of the service object, so deleting the
                    // controller deletes the service too.
                    svc = guard->createServiceObject(uuid, guard);
                    break;
                }
                if (!svc) {
                    onError(QStringLiteral("service discovery found no node service"));
                    return;
                }
                auto it = _links.find(deviceId);
                if (it == _links.end()) return; // cancelled meanwhile
                it->second->services[uuidText(svc->serviceUuid())] = svc;
                // Handlers are attached before the details are requested, so the service is ready
                // for use when connected is reported.
                attachService(deviceId, svc);
                connect(svc, &QLowEnergyService::stateChanged, this,
                        [flags, onUpdate](QLowEnergyService::ServiceState s) {
                            // The service passes through other states on the way; its
                            // characteristics can be used from this one on.
                            if (s != QLowEnergyService::RemoteServiceDiscovered) return;
                            flags->servicesDiscovered = true;
                            flags->connected = true;
                            onUpdate(BleAdapterConnectionState::connected);
                        });
                svc->discoverDetails();
            });
    connect(controller, &QLowEnergyController::disconnected, this, [deviceId, flags, onUpdate] {
        // Only a link that was reported as connected can report a drop. This also swallows the
        // signal that may follow the timeout's own disconnect, so the caller sees just the error.
        if (!flags->connected) {
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("ignoring pre-connect disconnect echo for ") +
                                      deviceId,
                                  {.name = kLogger});
            return;
        }
        flags->connected = false;
        flags->servicesDiscovered = false;
        onUpdate(BleAdapterConnectionState::disconnected);
    });
    connect(controller, &QLowEnergyController::errorOccurred, this,
            [flags, onError, guard](QLowEnergyController::Error) {
                flags->connectFinished = true;
                flags->timeout.cancel();
                onError(guard ? guard->errorString() : QStringLiteral("controller gone"));
            });
    // connectFinished is set before the disconnect, so a later cancel does not try to close the
    // same attempt again.
    flags->timeout = kl::clock().singleShot(kConnectTimeout, [flags, onError, guard] {
        flags->connectFinished = true;
        if (guard) guard->disconnectFromDevice();
        onError(QStringLiteral("connect timed out after 10 s"));
    });
    // Started after all handlers are in place, so that no early signal is lost.
    controller->connectToDevice();

    auto alive = _alive;
    // The timer lives in the shared flags and can be cancelled even when the adapter is gone;
    // everything after the _alive test needs the adapter.
    return BleSubscription([this, alive, deviceId, flags, guard, link] {
        flags->timeout.cancel();
        if (!*alive) return;
        if (guard) {
            // The handlers are removed first, so closing the link here sends no disconnected
            // update to the caller who asked for it. The close is skipped once an attempt has
            // ended in an error or timeout.
            guard->disconnect(this);
            if (flags->connected || !flags->connectFinished) guard->disconnectFromDevice();
            guard->deleteLater();
        }
        failPending(*link, QStringLiteral("disconnected"));
        auto it = _links.find(deviceId);
        // The pointer is compared because a newer connection to the same device may have taken the
        // entry; cancelling the old one must not remove it.
        if (it != _links.end() && it->second == link) _links.erase(it);
    });
}

void UniversalBleAdapter::requestMtu(const QString& deviceId, int,
                                     std::function<void(std::optional<int>, QString)> done) {
    // The platform negotiates the MTU itself when the link comes up; report what it agreed.
    auto it = _links.find(deviceId);
    if (it == _links.end() || !it->second->controller) {
        done(std::nullopt, QStringLiteral("not connected"));
        return;
    }
    // Qt returns -1 while the size is unknown, and the error text is empty in that case too, so
    // callers have to check that the number is positive.
    done(it->second->controller->mtu(), QString());
}

// Returns null when there is no link, when the service was not found on it, or when the service
// object has since been deleted with its controller.
QLowEnergyService* UniversalBleAdapter::service(const QString& deviceId,
                                                const QString& serviceUuid) const {
    auto it = _links.find(deviceId);
    if (it == _links.end()) return nullptr;
    auto s = it->second->services.find(normalizeBleUuid(serviceUuid));
    return s == it->second->services.end() ? nullptr : s->second.data();
}

void UniversalBleAdapter::readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                             const QString& characteristicUuid, BleReadDone done) {
    auto* svc = service(deviceId, serviceUuid);
    const auto chr =
        svc ? svc->characteristic(QBluetoothUuid(characteristicUuid)) : QLowEnergyCharacteristic();
    // Checked before anything is queued, because an entry without a request behind it would get no
    // answer of its own.
    if (!svc || !chr.isValid()) {
        done(std::nullopt, QStringLiteral("characteristic %1 not found").arg(characteristicUuid));
        return;
    }
    // The Link exists here, since service() just found the service in it. The entry is queued
    // before the request, so an answer finds it waiting.
    _links[deviceId]->pending.push_back(
        {normalizeBleUuid(characteristicUuid), true, {}, std::move(done)});
    svc->readCharacteristic(chr);
}

void UniversalBleAdapter::write(const QString& deviceId, const QString& serviceUuid,
                                const QString& characteristicUuid, const QByteArray& bytes,
                                bool withResponse, BleWriteDone done) {
    auto* svc = service(deviceId, serviceUuid);
    const auto chr =
        svc ? svc->characteristic(QBluetoothUuid(characteristicUuid)) : QLowEnergyCharacteristic();
    if (!svc || !chr.isValid()) {
        if (done) done(QStringLiteral("characteristic %1 not found").arg(characteristicUuid));
        return;
    }
    const QByteArray copy(bytes);
    if (withResponse) {
        _links[deviceId]->pending.push_back(
            {normalizeBleUuid(characteristicUuid), false, std::move(done), {}});
        svc->writeCharacteristic(chr, copy, QLowEnergyService::WriteWithResponse);
    } else {
        svc->writeCharacteristic(chr, copy, QLowEnergyService::WriteWithoutResponse);
        // No acknowledgement comes for this kind of write, so done without an error means that the
        // bytes were handed to Qt, not that the node received them.
        if (done) done(std::nullopt);
    }
}

void UniversalBleAdapter::writeWithResponse(const QString& deviceId, const QString& serviceUuid,
                                            const QString& characteristicUuid,
                                            const QByteArray& bytes, BleWriteDone done) {
    write(deviceId, serviceUuid, characteristicUuid, bytes, true, std::move(done));
}

void UniversalBleAdapter::writeWithoutResponse(const QString& deviceId, const QString& serviceUuid,
                                               const QString& characteristicUuid,
                                               const QByteArray& bytes, BleWriteDone done) {
    write(deviceId, serviceUuid, characteristicUuid, bytes, false, std::move(done));
}

// Adds a listener to the Link, then asks the device to notify by writing the characteristic's
// configuration descriptor. Without that descriptor the error callback runs before the return and
// the subscription does nothing.
BleSubscription UniversalBleAdapter::subscribeToCharacteristic(
    const QString& deviceId, const QString& serviceUuid, const QString& characteristicUuid,
    std::function<void(const QByteArray&)> onValue, BleErrorCallback onError) {
    auto* svc = service(deviceId, serviceUuid);
    const auto chr =
        svc ? svc->characteristic(QBluetoothUuid(characteristicUuid)) : QLowEnergyCharacteristic();
    const auto cccd =
        chr.isValid() ? chr.clientCharacteristicConfiguration() : QLowEnergyDescriptor();
    if (!svc || !cccd.isValid()) {
        if (onError)
            onError(QStringLiteral("notifications of %1 not available").arg(characteristicUuid));
        return BleSubscription([] {});
    }
    const QString key = normalizeBleUuid(characteristicUuid);
    // Function objects cannot be compared, so the number is what cancelling uses to find its own
    // entry in the list.
    const int id = _nextListener++;
    std::weak_ptr<Link> weak = _links[deviceId];
    // Registered before the descriptor is written, so that the first notification already has a
    // receiver.
    _links[deviceId]->listeners[key].emplace_back(id, std::move(onValue));
    svc->writeDescriptor(cccd, QLowEnergyCharacteristic::CCCDEnableNotification);
    QPointer<QLowEnergyService> guard = svc;
    return BleSubscription([weak, key, id, guard, cccd] {
        if (auto link = weak.lock())
            std::erase_if(link->listeners[key], [id](const auto& e) { return e.first == id; });
        // After a drop the service is no longer in this state and a descriptor write could not
        // reach the device, so only the local listener is removed.
        if (guard && guard->state() == QLowEnergyService::RemoteServiceDiscovered)
            guard->writeDescriptor(cccd, QLowEnergyCharacteristic::CCCDDisable);
    });
}

// Answers from the pairing status the local adapter has for the device's address, where every
// value but Unpaired counts as true. It is false for a device no scan has seen, and until
// statusStream() has created _local.
bool UniversalBleAdapter::isLinkEncrypted(const QString& deviceId) const {
    auto dev = _devices.find(deviceId);
    if (dev == _devices.end() || !_local) return false;
    return _local->pairingStatus(dev->second.address()) != QBluetoothLocalDevice::Unpaired;
}

} // namespace kl
