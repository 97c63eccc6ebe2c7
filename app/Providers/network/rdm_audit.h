#pragma once
// The audit tab's findings from its tested parameter objects: each result's object gives its
// PID number and the frame it got (Models/Data/rdm/rdm_audit_analyzer.h does the analysis),
// and the verdict on a device that refuses an optional PID it never claimed.

#include "Models/Data/rdm/rdm_audit_analyzer.h"
#include "Models/Data/rdm/rdm_pid_result.h"

#include <optional>
#include <vector>

namespace kl {

std::vector<AuditFinding> analyzeRdmAudit(const std::vector<RDMPidResult>& results,
                                          const std::vector<int>& supportedPids);

// Whether E1.20 requires a PID of the device: SUPPORTED_PARAMETERS, DEVICE_INFO,
// SOFTWARE_VERSION_LABEL and IDENTIFY_DEVICE of every device, DMX_START_ADDRESS of a device
// with a DMX footprint. `footprint` is DEVICE_INFO's, none when it is not known (then
// DMX_START_ADDRESS counts as required).
bool rdmPidRequiredOf(int pid, std::optional<int> footprint);

// A NACK UNKNOWN_PID to a PID that the device did not list in SUPPORTED_PARAMETERS and that
// E1.20 does not require of it only says the device lacks an optional PID: the result becomes
// information (its one item passes, with a note why). Any other result stays as it is.
// Returns whether it changed the result.
bool markUnclaimedOptionalPid(RDMPidResult& result, const std::vector<int>& supportedPids,
                              std::optional<int> footprint);

// DEVICE_INFO's footprint and sensor count from an acknowledged answer of 19 bytes or more
// among the results; none otherwise.
struct RdmAuditDeviceInfo {
    int footprint = 0;
    int sensorCount = 0;
};
std::optional<RdmAuditDeviceInfo> auditDeviceInfo(const std::vector<RDMPidResult>& results);

} // namespace kl
