/*
 * Turns user replies from the GraphQL service into BasicUserData and UserProfileData, and builds
 * the requests that fetch them. Each query function sends its document, takes the first row of the
 * reply and hands it to the matching fromMap. The two treat failure differently: getMyUserData
 * passes errors on through the future, while getUserById answers a failed request or an unknown
 * user with a ghost profile. Default avatar links are put together from one shared settings
 * object.
 */
#include "Models/Data/user.h"

#include <random>

namespace kl {

namespace kj = kl::json;

// Strict, unlike the profile reader below: a missing id, username or email throws.
BasicUserData BasicUserData::fromMap(const Json& m) {
    kj::requireObject(m, "user");
    BasicUserData u;
    u.id = kj::require<QString>(m, "id");
    u.username = kj::require<QString>(m, "username");
    u.name = kj::get<QString>(m, "name", QString());
    u.email = kj::require<QString>(m, "email");
    u.userSuppliedEmail = kj::getOpt<QString>(m, "user_supplied_email");
    return u;
}

namespace {
// Each entry wraps its user in an inner object, as in {"creator": {"id": ...}}. A missing or null
// list reads as empty, while a wrong shape throws. The users go through UserProfileData::fromMap,
// which calls back here; the recursion ends where the nested maps carry no lists.
std::vector<UserProfileData> readUsers(const Json& m, const char* listKey, const char* innerKey) {
    std::vector<UserProfileData> out;
    const Json* list = kj::find(m, listKey);
    if (!list || list->is_null()) return out;
    if (!list->is_array()) throw MapTypeError(listKey, "List", kj::typeName(*list));
    for (const auto& e : *list) {
        if (!e.is_object()) throw MapTypeError(listKey, "Map", kj::typeName(e));
        const Json* inner = kj::find(e, innerKey);
        if (!inner || !inner->is_object())
            throw MapTypeError(innerKey, "Map", inner ? kj::typeName(*inner) : "null");
        out.push_back(UserProfileData::fromMap(*inner));
    }
    return out;
}
} // namespace

// Missing texts become empty rather than an error, because the users nested in the lists come with
// just four fields. The vote count is a parameter because the reply keeps it beside the user's
// row, not in it.
UserProfileData UserProfileData::fromMap(const Json& m, int voteCount) {
    kj::requireObject(m, "user");
    UserProfileData p;
    p.id = kj::get<QString>(m, "id", QString());
    p.username = kj::get<QString>(m, "username", QString());
    p.bio = kj::get<QString>(m, "bio", QString());
    p.location = kj::get<QString>(m, "location", QString());
    p.website = kj::get<QString>(m, "website", QString());
    p.avatarURL = kj::getOpt<QString>(m, "avatar_url");
    p.avatarBackgroundColorIndex = kj::getOpt<int>(m, "avatar_background_color_index");
    p.voteCount = voteCount;
    // Without the aggregate postCount keeps its initial value; once it is there, the inner count
    // is required.
    if (const Json* agg = kj::find(m, "fennick_posts_aggregate"); agg && !agg->is_null()) {
        kj::requireObject(*agg, "fennick_posts_aggregate");
        const Json* inner = kj::find(*agg, "aggregate");
        if (!inner || !inner->is_object())
            throw MapTypeError("aggregate", "Map", inner ? kj::typeName(*inner) : "null");
        p.postCount = kj::require<int>(*inner, "count");
    }
    p.following = readUsers(m, "following", "creator");
    p.blocked = readUsers(m, "blocked", "blocked_user");
    p.blockedBy = readUsers(m, "blocked_by", "user");
    return p;
}

// Has no id from any reply, and the avatar is drawn anew on each call, so two ghosts may look
// different.
UserProfileData UserProfileData::ghost() {
    UserProfileData p;
    p.username = QStringLiteral("Ghost");
    p.avatarURL = generateAvatar();
    return p;
}

// An unset field means keep, so an optional value such as the avatar cannot be cleared here. An
// empty text is a set value and does replace the old one. The post and vote counts are carried
// over.
UserProfileData UserProfileData::cloneWithUpdate(const UserProfileUpdate& u) const {
    UserProfileData c = *this;
    if (u.id) c.id = u.id;
    if (u.username) c.username = *u.username;
    if (u.bio) c.bio = *u.bio;
    if (u.avatarURL) c.avatarURL = u.avatarURL;
    if (u.location) c.location = *u.location;
    if (u.website) c.website = *u.website;
    if (u.avatarBackgroundColorIndex) c.avatarBackgroundColorIndex = u.avatarBackgroundColorIndex;
    if (u.following) c.following = u.following;
    if (u.blocked) c.blocked = u.blocked;
    if (u.blockedBy) c.blockedBy = u.blockedBy;
    return c;
}

const std::vector<QString>& UserProfileData::defaultAvatarNames() {
    static const std::vector<QString> names{"avatar-1", "avatar-2", "avatar-3", "avatar-4",
                                            "avatar-5", "avatar-6", "avatar-7"};
    return names;
}

QString UserProfileData::generateAvatar() {
    std::random_device rd;
    std::mt19937 gen(rd());
    const auto& names = defaultAvatarNames();
    // Both bounds are inclusive, hence size - 1; the name list must not be empty, or the
    // subtraction would wrap round.
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    return buildAvatarURL(names[pick(gen)]);
}

QString UserProfileData::buildAvatarURL(const QString& imageName) {
    const auto& s = avatarStorageSettings();
    // %2F is an encoded slash: "avatar-3" ends up as "default-avatars%2Favatar-3.png?alt=media".
    // The parts are joined with + because QString::arg would take the %2 for a place marker.
    // imageName is inserted as it is and must already be fit for a URL.
    return s.host + QStringLiteral("/v0/b/") + s.bucket + QStringLiteral("/o/default-avatars%2F") +
           imageName + QStringLiteral(".png?alt=media");
}

// One instance for the whole program, handed out for writing. A change affects links built
// afterwards; those already stored in profiles stay as they were.
AvatarStorageSettings& avatarStorageSettings() {
    static AvatarStorageSettings settings;
    return settings;
}

// ---- Queries ----

namespace {
const char* kBasicUserDocument = R"(query GetMyBasicUserData($currentUserId: String!) {
  current_user_id(where: {id: {_eq: $currentUserId}}) {
    email
    name
    id
    username
    user_supplied_email
  }
})";

