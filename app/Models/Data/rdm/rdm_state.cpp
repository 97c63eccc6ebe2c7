#include "Models/Data/rdm/rdm_state.h"

#include <QDateTime>

namespace kl {

namespace {
QString opt(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString timeText(const std::optional<WallTime>& t) {
    if (!t) return QStringLiteral("null");
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<Millis>(t->time_since_epoch()).count(), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}
} // namespace

QString toString(RdmDiscoveryStatus s) {
    switch (s) {
    case RdmDiscoveryStatus::inProgress:
        return QStringLiteral("RdmDiscoveryStatus.inProgress");
    case RdmDiscoveryStatus::complete:
        return QStringLiteral("RdmDiscoveryStatus.complete");
    case RdmDiscoveryStatus::failed:
        return QStringLiteral("RdmDiscoveryStatus.failed");
    }
    return {};
}

QString toString(RdmResponseStatus s) {
    switch (s) {
    case RdmResponseStatus::ack:
        return QStringLiteral("RdmResponseStatus.ack");
    case RdmResponseStatus::ackTimer:
        return QStringLiteral("RdmResponseStatus.ackTimer");
    case RdmResponseStatus::nack:
        return QStringLiteral("RdmResponseStatus.nack");
    case RdmResponseStatus::timeout:
        return QStringLiteral("RdmResponseStatus.timeout");
    }
    return {};
}

RdmDeviceSummary RdmDeviceSummary::mergedWith(const RdmDeviceSummary& n) const {
    RdmDeviceSummary s = *this;
    if (n.label) s.label = n.label;
    if (n.deviceModelId) s.deviceModelId = n.deviceModelId;
    if (n.address) s.address = n.address;
    if (n.footprint) s.footprint = n.footprint;
    if (n.sensorCount) s.sensorCount = n.sensorCount;
    if (n.personalityCount) s.personalityCount = n.personalityCount;
    if (n.subDeviceCount) s.subDeviceCount = n.subDeviceCount;
    if (n.productCategory) s.productCategory = n.productCategory;
    return s;
}

QString RdmDeviceSummary::toString() const {
    return QStringLiteral("RdmDeviceSummary(label: ") + label.value_or(QStringLiteral("null")) +
           QStringLiteral(", deviceModelId: ") + opt(deviceModelId) +
           QStringLiteral(", address: ") + opt(address) + QStringLiteral(", footprint: ") +
           opt(footprint) + QLatin1Char(')');
}

QByteArray RdmPidValue::data() const {
    if (!response) return {};
    if (overflowData) return *overflowData;
    return response->parameterData();
}

QString RdmPidValue::toString() const {
    QString s = QStringLiteral("RdmPidValue(pid: 0x") + rdm_pid::hex4(pid) +
                QStringLiteral(", fetchedAt: ") + timeText(fetchedAt) +
                QStringLiteral(", lastStatus: ") + kl::toString(lastStatus);
    if (nackReason) s += QStringLiteral(", nackReason: 0x") + rdm_pid::hex4(*nackReason);
    return s + QLatin1Char(')');
}

const RdmPidValue* RdmDeviceState::valueFor(int pid, int subDevice) const {
    const auto it = pidValues.find(rdmValueKey(pid, subDevice));
    return it == pidValues.end() ? nullptr : &it->second;
}

QString RdmDeviceState::toString() const {
    return QStringLiteral("RdmDeviceState(uid: ") + uid.toString() + QStringLiteral(", summary: ") +
           (summary ? summary->toString() : QStringLiteral("null")) + QStringLiteral(", pids: ") +
           QString::number(supportedPids ? supportedPids->size() : 0) + QLatin1Char(')');
}

const RdmDeviceState* RdmPortState::device(const RDMUid& uid) const {
    for (const auto& d : devices)
        if (d.uid == uid) return &d;
    return nullptr;
}

QString RdmPortState::toString() const {
    return QStringLiteral("RdmPortState(port: ") + QString::number(port) +
           QStringLiteral(", universe: ") + QString::number(universe) +
           QStringLiteral(", devices: ") + QString::number(devices.size()) +
           QStringLiteral(", status: ") + kl::toString(status) + QLatin1Char(')');
}

std::optional<RdmDeviceSummary> rdmSummaryFromFrame(const RDMPacket& f) {
    if (f.portIdResponseType() != int(rdm::ResponseType::ack)) return std::nullopt;
    RdmDeviceSummary s;
    switch (f.pid()) {
    case rdm_pid::DEVICE_INFO:
        if (f.pdl() < 19) return std::nullopt;
        s.deviceModelId = f.pdU16(2);
        s.productCategory = f.pdU16(4);
        s.footprint = f.pdU16(10);
        s.personalityCount = f.pdByte(13);
        s.address = f.pdU16(14);
        s.subDeviceCount = f.pdU16(16);
        s.sensorCount = f.pdByte(18);
        return s;
    case rdm_pid::DEVICE_LABEL:
        if (f.pdl() == 0) return std::nullopt;
        s.label = f.getStringFromPD();
        return s;
    case rdm_pid::DMX_START_ADDRESS:
        if (f.pdl() < 2) return std::nullopt;
        s.address = f.pdU16(0);
        return s;
    default:
        return std::nullopt;
    }
}

} // namespace kl
