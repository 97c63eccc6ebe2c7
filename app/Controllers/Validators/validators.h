#pragma once
// Form validators: each takes a field's text and answers nothing when it is acceptable, or
// the message the form shows under the field. Stateless; never throw. Lengths count UTF-16
// code units; nothing is trimmed.

#include <QString>
#include <optional>

namespace kl {

using ValidationResult = std::optional<QString>;

ValidationResult validateEmailAddress(const QString& text);
ValidationResult validatePassword(const std::optional<QString>& text);
ValidationResult validateConfirmPassword(const QString& password, const QString& confirmation);
ValidationResult validateInternetAddress(const QString& text);
ValidationResult validateName(const std::optional<QString>& text);
// Bounds inclusive; the text must be a decimal integer with an optional sign and nothing else.
ValidationResult validateNumber(const std::optional<QString>& text, const QString& label,
                                long long minimum, long long maximum);
ValidationResult validateSSID(const QString& text);
ValidationResult validateFilename(const std::optional<QString>& text);

} // namespace kl
