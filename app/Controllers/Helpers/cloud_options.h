#pragma once
// The cloud project's options handed to the cloud core at start-up. They are deployment
// settings read from the preference store under "cloud/<name>"; the API key has a built-in
// default so an unconfigured build still starts.

#include <QString>
#include <QVariantMap>

namespace kl {

struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString databaseUrl;
    QString storageBucket;
    QString measurementId;

    static CloudOptions fromSettings();
    QVariantMap toMap() const;
};

inline constexpr const char* kDefaultCloudApiKey = "Tq8wNv3rXk5pLm2zHc7yBd4fGj6sQa9eWu1-o_R";

} // namespace kl
