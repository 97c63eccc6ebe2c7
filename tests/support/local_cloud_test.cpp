// The helper that runs the local cloud for tests: start, port file, admin calls, faults, stop.
#include "support/local_cloud.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kltest::LocalCloud;

TEST(LocalCloudHelper, StartsOnLoopbackServesAndStops) {
    LocalCloud cloud;
    ASSERT_TRUE(cloud.start()) << cloud.error().toStdString();
    EXPECT_TRUE(cloud.baseUrl().startsWith("http://127.0.0.1:"));
    EXPECT_GT(cloud.port(), 0);
    EXPECT_EQ(cloud.admin("GET", "/__admin/health").status, 200);

    const QJsonObject user = cloud.signUp("helper@example.com", "secret123");
    ASSERT_FALSE(user.isEmpty());
    const QByteArray token = user.value("idToken").toString().toUtf8();
    const auto q =
        cloud.call("POST", "/v1/graphql", R"({"query":"{ brands { id name } }"})", token);
    EXPECT_EQ(q.status, 200);
    EXPECT_FALSE(q.json().value("data").toObject().value("brands").toArray().isEmpty())
        << q.body.toStdString();

    const QByteArray lookup = R"({"idToken":")" + token + R"("})";
    EXPECT_EQ(cloud.call("POST", "/identitytoolkit/v1/accounts:lookup?key=k", lookup).status, 200);

    // One armed fault takes one request, then the path answers normally again.
    ASSERT_TRUE(cloud.failNext("/identitytoolkit/v1/accounts:lookup", 503));
    EXPECT_EQ(cloud.call("POST", "/identitytoolkit/v1/accounts:lookup?key=k", lookup).status, 503);
    EXPECT_EQ(cloud.call("POST", "/identitytoolkit/v1/accounts:lookup?key=k", lookup).status, 200);

    ASSERT_TRUE(cloud.expireTokens());
    const auto expired =
        cloud.call("POST", "/v1/graphql", R"({"query":"{ brands { id } }"})", token);
    EXPECT_TRUE(expired.body.contains("JWT")) << expired.body.toStdString();

    cloud.stop();
    EXPECT_FALSE(cloud.running());
    EXPECT_NE(cloud.call("GET", "/__admin/health").status, 200);
}

TEST(LocalCloudHelper, DataFolderKeepsAccountsAcrossRestarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        LocalCloud cloud({.dataDir = dir.path()});
        ASSERT_TRUE(cloud.start()) << cloud.error().toStdString();
        ASSERT_FALSE(cloud.signUp("keep@example.com", "secret123", false).isEmpty());
    }
    LocalCloud again({.dataDir = dir.path()});
    ASSERT_TRUE(again.start()) << again.error().toStdString();
    const auto r = again.call(
        "POST", "/identitytoolkit/v1/accounts:signInWithPassword?key=k",
        R"({"email":"keep@example.com","password":"secret123","returnSecureToken":true})");
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
}
