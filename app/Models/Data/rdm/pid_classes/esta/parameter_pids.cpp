#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"

#include "Models/Data/kl_exception.h"
#include "Models/Data/rdm/rdm_pid_factory.h"

#include <algorithm>

namespace kl {

// ---- PARAMETER_DESCRIPTION ----

RDM_PARAMETER_DESCRIPTION::RDM_PARAMETER_DESCRIPTION(RDMUid uid, Mac mac, int requestedPid_)
    : RDM_PID_CLASS(rdm_pid::PARAMETER_DESCRIPTION, QStringLiteral("Parameter Description"), uid,
                    mac),
      requestedPid(requestedPid_) {
    const char pd[2] = {char((requestedPid >> 8) & 0xFF), char(requestedPid & 0xFF)};
    buildRDMPacket(QByteArray(pd, 2));
}

QString RDM_PARAMETER_DESCRIPTION::toString() const {
    auto line = [](const char* label, qint64 v) {
        return QLatin1String(label) + QString::number(v) + u'\n';
    };
    return QStringLiteral("PARAMETER DESCRIPTION\n") + QStringLiteral("PID: 0x") +
           hex4(describedPid()) + u'\n' + line("PDL: ", pdlSize()) +
           line("Data Type: ", dataType()) + line("Command Class: ", commandClass()) +
           line("Type: ", type()) + line("Unit: ", unit()) + line("Prefix: ", prefix()) +
           line("Min Valid Value: ", minValidValue()) + line("Max Valid Value: ", maxValidValue()) +
           line("Default Value: ", defaultValue()) + QStringLiteral("Description: ") +
           description() + u'\n';
}

// ---- SUPPORTED_PARAMETERS ----

RDM_SUPPORTED_PARAMETERS::RDM_SUPPORTED_PARAMETERS(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::SUPPORTED_PARAMETERS, QStringLiteral("Supported Parameters"), uid,
                    mac) {
    cardKind = RdmCardKind::supportedParameters;
    buildRDMPacket();
}

PidTask<void> RDM_SUPPORTED_PARAMETERS::send(RdmPidLink* link) {
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    pids.clear();
    // Whole pairs only: an odd last byte is not half a PID.
    for (int i = 0; 2 * i + 1 < pdl(); ++i) {
        const int p = u16(2 * i);
        if (std::find(pids.begin(), pids.end(), p) == pids.end()) pids.push_back(p);
    }
}

QString RDM_SUPPORTED_PARAMETERS::toString() const {
    QString s = name + QStringLiteral(":\n");
    for (int p : pids)
        s += QStringLiteral("0x") + hex4(p) + QStringLiteral(": ") + RdmPidFactory::pidToString(p) +
             QStringLiteral(" \n");
    return s;
}

// ---- manufacturer PIDs ----

QByteArray RDM_GENERIC_MANUFACTURER_PID::encode(int dataType, const QVariant& value) {
    auto be = [](quint32 v, int width) {
        QByteArray b;
        for (int i = width - 1; i >= 0; --i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    switch (dataType) {
    case 1:
        return QByteArray(1, value.toBool() ? char(1) : char(0));
    case 2: {
        QByteArray b;
        for (QChar c : value.toString())
            b.append(char(c.unicode() & 0xFF));
        return b.left(RDMPacket::kMaxPdl);
    }
    case 5:
    case 6:
        return be(quint32(value.toLongLong()), 2);
    case 7:
    case 8:
        return be(quint32(value.toLongLong()), 4);
    default:
        return QByteArray(1, char(value.toLongLong() & 0xFF));
    }
}

RDM_GENERIC_MANUFACTURER_PID::RDM_GENERIC_MANUFACTURER_PID(
    int pid, RDMUid uid, Mac mac, bool isSet_, QVariant newValue_,
    std::shared_ptr<RDM_PARAMETER_DESCRIPTION> description)
    : RDM_PID_CLASS(pid, QStringLiteral("Manufacturer PID"), uid, mac), isSet(isSet_),
      newValue(std::move(newValue_)), pidParameterDescription(std::move(description)) {
    settable = true;
    cardKind = RdmCardKind::genericManufacturer;
    if (isSet) {
        if (!pidParameterDescription || !pidParameterDescription->acknowledged()) {
            throw KLException("A manufacturer PID is written by the data type of its description",
                              false);
        }
        buildRDMPacket(encode(pidParameterDescription->dataType(), newValue), true);
    } else {
        buildRDMPacket();
    }
}

QVariant RDM_GENERIC_MANUFACTURER_PID::currentValue() const {
    if (!pidParameterDescription || !pidParameterDescription->acknowledged() || !acknowledged())
        return QVariant();
    switch (pidParameterDescription->dataType()) {
    case 0:
    case 3:
        return u8(0);
    case 1:
        return byteListText(data());
    case 2:
        return text(0);
    case 4:
        return s8(0);
    case 5:
        return u16(0);
    case 6:
        return s16(0);
    case 7:
        return qint64(u32(0));
    case 8:
        return s32(0);
    default:
        return QStringLiteral("Data Type is Manufacturer Specific");
    }
}

} // namespace kl
