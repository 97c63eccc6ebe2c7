#pragma once
// The offline test responder: answers a parameter request without any device, from the
// parameter class's own dummy data or, for a class without any, from the field types of the
// parameter definition table. Keeps no state between calls; UI thread (or any thread: pure).

#include "Models/Data/rdm/raw_rdm_pid_definitions.h"
#include "Models/Data/rdm/rdm.h"

#include <optional>

namespace kl {

struct RDMTestResponder {
    // An acknowledged GET answer from `uid` for `pid`: the class's dummyGetData, else the
    // table's GET response fields at their wire widths. No frame for a PID with neither; an
    // empty answer (and the warning "Unknown PID") for a PID without class.
    static std::optional<RDMPacket> buildRDMDummyResponse(const RDMUid& uid, int pid);
    // The definition of pid as a device of `manufacturer` means it (a manufacturer PID only
    // under its own manufacturer).
    static std::optional<RDMRawPidDefinition>
    getRawPidDefinition(int pid, std::optional<int> manufacturer = std::nullopt);
};

} // namespace kl
