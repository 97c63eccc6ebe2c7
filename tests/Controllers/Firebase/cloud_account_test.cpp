// The cloud account controller and the GraphQL client against the local cloud, through the
// host's real cloud plugins: sign-up, sign-in, a restart that stays signed in, sign-out; the
// texts of the service's errors; the claim loop on virtual time; an expired token refreshed
// once with the request resent carrying the new token; a body that names another user; the
// client following sign-in and sign-out.
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/sync/client_uuid.h"
#include "Controllers/Database/sync/exceptions.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/user.h"
#include "Pages/Authorization/authorization_page.h"
#include "Providers/auth_provider.h"
#include "Providers/graphql_client_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace kl;
using kltest::CloudAppTest;

namespace {
const QString kPassword = QStringLiteral("secret-1");

// What onError received, as the sign-in page would show it.
struct ErrorSink {
    std::vector<QString> texts;
    FirebaseController::OnError fn() {
        return [this](std::exception_ptr e) {
            texts.push_back(AuthorizationPageState::friendlyAuthMessage(e));
        };
    }
};

int countRequests(kltest::LocalCloud& cloud, const QString& prefix) {
    int n = 0;
    for (const auto& v : cloud.admin("GET", "/__admin/requests").json()["requests"].toArray())
        if (v.toObject()["path"].toString().startsWith(prefix)) ++n;
    return n;
}
} // namespace

