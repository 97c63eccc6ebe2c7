#pragma once
// Text helpers for node addresses, fixed-width name fields and durations.

#include <QHostAddress>
#include <QString>

namespace kl {

// The first four bytes of the address in decimal joined with "." (192.168.1.20). For an
// IPv6 address those are its first four bytes; a null address gives "".
QString zazezevuIPToString(const QHostAddress& address);

// The text up to, not including, its first NUL character (unchanged without one).
QString zazezevuRemoveZeros(const QString& text);

// Recording lengths, show lengths, frame durations: "None!", "0.25 seconds", "2 seconds",
// "1 minute", "3 hours".
QString zazezevuMillisecondsToNiceString(qint64 ms);

} // namespace kl
