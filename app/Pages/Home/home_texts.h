#pragma once
// The texts the home page and the main menu build from results: the launch-sync prompt, the
// conflict summary, the save run's toast and the news message. Pure functions.

#include "Pages/Home/home_ports.h"

#include <QColor>
#include <QString>
#include <optional>

namespace kl {

struct ToastText {
    QString text;
    QColor color;
    bool operator==(const ToastText&) const = default;
};

// "You have 3 changes saved remotely. Would you like to sync now?\n\n(Patches: 2, ...)".
QString launchSyncMessage(const SyncReport& report);
// The display label of a field: "patch_id" gives "Patch".
QString fieldLabel(const QString& fieldName);
// One bullet line per conflict (at most 6, then "…and N more").
QString conflictSummary(const std::vector<SyncConflict>& conflicts);
QString conflictMessage(const std::vector<SyncConflict>& conflicts);
// The toast after a save run: the failed rows, else "Changes saved!" once a row went up, else
// the run's errors; none when the run uploaded nothing and nothing failed. Rows it deferred or
// skipped stay in the outbox, and the save block stays for another try while they wait.
std::optional<ToastText> saveRunToast(const SaveRunResult& result);
// A stored "\n" (backslash, n) becomes a line break.
QString newsText(const QString& raw);

} // namespace kl
