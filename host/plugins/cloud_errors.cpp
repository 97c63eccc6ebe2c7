#include "cloud_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kl::host::cloud {

namespace {

QJsonObject errorObject(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return {};
    const QJsonValue e = doc.object().value(QStringLiteral("error"));
    return e.isObject() ? e.toObject() : QJsonObject{};
}

CloudError transportError(const HttpResponse& r, const QString& connectCode,
                          const QString& timeoutCode) {
    switch (r.error) {
    case TransportError::refusedUrl:
        return {QStringLiteral("invalid-argument"),
                QStringLiteral("The service address must be https (http only to this computer)")};
    case TransportError::timeout:
        return {timeoutCode, QStringLiteral("The service did not answer in time")};
    case TransportError::tls:
        return {connectCode, QStringLiteral("The service's certificate could not be verified")};
    case TransportError::tooLarge:
        return {QStringLiteral("internal-error"), QStringLiteral("The answer was too large")};
    case TransportError::file:
        return {QStringLiteral("internal-error"), QStringLiteral("A local file could not be "
                                                                 "read or written")};
    case TransportError::connect:
    case TransportError::other:
    case TransportError::none:
        break;
    }
    return {connectCode, QStringLiteral("The service could not be reached")};
}

QString httpStatusText(long status) {
    return QStringLiteral("The service answered HTTP %1").arg(status);
}

} // namespace

QString restErrorKeyword(const QByteArray& body) {
    const QString message = errorObject(body).value(QStringLiteral("message")).toString();
    // "WEAK_PASSWORD : Password should be at least 6 characters" -> "WEAK_PASSWORD"
    const qsizetype cut = message.indexOf(QLatin1Char(' '));
    return (cut < 0 ? message : message.left(cut)).trimmed();
}

QString authCodeForKeyword(const QString& k) {
    struct Row {
        const char* keyword;
        const char* code;
    };
    static const Row rows[] = {
        {"EMAIL_EXISTS", "email-already-in-use"},
        {"EMAIL_NOT_FOUND", "user-not-found"},
        {"USER_NOT_FOUND", "user-not-found"},
        {"INVALID_PASSWORD", "wrong-password"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"INVALID_CREDENTIAL", "invalid-credential"},
        {"USER_DISABLED", "user-disabled"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
        {"WEAK_PASSWORD", "weak-password"},
        {"INVALID_EMAIL", "invalid-email"},
        {"MISSING_EMAIL", "invalid-email"},
        {"MISSING_PASSWORD", "invalid-argument"},
        {"TOKEN_EXPIRED", "user-token-expired"},
        {"INVALID_REFRESH_TOKEN", "user-token-expired"},
        {"INVALID_ID_TOKEN", "user-token-expired"},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "user-token-expired"},
        {"MISSING_REFRESH_TOKEN", "invalid-argument"},
        {"INVALID_GRANT_TYPE", "invalid-argument"},
        {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
        {"INVALID_API_KEY", "invalid-api-key"},
        {"API_KEY_INVALID", "invalid-api-key"},
    };
    for (const auto& row : rows)
        if (k == QLatin1String(row.keyword)) return QString::fromLatin1(row.code);
    return QStringLiteral("internal-error");
}

CloudError authError(const HttpResponse& r) {
    if (r.error != TransportError::none)
        return transportError(r, QStringLiteral("network-request-failed"),
                              QStringLiteral("network-request-failed"));
    const QString keyword = restErrorKeyword(r.body);
    if (!keyword.isEmpty()) return {authCodeForKeyword(keyword), keyword};
    return {QStringLiteral("internal-error"), httpStatusText(r.status)};
}

CloudError firestoreError(const HttpResponse& r) {
    if (r.error != TransportError::none)
        return transportError(r, QStringLiteral("unavailable"),
                              QStringLiteral("deadline-exceeded"));
    const QJsonObject e = errorObject(r.body);
    QString status = e.value(QStringLiteral("status")).toString();
    const QString message = e.value(QStringLiteral("message")).toString();
    if (status.isEmpty()) {
        switch (r.status) {
        case 400:
            status = QStringLiteral("INVALID_ARGUMENT");
            break;
        case 401:
            status = QStringLiteral("UNAUTHENTICATED");
            break;
        case 403:
            status = QStringLiteral("PERMISSION_DENIED");
            break;
        case 404:
            status = QStringLiteral("NOT_FOUND");
            break;
        case 409:
            status = QStringLiteral("ALREADY_EXISTS");
            break;
        case 429:
            status = QStringLiteral("RESOURCE_EXHAUSTED");
            break;
        case 503:
            status = QStringLiteral("UNAVAILABLE");
            break;
        case 504:
            status = QStringLiteral("DEADLINE_EXCEEDED");
            break;
        default:
            status = QStringLiteral("INTERNAL");
            break;
        }
    }
    QString code = status.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (code == QLatin1String("internal") || code == QLatin1String("unknown") ||
        code == QLatin1String("data-loss"))
        code = QStringLiteral("internal-error");
    return {code, message.isEmpty() ? httpStatusText(r.status) : message};
}

CloudError storageError(const HttpResponse& r) {
    if (r.error != TransportError::none)
        return transportError(r, QStringLiteral("network-request-failed"),
                              QStringLiteral("deadline-exceeded"));
    switch (r.status) {
    case 404:
        return {QStringLiteral("object-not-found"), QStringLiteral("No object at this path")};
    case 401:
        return {QStringLiteral("unauthenticated"), QStringLiteral("Not signed in")};
    case 403:
        return {QStringLiteral("unauthorized"), QStringLiteral("Not allowed to reach this object")};
    case 429:
        return {QStringLiteral("too-many-requests"), httpStatusText(r.status)};
    default:
        return {QStringLiteral("internal-error"), httpStatusText(r.status)};
    }
}

CloudError malformedAnswer(const QString& what) {
    return {QStringLiteral("internal-error"),
            QStringLiteral("The service's answer could not be read (%1)").arg(what)};
}

} // namespace kl::host::cloud
