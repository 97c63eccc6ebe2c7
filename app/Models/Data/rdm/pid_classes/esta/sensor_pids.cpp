#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"

#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"

#include <QVariantMap>
#include <algorithm>

namespace kl {

namespace {
QString n(qint64 v) {
    return QString::number(v);
}

// The audit of one sensor: the answer's fields by the table's GET response, as texts.
struct SensorWalk {
    QVariantMap values;
    QString warning;
    QStringList notes;
};

SensorWalk walkSensor(const RDM_PID_CLASS& obj, const RDMRawPidDefinition& definition,
                      bool isDefinition) {
    SensorWalk walk;
    if (!definition.getResponse) return walk;
    int offset = 0;
    for (const auto& item : definition.getResponse->items) {
        qint64 value = 0;
        if (item.type == u"uint8") {
            value = obj.u8(offset);
            offset += 1;
        } else if (item.type == u"uint16") {
            value = obj.u16(offset);
            offset += 2;
        } else if (item.type == u"int16") {
            value = obj.s16(offset);
            offset += 2;
        } else if (isDefinition && item.type == u"string") {
            const QString text = obj.text(offset);
            walk.values.insert(item.name, text);
            const auto length = text.size();
            bool outside = false;
            if (item.minSize && item.maxSize)
                outside = length > *item.maxSize || length < *item.minSize;
            else if (item.minSize)
                outside = length < *item.minSize;
            else if (item.maxSize)
                outside = length > *item.maxSize;
            if (!item.minSize && !item.maxSize) {
                walk.notes << QStringLiteral("Unable to validate ") + item.name +
                                  QStringLiteral(" automatically");
            } else if (outside) {
                walk.notes << item.name + QStringLiteral(" length outside of specified boundaries");
            }
            continue;
        } else {
            continue;
        }
        walk.values.insert(item.name, n(value) + u'\n');
        const auto r = RDM_PID_CLASS::checkRange(item, value);
        if (r.warning.isEmpty()) continue;
        if (isDefinition && item.type != u"int16")
            walk.warning = r.warning;
        else
            walk.notes << item.name + QStringLiteral(": ") + r.warning;
    }
    return walk;
}

// Sensors asked when the device's count is not known: the first five.
constexpr int kProbeWithoutCount = 5;

// How many sensors the audit asks: the count given, else DEVICE_INFO's. Sensor numbers run
// 0 to 254 (0xFF means all sensors), so at most 255.
// Like the sensors' own requests, it goes to the device whatever the asking object's test mode.
PidTask<int> sensorsToAsk(RDMUid uid, Mac mac, std::optional<int> known, RdmPidLink* link) {
    if (known) co_return std::clamp(*known, 0, 255);
    auto info = std::make_shared<RDM_DEVICE_INFO>(uid, mac);
    auto pending = info->send(link);
    co_await pending;
    if (info->acknowledged() && info->pdl() >= 19) co_return info->sensorCount();
    co_return kProbeWithoutCount;
}

RDMItemResponse noSensorData(int i) {
    return {QStringLiteral("Sensor ") + n(i),
            QVariantMap{{QStringLiteral("No Data Found"), QStringLiteral("true")}},
            true,
            {}};
}
} // namespace

RDM_SENSOR_DEFINITION::RDM_SENSOR_DEFINITION(RDMUid uid, Mac mac, int sensorNumber_)
    : RDM_PID_CLASS(rdm_pid::SENSOR_DEFINITION, QStringLiteral("Sensor Definition"), uid, mac),
      sensorNumber(sensorNumber_) {
    buildRDMPacket(QByteArray(1, char(sensorNumber & 0xFF)));
}

PidTask<std::optional<RDMPidResult>> RDM_SENSOR_DEFINITION::testGet(RDMRawPidDefinition definition,
                                                                    RdmPidLink* link) {
    auto keep = self();
    RDMPidResult result{self(), {}, {}, true};
    result.answered = 0;
    auto counting = sensorsToAsk(uid(), mac(), auditSensorCount, link);
    const int count = co_await counting;
    for (int i = 0; i < count; ++i) {
        auto one = std::make_shared<RDM_SENSOR_DEFINITION>(uid(), mac(), i);
        auto pending1 = one->send(link);
        co_await pending1;
        if (!one->acknowledged()) {
            result.items.push_back(noSensorData(i));
            continue;
        }
        ++result.answered;
        auto walk = walkSensor(*one, definition, true);
        result.notes << walk.notes;
        result.items.push_back({QStringLiteral("Sensor ") + n(i), walk.values, true, walk.warning});
    }
    co_return result;
}

QString RDM_SENSOR_DEFINITION::toString() const {
    return QStringLiteral("SENSOR DESCRIPTION\n") + QStringLiteral("Sensor Requested: ") +
           n(u8(0)) + u'\n' + QStringLiteral("Type: ") + n(sensorType()) + u'\n' +
           QStringLiteral("Unit: ") + n(unit()) + u'\n' + QStringLiteral("Prefix: ") + n(prefix()) +
           u'\n' + QStringLiteral("Range Min: ") + n(rangeMinimum()) + u'\n' +
           QStringLiteral("Range Max: ") + n(rangeMaximum()) + u'\n' +
           QStringLiteral("Normal Min: ") + n(normalMinimum()) + u'\n' +
           QStringLiteral("Normal Mac: ") + n(normalMaximum()) + u'\n' +
           QStringLiteral("Recorded Support: ") +
           (recordedValueSupport() ? QStringLiteral("true") : QStringLiteral("false")) + u'\n' +
           QStringLiteral("Description: ") + description() + u'\n';
}

RDM_SENSOR_VALUE::RDM_SENSOR_VALUE(RDMUid uid, Mac mac, int sensorNumber_)
    : RDM_PID_CLASS(rdm_pid::SENSOR_VALUE, QStringLiteral("Sensor Value"), uid, mac),
      sensorNumber(sensorNumber_) {
    settable = true;
    cardKind = RdmCardKind::sensorValue;
    buildRDMPacket(QByteArray(1, char(sensorNumber & 0xFF)));
}

PidTask<void> RDM_SENSOR_VALUE::send(RdmPidLink* link) {
    auto keep = self();
    auto pending2 = RDM_PID_CLASS::send(link);
    co_await pending2;
    if (!responseReceived) co_return;
    definition = makeFollowUp<RDM_SENSOR_DEFINITION>(*this, uid(), mac(), sensorNumber);
    auto pending3 = definition->send(link);
    co_await pending3;
}

PidTask<std::optional<RDMPidResult>> RDM_SENSOR_VALUE::testGet(RDMRawPidDefinition def,
                                                               RdmPidLink* link) {
    auto keep = self();
    RDMPidResult result{self(), {}, {}, true};
    result.answered = 0;
    auto counting = sensorsToAsk(uid(), mac(), auditSensorCount, link);
    const int count = co_await counting;
    for (int i = 0; i < count; ++i) {
        auto one = std::make_shared<RDM_SENSOR_VALUE>(uid(), mac(), i);
        auto pending4 = one->send(link);
        co_await pending4;
        if (!one->acknowledged()) {
            result.items.push_back(noSensorData(i));
            continue;
        }
        ++result.answered;
        auto walk = walkSensor(*one, def, false);
        result.notes << walk.notes;
        result.items.push_back({QStringLiteral("Sensor ") + n(i), walk.values, true, {}});
    }
    co_return result;
}

QString RDM_SENSOR_VALUE::toString() const {
    return QStringLiteral("SENSOR VALUE\n") + QStringLiteral("Sensor #: ") + n(u8(0)) + u'\n' +
           QStringLiteral("Value: ") + n(presentValue()) + u'\n' +
           QStringLiteral("Lowest Value: ") + n(lowestValue()) + u'\n' +
           QStringLiteral("Highest Value: ") + n(highestValue()) + u'\n' +
           QStringLiteral("Recored Value: ") + n(recordedValue()) + u'\n';
}

RDM_RECORD_SENSORS::RDM_RECORD_SENSORS(RDMUid uid, Mac mac, int sensorNumber_)
    : RDM_PID_CLASS(rdm_pid::RECORD_SENSORS, QStringLiteral("Record Sensors"), uid, mac),
      sensorNumber(sensorNumber_) {
    settable = true;
    buildRDMPacket(QByteArray(1, char(sensorNumber & 0xFF)), true);
}

} // namespace kl
