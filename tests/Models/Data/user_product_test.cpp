/*
 * Runs the user and product queries against a fake client and checks the requests they send and
 * the records they build from the answers. A query asks the holder for its client, sends a request
 * through it and turns the JSON answer into records. The tests change the fake's stored answer
 * between calls, so one holder can play a good reply, an empty one, a refused one and a failed one
 * in turn. The failure rules differ by query: basic user data throws, a profile becomes a ghost,
 * and the product list becomes none. The row builders give valid rows that the tests then damage
 * one key at a time.
 */
#include "Models/Data/product.h"
#include "Models/Data/user.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kl;

namespace {
// A client that answers every request with a fixed response (or fails), and records requests.
struct FakeClient : GraphqlClient {
    std::optional<GraphqlResponse> answer; // none: the request fails
    std::vector<GraphqlRequest> sent;
    QFuture<GraphqlResponse> execute(const GraphqlRequest& r) override {
        // The request is recorded before the answer is chosen, so failed requests are in the list
        // too.
        sent.push_back(r);
        // The future is already finished when it is returned, so the tests can read results
        // without an event loop.
        if (answer) return QtFuture::makeReadyFuture(*answer);
        // A future that carries an exception needs a promise that is started, given the exception
        // and then finished; waiting on the future rethrows it.
        QPromise<GraphqlResponse> p;
        p.start();
        p.setException(std::make_exception_ptr(GraphqlRequestError("unreachable")));
        p.finish();
        return p.future();
    }
};
struct Holder : GraphqlClientHolder {
    // Null until a test sets it, which is how the case of no client is played.
    std::shared_ptr<FakeClient> client;
    std::shared_ptr<GraphqlClient> graphqlClient() const override { return client; }
};
// A profile row with null texts, a followed user nested under "creator" and the post count nested
// under "aggregate". It has no list of users who block this one, which the profile test relies on.
Json userRow() {
    return Json::parse(R"({"avatar_url": null, "bio": null, "id": "u1", "location": "Here",
        "username": "sam", "website": null, "avatar_background_color_index": 2,
        "following": [{"creator": {"id": "u2", "username": "kim", "avatar_url": "a.png",
                                   "avatar_background_color_index": 1}}],
        "blocked": [], "fennick_posts_aggregate": {"aggregate": {"count": 3}}})");
}
} // namespace

TEST(UserQueries, DocumentsCarryTheIdAsAVariable) {
    // The id holds a quote and closing braces that would end the query early if it were pasted
    // into the text. It must turn up in the variables and nowhere in the document.
    const auto r = UserQueryController::myBasicUserDataRequest("x\"}) { evil }");
    EXPECT_EQ(r.operationName, "GetMyBasicUserData");
    EXPECT_TRUE(r.document.contains("query GetMyBasicUserData($currentUserId: String!)"));
    EXPECT_TRUE(r.document.contains("current_user_id(where: {id: {_eq: $currentUserId}})"));
    EXPECT_FALSE(r.document.contains("evil"));
    // The quote is escaped by the JSON writer, so the id stays one string value.
    EXPECT_EQ(r.variables.dump(), R"({"currentUserId":"x\"}) { evil }"})");
    EXPECT_EQ(r.cachePolicy, GraphqlCachePolicy::noCache);
    const auto p = UserQueryController::profileRequest("u1");
    EXPECT_TRUE(p.document.contains("fennick_post_votes_aggregate(where: {post: {created_by_id: "
                                    "{_eq: $currentUserId}}})"));
    EXPECT_TRUE(p.document.contains("order_by: {votes_aggregate: {count: desc}}, limit: 4"));
    EXPECT_EQ(p.toJson()["variables"]["currentUserId"], "u1");
}

TEST(UserQueries, NoClientMeansNoneWithoutARequest) {
    Holder h;
    // The holder has no client, so the futures finish with an empty optional instead of an
    // exception.
    EXPECT_FALSE(UserQueryController::getMyUserData(h, "u1").result());
    EXPECT_FALSE(UserQueryController::getUserById(h, "u1").result());
    EXPECT_FALSE(ProductQueryController::getProducts(h).result());
}

