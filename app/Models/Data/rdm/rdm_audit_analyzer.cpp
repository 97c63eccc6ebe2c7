#include "Models/Data/rdm/rdm_audit_analyzer.h"

#include <algorithm>

namespace kl {

namespace {

// Any answer, a NACK included: the device did respond.
const RDMPacket* anyResponse(const std::vector<RdmAuditResult>& results, int pid) {
    for (const auto& r : results)
        if (r.pid == pid && r.response) return &*r.response;
    return nullptr;
}

// Values are read from ACKs only; a NACK's parameter data is its reason, not the value.
const RDMPacket* ackFor(const std::vector<RdmAuditResult>& results, int pid) {
    const RDMPacket* f = anyResponse(results, pid);
    return f && f->portIdResponseType() == int(rdm::ResponseType::ack) ? f : nullptr;
}

QString hexLower(int pid) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(pid, 4, 16, QLatin1Char('0'));
}
QString n(int v) {
    return QString::number(v);
}

} // namespace

QString toString(AuditSeverity s) {
    switch (s) {
    case AuditSeverity::pass:
        return QStringLiteral("AuditSeverity.pass");
    case AuditSeverity::info:
        return QStringLiteral("AuditSeverity.info");
    case AuditSeverity::warning:
        return QStringLiteral("AuditSeverity.warning");
    case AuditSeverity::fail:
        return QStringLiteral("AuditSeverity.fail");
    }
    return {};
}

std::vector<AuditFinding> RdmAuditAnalyzer::analyze(const std::vector<RdmAuditResult>& results,
                                                    const std::vector<int>& supportedPids) {
    auto out = checkRequiredPids(supportedPids, results);
    const auto cross = checkCrossPidConsistency(results);
    out.insert(out.end(), cross.begin(), cross.end());
    return out;
}

std::vector<AuditFinding>
RdmAuditAnalyzer::checkRequiredPids(const std::vector<int>& supportedPids,
                                    const std::vector<RdmAuditResult>& results) {
    static const std::pair<int, const char*> required[] = {
        {rdm_pid::SUPPORTED_PARAMETERS, "SUPPORTED_PARAMETERS"},
        {rdm_pid::DEVICE_INFO, "DEVICE_INFO"},
        {rdm_pid::SOFTWARE_VERSION_LABEL, "SOFTWARE_VERSION_LABEL"},
        {rdm_pid::IDENTIFY_DEVICE, "IDENTIFY_DEVICE"},
        {rdm_pid::DMX_START_ADDRESS, "DMX_START_ADDRESS"},
    };
    std::vector<AuditFinding> out;
    for (const auto& [pid, cname] : required) {
        const QString name = QString::fromLatin1(cname);
        const bool passes = pid == rdm_pid::SUPPORTED_PARAMETERS
                                ? !supportedPids.empty()
                                : anyResponse(results, pid) != nullptr;
        if (passes)
            out.push_back({AuditSeverity::pass, name + QStringLiteral(" responds")});
        else
            out.push_back(
                {AuditSeverity::fail, name + QStringLiteral(" (") + hexLower(pid) +
                                          QStringLiteral(") did not respond — required by E1.20")});
        const bool listed =
            std::find(supportedPids.begin(), supportedPids.end(), pid) != supportedPids.end();
        if (listed && pid != rdm_pid::DMX_START_ADDRESS)
            out.push_back(
                {AuditSeverity::info,
                 name + QStringLiteral(" is listed in SUPPORTED_PARAMETERS — E1.20 "
                                       "§10.5.1 says required PIDs shall not be reported")});
    }
    return out;
}