TEST_F(CloudAppTest, SignUpSignInRestartAndSignOut) {
    ErrorSink errors;
    auto up = await(controller->emailSignUp("ada@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up) << (errors.texts.empty() ? "" : errors.texts[0].toStdString());
    const QString uid = (*up)->uid;
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_EQ(preferences().value("userId").toString(), uid);
    ASSERT_TRUE(controller->cachedTokenResult());
    EXPECT_TRUE(FirebaseController::hasHasuraClaims(*controller->cachedTokenResult(),
                                                    CloudSettings::defaultClaimsNamespace));
    EXPECT_EQ(container->read(currentUserIdProvider)->userId(), uid);

    // A second run: the session comes back from the host's file.
    restart();
    auto again = await(controller->auth().fetchCurrentUser());
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->uid, uid);
    EXPECT_TRUE(FirebaseController::checkNeedAuth());
    auto user = container->read(currentUserIdProvider);
    ASSERT_TRUE(drive([&] { return user->userId() == uid; }));
    auto claims = await(controller->checkClaims());
    EXPECT_TRUE(claims && *claims);

    // Sign-out ends the session and wipes the user's preferences, not the deployment's.
    preferences().setValue("use-standard-rgb-color", true);
    ASSERT_TRUE(drive([f = controller->signOut()] { return f.isFinished(); }));
    EXPECT_FALSE(controller->getUser());
    EXPECT_FALSE(preferences().contains("userId"));
    EXPECT_FALSE(preferences().contains("use-standard-rgb-color"));
    EXPECT_EQ(preferences().value("cloud/graphqlUrl").toString(), cloud().graphqlUrl());
    EXPECT_FALSE(controller->cachedTokenResult());
    ASSERT_TRUE(drive([&] { return user->userId().isEmpty(); }));

    // Signing in again with the same account works and writes "userId" again.
    auto in = await(controller->emailSignIn("ada@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(in && *in);
    EXPECT_EQ((*in)->uid, uid);
    EXPECT_EQ(preferences().value("userId").toString(), uid);
    restart();
    auto afterSignOutRun = await(controller->auth().fetchCurrentUser());
    ASSERT_TRUE(afterSignOutRun && *afterSignOutRun);
}

// The window closes while a sign-in is still on the wire: the host goes with the call unanswered.
// The call ends as an error the caller can read; before, Qt's cancelled promise crashed the
// process in the failure handler on the way out.
TEST_F(CloudAppTest, ACallTheHostDropsUnansweredEndsAsAnError) {
    ASSERT_FALSE(cloud().signUp("cy@example.com", kPassword).isEmpty());
    ASSERT_TRUE(cloud().hangNext("/identitytoolkit"));
    auto signIn = controller->auth().signInWithEmailAndPassword("cy@example.com", kPassword);
    ASSERT_TRUE(drive([&] { return countRequests(cloud(), "/identitytoolkit") > 0; }));
    ASSERT_FALSE(signIn.isFinished());
    stopHost();
    ASSERT_TRUE(signIn.isFinished());
    try {
        signIn.waitForFinished();
        ADD_FAILURE() << "the dropped sign-in gave a user";
    } catch (const FirebaseAuthException& e) {
        EXPECT_EQ(e.code, "no_answer");
    }
    startHost();
}

// No client can be had: no user, or the client's build still waits on the token when the app
// closes. Each wait ends with an empty client, which a reader can take (an empty result once
// crashed the reader).
TEST_F(CloudAppTest, EveryWaitForAGraphqlClientEndsWithOneOrNone) {
    GraphQLClientService signedOut(
        QUrl(cloud().graphqlUrl()),
        [](bool) { return QtFuture::makeReadyFuture(std::optional<QString>()); },
        [] { return false; }, {});
    auto none = signedOut.init();
    ASSERT_TRUE(none.isFinished());
    EXPECT_EQ(none.result(), nullptr);

    // The next run restores the session without a token and asks for one, which never comes.
    ErrorSink errors;
    auto up = await(controller->emailSignUp("fay@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up);
    ASSERT_TRUE(cloud().hangNext("/securetoken", -1));
    restart();
    container->overrideValue(databaseControllerInstanceProvider,
                             std::make_shared<DatabaseController>());
    auto holder = container->read(graphqlClientProvider);
    ASSERT_TRUE(drive([&] { return holder->loading(); }));
    auto had = holder->ready().then([](GraphqlClientPtr c) { return c != nullptr; });
    ASSERT_TRUE(drive([&] { return countRequests(cloud(), "/securetoken") > 0; }));
    EXPECT_FALSE(had.isFinished());
    holder.reset();
    stopHost();
    ASSERT_TRUE(had.isFinished());
    EXPECT_FALSE(had.result());
    ASSERT_TRUE(cloud().admin("DELETE", "/__admin/faults").status == 200);
    startHost();
}

TEST_F(CloudAppTest, ServiceErrorsBecomeTheirTexts) {
    ASSERT_FALSE(cloud().signUp("bo@example.com", kPassword).isEmpty());
    struct Case {
        QString email, password, text;
    } cases[] = {
        {"bo@example.com", "wrong-pass",
         "Either your password is invalid, or your account was set up using the Google/Apple "
         "sign up below."},
        {"nobody@example.com", kPassword, "We couldn't find an account with that email address."},
    };
    for (const auto& c : cases) {
        ErrorSink errors;
        auto r = await(controller->emailSignIn(c.email, c.password, errors.fn()));
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
        ASSERT_EQ(errors.texts.size(), 1u) << c.email.toStdString();
        EXPECT_EQ(errors.texts[0], c.text) << c.email.toStdString();
        EXPECT_FALSE(preferences().contains("userId"));
    }
    // Signing up with a taken address reports the service's code.
    ErrorSink taken;
    auto r = await(controller->emailSignUp("bo@example.com", kPassword, taken.fn()));
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    ASSERT_EQ(taken.texts.size(), 1u);
    EXPECT_EQ(taken.texts[0],
              "An account already exists with this email address. Try logging in instead.");
}

TEST_F(CloudAppTest, ClaimLoopSucceedsOnceTheClaimsAppear) {
    // An account whose tokens carry no claims yet: the first try registers them, waits 1 s,
    // and the second try's fresh token has them.
    ASSERT_FALSE(cloud().signUp("cy@example.com", kPassword, /*withClaims=*/false).isEmpty());
    ErrorSink errors;
    const auto start = vc->monotonic();
    auto r = await(controller->emailSignIn("cy@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(r && *r);
    EXPECT_TRUE(errors.texts.empty());
    // The settle wait of 1 s and the first try's wait of 1 s.
    EXPECT_EQ(vc->monotonic() - start, std::chrono::seconds(2));
    EXPECT_EQ(countRequests(cloud(), "/functions/registerUserClaims"), 1);
    EXPECT_TRUE(preferences().contains("userId"));
}

TEST_F(CloudAppTest, ClaimLoopGivesUpAndSignsOutAgain) {
    ASSERT_FALSE(cloud().signUp("di@example.com", kPassword, /*withClaims=*/false).isEmpty());
    // The cloud function fails every time: no token ever carries the claims.
    ASSERT_TRUE(cloud().failNext("/functions/registerUserClaims", 500, 10));
    ErrorSink errors;
    const auto start = vc->monotonic();
    auto r = await(controller->emailSignIn("di@example.com", kPassword, errors.fn()), 60000);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], "Unable to Authenticate User");
    // 1 s settle, then 1 + 2 + 3 + 4 + 5 s after the five tries.
    EXPECT_EQ(vc->monotonic() - start, std::chrono::seconds(16));
    EXPECT_EQ(countRequests(cloud(), "/functions/registerUserClaims"), 5);
    EXPECT_FALSE(preferences().contains("userId"));
    // No half-signed-in user is left at the authentication service.
    EXPECT_FALSE(controller->getUser());
    auto current = await(controller->auth().fetchCurrentUser());
    ASSERT_TRUE(current);
    EXPECT_FALSE(*current);
}

TEST_F(CloudAppTest, GraphqlClientFollowsTheUserAndRefreshesAnExpiredToken) {
    auto db = std::make_shared<DatabaseController>();
    container->overrideValue(databaseControllerInstanceProvider, db);
    auto holder = container->read(graphqlClientProvider);
    EXPECT_FALSE(holder->client());

    ErrorSink errors;
    auto up = await(controller->emailSignUp("ed@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up);
    const QString uid = (*up)->uid;
    ASSERT_TRUE(drive([&] { return holder->client() && !holder->loading(); }));
    EXPECT_TRUE(holder->service()->refreshArmed());
    EXPECT_EQ(db->graphqlClient(), holder->client());
    EXPECT_EQ(db->userId(), uid);

    // The user's record, created through the user API, is what the sign-in page looks for.
    ASSERT_TRUE(drive([f = controller->createKelvoraUserData()] { return f.isFinished(); }));
    auto record = await(UserQueryController::getMyUserData(*db, uid));
    ASSERT_TRUE(record && *record);
    EXPECT_EQ((*record)->id, uid);

    // Every token of the user now reads as expired: the query fails with "JWT" once, the
    // client is rebuilt with a fresh token, and the one resend (with that token) succeeds.
    const auto before = holder->client();
    ASSERT_TRUE(cloud().admin("DELETE", "/__admin/requests").status == 200);
    ASSERT_TRUE(cloud().expireTokens(uid));
    // Later on the server's clock, so a fresh token differs from the one held.
    ASSERT_EQ(cloud().admin("POST", "/__admin/clock", R"({"advanceSeconds": 5})").status, 200);
    auto again = await(holder->client()->execute(UserQueryController::myBasicUserDataRequest(uid)));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->hasError()) << again->errorMessage->toStdString();
    QJsonArray sent;
    for (const auto& v : cloud().admin("GET", "/__admin/requests").json()["requests"].toArray())
        if (v.toObject()["path"].toString() == "/v1/graphql") sent.append(v);
    ASSERT_EQ(sent.size(), 2);
    // The resend carried the new token (issued later), not the refused one.
    EXPECT_LT(sent[0].toObject()["tokenIat"].toDouble(), sent[1].toObject()["tokenIat"].toDouble());
    EXPECT_NE(holder->client(), before);
    EXPECT_NE(holder->client()->bearer(), before->bearer());

    // A body that names another user as the owner is refused: the token decides.
    GraphqlRequest foreign{
        .document = "mutation AddBrand($object: brands_insert_input!) { "
                    "insert_brands_one(object: $object) { id } }",
        .operationName = "AddBrand",
        .variables =
            Json{{"object", {{"name", "Foreign brand"}, {"created_by_id", "someone-else"}}}},
        .isMutation = true};
    auto refused = await(holder->client()->execute(foreign));
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->hasError());
    EXPECT_TRUE(refused->data.is_null());

    // A reply nested 100,000 deep is refused as no GraphQL reply, without overflowing the
    // stack of the thread that reads it.
    const QByteArray deep =
        "{\"data\":{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}}";
    const QJsonObject fault{{"path", "/v1/graphql"},
                            {"action", "malformed"},
                            {"status", 200},
                            {"body", QString::fromLatin1(deep)}};
    ASSERT_EQ(cloud().admin("POST", "/__admin/fault", QJsonDocument(fault).toJson()).status, 200);
    auto deepReply = holder->client()->execute(UserQueryController::myBasicUserDataRequest(uid));
    ASSERT_TRUE(drive([&] { return deepReply.isFinished(); }));
    EXPECT_THROW(deepReply.result(), GraphqlRequestError);

    // Sign-out: no client, and the legacy layer holds none and no user id.
    ASSERT_TRUE(drive([f = controller->signOut()] { return f.isFinished(); }));
    ASSERT_TRUE(drive([&] { return !holder->client() && !holder->loading(); }));
    EXPECT_FALSE(db->graphqlClient());
    EXPECT_FALSE(db->userId());
}

TEST_F(CloudAppTest, TheLegacyClientRepeatsARefusedRequestOnceWithAFreshToken) {
    ErrorSink errors;
    auto up = await(controller->emailSignUp("fay@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up);
    const QString uid = (*up)->uid;
    DatabaseController db;
    ASSERT_TRUE(drive([f = db.init(*controller, true)] { return f.isFinished(); }));
    ASSERT_TRUE(db.graphqlClient());
    const auto before = db.graphqlClient();

    ASSERT_EQ(cloud().admin("DELETE", "/__admin/requests").status, 200);
    ASSERT_TRUE(cloud().expireTokens(uid));
    ASSERT_EQ(cloud().admin("POST", "/__admin/clock", R"({"advanceSeconds": 5})").status, 200);
    auto f = db.graphqlClient()->execute(UserQueryController::myBasicUserDataRequest(uid));
    ASSERT_TRUE(drive([&] { return f.isFinished(); }));
    ASSERT_EQ(f.resultCount(), 1);
    EXPECT_FALSE(f.result().hasError()) << f.result().errorMessage->toStdString();
    QJsonArray sent;
    for (const auto& v : cloud().admin("GET", "/__admin/requests").json()["requests"].toArray())
        if (v.toObject()["path"].toString() == "/v1/graphql") sent.append(v);
    ASSERT_EQ(sent.size(), 2);
    // The repeat went out on the rebuilt client, with the token issued after the refusal.
    EXPECT_LT(sent[0].toObject()["tokenIat"].toDouble(), sent[1].toObject()["tokenIat"].toDouble());
    EXPECT_NE(db.graphqlClient(), before);
}

TEST_F(CloudAppTest, TheLegacyControllerKeepsTheUserIdForAnOfflineStart) {
    // Offline with nobody signed in: the stored id stands in and there is no client.
    preferences().setValue("user-uid", "earlier-user");
    {
        DatabaseController db;
        ASSERT_TRUE(drive([f = db.init(*controller, false)] { return f.isFinished(); }));
        EXPECT_EQ(db.userId(), QStringLiteral("earlier-user"));
        EXPECT_FALSE(db.graphqlClient());
    }
    // Offline with an account: its id, also stored; still no client, not even the one an
    // earlier user's sign-in left (its requests would reach that user's account).
    ErrorSink errors;
    auto up = await(controller->emailSignUp("gus@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up);
    DatabaseController db;
    db.setGraphqlClient(std::make_shared<HttpGraphqlClient>(
        QUrl("http://127.0.0.1:1/v1/graphql"), QStringLiteral("earlier-token"),
        std::make_shared<QNetworkAccessManager>()));
    ASSERT_TRUE(drive([f = db.init(*controller, false)] { return f.isFinished(); }));
    EXPECT_EQ(db.userId(), (*up)->uid);
    EXPECT_EQ(preferences().value("user-uid").toString(), (*up)->uid);
    EXPECT_FALSE(db.graphqlClient());
}

TEST_F(CloudAppTest, ReconnectRebuildsOnceAfterTheLastOnlineEvent) {
    ErrorSink errors;
    auto holder = container->read(graphqlClientProvider);
    auto up = await(controller->emailSignUp("fy@example.com", kPassword, errors.fn()));
    ASSERT_TRUE(up && *up);
    ASSERT_TRUE(kltest::waitFor([&] { return holder->client() && !holder->loading(); }));
    const auto first = holder->client();
    // online, offline, online within 3 s: one rebuild, 3 s after the last online event.
    // The client listens to the process-wide online flag.
    auto& online = ConnectionStatusSingleton::instance();
    emit online.connectionChanged(true);
    vc->advance(std::chrono::seconds(1));
    emit online.connectionChanged(false);
    EXPECT_FALSE(holder->reconnectPending());
    emit online.connectionChanged(true);
    vc->advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(holder->reconnectPending());
    EXPECT_EQ(holder->client(), first);
    vc->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(kltest::waitFor([&] { return holder->client() != first; }));
    EXPECT_FALSE(holder->reconnectPending());
}

TEST(SyncTypes, ClientUuidAndMutationTypesAndMissingDependency) {
    for (int i = 0; i < 50; ++i) {
        const QString u = ClientUuid::generate();
        ASSERT_EQ(u.size(), 36);
        for (int pos : {8, 13, 18, 23})
            EXPECT_EQ(u[pos], '-');
        EXPECT_EQ(u[14], '4');
        EXPECT_TRUE(QString("89ab").contains(u[19]));
    }
    const std::pair<const char*, const char*> types[] = {
        {"fixture-profile", "fixture_profile"},
        {"show-queue-panel", "effects_panel"},
        {"preset", "effect_preset"},
        {"effects-panel-item", "effects-panel-item"},
        {"panel-item-preset", "panel-item-preset"}};
    for (const auto& [in, out] : types)
        EXPECT_EQ(RemoteChangeCheckService::normalizeMutationType(in), out);
    const auto d = MissingDependencyException::download(7, "Patch", "show");
    EXPECT_EQ(d.message, "Patch with serverId 7 has not been downloaded yet");
    EXPECT_TRUE(d.toString().startsWith("MissingDependencyException [download]"));
    EXPECT_TRUE(MissingDependencyException("x").toString().startsWith(
        "MissingDependencyException [upload]"));
}

TEST(ClaimsCheck, TokenPayloadAndMapForms) {
    const QString ns = CloudSettings::defaultClaimsNamespace;
    auto token = [](const QByteArray& payload) {
        return QString("e30.") +
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
               ".sig";
    };
    const QByteArray with = R"({"https://hasura.io/jwt/claims":{"x-hasura-user-id":"u"}})";
    EXPECT_TRUE(FirebaseController::hasHasuraClaims({token(with), {}}, ns));
    EXPECT_TRUE(FirebaseController::hasHasuraClaims(
        {QString(), {{ns, QVariantMap{{"x-hasura-user-id", "u"}}}}}, ns));
    // A null in the map still lets the payload decide.
    EXPECT_TRUE(FirebaseController::hasHasuraClaims({token(with), {{ns, QVariant()}}}, ns));
    EXPECT_FALSE(FirebaseController::hasHasuraClaims({token(R"({"sub":"u"})"), {}}, ns));
    EXPECT_FALSE(FirebaseController::hasHasuraClaims({"a.b", {}}, ns));
    EXPECT_FALSE(FirebaseController::hasHasuraClaims({"a.b.c.d", {}}, ns));
    EXPECT_FALSE(FirebaseController::hasHasuraClaims({"a.!!!notbase64.c", {}}, ns));
}
