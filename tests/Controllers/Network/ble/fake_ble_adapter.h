/*
 * Keeps the callbacks it is given and calls them directly from the test's methods, with no thread
 * or delay of its own. Status listeners, scans and notifications share one running id and leave
 * their maps when their subscription ends. A link is kept by device id and merely marked inactive,
 * after which its events are dropped. Both kinds of write meet in one method that records, informs
 * the hook and then reports the outcome. Subscriptions hold a plain pointer to the adapter, so it
 * has to outlive them.
 */
#pragma once
// A BleAdapter for tests: the test plays the radio. It advertises records, brings links up and
// down, answers MTU requests and reads, fails chosen writes and notifies values; everything
// the code under test writes is recorded.
#include "Controllers/Network/ble/ble_adapter.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kltest {

class FakeBleAdapter : public kl::BleAdapter {
public:
    struct Write {
        QString deviceId;
        QString characteristic;
        QByteArray bytes;
        bool withResponse = false;
    };
    // Stays in the map after its subscription ends. The flag then stops updates and errors from
    // reaching callbacks that are no longer wanted.
    struct Link {
        std::function<void(kl::BleAdapterConnectionState)> onUpdate;
        kl::BleErrorCallback onError;
        bool active = false;
    };

    // ---- what the test drives ----
    void setStatus(kl::BleAdapterRadioStatus s) {
        // Stored before the listeners run, so one that reads the status during its callback sees
        // the new value.
        status = s;
        for (auto& [id, cb] : statusListeners)
            cb(s);
    }
    // Sends an advertisement to the running scans (matched as the real adapter matches).
    void advertise(const kl::BleScanRecord& record) {
        // A result may make the receiver end its scan, which erases it from the map. Walking a
        // copy keeps the loop and the running callback valid.
        auto copy = scans;
        for (auto& [id, scan] : copy)
            if (auto r = kl::matchScanRecord(record, scan.wanted)) scan.onResult(*r);
    }
    // Reports the error but leaves the scan registered; scanning() turns false when the receiver
    // ends its subscription.
    void failScan(const QString& error) {
        auto copy = scans;
        for (auto& [id, scan] : copy)
            scan.onError(error);
    }
    void linkUp(const QString& deviceId) {
        update(deviceId, kl::BleAdapterConnectionState::connected);
    }
    void linkDown(const QString& deviceId) {
        update(deviceId, kl::BleAdapterConnectionState::disconnected);
    }
    // Does nothing for a device that was never connected to or whose link was given up, so a late
    // error cannot reach an old callback.
    void connectError(const QString& deviceId, const QString& error) {
        auto it = links.find(deviceId);
        if (it != links.end() && it->second.active) it->second.onError(error);
    }
    void notify(const QString& deviceId, const QString& characteristic, const QByteArray& bytes) {
        // Copied for the same reason as the scans: a value may lead the receiver to unsubscribe
        // while the loop runs.
        auto copy = notifications;
        for (auto& [id, n] : copy)
            if (n.deviceId == deviceId && n.characteristic == characteristic) n.onValue(bytes);
    }
    // Returns copies in the order of writing, so front() and back() are the first and last write,
    // and the result survives clearing the record.
    std::vector<Write> writesTo(const QString& characteristic) const {
        std::vector<Write> out;
        for (const auto& w : writes)
            if (w.characteristic == characteristic) out.push_back(w);
        return out;
    }

    // ---- what the test sets ----
    kl::BleAdapterRadioStatus status = kl::BleAdapterRadioStatus::ready;
    std::map<QString, int> mtuByDevice;       // absent: 23
    std::set<QString> failingCharacteristics; // writes to these fail
    std::map<QString, QByteArray> readValues; // characteristic -> value
    std::set<QString> encryptedDevices;
    // Called after each write is recorded (a fake node answering over the link).
    std::function<void(const Write&)> onWrite;

    // ---- what was asked ----
    std::vector<Write> writes;
    std::map<QString, int> connectCalls;
    // Counts subscriptions ended by the code under test. A drop played with linkDown does not add
    // to it.
    std::map<QString, int> disconnects;
    std::map<QString, Link> links;
    int scanStarts = 0;
    bool scanning() const { return !scans.empty(); }

