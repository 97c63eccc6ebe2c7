#include "Controllers/Validators/validators.h"

#include <QRegularExpression>

namespace kl {

namespace {

// The whole text must match: `$` alone would also accept a text ending in a line break.
bool wholeMatch(const QRegularExpression& re, const QString& text) {
    const auto m = re.match(text);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedEnd() == text.size();
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"(^[a-zA-Z0-9_%+-]+[a-zA-Z0-9._%+-]*(?<![.])@[a-zA-Z0-9]+[a-zA-Z0-9-]*(?<![.-])\.[a-zA-Z]{2,}$)"));
    return re;
}

const QRegularExpression& passwordPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^[a-zA-Z0-9 ~!@#$%^&*()\-_+=|}\]{\[':;?\/>.<, ]{6,32}$)"));
    return re;
}

const QRegularExpression& ipv4Pattern() {
    static const QRegularExpression re(QStringLiteral(
        R"(^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\.){3}([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$)"));
    return re;
}

const QRegularExpression& integerPattern() {
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    return re;
}

} // namespace

ValidationResult validateEmailAddress(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Please enter an email address.");
    if (!wholeMatch(emailPattern(), text) || text.contains(QLatin1String("..")))
        return QStringLiteral("Please enter a valid email address.");
    return std::nullopt;
}

ValidationResult validatePassword(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QStringLiteral("Please enter a password");
    if (text->size() < 6) return QStringLiteral("Password must be at least 6 characters long");
    if (text->size() > 32) return QStringLiteral("Don't have a password longer 32 characters...");
    if (!wholeMatch(passwordPattern(), *text)) return QStringLiteral("Invalid characters");
    return std::nullopt;
}

ValidationResult validateConfirmPassword(const QString& password, const QString& confirmation) {
    if (password == confirmation) return std::nullopt;
    return QStringLiteral("Passwords do not match");
}

ValidationResult validateInternetAddress(const QString& text) {
    if (wholeMatch(ipv4Pattern(), text)) return std::nullopt;
    return QStringLiteral("Not a vailid internet address");
}

ValidationResult validateName(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QStringLiteral("Please enter a name");
    if (text->size() < 3) return QStringLiteral("Name must be at least 3 characters long");
    if (text->size() > 24) return QStringLiteral("Don't have a name longer 24 characters...");
    return std::nullopt;
}

ValidationResult validateNumber(const std::optional<QString>& text, const QString& label,
                                long long minimum, long long maximum) {
    bool ok = false;
    long long value = 0;
    if (text && wholeMatch(integerPattern(), *text)) value = text->toLongLong(&ok, 10);
    if (!ok) return QStringLiteral("Please enter in a number");
    if (value < minimum)
        return QStringLiteral("The ") + label + QStringLiteral(" has to be at least ") +
               QString::number(minimum);
    if (value > maximum)
        return QStringLiteral("The ") + label + QStringLiteral(" cannot be bigger than ") +
               QString::number(maximum);
    return std::nullopt;
}

ValidationResult validateSSID(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Please enter an SSID");
    return std::nullopt;
}

ValidationResult validateFilename(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return QStringLiteral("Please give the file a name.");
    return std::nullopt;
}

} // namespace kl
