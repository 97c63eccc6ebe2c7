/*
 * Turns addresses, NUL-terminated text and millisecond counts into display strings, each function
 * working from its argument alone.
 */
#include "Controllers/Helpers/text_helpers.h"

#include <cmath>

namespace kl {

QString zazezevuIPToString(const QHostAddress& address) {
    quint8 bytes[4];
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = address.toIPv4Address();
        // The cast keeps the low eight bits, so each shift picks one byte, highest first:
        // 0xC0A80114 gives 192, 168, 1 and 20.
        bytes[0] = static_cast<quint8>(v4 >> 24);
        bytes[1] = static_cast<quint8>(v4 >> 16);
        bytes[2] = static_cast<quint8>(v4 >> 8);
        bytes[3] = static_cast<quint8>(v4);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        for (int i = 0; i < 4; ++i)
            bytes[i] = v6[i];
    } else {
        return {};
    }
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QString zazezevuRemoveZeros(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString zazezevuMillisecondsToNiceString(qint64 ms) {
    if (ms == 0) return QStringLiteral("None!");
    // Negative values also end here, because they are below 1000.
    if (ms < 1000) return QString::number(ms / 1000.0, 'f', 2) + QStringLiteral(" seconds");
    auto unit = [](double value, const char* name) {
        const qint64 n = static_cast<qint64>(std::round(value));
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(name) +
               (n == 1 ? QString() : QStringLiteral("s"));
    };
    // The unit is chosen before rounding, so 59,600 ms gives "60 seconds", not "1 minute". Halves
    // round away from zero: 90,000 ms is 1.5 minutes and gives "2 minutes".
    if (ms < 60'000) return unit(ms / 1000.0, "second");
    if (ms < 3'600'000) return unit(ms / 60'000.0, "minute");
    return unit(ms / 3'600'000.0, "hour");
}

} // namespace kl
