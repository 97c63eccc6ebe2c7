#include "Controllers/Helpers/cloud_url.h"

#include "kl_url_rule.h"

namespace kl {

bool cloudUrlAllowed(const QString& url) {
    return isAllowedUrl(url);
}

bool cloudUrlAllowed(const QUrl& url) {
    return isAllowedUrl(url.toString(QUrl::FullyEncoded)) && isAllowedUrl(url);
}

QString urlForMessage(const QString& url) {
    return QUrl(url)
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

QString cloudUrlProblem(const QString& setting, const QString& url) {
    if (cloudUrlAllowed(url)) return {};
    return QStringLiteral("The setting \"%1\" must be an https address (plain http only to this "
                          "computer); \"%2\" is not used")
        .arg(setting, urlForMessage(url));
}

QString refusedUrlText(const QString& url) {
    return QStringLiteral("Refused %1: the account's requests go only over https (plain http "
                          "only to this computer)")
        .arg(urlForMessage(url));
}

} // namespace kl
