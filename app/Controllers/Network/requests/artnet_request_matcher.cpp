#include "Controllers/Network/requests/artnet_request_matcher.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"

#include <QStringList>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("ArtnetRequestMatcher")};

QString pidHex(int pid) {
    return QStringLiteral("%1").arg(pid, 4, 16, QLatin1Char('0')).toUpper();
}
QString hex(int v) {
    return QString::number(v, 16);
}

// Frame field readers over the normalised 257-byte frame (start code at 0).
int frameByte(const QByteArray& f, int i) {
    return i < f.size() ? quint8(f[i]) : 0;
}
int framePid(const QByteArray& f) {
    return (frameByte(f, 21) << 8) | frameByte(f, 22);
}

QString pdPreview(const QByteArray& datagram, bool secret) {
    if (datagram.size() <= 48) return QStringLiteral("[]");
    if (secret) return QStringLiteral("[hidden]");
    QStringList parts;
    for (int i = 48; i < datagram.size() && i < 52; ++i)
        parts << QStringLiteral("0x%1").arg(quint8(datagram[i]), 2, 16, QLatin1Char('0'));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool isBroadcastAddress(const QHostAddress& a) {
    if (a.isNull() || a == QHostAddress(QHostAddress::Broadcast)) return true;
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok && (v4 & 0xFF) == 0xFF;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// The address an ArtIpProg request programs, when it programs one.
std::optional<QHostAddress> programmedIp(const QByteArray& request) {
    if (request.size() < 20 || artnetGetOpCode(request) != toInt(ArtnetOpCode::ipProg))
        return std::nullopt;
    const quint8 command = quint8(request[14]);
    if ((command & 0x84) != 0x84) return std::nullopt;
    const quint32 v = (quint32(quint8(request[16])) << 24) | (quint32(quint8(request[17])) << 16) |
                      (quint32(quint8(request[18])) << 8) | quint32(quint8(request[19]));
    return QHostAddress(v);
}

bool matchesRdm(const ArtnetDatagram& datagram, const ArtnetRequestConfig& config,
                const std::optional<Mac>& sourceMac) {
    if (!ArtnetRequestMatcher::isWellFormedRdmFrame(datagram.data, config.acceptZeroRdmChecksum))
        return false;
    if (!ArtnetRequestMatcher::sameRdmUniverse(config.packet, datagram.data)) {
        if (Logs::debug.enabled())
            Logs::debug.print(QStringLiteral("ArtRdm for another universe ignored (") +
                                  config.description + QLatin1Char(')'),
                              kLog);
        return false;
    }
    const QByteArray answer = ArtnetRDMPacket(QByteArrayView(datagram.data)).rdm();
    const QByteArray request = ArtnetRDMPacket(QByteArrayView(config.packet)).rdm();
    const int pid = framePid(answer);
    const int expected = config.expectedPid.value_or(0);
    const bool queuedPoll = config.expectedPid == ArtnetRequestMatcher::kQueuedMessagePid;
    const bool pidOk =
        pid == expected || queuedPoll ||
        (config.expectedPid == ArtnetRequestMatcher::kParameterDescriptionPid && pid == 0);
    const quint64 answerSource = rdmUidValue(answer, 9);
    if (!pidOk) {
        if (Logs::debug.enabled())
            Logs::debug.print(QStringLiteral("RDM PID mismatch: expected 0x") + pidHex(expected) +
                                  QStringLiteral(", got 0x") + pidHex(pid) +
                                  QStringLiteral(" from ") + rdmUidText(answerSource),
                              kLog);
        return false;
    }
    if (!queuedPoll) {
        const quint64 requestDest = rdmUidValue(request, 3);
        if (answerSource != requestDest) {
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("PID 0x") + pidHex(pid) +
                                      QStringLiteral(" matched but UID mismatch: expected ") +
                                      rdmUidText(requestDest) + QStringLiteral(", got ") +
                                      rdmUidText(answerSource),
                                  kLog);
            return false;
        }
    } else {
        const auto target = config.targetNode;
        if (!sourceMac || !target) {
            if (config.ip && !sameAddress(datagram.address, *config.ip)) {
                Logs::debug.print(QStringLiteral("QUEUED_MESSAGE poll ignoring a frame from ") +
                                      datagram.address.toString() +
                                      QStringLiteral(" (poll was addressed to ") +
                                      config.ip->toString() + QLatin1Char(')'),
                                  kLog);
                return false;
            }
        } else if (*sourceMac != target->mac) {
            Logs::debug.print(QStringLiteral("QUEUED_MESSAGE poll ignoring a frame from ") +
                                  sourceMac->toString() +
                                  QStringLiteral(" (poll was addressed to ") +
                                  target->mac.toString() + QLatin1Char(')'),
                              kLog);
            return false;
        }
    }
    if (!queuedPoll) {
        const int c = frameByte(request, 20);
        const int d = frameByte(answer, 20);
        if (d != c && d != (c | 1)) {
            Logs::debug.print(
                QStringLiteral("PID 0x") + pidHex(pid) +
                    QStringLiteral(" matched but command-class mismatch: request 0x") + hex(c) +
                    QStringLiteral(", response 0x") + hex(d) + QStringLiteral(" — rejected"),
                kLog);
            return false;
        }
    }
    const int responseType = frameByte(answer, 16);
    if (responseType == 1 || responseType == 2) return true;
    if (!config.verifyResponse) return true;
    const bool ok = config.verifyResponse(config.packet, datagram.data);
    if (!ok && Logs::debug.enabled()) {
        Logs::debug.print(QStringLiteral("PID 0x") + pidHex(pid) +
                              QStringLiteral(" matched PID+UID but failed slot verification — "
                                             "req PD ") +
                              pdPreview(config.packet, config.secretData) +
                              QStringLiteral(" vs res PD ") +
                              pdPreview(datagram.data, config.secretData),
                          kLog);
    }
    return ok;
}
} // namespace

