#include "Models/Data/rdm/pid_classes/zazezevu/maker_pids.h"

#include "Models/Data/kl_exception.h"

namespace kl {

RDM_ORVAN_FAN_SPEED_DESCRIPTION::RDM_ORVAN_FAN_SPEED_DESCRIPTION(RDMUid uid, Mac mac, int number)
    : RDM_PID_CLASS(rdm_pid::ORVAN_FAN_SPEED_DESCRIPTION, QStringLiteral("Fan Speed Description"),
                    uid, mac),
      fanSpeedNumber(number) {
    buildRDMPacket(QByteArray(1, char(number & 0xFF)));
}

QString RDM_ORVAN_FAN_SPEED_DESCRIPTION::toString() const {
    return QStringLiteral("FAN SPEED DESCRIPTION\n") + QString::number(u8(0)) +
           QStringLiteral(": ") + description() + u'\n';
}

RDM_ORVAN_FAN_SPEED::RDM_ORVAN_FAN_SPEED(RDMUid uid, Mac mac, bool isSet_,
                                         std::optional<int> newFanSpeed_)
    : RDM_PID_CLASS(rdm_pid::ORVAN_FAN_SPEED, QStringLiteral("Fan Speed"), uid, mac), isSet(isSet_),
      newFanSpeed(newFanSpeed_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet) {
        if (!newFanSpeed) throw KLException("A fan speed SET needs the fan speed", false);
        buildRDMPacket(QByteArray(1, char(*newFanSpeed & 0xFF)), true);
    } else {
        buildRDMPacket();
    }
}

RdmOptions RDM_ORVAN_FAN_SPEED::options() const {
    RdmOptions out;
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) out.emplace_back(d->fanSpeedNumber, d->description());
    }
    return out;
}

QString RDM_ORVAN_FAN_SPEED::pidDescription() const {
    QString s = QStringLiteral("The speed of the internal fan.\n\n Available modes:");
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) s += u'\n' + d->toString();
    }
    return s;
}

PidTask<void> RDM_ORVAN_FAN_SPEED::send(RdmPidLink* link) {
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    if (isSet || !acknowledged()) co_return;
    const int count = numberFanSpeeds();
    for (int speed = 1; speed <= count; ++speed) {
        auto d = makeFollowUp<RDM_ORVAN_FAN_SPEED_DESCRIPTION>(*this, uid(), mac(), speed);
        auto pending2 = d->send(link);
        co_await pending2;
        descriptions.push_back(d->acknowledged() ? d : nullptr);
    }
}

PidTask<std::optional<bool>> RDM_ORVAN_FAN_SPEED::onChange(const QVariant& value,
                                                           RdmPidLink* link) {
    auto change = std::make_shared<RDM_ORVAN_FAN_SPEED>(uid(), mac(), true, value.toInt());
    auto pending3 = sendChange(change, *this, link, false);
    co_return co_await pending3;
}

QString RDM_ORVAN_FAN_SPEED::toString() const {
    return QStringLiteral("Fan Speed:\n") + QStringLiteral("currentFanSpeed: ") +
           QString::number(u8(0)) + u'\n' + QStringLiteral("numberFanSpeeds: ") +
           QString::number(u8(1)) + u'\n';
}

RDM_ORVAN_DMX_FAIL_MODE::RDM_ORVAN_DMX_FAIL_MODE(RDMUid uid, Mac mac, bool isSet,
                                                 qint64 newFailMode)
    : RdmValuePid(rdm_pid::ORVAN_DMX_FAIL_MODE, QStringLiteral("DMX FAIL MODE"), uid, mac, isSet,
                  newFailMode, 1, RdmCardKind::genericButtonList, false) {}

QString RDM_ORVAN_DMX_FAIL_MODE::toString() const {
    return QStringLiteral("DMX FAIL MODE:\n") + QStringLiteral("currentFailMode: ") +
           QString::number(u8(0)) + u'\n' + QStringLiteral("numberFailModes: 2\n");
}

RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION::RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION(RDMUid uid, Mac mac,
                                                                         int number)
    : RDM_PID_CLASS(rdm_pid::ORVAN_DMX_FAIL_MODE_DESCRIPTION,
                    QStringLiteral("DMX Failure Mode Description"), uid, mac),
      failModeNumber(number) {
    buildRDMPacket(QByteArray(1, char(number & 0xFF)));
}

QString RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION::toString() const {
    return QStringLiteral("DMX FAIL MODE DESCRIPTION\n") + QStringLiteral("Description: ") +
           description() + u'\n';
}

} // namespace kl