    // ---- BleAdapter ----
    kl::BleSubscription statusStream(std::function<void(kl::BleAdapterRadioStatus)> cb) override {
        const int id = next++;
        statusListeners[id] = cb;
        // The current status is delivered before the subscription is returned, so a new listener
        // does not wait for a change.
        cb(status);
        return kl::BleSubscription([this, id] { statusListeners.erase(id); });
    }
    kl::BleSubscription
    scanForDevices(kl::BleAdapterScanMode, const QStringList& uuids,
                   std::function<void(const kl::BleAdapterScanResult&)> onResult,
                   kl::BleErrorCallback onError) override {
        const int id = next++;
        ++scanStarts;
        // The UUIDs are normalised once here and compared with each advertisement later. An empty
        // list lets every record through. The scan mode is ignored.
        scans[id] = {kl::normalizedUuidSet(uuids), std::move(onResult), std::move(onError)};
        return kl::BleSubscription([this, id] { scans.erase(id); });
    }
    kl::BleSubscription connectToDevice(const QString& deviceId, const QStringList&,
                                        std::function<void(kl::BleAdapterConnectionState)> onUpdate,
                                        kl::BleErrorCallback onError) override {
        ++connectCalls[deviceId];
        // Entered before the callback below runs, so the link can already be driven from inside
        // it. A repeated connect replaces the old callbacks and makes the link active again.
        links[deviceId] = {onUpdate, onError, true};
        onUpdate(kl::BleAdapterConnectionState::connecting);
        // Ending the subscription is how the code under test disconnects. No disconnected state is
        // reported back for it.
        return kl::BleSubscription([this, deviceId] {
            links[deviceId].active = false;
            ++disconnects[deviceId];
        });
    }
    // The requested size is ignored, and the answer comes before this call returns.
    void requestMtu(const QString& deviceId, int,
                    std::function<void(std::optional<int>, QString)> done) override {
        auto it = mtuByDevice.find(deviceId);
        done(it == mtuByDevice.end() ? 23 : it->second, QString());
    }
    // Values are looked up by characteristic alone, so all devices give the same answer. A missing
    // entry is a failed read, while an empty stored value is a successful one.
    void readCharacteristic(const QString&, const QString&, const QString& chr,
                            kl::BleReadDone done) override {
        auto it = readValues.find(chr);
        if (it == readValues.end()) return done(std::nullopt, QStringLiteral("read failed"));
        done(it->second, QString());
    }
    void writeWithResponse(const QString& deviceId, const QString&, const QString& chr,
                           const QByteArray& bytes, kl::BleWriteDone done) override {
        record(deviceId, chr, bytes, true, std::move(done));
    }
    void writeWithoutResponse(const QString& deviceId, const QString&, const QString& chr,
                              const QByteArray& bytes, kl::BleWriteDone done) override {
        record(deviceId, chr, bytes, false, std::move(done));
    }
    kl::BleSubscription subscribeToCharacteristic(const QString& deviceId, const QString&,
                                                  const QString& chr,
                                                  std::function<void(const QByteArray&)> onValue,
                                                  kl::BleErrorCallback) override {
        const int id = next++;
        notifications[id] = {deviceId, chr, std::move(onValue)};
        return kl::BleSubscription([this, id] { notifications.erase(id); });
    }
    bool isLinkEncrypted(const QString& deviceId) const override {
        return encryptedDevices.count(deviceId) != 0;
    }

private:
    struct Scan {
        std::set<QString> wanted;
        std::function<void(const kl::BleAdapterScanResult&)> onResult;
        kl::BleErrorCallback onError;
    };
    struct Notification {
        QString deviceId;
        QString characteristic;
        std::function<void(const QByteArray&)> onValue;
    };
    // Passes a state on to active links only; others are skipped without an error.
    void update(const QString& deviceId, kl::BleAdapterConnectionState s) {
        auto it = links.find(deviceId);
        if (it != links.end() && it->second.active) it->second.onUpdate(s);
    }
    void record(const QString& deviceId, const QString& chr, const QByteArray& bytes,
                bool withResponse, kl::BleWriteDone done) {
        // Recorded before the outcome is known, so writes that are made to fail are found here
        // too.
        writes.push_back({deviceId, chr, bytes, withResponse});
        // Runs before the completion callback, so a reply the hook sends arrives before the writer
        // learns that its write is done.
        if (onWrite) onWrite(writes.back());
        if (done)
            done(failingCharacteristics.count(chr)
                     ? std::optional<QString>(QStringLiteral("GATT error 3"))
                     : std::nullopt);
    }
    // Shared by the three maps below and never reused, so the cleanup of an old subscription
    // cannot remove a newer entry.
    int next = 1;
    std::map<int, std::function<void(kl::BleAdapterRadioStatus)>> statusListeners;
    std::map<int, Scan> scans;
    std::map<int, Notification> notifications;
};

} // namespace kltest
