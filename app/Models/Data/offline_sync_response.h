#pragma once
// The result of one replay of the legacy store's queued offline edits.

#include "Models/Data/common/json_util.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kl {

struct OfflineSyncResponse {
    QString message;
    bool success = false;
    // The queued edits that were not sent, in the legacy store's map form of a queued edit.
    std::vector<Json> remaining;

    // The replay's outcome: success only when nothing remains.
    static OfflineSyncResponse fromReplay(const QStringList& errors, std::vector<Json> remaining) {
        const bool ok = remaining.empty();
        return OfflineSyncResponse{ok ? QStringLiteral("Offline Changes successfully saved")
                                      : errors.join(QStringLiteral(", ")),
                                   ok, std::move(remaining)};
    }
};

} // namespace kl
