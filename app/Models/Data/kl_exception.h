#pragma once
// The application's own exception: a message shown to the user unchanged, and a `silent` flag
// for failures that a screen logs without showing anything.

#include <QString>
#include <stdexcept>

namespace kl {

class KLException : public std::runtime_error {
public:
    explicit KLException(QString message, bool silent = false)
        : std::runtime_error(("KL Exception: " + message).toStdString()),
          message(std::move(message)), silent(silent) {}

    // "KL Exception: " followed by the message.
    QString toString() const { return QStringLiteral("KL Exception: ") + message; }

    QString message;
    bool silent = false;
};

} // namespace kl
