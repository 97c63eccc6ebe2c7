#include "Controllers/Helpers/cloud_options.h"

#include "Controllers/Helpers/cloud_url.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"

#include <utility>

namespace kl {

namespace {
QString cloudValue(const char* key, const QString& def = {}) {
    const QString v =
        preferences().value(QStringLiteral("cloud/") + QLatin1String(key), def).toString();
    return v.isEmpty() ? def : v;
}
} // namespace

CloudOptions CloudOptions::fromSettings() {
    CloudOptions o;
    o.apiKey = cloudValue("apiKey", QString::fromLatin1(kDefaultCloudApiKey));
    o.appId = cloudValue("appId");
    o.messagingSenderId = cloudValue("messagingSenderId");
    o.projectId = cloudValue("projectId");
    o.authDomain = cloudValue("authDomain");
    o.databaseUrl = cloudValue("databaseURL");
    o.storageBucket = cloudValue("storageBucket");
    o.measurementId = cloudValue("measurementId");
    o.authUrl = cloudValue("authUrl");
    o.secureTokenUrl = cloudValue("secureTokenUrl");
    o.firestoreUrl = cloudValue("firestoreUrl");
    o.storageUrl = cloudValue("storageUrl");
    return o;
}

QVariantMap CloudOptions::toMap() const {
    return {{QStringLiteral("apiKey"), apiKey},
            {QStringLiteral("appId"), appId},
            {QStringLiteral("messagingSenderId"), messagingSenderId},
            {QStringLiteral("projectId"), projectId},
            {QStringLiteral("authDomain"), authDomain},
            {QStringLiteral("databaseURL"), databaseUrl},
            {QStringLiteral("storageBucket"), storageBucket},
            {QStringLiteral("measurementId"), measurementId},
            {QStringLiteral("authUrl"), authUrl},
            {QStringLiteral("secureTokenUrl"), secureTokenUrl},
            {QStringLiteral("firestoreUrl"), firestoreUrl},
            {QStringLiteral("storageUrl"), storageUrl}};
}

CloudSettings CloudSettings::fromSettings() {
    CloudSettings s;
    s.graphqlUrl = cloudValue("graphqlUrl", defaultGraphqlUrl);
    s.userApiUrl = cloudValue("userApiUrl", defaultUserApiUrl);
    s.functionsUrl = cloudValue("functionsUrl", defaultFunctionsUrl);
    s.claimsNamespace = cloudValue("claimsNamespace", defaultClaimsNamespace);
    s.deleteGuardWord = cloudValue("deleteGuardWord", defaultDeleteGuardWord);
    s.websiteUrl = cloudValue("websiteUrl", defaultWebsiteUrl);
    for (const auto& [key, url] :
         {std::pair{"graphqlUrl", &s.graphqlUrl}, std::pair{"userApiUrl", &s.userApiUrl},
          std::pair{"functionsUrl", &s.functionsUrl}}) {
        const QString problem =
            cloudUrlProblem(QStringLiteral("cloud/") + QLatin1String(key), *url);
        if (problem.isEmpty()) continue;
        Logs::warn.print(problem, {.name = QStringLiteral("CloudSettings")});
        s.problems.push_back(problem);
    }
    return s;
}

} // namespace kl
