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

// One tested PID: its number and the frame it got (an ACK or a NACK), if any. A result that
// asks one PID for several indexes (every sensor of SENSOR_DEFINITION) says how many of
// them were acknowledged in `answered`; -1 is a result of one request, which counts as one.
struct RdmAuditResult {
    int pid = 0;
    std::optional<RDMPacket> response;
    int answered = -1;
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
