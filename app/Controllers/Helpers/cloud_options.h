#pragma once
// The cloud deployment's settings, read from the preference store under "cloud/<name>".
// They say where the account lives, not who the user is: the sign-out wipe of the preference
// store keeps this group (see FirebaseController::clearCookie).
//
// CloudOptions is what the cloud core's initializeApp takes (the four *Url keys are base
// addresses of the services; empty means the real service). CloudSettings is what the app's
// own cloud calls need: the GraphQL endpoint, the user API and cloud-function bases, the
// claims namespace key, the deletion guard word and the maker's website.

#include <QString>
#include <QStringList>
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
    QString authUrl;
    QString secureTokenUrl;
    QString firestoreUrl;
    QString storageUrl;

    static CloudOptions fromSettings();
    QVariantMap toMap() const;
};

inline constexpr const char* kDefaultCloudApiKey = "Tq8wNv3rXk5pLm2zHc7yBd4fGj6sQa9eWu1-o_R";

struct CloudSettings {
    QString graphqlUrl;      // the whole endpoint, path "/v1/graphql"
    QString userApiUrl;      // base of "/users/create-user" and "/users/delete"
    QString functionsUrl;    // base of "/registerUserClaims"
    QString claimsNamespace; // the GraphQL engine's key in the ID token's claims
    QString deleteGuardWord; // what the user API asks for with a deletion; never logged
    QString websiteUrl;      // the maker's website (terms and privacy pages)
    // One message per address above that may not carry the account's token (https, plain
    // http only to this computer), naming its setting; the transports refuse those addresses.
    QStringList problems;

    static CloudSettings fromSettings();

    static inline const QString defaultGraphqlUrl =
        QStringLiteral("https://graphql.kelvora.app/v1/graphql");
    static inline const QString defaultUserApiUrl = QStringLiteral("https://api.kelvora.app/api");
    static inline const QString defaultFunctionsUrl =
        QStringLiteral("https://us-central1-kelvora-app.cloudfunctions.net");
    static inline const QString defaultClaimsNamespace =
        QStringLiteral("https://hasura.io/jwt/claims");
    static inline const QString defaultDeleteGuardWord = QStringLiteral("kelvora-delete-account");
    static inline const QString defaultWebsiteUrl = QStringLiteral("https://kelvora.app");
};

// The preference group that holds both.
inline constexpr const char* kCloudSettingsGroup = "cloud";

} // namespace kl
