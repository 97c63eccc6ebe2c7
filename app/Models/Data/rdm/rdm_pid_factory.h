#pragma once
// The factory of the parameter classes: a fresh object of the class of a PID, and a PID's
// display name. Exactly 65 PIDs have a class made here; the follow-up classes (descriptions,
// levels, lock PIN, per-interface network classes, language capabilities, clear status id)
// are made only by the objects that need them.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

namespace kl {

struct RdmPidFactory {
    // A GET object (description and sensor classes for entry -1, the status id description
    // for id 0, the parameter description for PID 0x0051), or none for a PID without class.
    static RdmPidPtr pidToClass(int pid, const RDMUid& uid, const Mac& mac);
    // The class's display name, else "0x" and four upper-case hexadecimal digits.
    static QString pidToString(int pid);
    // The PIDs that have a class here, in factory order.
    static const std::vector<int>& supportedPids();
};

} // namespace kl
