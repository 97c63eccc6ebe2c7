/*
 * Stateless rules for patching: reading typed numbers, checking that a fixture fits, numbering
 * copies, ordering names, choosing a MAC and deciding who owns a row. copyUniqueId uses
 * readFieldInteger to tell a numeric id from a text one.
 */
#include "Controllers/Patch/patch_rules.h"

#include "Controllers/Helpers/logs.h"

#include <limits>

namespace kl {

std::optional<int> readFieldInteger(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    long long value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so the long long cannot overflow however long the text is.
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return int(value);
}

bool fitsInUniverse(int start, int footprint) {
    if (start < 1 || start > kUniverseChannels || footprint < 0) return false;
    // A footprint of 0 counts as one channel here. The sum is widened because start + footprint
    // could exceed an int.
    return static_cast<long long>(start) + std::max(footprint, 1) - 1 <= kUniverseChannels;
}

std::optional<QString> copyUniqueId(const std::optional<QString>& base, int i, int count) {
    if (!base || count <= 1) return base;
    // Base "7" gives 7, 8, 9 for three copies and "Spot" gives "Spot 1" to "Spot 3"; "007" loses
    // its zeros and starts at 7.
    if (const auto n = readFieldInteger(*base))
        return QString::number(static_cast<long long>(*n) + i);
    return *base + QLatin1Char(' ') + QString::number(i + 1);
}

bool patchListLess(const QString& a, const QString& b) {
    return a.toLower() < b.toLower();
}

bool sqlNameLess(const QString& a, const QString& b) {
    return a.toUtf8() < b.toUtf8();
}

Mac macOrBroadcast(const std::optional<QString>& stored, const QString& logger) {
    if (!stored || stored->isEmpty()) return Mac::broadcast;
    if (auto mac = Mac::tryParse(*stored)) return *mac;
    Logs::warn.print(
        QStringLiteral("Unreadable device MAC \"%1\"; using the broadcast address").arg(*stored),
        {.name = logger});
    return Mac::broadcast;
}

bool userOwnsRow(const std::optional<QString>& createdById, const QString& userId) {
    return !userId.isEmpty() && createdById && *createdById == userId &&
           *createdById != QStringLiteral("System");
}

} // namespace kl