// The field names are tied to the readers: the lists and their inner objects must match the keys
// given to readUsers, and the vote total stands next to "users" at the top level, where
// getUserById looks for it.
const char* kProfileDocument = R"(query GetMyProfile($currentUserId: String!) {
  users(where: {id: {_eq: $currentUserId}}) {
    avatar_url
    bio
    id
    location
    username
    website
    avatar_background_color_index
    following {
      creator {
        id
        username
        avatar_url
        avatar_background_color_index
      }
    }
    blocked {
      blocked_user {
        id
        username
        avatar_url
        avatar_background_color_index
      }
    }
    blocked_by {
      user {
        id
        username
        avatar_url
        avatar_background_color_index
      }
    }
    fennick_posts_aggregate {
      aggregate {
        count
      }
    }
    fennick_posts(order_by: {votes_aggregate: {count: desc}}, limit: 4) {
      id
      votes_aggregate {
        aggregate {
          count
        }
      }
      votes(where: {voter_id: {_eq: $currentUserId}}) {
        id
      }
      comments_aggregate {
        aggregate {
          count
        }
      }
      attachment
      caption
      created_at
      created_by {
        id
        username
        avatar_url
        avatar_background_color_index
      }
      fixture_tags
      id
      image_url
      video_url
      updated_at
      post_type
    }
  }
  fennick_post_votes_aggregate(where: {post: {created_by_id: {_eq: $currentUserId}}}) {
    aggregate {
      count
    }
  }
})";