TEST(UserQueries, BasicRecordTellsMissingFromUnreachable) {
    Holder h;
    h.client = std::make_shared<FakeClient>();
    h.client->answer = GraphqlResponse{
        .data = Json::parse(
            R"({"current_user_id": [{"id": "u1", "username": "sam", "email": "s@x.io",
                                 "name": null, "user_supplied_email": null}]})")};
    auto found = UserQueryController::getMyUserData(h, "u1").result();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "u1");
    EXPECT_EQ(found->name, "");
    EXPECT_EQ(h.client->sent.at(0).variables["currentUserId"], "u1");

    // A reply without rows means the user does not exist: the result is empty and nothing is
    // thrown.
    h.client->answer = GraphqlResponse{.data = Json::parse(R"({"current_user_id": []})")};
    EXPECT_FALSE(UserQueryController::getMyUserData(h, "u1").result());

    // With no answer the fake fails the request. The caller must see that as an exception, or an
    // unreachable server would look like a missing user.
    h.client->answer.reset();
    EXPECT_THROW(UserQueryController::getMyUserData(h, "u1").waitForFinished(),
                 GraphqlRequestError);
    // A reply that arrives but carries an error message is treated like a failed request.
    h.client->answer = GraphqlResponse{.errorMessage = QString("denied")};
    EXPECT_THROW(UserQueryController::getMyUserData(h, "u1").waitForFinished(),
                 GraphqlRequestError);

    // The id is a number where a string is required, so the row is refused and not converted.
    h.client->answer = GraphqlResponse{.data = Json::parse(R"({"current_user_id": [{"id": 5}]})")};
    EXPECT_THROW(UserQueryController::getMyUserData(h, "u1").waitForFinished(), MapTypeError);
}

TEST(UserQueries, ProfileOrGhost) {
    Holder h;
    h.client = std::make_shared<FakeClient>();
    // The vote count sits beside the user rows in the reply, while the post count is inside the
    // row, so the profile is put together from two places.
    h.client->answer = GraphqlResponse{
        .data = Json{{"users", Json::array({userRow()})},
                     {"fennick_post_votes_aggregate", {{"aggregate", {{"count", 17}}}}}}};
    const auto p = UserQueryController::getUserById(h, "u1").result();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->voteCount, 17);
    EXPECT_EQ(p->postCount, 3);
    EXPECT_EQ(p->bio, "");
    EXPECT_FALSE(p->avatarURL);
    ASSERT_EQ(p->following->size(), 1u);
    EXPECT_EQ(p->following->at(0).username, "kim");
    EXPECT_TRUE(p->blocked->empty());
    // The row has no such list, yet the profile holds an empty one. The ghost differs: its lists
    // are absent.
    EXPECT_TRUE(p->blockedBy->empty());

    // Unlike the basic query, the profile query answers both a failed request and an empty reply
    // with the ghost.
    h.client->answer.reset();
    EXPECT_EQ(UserQueryController::getUserById(h, "u1").result()->username, "Ghost");
    h.client->answer = GraphqlResponse{.data = Json{{"users", Json::array()}}};
    EXPECT_EQ(UserQueryController::getUserById(h, "u1").result()->username, "Ghost");
}

TEST(UserProfileData, ReadsCopiesAndAvatars) {
    Json row = userRow();
    row.erase("fennick_posts_aggregate");
    const auto p = UserProfileData::fromMap(row);
    EXPECT_EQ(p.postCount, 0);
    EXPECT_EQ(p.cloneWithUpdate({}), p);
    // An empty optional in the update means "keep the old value", so it cannot be used to clear a
    // field.
    EXPECT_EQ(p.cloneWithUpdate({.username = std::nullopt}).username, "sam");
    EXPECT_EQ(p.cloneWithUpdate({.username = QString("max")}).username, "max");
    row["following"] = Json::array({1});
    EXPECT_THROW(UserProfileData::fromMap(row), MapTypeError);
    EXPECT_THROW(UserProfileData::fromMap(Json{{"username", 4}}), MapTypeError);

    // The sets must match both ways: a default avatar that is not drawn in 500 calls fails the
    // test, and so does a URL that is not built from a default name. A much longer name list would
    // need more draws.
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(UserProfileData::generateAvatar());
    QSet<QString> expected;
    for (const auto& n : UserProfileData::defaultAvatarNames())
        expected.insert(UserProfileData::buildAvatarURL(n));
    EXPECT_EQ(seen, expected);
    // The slash inside the object name is percent-encoded as %2F, so it is not read as a path
    // separator.
    EXPECT_TRUE(
        UserProfileData::buildAvatarURL("a").endsWith("/o/default-avatars%2Fa.png?alt=media"));
    const auto ghost = UserProfileData::ghost();
    EXPECT_EQ(ghost.username, "Ghost");
    EXPECT_FALSE(ghost.id);
    EXPECT_FALSE(ghost.following);
}

