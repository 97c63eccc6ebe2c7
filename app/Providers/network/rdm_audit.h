#pragma once
// The audit tab's findings from its tested parameter objects: each result's object gives its
// PID number and the frame it got (Models/Data/rdm/rdm_audit_analyzer.h does the analysis).

#include "Models/Data/rdm/rdm_audit_analyzer.h"
#include "Models/Data/rdm/rdm_pid_result.h"

#include <vector>

namespace kl {

std::vector<AuditFinding> analyzeRdmAudit(const std::vector<RDMPidResult>& results,
                                          const std::vector<int>& supportedPids);

} // namespace kl
