/*
 * Reads a version from text: the first dotted part must be an integer, the second may fail, and
 * later parts are ignored.
 */
#include "Models/Data/firmware_version.h"

#include <QStringList>

namespace kl {

namespace {
// A whole decimal integer, optionally signed, surrounding blanks allowed.
std::optional<int> parseInt(const QString& s) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}
} // namespace

std::optional<FirmwareVersion> FirmwareVersion::tryParse(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('.'));
    const auto major = parseInt(parts.at(0));
    if (!major) return std::nullopt;
    int minor = 0;
    // A minor that is absent, unreadable or too large for int leaves 0 instead of rejecting the
    // version.
    if (parts.size() > 1)
        if (auto m = parseInt(parts.at(1))) minor = *m;
    return FirmwareVersion{*major, minor};
}

} // namespace kl
