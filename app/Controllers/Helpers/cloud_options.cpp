#include "Controllers/Helpers/cloud_options.h"

#include "Controllers/Helpers/preferences.h"

namespace kl {

CloudOptions CloudOptions::fromSettings() {
    auto& p = preferences();
    auto get = [&p](const char* key, const QString& def = {}) {
        return p.value(QStringLiteral("cloud/") + QLatin1String(key), def).toString();
    };
    CloudOptions o;
    o.apiKey = get("apiKey", QString::fromLatin1(kDefaultCloudApiKey));
    o.appId = get("appId");
    o.messagingSenderId = get("messagingSenderId");
    o.projectId = get("projectId");
    o.authDomain = get("authDomain");
    o.databaseUrl = get("databaseURL");
    o.storageBucket = get("storageBucket");
    o.measurementId = get("measurementId");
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
            {QStringLiteral("measurementId"), measurementId}};
}

} // namespace kl
