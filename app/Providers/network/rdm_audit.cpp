#include "Providers/network/rdm_audit.h"

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Models/Data/rdm/rdm_constants.h"

#include <algorithm>

namespace kl {

std::vector<AuditFinding> analyzeRdmAudit(const std::vector<RDMPidResult>& results,
                                          const std::vector<int>& supportedPids) {
    std::vector<RdmAuditResult> tested;
    tested.reserve(results.size());
    for (const auto& r : results) {
        if (!r.pid) continue;
        tested.push_back(
            {r.pid->pid, r.pid->responseReceived ? r.pid->response : std::nullopt, r.answered});
    }
    return RdmAuditAnalyzer::analyze(tested, supportedPids);
}

bool rdmPidRequiredOf(int pid, std::optional<int> footprint) {
    switch (pid) {
    case rdm_pid::SUPPORTED_PARAMETERS:
    case rdm_pid::DEVICE_INFO:
    case rdm_pid::SOFTWARE_VERSION_LABEL:
    case rdm_pid::IDENTIFY_DEVICE:
        return true;
    case rdm_pid::DMX_START_ADDRESS:
        return !footprint || *footprint > 0;
    default:
        return false;
    }
}

bool markUnclaimedOptionalPid(RDMPidResult& result, const std::vector<int>& supportedPids,
                              std::optional<int> footprint) {
    if (!result.pid || result.pid->nackReason() != rdm::NR_UNKNOWN_PID) return false;
    const int pid = result.pid->pid;
    if (std::find(supportedPids.begin(), supportedPids.end(), pid) != supportedPids.end())
        return false; // claimed, then refused: a real fault
    if (rdmPidRequiredOf(pid, footprint)) return false;
    result.items = {{QStringLiteral("Response"), result.pid->outcomeText(), true, {}}};
    result.notes << (pid == rdm_pid::DMX_START_ADDRESS
                         ? QStringLiteral("Not supported: E1.20 requires it only of a device "
                                          "with a DMX footprint")
                         : QStringLiteral("Not supported: not listed in SUPPORTED_PARAMETERS "
                                          "and optional in E1.20"));
    result.informational = true;
    return true;
}

std::optional<RdmAuditDeviceInfo> auditDeviceInfo(const std::vector<RDMPidResult>& results) {
    for (const auto& r : results) {
        if (!r.pid || r.pid->pid != rdm_pid::DEVICE_INFO || !r.pid->acknowledged()) continue;
        if (r.pid->pdl() < 19) return std::nullopt;
        return RdmAuditDeviceInfo{r.pid->u16(10), r.pid->u8(18)};
    }
    return std::nullopt;
}

} // namespace kl
