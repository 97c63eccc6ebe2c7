#pragma once
// What a node's RDM controller knows, as immutable values: one RdmPortState per node port,
// holding one RdmDeviceState per discovered device (in discovery order), which holds the
// device's RdmDeviceSummary and one RdmPidValue per PID and sub-device answered. A change
// makes new records; nothing published is changed in place, so a reader always sees one
// consistent snapshot. UI thread.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/rdm/rdm.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kl {

enum class RdmDiscoveryStatus { inProgress, complete, failed };
QString toString(RdmDiscoveryStatus s); // "RdmDiscoveryStatus.complete"

enum class RdmResponseStatus { ack, ackTimer, nack, timeout };
QString toString(RdmResponseStatus s); // "RdmResponseStatus.ackTimer"

struct RdmDeviceSummary {
    std::optional<QString> label;
    std::optional<int> deviceModelId;
    std::optional<int> address;
    std::optional<int> footprint;
    std::optional<int> sensorCount;
    std::optional<int> personalityCount;
    std::optional<int> subDeviceCount;
    std::optional<int> productCategory;

    bool operator==(const RdmDeviceSummary&) const = default;
    // Each field of `newer` that is present replaces this one's.
    RdmDeviceSummary mergedWith(const RdmDeviceSummary& newer) const;
    QString toString() const;
};

struct RdmPidValue {
    int pid = 0;
    int subDevice = 0;
    std::optional<RDMPacket> response; // the last ACK, kept when later attempts fail
    std::optional<WallTime> fetchedAt;
    RdmResponseStatus lastStatus = RdmResponseStatus::timeout;
    std::optional<int> nackReason;
    WallTime lastAttemptAt{};
    std::optional<Micros> ackTimerEstimate;
    std::optional<QByteArray> overflowData;

    // The frame, estimate and overflow data are not compared.
    bool operator==(const RdmPidValue& o) const {
        return pid == o.pid && subDevice == o.subDevice && fetchedAt == o.fetchedAt &&
               lastStatus == o.lastStatus && nackReason == o.nackReason &&
               lastAttemptAt == o.lastAttemptAt;
    }
    RdmPidValue withStatus(RdmResponseStatus s) const {
        RdmPidValue v = *this;
        v.lastStatus = s;
        return v;
    }
    // The ACK's parameter data, assembled (overflow data when present); empty without one.
    QByteArray data() const;
    QString toString() const;
};

inline int rdmValueKey(int pid, int subDevice) {
    return pid | (subDevice << 16);
}

struct RdmDeviceState {
    RDMUid uid;
    std::optional<RdmDeviceSummary> summary;
    std::optional<std::vector<int>> supportedPids;
    std::map<int, RdmPidValue> pidValues; // key rdmValueKey(pid, subDevice)
    int missedTods = 0;
    std::optional<std::vector<RDMUid>> proxiedChildren;
    std::optional<RDMUid> proxyUid;
    std::set<int> naughtyPids;

    static RdmDeviceState fresh(const RDMUid& uid, std::optional<RDMUid> proxy = std::nullopt) {
        RdmDeviceState d;
        d.uid = uid;
        d.proxyUid = proxy;
        return d;
    }
    const RdmPidValue* valueFor(int pid, int subDevice = 0) const;
    bool hasDiscrepancy() const { return !naughtyPids.empty(); }
    bool operator==(const RdmDeviceState&) const = default;
    QString toString() const;
};

struct RdmPortState {
    int port = 0;
    int universe = 0;
    std::vector<RdmDeviceState> devices; // discovery order; one entry per UID
    RdmDiscoveryStatus status = RdmDiscoveryStatus::inProgress;
    std::optional<WallTime> updated;

    const RdmDeviceState* device(const RDMUid& uid) const;
    bool operator==(const RdmPortState&) const = default;
    QString toString() const;
};

using RdmPortMap = std::map<int, RdmPortState>;

// One row of the device list.
struct RDMStoreInfo {
    RDMUid uid;
    QString label = QStringLiteral("RDM Device");
    std::optional<int> address;
    std::optional<int> footprint;
    std::optional<QString> categoryName;
    std::optional<int> pendingPid;
    std::optional<WallTime> pendingSince;
    std::optional<Micros> pendingEstimate;
};

// Summary facts from an ACK of DEVICE_INFO (PDL >= 19), DEVICE_LABEL (PDL > 0) or
// DMX_START_ADDRESS (PDL >= 2); nothing for any other frame. Reads stay within the PDL.
std::optional<RdmDeviceSummary> rdmSummaryFromFrame(const RDMPacket& frame);

} // namespace kl