quint64 rdmUidValue(const QByteArray& frame, int offset) {
    quint64 v = 0;
    for (int k = 5; k >= 0; --k)
        v = (v << 8) | quint64(frameByte(frame, offset + k));
    return v;
}

QString rdmUidText(quint64 uid) {
    return ArtnetTodDataPacket::uidText(uid);
}

bool ArtnetRequestMatcher::fromRequestedSender(const ArtnetDatagram& datagram,
                                               const ArtnetRequestConfig& config,
                                               const std::optional<Mac>& sourceMac) {
    if (sourceMac && config.targetNode) return *sourceMac == config.targetNode->mac;
    // A request that went over a Bluetooth link is answered over that link.
    const bool overBle =
        config.targetNode && config.targetNode->transport == TransportType::zazezevuBle;
    if (!sourceMac && overBle) {
        return config.ip && !isBroadcastAddress(*config.ip) &&
               sameAddress(datagram.address, *config.ip);
    }
    if (!sourceMac && config.ip && !isBroadcastAddress(*config.ip)) {
        if (sameAddress(datagram.address, *config.ip)) return true;
        // A node whose address the request changes may answer from its new address.
        const auto moved = programmedIp(config.packet);
        return moved && sameAddress(datagram.address, *moved);
    }
    return true;
}

bool ArtnetRequestMatcher::matches(const ArtnetDatagram& datagram,
                                   const ArtnetRequestConfig& config,
                                   const std::optional<Mac>& sourceMac) {
    const int opcode = artnetGetOpCode(datagram.data);
    if (opcode != config.opCode) return false;
    if (!fromRequestedSender(datagram, config, sourceMac)) return false;
    if (opcode == toInt(ArtnetOpCode::pollReply)) {
        const ArtnetPollReplyPacket reply{QByteArrayView(datagram.data)};
        if (datagram.data.size() < 207 || Mac::fromBytes(reply.mac()) != config.device ||
            config.device.isBroadcast())
            return false;
        if (artnetGetOpCode(config.packet) == toInt(ArtnetOpCode::address) &&
            !addressChangeApplied(config.packet, datagram.data)) {
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("ArtPollReply from ") + config.device.toString() +
                                      QStringLiteral(" does not show \"") + config.description +
                                      QStringLiteral("\" yet"),
                                  kLog);
            return false;
        }
        return !config.verifyResponse || config.verifyResponse(config.packet, datagram.data);
    }
    if (opcode == toInt(ArtnetOpCode::rdm)) return matchesRdm(datagram, config, sourceMac);
    if (opcode == toInt(ArtnetOpCode::todData) && !sameRdmUniverse(config.packet, datagram.data))
        return false;
    if (!config.verifyResponse) return true;
    return config.verifyResponse(config.packet, datagram.data);
}

