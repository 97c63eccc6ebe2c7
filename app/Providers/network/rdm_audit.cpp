#include "Providers/network/rdm_audit.h"

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

namespace kl {

std::vector<AuditFinding> analyzeRdmAudit(const std::vector<RDMPidResult>& results,
                                          const std::vector<int>& supportedPids) {
    std::vector<RdmAuditResult> tested;
    tested.reserve(results.size());
    for (const auto& r : results) {
        if (!r.pid) continue;
        tested.push_back({r.pid->pid, r.pid->responseReceived ? r.pid->response : std::nullopt});
    }
    return RdmAuditAnalyzer::analyze(tested, supportedPids);
}

} // namespace kl
