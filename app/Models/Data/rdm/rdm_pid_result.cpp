#include "Models/Data/rdm/rdm_pid_result.h"

namespace kl {

bool RDMPidResult::failed() const {
    for (const auto& item : items) {
        if (!item.success) return true;
    }
    return false;
}

bool RDMPidResult::warned() const {
    for (const auto& item : items) {
        if (!item.warning.isEmpty()) return true;
    }
    return false;
}

} // namespace kl
