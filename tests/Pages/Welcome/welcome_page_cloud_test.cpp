// The welcome page's check of a signed-in user against the local cloud, with the application's
// own services (the GraphQL client holder, the legacy controller's record query), on virtual
// time. A start whose server refuses the token's claims, and one whose record query is never
// answered, each end on the home page with the offline warning within the page's times, also
// when the GraphQL client is replaced while the query is on its way (a second token refresh,
// as the start-up's other requests make when they are refused too).
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Pages/Welcome/welcome_page.h"
#include "Providers/core/shell_providers.h"
#include "Providers/graphql_client_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("secret-1");

int graphqlRequests(kltest::LocalCloud& cloud) {
    int n = 0;
    for (const auto& v : cloud.admin("GET", "/__admin/requests").json()["requests"].toArray())
        if (v.toObject()["path"].toString() == "/v1/graphql") ++n;
    return n;
}

class WelcomeAgainstTheCloud : public kltest::CloudAppTest {
protected:
    void SetUp() override {
        kltest::CloudAppTest::SetUp();
        prevSink = Logs::setSink([this](const LogRecord& r) { logs.push_back(r); });
        prevLevel = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        expectedSignOut() = false;
    }
    void TearDown() override {
        Logs::setSink(prevSink);
        Logs::setMinVerbosity(prevLevel);
        expectedSignOut() = false;
        kltest::CloudAppTest::TearDown();
    }

    // A session of an account made over the REST API and signed in at the host, as a session
    // kept from an earlier run comes back: `withClaims` false leaves its tokens without the
    // GraphQL claims, which the server then refuses.
    void signedInAtTheHost(const QString& email, bool withClaims) {
        ASSERT_FALSE(cloud().signUp(email, kPassword, withClaims).isEmpty());
        bool signedIn = false;
        invokePlatform(pluginChannel("firebase_auth"), "signInWithEmailAndPassword",
                       QVariantMap{{"email", email}, {"password", kPassword}})
            .then([&](const QVariant&) { signedIn = true; });
        ASSERT_TRUE(drive([&] { return signedIn; }));
        restart();
        container->overrideValue(databaseControllerInstanceProvider,
                                 std::make_shared<DatabaseController>());
        holder = container->read(graphqlClientProvider);
        ASSERT_TRUE(drive([&] { return holder->client() && !holder->loading(); }));
        ASSERT_EQ(cloud().admin("DELETE", "/__admin/requests").status, 200);
    }

    // The page with the application's cloud services; online, no migration to run.
    std::unique_ptr<WelcomePageState> page() {
        WelcomeServices s = cloudWelcomeServices(*container, controller);
        s.migrationCheckIfNeeded = [] { return QtFuture::makeReadyFuture(false); };
        s.showMigrationModal = [] { return QtFuture::makeReadyFuture(); };
        s.hasConnection = [] { return true; };
        s.userRecordExists = [this, ask = s.userRecordExists] {
            askedAt = vc->monotonic();
            return ask();
        };
        s.clearUserData = [this] { ++cleared; };
        s.replaceWith = [this](const QString& r) {
            route = r;
            routedAt = vc->monotonic();
        };
        return std::make_unique<WelcomePageState>(std::move(s));
    }

    // The client is rebuilt (a second refresh) while the record query's request is on its way.
    void replaceTheClientWhileTheQueryWaits(int requestsSeen) {
        ASSERT_TRUE(drive([&] { return graphqlRequests(cloud()) >= requestsSeen; }));
        const void* before = holder->client().get();
        auto refreshed = holder->refresh();
        ASSERT_TRUE(drive([&] { return refreshed.isFinished(); }));
        ASSERT_TRUE(holder->client());
        ASSERT_NE(holder->client().get(), before);
        // What the replaced client left for deletion goes now, as the application's event loop
        // deletes it (a test's processEvents() outside any loop leaves it).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void expectOfflineWarning(const QString& errorPart) {
        bool found = false;
        for (const LogRecord& r : logs)
            if (r.message == "Server unreachable during startup, continuing offline" &&
                r.name == "WelcomePage") {
                found = true;
                EXPECT_TRUE(r.error.contains(errorPart)) << r.error.toStdString();
            }
        EXPECT_TRUE(found);
    }

    std::shared_ptr<GraphqlClientNotifier> holder;
    std::vector<LogRecord> logs;
    Logs::Sink prevSink;
    LogLevel prevLevel = LogLevel::info;
    QString route;
    std::optional<Monotonic> askedAt;
    Monotonic routedAt{};
    int cleared = 0;
};

// The server refuses every token of the account ("JWT claims key ... not found"): the query is
// resent once with a fresh token, and that resend is answered late, after a second refresh
// has replaced the client it went on. Its answer still ends the query; the user goes on to the
// home page, still signed in, without waiting for the page's bound.
TEST_F(WelcomeAgainstTheCloud, ARefusedTokenClaimGoesHomeOffline) {
    signedInAtTheHost("claimless@example.com", /*withClaims=*/false);
    // The resend (the second request) is answered 1.5 s late.
    const QJsonObject late{
        {"path", "/v1/graphql"}, {"action", "delay"}, {"skip", 1}, {"count", 1}, {"delayMs", 1500}};
    ASSERT_EQ(cloud().admin("POST", "/__admin/fault", QJsonDocument(late).toJson()).status, 200);
    auto welcome = page();
    welcome->logoFinished();
    replaceTheClientWhileTheQueryWaits(2);
    ASSERT_TRUE(drive([&] { return !route.isEmpty(); }));
    EXPECT_EQ(route, "home");
    ASSERT_TRUE(askedAt);
    EXPECT_LT(routedAt - *askedAt, Millis(WelcomePageState::recordWaitMs));
    expectOfflineWarning("JWT claims key");
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(controller->getUser());
    EXPECT_FALSE(expectedSignOut());
}

// The record query is never answered, and its client is replaced meanwhile: the query still
// times out after 60 s and the user goes on to the home page.
TEST_F(WelcomeAgainstTheCloud, ARecordQueryNeverAnsweredGoesHomeAfterItsTimeOut) {
    signedInAtTheHost("silent@example.com", /*withClaims=*/true);
    ASSERT_TRUE(cloud().hangNext("/v1/graphql"));
    auto welcome = page();
    welcome->logoFinished();
    replaceTheClientWhileTheQueryWaits(1);
    ASSERT_TRUE(askedAt);
    // Nothing within the time a request may take, and the home page at its end.
    const Millis bound(WelcomePageState::recordWaitMs);
    vc->advance(*askedAt + bound - 1ms - vc->monotonic());
    QCoreApplication::processEvents();
    EXPECT_TRUE(route.isEmpty());
    vc->advance(1ms);
    ASSERT_TRUE(drive([&] { return !route.isEmpty(); }));
    EXPECT_EQ(route, "home");
    EXPECT_EQ(routedAt - *askedAt, bound);
    expectOfflineWarning("60 s");
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(controller->getUser());
}

} // namespace