TEST(BasicUserData, RequiredKeys) {
    // The first map lacks the email, which is required. The second has it but gives a number for
    // user_supplied_email, which may be null but not another type.
    EXPECT_THROW(BasicUserData::fromMap(Json{{"id", "u"}, {"username", "s"}}), MapTypeError);
    EXPECT_THROW(BasicUserData::fromMap(Json{
                     {"id", "u"}, {"username", "s"}, {"email", "e"}, {"user_supplied_email", 3}}),
                 MapTypeError);
}

namespace {
Json productRow() {
    return Json::parse(R"({"id": 1, "name": "Bar", "description": "", "sku": "B-1",
        "image_url": "i.png", "downloads": ["m.pdf", "n.pdf"], "website_url": "bar",
        "associated_fixture_id": 9, "shopify_id": 77, "product_type": null,
        "warranty": {"id": 1, "name": "Std", "extendable": false, "lifetime": false,
                     "warranty_days": 0, "warranty_months": 0, "warranty_years": 2}})");
}
} // namespace

TEST(Product, FromMapRules) {
    const Product p = Product::fromMap(productRow());
    EXPECT_EQ(p.downloads, (std::vector<QString>{"m.pdf", "n.pdf"}));
    EXPECT_EQ(p.associatedFixtureId, 9);
    EXPECT_FALSE(p.associatedFixture);
    EXPECT_EQ(p.warranty.warrantyYears, 2);

    // Null downloads become an empty list. The fixture id and the nested fixture are read
    // separately, so a nested fixture with id 9 does not fill in associatedFixtureId.
    Json r = productRow();
    r["downloads"] = nullptr;
    r.erase("associated_fixture_id");
    r["associated_fixture"] = {{"id", 9}, {"name", "Par"}};
    const Product q = Product::fromMap(r);
    EXPECT_TRUE(q.downloads.empty());
    EXPECT_FALSE(q.associatedFixtureId);
    ASSERT_TRUE(q.associatedFixture);
    EXPECT_EQ(q.associatedFixture->name, "Par");

    // Types are matched strictly: the text "1" is no integer and 0 is no boolean. A missing
    // required key fails like a null one.
    for (auto change : std::vector<std::function<void(Json&)>>{
             [](Json& j) { j["warranty"] = nullptr; }, [](Json& j) { j["name"] = nullptr; },
             [](Json& j) { j["id"] = "1"; }, [](Json& j) { j["downloads"] = Json::array({1}); },
             [](Json& j) { j["warranty"]["lifetime"] = 0; }, [](Json& j) { j.erase("sku"); }}) {
        // A fresh row per change, so that a failure can come from that one change alone.
        Json bad = productRow();
        change(bad);
        EXPECT_THROW(Product::fromMap(bad), MapTypeError) << bad.dump();
    }
}

TEST(ProductQueries, ListOrNone) {
    Holder h;
    h.client = std::make_shared<FakeClient>();
    h.client->answer =
        GraphqlResponse{.data = Json{{"products", Json::array({productRow(), productRow()})}}};
    const auto list = ProductQueryController::getProducts(h).result();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    // This refers into the list of sent requests, which may move its elements when it grows, so it
    // must be read before the next query is made.
    const auto& req = h.client->sent.at(0);
    EXPECT_TRUE(req.document.startsWith("query GetProducts @cached(ttl: 600)"));
    EXPECT_EQ(req.variables, Json::object());

    // The same rows flagged as not coming from the network give none, as does a failed request.
    h.client->answer->fromNetwork = false;
    EXPECT_FALSE(ProductQueryController::getProducts(h).result());
    h.client->answer.reset();
    EXPECT_FALSE(ProductQueryController::getProducts(h).result());

    Json bad = productRow();
    bad["warranty"] = nullptr;
    h.client->answer =
        GraphqlResponse{.data = Json{{"products", Json::array({productRow(), bad})}}};
    // One bad row fails the whole list; it is not dropped to return the good one.
    EXPECT_THROW(ProductQueryController::getProducts(h).waitForFinished(), MapTypeError);
}
