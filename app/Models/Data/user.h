#pragma once
// The signed-in user's server record and community profile, and the queries that fetch them.

#include "Models/Data/common/graphql_request.h"
#include "Models/Data/common/json_util.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace kl {

struct BasicUserData {
    QString id;
    QString username;
    QString name;
    QString email;
    std::optional<QString> userSuppliedEmail;

    // "id", "username", "email" required text; "name" empty when missing;
    // "user_supplied_email" text or null. kl::MapTypeError otherwise.
    static BasicUserData fromMap(const Json& m);
    bool operator==(const BasicUserData&) const = default;
};

struct UserProfileUpdate;

struct UserProfileData {
    std::optional<QString> id;
    QString username;
    QString bio;
    std::optional<QString> avatarURL;
    QString location;
    QString website;
    int voteCount = 0;
    int postCount = 0;
    std::optional<int> avatarBackgroundColorIndex;
    std::optional<std::vector<UserProfileData>> following;
    std::optional<std::vector<UserProfileData>> blocked;
    std::optional<std::vector<UserProfileData>> blockedBy;

    // A user row of the reply; the lists hold short profiles.
    static UserProfileData fromMap(const Json& m, int voteCount = 0);
    // The placeholder shown while no real profile is loaded.
    static UserProfileData ghost();
    UserProfileData cloneWithUpdate(const UserProfileUpdate& u) const;

    // One of the seven default avatars, at random.
    static QString generateAvatar();
    // "<host>/v0/b/<bucket>/o/default-avatars%2F<name>.png?alt=media".
    static QString buildAvatarURL(const QString& imageName);
    static const std::vector<QString>& defaultAvatarNames();

    bool operator==(const UserProfileData&) const = default;
};

struct UserProfileUpdate {
    std::optional<QString> id;
    std::optional<QString> username;
    std::optional<QString> bio;
    std::optional<QString> avatarURL;
    std::optional<QString> location;
    std::optional<QString> website;
    std::optional<int> avatarBackgroundColorIndex;
    std::optional<std::vector<UserProfileData>> following;
    std::optional<std::vector<UserProfileData>> blocked;
    std::optional<std::vector<UserProfileData>> blockedBy;
};

// Where the default avatars live (cloud file storage). Settings; set at start-up.
struct AvatarStorageSettings {
    QString host = QStringLiteral("https://firebasestorage.googleapis.com");
    QString bucket = QStringLiteral("kelvora-app.appspot.com");
};
AvatarStorageSettings& avatarStorageSettings();

struct UserQueryController {
    static GraphqlRequest myBasicUserDataRequest(const QString& userId);
    static GraphqlRequest profileRequest(const QString& userId);

    // None without a client; none when the server holds no record; the future fails with the
    // request's error when the server cannot be reached or answers an error.
    static QFuture<std::optional<BasicUserData>> getMyUserData(const GraphqlClientHolder& db,
                                                               const QString& userId);
    // None without a client; the ghost profile when there is no row or the request fails.
    static QFuture<std::optional<UserProfileData>> getUserById(const GraphqlClientHolder& db,
                                                               const QString& userId);
};

} // namespace kl