// The first row of `list` in the reply data, or null.
const Json* firstRow(const Json& data, const char* list) {
    // The pointer returned leads into the reply, so it is valid only as long as the reply is;
    // callers convert the row to a value before they return.
    if (!data.is_object()) return nullptr;
    auto it = data.find(list);
    if (it == data.end() || !it->is_array() || it->empty()) return nullptr;
    return &it->front();
}
} // namespace

GraphqlRequest UserQueryController::myBasicUserDataRequest(const QString& userId) {
    // operationName has to equal the name after "query" in the document.
    return GraphqlRequest{.document = QString::fromUtf8(kBasicUserDocument),
                          .operationName = QStringLiteral("GetMyBasicUserData"),
                          .variables = Json{{"currentUserId", userId.toStdString()}},
                          .cachePolicy = GraphqlCachePolicy::noCache};
}

// Despite the variable's name, userId may be the id of whichever user is to be shown.
GraphqlRequest UserQueryController::profileRequest(const QString& userId) {
    return GraphqlRequest{.document = QString::fromUtf8(kProfileDocument),
                          .operationName = QStringLiteral("GetMyProfile"),
                          .variables = Json{{"currentUserId", userId.toStdString()}},
                          .cachePolicy = GraphqlCachePolicy::noCache};
}

QFuture<std::optional<BasicUserData>>
UserQueryController::getMyUserData(const GraphqlClientHolder& db, const QString& userId) {
    auto client = db.graphqlClient();
    if (!client) return QtFuture::makeReadyFuture(std::optional<BasicUserData>());
    return client->execute(myBasicUserDataRequest(userId))
        .then([](const GraphqlResponse& r) -> std::optional<BasicUserData> {
            if (r.hasError()) throw GraphqlRequestError(*r.errorMessage);
            // A reply that did not come from the network is an error, so that an empty result
            // means the server really found no such user.
            if (!r.fromNetwork || r.data.is_null())
                throw GraphqlRequestError(
                    QStringLiteral("GetMyBasicUserData: no answer from the server"));
            const Json* row = firstRow(r.data, "current_user_id");
            if (!row) return std::nullopt;
            return BasicUserData::fromMap(*row);
        });
}

QFuture<std::optional<UserProfileData>>
UserQueryController::getUserById(const GraphqlClientHolder& db, const QString& userId) {
    auto client = db.graphqlClient();
    if (!client) return QtFuture::makeReadyFuture(std::optional<UserProfileData>());
    return client->execute(profileRequest(userId))
        .onFailed([](const std::exception& e) {
            // Placed before the then step, so a failed request becomes an error reply and ends as
            // a ghost. Exceptions thrown while the reply is read come later and still fail the
            // future.
            return GraphqlResponse{.errorMessage = QString::fromStdString(e.what())};
        })
        .then([](const GraphqlResponse& r) -> std::optional<UserProfileData> {
            if (r.hasError() || !r.fromNetwork) return UserProfileData::ghost();
            const Json* row = firstRow(r.data, "users");
            if (!row) return UserProfileData::ghost();
            // Stays 0 when the aggregate is missing or null; a malformed one throws.
            int votes = 0;
            if (const Json* agg = kl::json::find(r.data, "fennick_post_votes_aggregate");
                agg && !agg->is_null()) {
                kl::json::requireObject(*agg, "fennick_post_votes_aggregate");
                const Json* inner = kl::json::find(*agg, "aggregate");
                if (!inner || !inner->is_object())
                    throw MapTypeError("aggregate", "Map",
                                       inner ? kl::json::typeName(*inner) : "null");
                votes = kl::json::require<int>(*inner, "count");
            }
            return UserProfileData::fromMap(*row, votes);
        });
}

} // namespace kl
