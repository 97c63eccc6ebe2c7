/*
 * Compares the detail with the permitted texts exactly, including case; an empty detail does not
 * pass even when listed, so it is logged and answered with the fallback.
 */
#include "Controllers/Helpers/user_error.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

QString errorForUser(const QString& detail, const QString& fallback, const QString& logName,
                     const QStringList& userTexts) {
    if (!detail.isEmpty() && userTexts.contains(detail)) return detail;
    Logs::error.print(QStringLiteral("Failed; the user was told \"%1\"").arg(fallback),
                      {.error = detail, .name = logName});
    return fallback;
}

} // namespace kl
