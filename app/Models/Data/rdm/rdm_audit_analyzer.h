#pragma once
// The findings of the RDM conformance audit that need more than one PID: whether the PIDs
// E1.20 requires answered, and whether what several PIDs report agrees. A pure function over
// the collected results: it sends nothing and keeps nothing.
//
//   auto findings = RdmAuditAnalyzer::analyze(results, supportedPids);

#include "Models/Data/rdm/rdm.h"

#include <QString>
#include <optional>
#include <vector>

namespace kl {

enum class AuditSeverity { pass, info, warning, fail };
QString toString(AuditSeverity s); // "AuditSeverity.pass"

struct AuditFinding {
    AuditSeverity severity = AuditSeverity::info;
    QString message;
    bool operator==(const AuditFinding&) const = default;
};

// One tested PID: its number and the frame it got (an ACK or a NACK), if any.
struct RdmAuditResult {
    int pid = 0;
    std::optional<RDMPacket> response;
};

class RdmAuditAnalyzer {
public:
    static std::vector<AuditFinding> analyze(const std::vector<RdmAuditResult>& results,
                                             const std::vector<int>& supportedPids);
    static std::vector<AuditFinding> checkRequiredPids(const std::vector<int>& supportedPids,
                                                       const std::vector<RdmAuditResult>& results);
    static std::vector<AuditFinding>
    checkCrossPidConsistency(const std::vector<RdmAuditResult>& results);
};

} // namespace kl
