#pragma once
// What a page may show of a failed operation. The error texts that the write layers pass on
// carry what went wrong inside: SQLite's message with the statement, an exception's detail.
// Those belong in the log, not in a toast; a page shows its own sentence instead. Only the
// texts an operation gives the user on purpose (a refusal such as "You can only change what
// you created.") are shown as they stand.
//
//   toast(errorForUser(r.error, "Could not delete the group. Please try again.",
//                      "FixtureGroup", {kRefusedText}));

#include <QString>
#include <QStringList>

namespace kl {

// Logs `detail` at error level under `logName` (unless it is one of `userTexts`), and gives
// `detail` when it is one of `userTexts`, else `fallback`.
QString errorForUser(const QString& detail, const QString& fallback, const QString& logName,
                     const QStringList& userTexts = {});

} // namespace kl