std::vector<AuditFinding>
RdmAuditAnalyzer::checkCrossPidConsistency(const std::vector<RdmAuditResult>& results) {
    std::vector<AuditFinding> out;
    const RDMPacket* info = ackFor(results, rdm_pid::DEVICE_INFO);
    if (!info || info->pdl() < 19) return out;
    const int footprint = info->pdU16(10);
    const int personality = info->pdByte(12);
    const int personalities = info->pdByte(13);
    const int address = info->pdU16(14);
    const int sensors = info->pdByte(18);

    if (const RDMPacket* p = ackFor(results, rdm_pid::DMX_PERSONALITY); p && p->pdl() >= 2) {
        const int c = p->pdByte(0), count = p->pdByte(1);
        if (c == personality)
            out.push_back(
                {AuditSeverity::pass,
                 QStringLiteral("DMX_PERSONALITY current matches DEVICE_INFO (") + n(c) + ")"});
        else
            out.push_back({AuditSeverity::warning, QStringLiteral("DMX_PERSONALITY current (") +
                                                       n(c) + ") differs from DEVICE_INFO (" +
                                                       n(personality) + ")"});
        if (count == personalities)
            out.push_back({AuditSeverity::pass,
                           QStringLiteral("Personality count matches (") + n(count) + ")"});
        else
            out.push_back({AuditSeverity::warning, QStringLiteral("DMX_PERSONALITY count (") +
                                                       n(count) + ") differs from DEVICE_INFO (" +
                                                       n(personalities) + ")"});
        if (c == 0 || count < c)
            out.push_back({AuditSeverity::fail, QStringLiteral("Current personality ") + n(c) +
                                                    " out of range 1.." + n(count)});
    }

    if (const RDMPacket* p = ackFor(results, rdm_pid::DMX_START_ADDRESS); p && p->pdl() >= 2) {
        const int a = p->pdU16(0);
        if (a == address)
            out.push_back({AuditSeverity::pass,
                           QStringLiteral("DMX_START_ADDRESS matches DEVICE_INFO (") + n(a) + ")"});
        else
            out.push_back({AuditSeverity::warning, QStringLiteral("DMX_START_ADDRESS (") + n(a) +
                                                       ") differs from DEVICE_INFO (" + n(address) +
                                                       ")"});
        if (a == 0xFFFF)
            out.push_back({AuditSeverity::info,
                           QStringLiteral("DMX_START_ADDRESS is 0xFFFF (no DMX slot assigned)")});
        else if (a < 1 || a > 512)
            out.push_back({AuditSeverity::fail,
                           QStringLiteral("DMX_START_ADDRESS (") + n(a) + ") out of range 1–512"});
        else if (footprint > 0 && a + footprint - 1 > 512)
            out.push_back({AuditSeverity::warning, QStringLiteral("Start address ") + n(a) +
                                                       " + footprint " + n(footprint) +
                                                       " exceeds 512"});
    }

    if (const RDMPacket* p = ackFor(results, rdm_pid::SLOT_INFO); p && p->pdl() >= 5) {
        const int s = p->pdl() / 5;
        if (s == footprint)
            out.push_back(
                {AuditSeverity::pass,
                 QStringLiteral("SLOT_INFO count matches DEVICE_INFO footprint (") + n(s) + ")"});
        else
            out.push_back({AuditSeverity::warning, QStringLiteral("SLOT_INFO reports ") + n(s) +
                                                       " slots, DEVICE_INFO footprint is " +
                                                       n(footprint)});
    }

    if (sensors > 0) {
        // The sensors answered inside the SENSOR_DEFINITION results; none means the PID was
        // not tested, which says nothing about the count.
        int k = 0;
        bool tested = false;
        for (const auto& r : results) {
            if (r.pid != rdm_pid::SENSOR_DEFINITION) continue;
            tested = true;
            k += r.answered < 0 ? 1 : r.answered;
        }
        if (tested && k != sensors)
            out.push_back({AuditSeverity::warning, QStringLiteral("DEVICE_INFO reports ") +
                                                       n(sensors) + " sensors, got " + n(k) +
                                                       " SENSOR_DEFINITION responses"});
        else if (tested)
            out.push_back(
                {AuditSeverity::pass, QStringLiteral("Sensor count matches (") + n(sensors) + ")"});
    }

    if (footprint == 0 && address == 0)
        out.push_back({AuditSeverity::warning,
                       QStringLiteral("DEVICE_INFO footprint and start address are both 0 — "
                                      "device may not have populated these fields")});
    else if (footprint == 0 && address != 0xFFFF)
        out.push_back({AuditSeverity::warning,
                       QStringLiteral("DEVICE_INFO footprint is 0 but start address is ") +
                           n(address) + " (expected 0xFFFF)"});
    else if (footprint > 0 && address == 0xFFFF)
        // 0xFFFF stands for "no address" and belongs to a device without a footprint only.
        out.push_back({AuditSeverity::warning,
                       QStringLiteral("DEVICE_INFO start address is 0xFFFF but footprint is ") +
                           n(footprint) + " (expected 1–512)"});
    return out;
}

} // namespace kl