bool ArtnetRequestMatcher::addressChangeApplied(const QByteArray& request,
                                                const QByteArray& replyBytes) {
    ArtnetAddressPacket asked;
    asked.copyFromRaw(QByteArrayView(request), int(request.size()));
    const ArtnetPollReplyPacket reply{QByteArrayView(replyBytes)};
    if (!asked.shortName().isEmpty() && reply.shortName() != asked.shortName()) return false;
    if (!asked.longName().isEmpty() && reply.longName() != asked.longName()) return false;

    const auto swIn = asked.swIn();
    const auto swOut = asked.swOut();
    bool portFields = asked.programNetSwitchEnable() || asked.programSubSwitchEnable() ||
                      asked.acnPriority() != 255;
    for (int i = 0; i < 4; ++i)
        portFields = portFields || asked.getProgramSwInEnable(i) || asked.getProgramSwOutEnable(i);
    if (!portFields) return true;
    // Port fields belong to one bind index; 0 means the node's first (1).
    const auto bind = [](int b) { return b == 0 ? 1 : b; };
    if (bind(reply.bindIndex()) != bind(asked.bindIndex())) return false;
    if (asked.programNetSwitchEnable() && (reply.netSwitch() & 0x7F) != asked.netSwitch())
        return false;
    if (asked.programSubSwitchEnable() && (reply.subSwitch() & 0x0F) != asked.subSwitch())
        return false;
    for (int i = 0; i < 4; ++i) {
        const auto at = size_t(i);
        if (asked.getProgramSwInEnable(i) && (reply.swIn()[at] & 0x0F) != (swIn[at] & 0x0F))
            return false;
        if (asked.getProgramSwOutEnable(i) && (reply.swOut()[at] & 0x0F) != (swOut[at] & 0x0F))
            return false;
    }
    return asked.acnPriority() == 255 || reply.acnPriority() == asked.acnPriority();
}

bool ArtnetRequestMatcher::sameRdmUniverse(const QByteArray& request, const QByteArray& reply) {
    const auto byteAt = [](const QByteArray& b, int i) { return i < b.size() ? quint8(b[i]) : -1; };
    const int requestOp = artnetGetOpCode(request);
    // ArtRdm and ArtTodData carry Net at 21 and Address at 23; ArtTodRequest its first
    // Address at 24.
    const int requestAddress =
        requestOp == toInt(ArtnetOpCode::todRequest) ? byteAt(request, 24) : byteAt(request, 23);
    if (requestOp != toInt(ArtnetOpCode::todRequest) && requestOp != toInt(ArtnetOpCode::rdm))
        return true;
    return (byteAt(request, 21) & 0x7F) == (byteAt(reply, 21) & 0x7F) &&
           requestAddress == byteAt(reply, 23);
}

bool ArtnetRequestMatcher::isWellFormedRdmFrame(const QByteArray& bytes, bool acceptZeroChecksum) {
    const int length = int(bytes.size());
    if (length < 48) {
        Logs::debug.print(QStringLiteral("RDM frame too short (") + QString::number(length) +
                              QStringLiteral(" bytes) — rejected"),
                          kLog);
        return false;
    }
    const QByteArray frame = ArtnetRDMPacket(QByteArrayView(bytes)).rdm();
    // Bytes of the frame that really arrived (a frame without its start code is one short).
    const int arrived = length - 24 + (quint8(bytes[24]) == kRdmSubStartCode ? 1 : 0);
    const int pdl = frameByte(frame, 23);
    const int messageLength = frameByte(frame, 2);
    const bool checksumInside = messageLength < 24 || messageLength + 2 <= arrived;
    if (pdl > 231 || length < pdl + 48 || !checksumInside) {
        Logs::debug.print(QStringLiteral("RDM frame truncated or malformed: PDL ") +
                              QString::number(pdl) + QStringLiteral(" vs ") +
                              QString::number(length) + QStringLiteral(" bytes — rejected"),
                          kLog);
        return false;
    }
    if (messageLength >= 24) {
        const int stamped =
            (frameByte(frame, messageLength) << 8) | frameByte(frame, messageLength + 1);
        if (stamped != 0 || !acceptZeroChecksum) {
            int computed = 0;
            for (int i = 0; i < messageLength; ++i)
                computed += frameByte(frame, i);
            computed &= 0xFFFF;
            if (computed != stamped) {
                Logs::debug.print(QStringLiteral("RDM checksum mismatch for PID 0x") +
                                      pidHex(framePid(frame)) + QStringLiteral(": stamped 0x") +
                                      hex(stamped) + QStringLiteral(", computed 0x") +
                                      hex(computed) + QStringLiteral(" — rejected"),
                                  kLog);
                return false;
            }
        }
    }
    return true;
}

namespace {
// The first parameter-data bytes of an ArtRdm's frame, wherever the frame starts.
QByteArray leadingPd(const QByteArray& carrier, int n) {
    const int pdAt = carrier.size() > 24 && quint8(carrier[24]) == kRdmSubStartCode ? 47 : 48;
    if (carrier.size() < pdAt + n) return {};
    return carrier.mid(pdAt, n);
}
} // namespace

bool ArtnetRequestMatcher::verifySlotResponse8Bit(const QByteArray& request,
                                                  const QByteArray& answer) {
    const QByteArray a = leadingPd(request, 1);
    return !a.isEmpty() && a == leadingPd(answer, 1);
}

bool ArtnetRequestMatcher::verifySlotResponse16Bit(const QByteArray& request,
                                                   const QByteArray& answer) {
    const QByteArray a = leadingPd(request, 2);
    return !a.isEmpty() && a == leadingPd(answer, 2);
}

} // namespace kl
