// The host's cloud plugins against the local cloud over loopback HTTP: accounts, sessions
// across restarts, tokens, the document store and file storage, and what each failure of the
// server or the network turns into.
#include "cloud_app.h"
#include "cloud_auth.h"
#include "cloud_firestore_values.h"
#include "cloud_http.h"
#include "cloud_plugins.h"
#include "kl_channels.h"
#include "support/local_cloud.h"
#include "support/qt_wait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

using kl::engine::BinaryMessenger;
using kl::engine::MethodResult;
using namespace kl::host::cloud;

namespace {

// These name the method channels; the event streams hang below them, such as kAuth +
// "/authStateChanges" and kFiles + "/transfers".
const QString kAuth = QStringLiteral("plugins.kelvora/firebase_auth");
const QString kCore = QStringLiteral("plugins.kelvora/firebase_core");
const QString kStore = QStringLiteral("plugins.kelvora/cloud_firestore");
const QString kFiles = QStringLiteral("plugins.kelvora/firebase_storage");

// One running host: a messenger with the four cloud plugins, as kelvora registers them.
struct Host {
    // The plugins are tied to this messenger, and app() finds its CloudApp through it. Two Hosts
    // in one test are therefore separate, and replacing one stands for a restart: what the new one
    // knows comes from the files on disk.
    std::unique_ptr<BinaryMessenger> messenger = std::make_unique<BinaryMessenger>();

    Host() {
        registerCloudFirestore(messenger.get());
        registerCloudAuth(messenger.get());
        registerCloudCore(messenger.get());
        registerCloudStorage(messenger.get());
    }

    CloudApp& app() { return *CloudApp::of(messenger.get()); }

    // Turns the asynchronous invocation into a blocking one by running events until the reply
    // arrives. A missing reply becomes the code "test-timeout", which no test expects, so it shows
    // up as a mismatch instead of hanging the run.
    MethodResult call(const QString& channel, const QString& method, const QVariantMap& args = {},
                      int timeoutMs = 15000) {
        std::optional<MethodResult> result;
        messenger->invokeMethod(channel, method, args,
                                [&result](const MethodResult& r) { result = r; });
        if (!kltest::waitFor([&] { return result.has_value(); }, timeoutMs))
            return MethodResult::error("test-timeout", method);
        return *result;
    }

    // Every event of a stream, in order (null events as invalid QVariants).
    std::shared_ptr<QVariantList> listen(const QString& channel) {
        // The callback holds its own share of the list, so events that come after the test has
        // dropped its share still have somewhere to go.
        auto events = std::make_shared<QVariantList>();
        messenger->listen(channel, {},
                          {[events](const QVariant& e) { events->append(e); }, {}, {}});
        return events;
    }
};

// All four service addresses hang below one base. Their path prefixes are also what requests()
// filters by and what the fault cases aim at, so a changed prefix must be changed there too.
QVariantMap options(const QString& base) {
    return {{"apiKey", "local"},
            {"appId", "1:test"},
            {"projectId", "kelvora-local"},
            {"storageBucket", "kelvora-local.appspot.com"},
            {"authUrl", base + "/identitytoolkit"},
            {"secureTokenUrl", base + "/securetoken"},
            {"firestoreUrl", base + "/firestore"},
            {"storageUrl", base + "/storage"}};
}

// Success gets a code of its own, "ok", so that a table of cases can hold successes beside
// failures.
std::string codeOf(const MethodResult& r) {
    return r.ok() ? std::string("ok") : r.code.toStdString();
}

// A loopback port with nobody listening.
QString closedPortBase() {
    // Listening without a port number makes the system pick a free one. After the close, a
    // connection to it is refused at once instead of running into a time limit.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

class CloudPlugins : public kltest::LocalCloudTest {
protected:
    // The order matters: the base class brings up the cloud whose address the options need, and
    // the config folder is in the environment before the host exists, so the session file lands in
    // the temporary folder and not in the home of whoever runs the tests.
    void SetUp() override {
        LocalCloudTest::SetUp();
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        host = std::make_unique<Host>();
        ASSERT_TRUE(host->call(kCore, "initializeApp", options(cloud().baseUrl())).ok());
    }
    // The host goes while the environment still names its config folder.
    void TearDown() override {
        host.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The server's log grows through the whole test, sign-up included. A test that counts requests
    // clears it first with a DELETE on the same admin path.
    QJsonArray requests(const QString& pathPrefix) {
        QJsonArray out;
        for (const auto& v : cloud().admin("GET", "/__admin/requests").json()["requests"].toArray())
            if (v.toObject()["path"].toString().startsWith(pathPrefix)) out.append(v);
        return out;
    }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value; after a failure the
    // caller gets whatever map the reply held, usually without a uid. The password is fixed, and
    // later sign-ins in the tests must repeat it.
    QVariantMap signUp(Host& h, const QString& email = "ada@example.com") {
        const MethodResult r = h.call(kAuth, "createUserWithEmailAndPassword",
                                      {{"email", email}, {"password", "secret-1"}});
        EXPECT_TRUE(r.ok()) << r.code.toStdString() << " " << r.message.toStdString();
        return r.value.toMap();
    }

    // Asks the running host for the path, so it needs a host, and it follows the host when a test
    // replaces it.
    QString sessionFile() const { return host->app().auth().store().path(); }

    QTemporaryDir config;
    // Kept apart from the config folder so that a test can list it and find nothing but
    // transferred files; the session file would otherwise be among them.
    QTemporaryDir files;
    std::unique_ptr<Host> host;
};

// ---- accounts and sessions ----

TEST_F(CloudPlugins, SignUpSignInRestartAndSignOut) {
    const QVariantMap user = signUp(*host);
    const QString uid = user["uid"].toString();
    ASSERT_FALSE(uid.isEmpty());
    EXPECT_EQ(user["email"], "ada@example.com");
    EXPECT_EQ(user["emailVerified"], false);
    EXPECT_TRUE(user.contains("displayName"));
    EXPECT_EQ(host->call(kAuth, "currentUser").value.toMap()["uid"], uid);

    // The session file: in the user's config folder, owner-only, no password, a token inside.
    const QString file = sessionFile();
    EXPECT_TRUE(file.startsWith(config.path())) << file.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // st_mode carries the file type as well, so the mask keeps the nine permission bits: read and
    // write for the owner, nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    EXPECT_FALSE(stored.contains("secret-1"));
    // Finding the uid shows that a real session was read; without it, an empty file would pass the
    // password check above too.
    EXPECT_TRUE(stored.contains(uid.toUtf8()));

    // A restart: a new host reads the stored session, still signed in, and its token works.
    host = std::make_unique<Host>();
    // The assignment above builds the new host before it destroys the old one. The session was
    // already on disk by then, and the stored user is asked for only after this call has named the
    // deployment.
    ASSERT_TRUE(host->call(kCore, "initializeApp", options(cloud().baseUrl())).ok());
    EXPECT_EQ(host->call(kAuth, "currentUser").value.toMap()["uid"], uid);
    const MethodResult token = host->call(kAuth, "getIdToken", {{"forceRefresh", false}});
    ASSERT_TRUE(token.ok()) << codeOf(token);
    // value_or turns a token that cannot be decoded into an empty map, so the comparison fails
    // with a message instead of reading an empty optional.
    EXPECT_EQ(decodeJwtPayload(token.value.toString()).value_or(QVariantMap{})["sub"], uid);
    EXPECT_EQ(host->call(kAuth, "reload").value.toMap()["uid"], uid);

    // Sign-out ends it here and for the next start.
    ASSERT_TRUE(host->call(kAuth, "signOut").ok());
    // Being signed out is a successful answer without a value here, while getIdToken and reload
    // report it as an error.
    EXPECT_FALSE(host->call(kAuth, "currentUser").value.isValid());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(codeOf(host->call(kAuth, "getIdToken")), "no-current-user");
    EXPECT_EQ(codeOf(host->call(kAuth, "reload")), "no-current-user");
    host = std::make_unique<Host>();
    ASSERT_TRUE(host->call(kCore, "initializeApp", options(cloud().baseUrl())).ok());
    EXPECT_FALSE(host->call(kAuth, "currentUser").value.isValid());

    // And in again with the password.
    const MethodResult in = host->call(kAuth, "signInWithEmailAndPassword",
                                       {{"email", "ada@example.com"}, {"password", "secret-1"}});
    ASSERT_TRUE(in.ok()) << codeOf(in);
    EXPECT_EQ(in.value.toMap()["uid"], uid);
}

TEST_F(CloudPlugins, SessionOfAnotherDeploymentIsNotUsed) {
    signUp(*host);
    host = std::make_unique<Host>();
    QVariantMap other = options(cloud().baseUrl());
    // The addresses stay the same and only the key differs, which shows that the key alone is
    // enough to tell two deployments apart.
    other["apiKey"] = "another-key";
    ASSERT_TRUE(host->call(kCore, "initializeApp", other).ok());
    EXPECT_FALSE(host->call(kAuth, "currentUser").value.isValid());
    EXPECT_TRUE(QFile::exists(sessionFile())); // left for its own deployment
}

TEST_F(CloudPlugins, AccountErrorsBecomeTheirCodes) {
    signUp(*host);
    // The account has to exist for the duplicate and wrong-password cases, and the host has to be
    // signed out for the check after each case to mean anything.
    ASSERT_TRUE(host->call(kAuth, "signOut").ok());
    struct Case {
        const char* method;
        const char* email;
        const char* password;
        const char* code;
    } cases[] = {
        {"createUserWithEmailAndPassword", "ada@example.com", "secret-2", "email-already-in-use"},
        {"createUserWithEmailAndPassword", "bob@example.com", "123", "weak-password"},
        {"createUserWithEmailAndPassword", "not-an-address", "secret-2", "invalid-email"},
        {"signInWithEmailAndPassword", "ada@example.com", "wrong-one", "wrong-password"},
        {"signInWithEmailAndPassword", "nobody@example.com", "secret-1", "user-not-found"},
        {"signInWithEmailAndPassword", "", "secret-1", "invalid-email"},
        {"sendPasswordResetEmail", "nobody@example.com", "", "user-not-found"},
        {"sendPasswordResetEmail", "ada@example.com", "", "ok"},
    };
    for (const auto& c : cases) {
        const MethodResult r =
            host->call(kAuth, c.method, {{"email", c.email}, {"password", c.password}});
        EXPECT_EQ(codeOf(r), c.code) << c.method << " " << c.email;
        // Holds for each row: neither a refused creation or sign-in nor a reset request may leave
        // somebody signed in.
        EXPECT_FALSE(host->call(kAuth, "currentUser").value.isValid()) << c.method;
    }
    const auto mail = cloud().admin("GET", "/__admin/oob").json()["messages"].toArray();
    // Two resets were requested but one message exists, since the unknown address produced an
    // error and no mail.
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0].toObject()["email"].toString(), "ada@example.com");
}

TEST_F(CloudPlugins, AuthStateAndIdTokenEvents) {
    const auto states = host->listen(kAuth + "/authStateChanges");
    const auto tokens = host->listen(kAuth + "/idTokenChanges");
    // Waiting for both opening events matters: if the sign-up came before them, the first event
    // could already carry the user and the counts below would be off by one.
    ASSERT_TRUE(kltest::waitFor([&] { return states->size() == 1 && tokens->size() == 1; }));
    EXPECT_FALSE(states->at(0).isValid()); // signed out at first
    const QString uid = signUp(*host)["uid"].toString();
    ASSERT_TRUE(kltest::waitFor([&] { return states->size() == 2 && tokens->size() == 2; }));
    EXPECT_EQ(states->at(1).toMap()["uid"], uid);

    // A new token is an ID-token event only.
    ASSERT_TRUE(host->call(kAuth, "getIdToken", {{"forceRefresh", true}}).ok());
    ASSERT_TRUE(kltest::waitFor([&] { return tokens->size() == 3; }));
    // The token stream's third event has arrived by now, so an auth-state event for the same
    // refresh would be expected in the list as well.
    EXPECT_EQ(states->size(), 2);

    // A listener that comes later hears the current user first.
    const auto late = host->listen(kAuth + "/authStateChanges");
    ASSERT_TRUE(kltest::waitFor([&] { return late->size() == 1; }));
    EXPECT_EQ(late->at(0).toMap()["uid"], uid);

    ASSERT_TRUE(host->call(kAuth, "signOut").ok());
    // The auth states are signed out, signed up, signed out, which makes three. The token stream
    // has the refresh in addition, which makes four.
    ASSERT_TRUE(kltest::waitFor([&] { return states->size() == 3 && tokens->size() == 4; }));
    EXPECT_FALSE(states->at(2).isValid());
    EXPECT_FALSE(tokens->at(3).isValid());
}

TEST_F(CloudPlugins, TokenResultAndRefreshNearExpiry) {
    const QString uid = signUp(*host)["uid"].toString();
    const MethodResult first = host->call(kAuth, "getIdTokenResult", {{"forceRefresh", false}});
    ASSERT_TRUE(first.ok()) << codeOf(first);
    const QVariantMap result = first.value.toMap();
    const QVariantMap claims = result["claims"].toMap();
    EXPECT_EQ(claims["sub"], uid);
    EXPECT_EQ(claims["email"], "ada@example.com");
    EXPECT_EQ(result["signInProvider"], "password");
    const qint64 exp = claims["exp"].toLongLong();
    // Both values come from the same claim: the result gives as ISO text what the token carries as
    // seconds.
    EXPECT_EQ(result["expirationTime"], isoUtc(exp));
    EXPECT_TRUE(result["issuedAtTime"].toString().endsWith("Z"));
    EXPECT_FALSE(result["authTime"].toString().isEmpty());

    // Fresh: no refresh call. Within five minutes of expiry: refreshed once, a new token
    // (whose own expiry, ten seconds later on the server's clock, is far enough off).
    cloud().admin("DELETE", "/__admin/requests");
    const QString token = result["token"].toString();
    EXPECT_EQ(host->call(kAuth, "getIdToken").value.toString(), token);
    // The log was cleared after sign-up, so zero means that the token was answered from memory.
    EXPECT_EQ(requests("/securetoken").size(), 0);
    cloud().admin("POST", "/__admin/clock", R"({"advanceSeconds": 10})");
    // With the host's clock at exp - 299 the old token has 299 s left, just under the 300 s limit,
    // so the next call renews it. The new token expires about 10 s later, which leaves some 309 s
    // and lies outside the limit again.
    host->app().setNowSource([exp] { return exp - 299; });
    const QString renewed = host->call(kAuth, "getIdToken").value.toString();
    EXPECT_NE(renewed, token);
    EXPECT_EQ(requests("/securetoken").size(), 1);
    EXPECT_EQ(host->call(kAuth, "getIdToken").value.toString(), renewed);
    // Still one request: had the new token counted as close to expiry, each call would have
    // renewed it again.
    EXPECT_EQ(requests("/securetoken").size(), 1);
}

TEST_F(CloudPlugins, AccountDisabledAtTheServiceEndsTheSession) {
    const QString uid = signUp(*host)["uid"].toString();
    const auto states = host->listen(kAuth + "/authStateChanges");
    // Waits for the opening event so that the second one can only come from the disabling.
    ASSERT_TRUE(kltest::waitFor([&] { return states->size() == 1; }));
    cloud().admin("POST", "/__admin/users/disable",
                  QJsonDocument(QJsonObject{{"uid", uid}}).toJson());
    // The refresh is forced because a token that is still fresh is answered from memory, and the
    // host would not hear of the disabling.
    EXPECT_EQ(codeOf(host->call(kAuth, "getIdToken", {{"forceRefresh", true}})), "user-disabled");
    ASSERT_TRUE(kltest::waitFor([&] { return states->size() == 2; }));
    EXPECT_FALSE(states->at(1).isValid());
    // A refusal of the account itself removes the stored session. A server or network failure must
    // not, as the failure tests below check.
    EXPECT_FALSE(QFile::exists(sessionFile()));
}

TEST_F(CloudPlugins, DeleteRemovesTheAccountAndSignsOut) {
    signUp(*host);
    ASSERT_TRUE(host->call(kAuth, "delete").ok());
    EXPECT_FALSE(host->call(kAuth, "currentUser").value.isValid());
    // The same credentials give "user-not-found" and not "wrong-password", which shows that the
    // account is gone at the service and not merely signed out here.
    EXPECT_EQ(codeOf(host->call(kAuth, "signInWithEmailAndPassword",
                                {{"email", "ada@example.com"}, {"password", "secret-1"}})),
              "user-not-found");
}

// ---- document store ----

TEST_F(CloudPlugins, DocumentQueryWriteAndTheNetworkSwitch) {
    const QString uid = signUp(*host)["uid"].toString();
    // Planted through the admin interface. Its userId has to be the signed-in uid, since the rules
    // refuse a query for another user's settings.
    cloud().admin("POST", "/__admin/documents",
                  QJsonDocument(QJsonObject{{"collection", "userSettings"},
                                            {"data", QJsonObject{{"userId", uid},
                                                                 {"id", "settings-1"},
                                                                 {"volume", 7}}}})
                      .toJson());
    const QVariantMap query{{"collection", "userSettings"},
                            {"field", "userId"},
                            {"isEqualTo", uid},
                            {"source", "serverAndCache"}};
    // This read also fills the cache, from which the same query is answered later while the
    // network is off.
    const MethodResult found = host->call(kStore, "query", query);
    ASSERT_TRUE(found.ok()) << codeOf(found) << " " << found.message.toStdString();
    const QVariantList documents = found.value.toList();
    ASSERT_EQ(documents.size(), 1);
    const QVariantMap data = documents[0].toMap()["data"].toMap();
    EXPECT_FALSE(documents[0].toMap()["id"].toString().isEmpty());
    EXPECT_EQ(data["userId"], uid);
    EXPECT_EQ(data["volume"].toLongLong(), 7);

    // The server's rules keep other users' settings out of reach.
    QVariantMap other = query;
    other["isEqualTo"] = "somebody-else";
    EXPECT_EQ(codeOf(host->call(kStore, "query", other)), "permission-denied");

    const MethodResult added = host->call(
        kStore, "addDocument",
        {{"collection", "feedback"}, {"data", QVariantMap{{"userId", uid}, {"text", "Nice"}}}});
    ASSERT_TRUE(added.ok()) << codeOf(added) << " " << added.message.toStdString();
    // Looks into the store through the admin interface, so the check does not depend on the
    // plugin's own reading.
    const auto feedback = cloud()
                              .admin("GET", "/__admin/documents?collection=feedback")
                              .json()["documents"]
                              .toArray();
    ASSERT_EQ(feedback.size(), 1);
    EXPECT_EQ(QJsonDocument(feedback[0].toObject()).toJson().contains("Nice"), true);
    EXPECT_FALSE(added.value.toMap()["id"].toString().isEmpty());

    // A field named for the store's time gets the server's stamp under the answered id; a
    // name that is no plain field is refused before anything is sent.
    const MethodResult stamped = host->call(kStore, "addDocument",
                                            {{"collection", "feedback"},
                                             {"data", QVariantMap{{"userId", uid}}},
                                             {"serverTimestamps", QStringList{"createdAt"}}});
    ASSERT_TRUE(stamped.ok()) << codeOf(stamped) << " " << stamped.message.toStdString();
    const QString stampedId = stamped.value.toMap()["id"].toString();
    EXPECT_EQ(stampedId.size(), 20);
    // The collection holds two documents by now and the first has no stamp, so the search goes by
    // id. It stays false both when the id is not there and when the stamp is empty.
    bool foundStamp = false;
    for (const QJsonValue d : cloud()
                                  .admin("GET", "/__admin/documents?collection=feedback")
                                  .json()["documents"]
                                  .toArray())
        if (d["id"].toString() == stampedId)
            foundStamp = !d["data"]["createdAt"]["__timestamp"].toString().isEmpty();
    EXPECT_TRUE(foundStamp);
    // A dot separates the steps of a nested field path in Firestore, so "a.b" does not name one
    // plain field.
    EXPECT_EQ(codeOf(host->call(kStore, "addDocument",
                                {{"collection", "feedback"},
                                 {"data", QVariantMap{}},
                                 {"serverTimestamps", QStringList{"a.b"}}})),
              "invalid-argument");

    // The bearer token went along.
    const auto logged = requests("/firestore");
    ASSERT_FALSE(logged.isEmpty());
    // The server records whose token came with each request; the last entry is the stamped write,
    // because the refused one was not sent.
    EXPECT_EQ(logged.last().toObject()["tokenSub"].toString(), uid);

    // Offline: the server-only read fails, the default read answers from the cache, the write
    // fails without waiting.
    ASSERT_TRUE(host->call(kStore, "disableNetwork").ok());
    QVariantMap serverOnly = query;
    serverOnly["source"] = "server";
    EXPECT_EQ(codeOf(host->call(kStore, "query", serverOnly)), "unavailable");
    // Exactly the query that succeeded online, so its one document is in the cache.
    EXPECT_EQ(host->call(kStore, "query", query).value.toList().size(), 1);
    EXPECT_EQ(codeOf(host->call(kStore, "addDocument",
                                {{"collection", "feedback"}, {"data", QVariantMap{}}})),
              "unavailable");
    ASSERT_TRUE(host->call(kStore, "enableNetwork").ok());

    // The cache is one user's: gone after sign-out.
    ASSERT_TRUE(host->call(kAuth, "signOut").ok());
    QVariantMap cacheOnly = query;
    // Asking the cache alone keeps the server's answer out of it; the network is switched on again
    // at this point.
    cacheOnly["source"] = "cache";
    EXPECT_TRUE(host->call(kStore, "query", cacheOnly).value.toList().isEmpty());
}

TEST_F(CloudPlugins, TokenRevokedAtTheServerIsRefreshedAndTheRequestSentAgain) {
    const QString uid = signUp(*host)["uid"].toString();
    // Moves the server's clock on so that the renewed token is issued in a later second. Issue
    // times are whole seconds, and without the step both tokens could carry the same one.
    cloud().admin("POST", "/__admin/clock", R"({"advanceSeconds": 10})");
    ASSERT_TRUE(cloud().expireTokens(uid));
    // Cleared last, so that the log below holds only what the query itself causes.
    cloud().admin("DELETE", "/__admin/requests");
    const MethodResult r = host->call(kStore, "query",
                                      {{"collection", "userSettings"},
                                       {"field", "userId"},
                                       {"isEqualTo", uid},
                                       {"source", "server"}});
    ASSERT_TRUE(r.ok()) << codeOf(r) << " " << r.message.toStdString();
    const auto logged = requests("/firestore");
    // Exactly two: the refused request and one repetition. One would mean that nothing was
    // repeated, three that the repetition does not stop after a success.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].toObject()["status"].toInt(), 401);
    EXPECT_EQ(logged[1].toObject()["status"].toInt(), 200);
    // The later issue time shows that the repetition carried a new token and not the refused one
    // again.
    EXPECT_GT(logged[1].toObject()["tokenIat"].toInteger(),
              logged[0].toObject()["tokenIat"].toInteger());
}

// ---- file storage ----

TEST_F(CloudPlugins, StoragePutMetadataAddressAndDownload) {
    const QString uid = signUp(*host)["uid"].toString();
    const QString path = "playback_files/" + uid + "/show.rec";
    // 307203 bytes: a body of one letter and a different tail of three, so a copy that is cut
    // short or has lost its end compares unequal.
    const QByteArray content = QByteArray(300 * 1024, 'x') + "end";
    const QString local = files.filePath("show.rec");
    {
        // The inner scope closes the file, which flushes it to disk before putFile reads it.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Subscribed before the upload starts, so that its first "running" event is among those
    // recorded.
    const auto transfers = host->listen(kFiles + "/transfers");
    const MethodResult put = host->call(kFiles, "putFile",
                                        {{"path", path},
                                         {"file", local},
                                         {"contentType", "application/octet-stream"},
                                         {"contentLanguage", "en"},
                                         {"customMetadata", QVariantMap{{"show", "42"}}}});
    ASSERT_TRUE(put.ok()) << codeOf(put) << " " << put.message.toStdString();
    EXPECT_EQ(put.value.toMap()["fullPath"], path);
    EXPECT_EQ(put.value.toMap()["size"].toLongLong(), content.size());

    // Reads back through a separate request what putFile sent, so the language and the custom
    // entry must have reached the server.
    const QVariantMap meta = host->call(kFiles, "getMetadata", {{"path", path}}).value.toMap();
    EXPECT_EQ(meta["name"], "show.rec");
    EXPECT_EQ(meta["fullPath"], path);
    EXPECT_EQ(meta["size"].toLongLong(), content.size());
    EXPECT_EQ(meta["contentType"], "application/octet-stream");
    EXPECT_EQ(meta["contentLanguage"], "en");
    EXPECT_EQ(meta["customMetadata"].toMap()["show"], "42");
    EXPECT_FALSE(meta["md5Hash"].toString().isEmpty());
    EXPECT_TRUE(QDateTime::fromString(meta["updated"].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(meta["timeCreated"].toString().endsWith("Z"));

    const QString address = host->call(kFiles, "getDownloadURL", {{"path", path}}).value.toString();
    EXPECT_TRUE(address.startsWith(cloud().storageUrl())) << address.toStdString();
    EXPECT_TRUE(address.contains("alt=media"));
    EXPECT_TRUE(address.contains("token="));

    // The folder "down" does not exist yet, so the download has to create it.
    const QString target = files.filePath("down/show.rec");
    const MethodResult got = host->call(kFiles, "writeToFile", {{"path", path}, {"file", target}});
    ASSERT_TRUE(got.ok()) << codeOf(got);
    EXPECT_EQ(got.value.toMap()["bytesTransferred"].toLongLong(), content.size());
    EXPECT_EQ(got.value.toMap()["totalBytes"].toLongLong(), content.size());
    QFile g(target);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), content);

    // Each transfer: running first, success last with the whole size, counts never falling.
    for (const char* kind : {"upload", "download"}) {
        // Upload and download report on the same stream, so the events are sorted by kind before
        // their order is judged.
        QVariantList mine;
        for (const auto& e : *transfers)
            if (e.toMap()["kind"] == kind) mine.append(e);
        // The first and the last event are in different states, so there must be at least two. The
        // assertion also keeps first() and last() away from an empty list.
        ASSERT_GE(mine.size(), 2) << kind;
        EXPECT_EQ(mine.first().toMap()["state"], "running") << kind;
        EXPECT_EQ(mine.first().toMap()["path"], path) << kind;
        EXPECT_EQ(mine.last().toMap()["state"], "success") << kind;
        EXPECT_EQ(mine.last().toMap()["bytesTransferred"].toLongLong(), content.size()) << kind;
        qint64 previous = 0;
        for (const auto& e : mine) {
            // Equal counts are allowed, because a change of state may repeat the last count.
            EXPECT_GE(e.toMap()["bytesTransferred"].toLongLong(), previous) << kind;
            previous = e.toMap()["bytesTransferred"].toLongLong();
        }
    }
}

TEST_F(CloudPlugins, MissingObjectsAndBadArguments) {
    const QString uid = signUp(*host)["uid"].toString();
    const QString missing = "playback_files/" + uid + "/none.rec";
    const QString target = files.filePath("none.rec");
    const auto transfers = host->listen(kFiles + "/transfers");
    EXPECT_EQ(codeOf(host->call(kFiles, "getMetadata", {{"path", missing}})), "object-not-found");
    EXPECT_EQ(codeOf(host->call(kFiles, "getDownloadURL", {{"path", missing}})),
              "object-not-found");
    EXPECT_EQ(codeOf(host->call(kFiles, "writeToFile", {{"path", missing}, {"file", target}})),
              "object-not-found");
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files).isEmpty()); // no partial file left
    // The event may arrive after the method's reply, so it is waited for. It carries the same code
    // as the reply.
    ASSERT_TRUE(kltest::waitFor(
        [&] { return !transfers->isEmpty() && transfers->last().toMap()["state"] == "error"; }));
    EXPECT_EQ(transfers->last().toMap()["error"], "object-not-found");

    // Here it is the local file that does not exist, which counts as a bad argument and not as a
    // missing object.
    EXPECT_EQ(codeOf(host->call(kFiles, "putFile",
                                {{"path", missing}, {"file", files.filePath("absent")}})),
              "invalid-argument");
    // A path with ".." is rejected for its form. The well-formed path to a foreign folder below is
    // judged by the server instead and gets a different code.
    EXPECT_EQ(codeOf(host->call(kFiles, "getMetadata", {{"path", "playback_files/../x"}})),
              "invalid-argument");
    EXPECT_EQ(codeOf(host->call(kStore, "query", {{"collection", ""}})), "invalid-argument");
    // Another user's folder is refused by the server's rules.
    EXPECT_EQ(codeOf(host->call(kFiles, "getMetadata", {{"path", "playback_files/other/x"}})),
              "unauthorized");
}

// ---- failures of the server and the network ----

TEST_F(CloudPlugins, ServerFailuresBecomeErrorCodes) {
    const QString uid = signUp(*host)["uid"].toString();
    // Set after the sign-up, which ran with the ordinary limits. The short ones end the hanging
    // cases well within the 15 s that call() waits; beyond that the code would be "test-timeout"
    // and not the one under test.
    host->app().http().setTimeouts({.totalMs = 500, .connectMs = 2000, .stallSeconds = 1});
    const QString path = "playback_files/" + uid + "/f.rec";
    const QVariantMap signIn{{"email", "ada@example.com"}, {"password", "secret-1"}};
    // Asks the server alone: with "serverAndCache" the cache could answer, and the failure would
    // not be seen.
    const QVariantMap query{{"collection", "userSettings"},
                            {"field", "userId"},
                            {"isEqualTo", uid},
                            {"source", "server"}};
    enum Fault { status500, malformed, hang, dropped };
    // The same fault has a different code for each service. A hanging server is
    // "network-request-failed" for accounts but "deadline-exceeded" for documents and files, and a
    // dropped connection is "unavailable" for documents.
    struct Case {
        Fault fault;
        const char* prefix;
        QString channel;
        const char* method;
        QVariantMap args;
        const char* code;
    } cases[] = {
        {status500, "/identitytoolkit", kAuth, "signInWithEmailAndPassword", signIn,
         "internal-error"},
        {malformed, "/identitytoolkit", kAuth, "signInWithEmailAndPassword", signIn,
         "internal-error"},
        {hang, "/identitytoolkit", kAuth, "signInWithEmailAndPassword", signIn,
         "network-request-failed"},
        {dropped, "/identitytoolkit", kAuth, "signInWithEmailAndPassword", signIn,
         "network-request-failed"},
        {status500,
         "/securetoken",
         kAuth,
         "getIdToken",
         {{"forceRefresh", true}},
         "internal-error"},
        {malformed,
         "/securetoken",
         kAuth,
         "getIdToken",
         {{"forceRefresh", true}},
         "internal-error"},
        {status500, "/firestore", kStore, "query", query, "internal-error"},
        {malformed, "/firestore", kStore, "query", query, "internal-error"},
        {hang, "/firestore", kStore, "query", query, "deadline-exceeded"},
        {dropped, "/firestore", kStore, "query", query, "unavailable"},
        {status500, "/storage", kFiles, "getMetadata", {{"path", path}}, "internal-error"},
        {malformed, "/storage", kFiles, "getMetadata", {{"path", path}}, "internal-error"},
        {hang, "/storage", kFiles, "getMetadata", {{"path", path}}, "deadline-exceeded"},
        {hang,
         "/storage",
         kFiles,
         "writeToFile",
         {{"path", path}, {"file", files.filePath("w")}},
         "deadline-exceeded"},
    };
    for (const auto& c : cases) {
        // Arms one fault for the next request whose path starts with the case's prefix; the call
        // below is meant to run into it.
        switch (c.fault) {
        case status500:
            ASSERT_TRUE(cloud().failNext(c.prefix, 500));
            break;
        case malformed:
            ASSERT_TRUE(cloud().malformNext(c.prefix));
            break;
        case hang:
            ASSERT_TRUE(cloud().hangNext(c.prefix));
            break;
        case dropped:
            ASSERT_TRUE(cloud().closeNext(c.prefix));
            break;
        }
        const MethodResult r = host->call(c.channel, c.method, c.args);
        // The fault is printed as its position in the enum, so 2 stands for hang.
        EXPECT_EQ(codeOf(r), c.code) << c.prefix << " " << c.method << " fault " << int(c.fault);
        // Removes a fault that the call did not use up, which would otherwise strike the next case
        // with the same prefix.
        cloud().admin("POST", "/__admin/clear-faults", "{}");
    }
    // Through all of it the session held: nothing above ends it.
    EXPECT_EQ(host->call(kAuth, "currentUser").value.toMap()["uid"], uid);
    // The refresh token still works too, so neither the failed nor the malformed answers of the
    // token service have replaced it.
    EXPECT_TRUE(host->call(kAuth, "getIdToken", {{"forceRefresh", true}}).ok());
}

TEST_F(CloudPlugins, ServerDownIsANetworkError) {
    // A session stored by an earlier run against a server that is down now.
    const QString base = closedPortBase();
    // The key and the token address are the ones that options(base) produces. With another key the
    // host would pass the session over, as the deployment test shows.
    StoredSession stored;
    stored.apiKey = "local";
    stored.secureTokenUrl = base + "/securetoken";
    stored.uid = "u1";
    stored.email = "a@b.cd";
    stored.refreshToken = "refresh-1";
    // Without a path the store uses its default place, which the fixture has moved to the
    // temporary config folder. It has to be written before the new host starts, since that is when
    // the host restores it.
    ASSERT_TRUE(SessionStore().save(stored));
    Host down;
    // Starting up needs no server: both this call and the restored user below succeed although
    // nobody is listening.
    ASSERT_TRUE(down.call(kCore, "initializeApp", options(base)).ok());
    EXPECT_EQ(down.call(kAuth, "currentUser").value.toMap()["uid"], "u1");
    // The query that may use the cache is the one success: it gives "ok" even though nothing has
    // been cached. Storage reports a refused connection as "network-request-failed", unlike the
    // hanging server above.
    struct Case {
        QString channel;
        const char* method;
        QVariantMap args;
        const char* code;
    } cases[] = {
        {kAuth,
         "signInWithEmailAndPassword",
         {{"email", "a@b.cd"}, {"password", "secret"}},
         "network-request-failed"},
        {kAuth, "getIdToken", {{"forceRefresh", true}}, "network-request-failed"},
        {kStore, "query", {{"collection", "userSettings"}, {"source", "server"}}, "unavailable"},
        {kStore, "query", {{"collection", "userSettings"}, {"source", "serverAndCache"}}, "ok"},
        {kFiles, "getMetadata", {{"path", "playback_files/x/y"}}, "network-request-failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOf(down.call(c.channel, c.method, c.args)), c.code) << c.method;
    // A network failure keeps the session for when the server is back.
    EXPECT_TRUE(down.call(kAuth, "currentUser").value.isValid());
}

TEST_F(CloudPlugins, AddressesMustBeHttpsOrLoopback) {
    Host other;
    // Starts from options that are valid as a whole, so the one changed entry is the reason for
    // the refusal. They are built anew below, so that the bad address does not hide the empty key.
    QVariantMap o = options(cloud().baseUrl());
    o["authUrl"] = "http://example.com/identitytoolkit";
    EXPECT_EQ(codeOf(other.call(kCore, "initializeApp", o)), "invalid-argument");
    o = options(cloud().baseUrl());
    o["apiKey"] = "";
    EXPECT_EQ(codeOf(other.call(kCore, "initializeApp", o)), "invalid-api-key");
    // Neither refused attempt has left an app behind, not even a partly configured one.
    EXPECT_EQ(codeOf(other.call(kAuth, "currentUser")), "no-app");
    EXPECT_EQ(codeOf(other.call(kStore, "query", {{"collection", "x"}})), "no-app");

    // The loopback rule looks at the whole host. A name that merely begins like a loopback address
    // is refused, and so is a private network address. The last entry has the right scheme but no
    // host.
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {{"https://identitytoolkit.googleapis.com", true},
                 {"http://127.0.0.1:9099", true},
                 {"http://localhost:9099/x", true},
                 {"http://[::1]:9099", true},
                 {"http://192.168.1.10:9099", false},
                 {"http://127.0.0.1.example.com", false},
                 {"ftp://127.0.0.1", false},
                 {"file:///etc/passwd", false},
                 {"https://", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isAllowedUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

// ---- TLS ----

// A certificate for 127.0.0.1 signed by itself, as PEM (certificate, key).
std::pair<QByteArray, QByteArray> selfSignedCertificate() {
    // The key and the certificate belong to this function and are freed at its end; the name
    // fetched from the certificate is an inner pointer and is not freed separately.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means version 3, the one that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago for one hour from now, so a small difference between clocks does not
    // make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes it
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    // The extension text refers to no configuration database, and the context has to say so before
    // it is used.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The address is listed as a subject alternative name, so the certificate does match the host
    // that is called. What remains for the client to object to is that nobody it trusts has signed
    // it.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    // X509_add_ext puts a copy into the certificate, so this one still has to be freed.
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers the fields and the extension; a change after
    // it would make it invalid.
    X509_sign(cert, key, EVP_sha256());
    // Runs a PEM writer against a memory buffer. The data pointer belongs to the BIO, so the bytes
    // are copied out before it is freed.
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray out(data, size);
        BIO_free(bio);
        return out;
    };
    const QByteArray certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
    // No cipher and no passphrase: the key is written unencrypted, so QSslKey can read it without
    // one.
    const QByteArray keyPem = pem(
        [&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
    return {certPem, keyPem};
}

TEST(CloudTransport, TlsPeerWithAnUntrustedCertificateIsRefused) {
    // The server would answer 200 to anyone who accepted its certificate.
    const auto [certPem, keyPem] = selfSignedCertificate();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certPem));
    tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&server] {
        // Takes all waiting connections, since one signal may stand for several.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                socket->disconnectFromHost();
            });
        }
    });
    QObject context;
    HttpClient http(&context);
    // The refusal comes from the handshake, which a machine busy with other suites can slow
    // past the ordinary connection limit; the limit is not what this test is about.
    http.setTimeouts({.totalMs = 60000, .connectMs = 60000, .stallSeconds = 60});
    HttpRequest req;
    req.url = QStringLiteral("https://127.0.0.1:%1/v1/x").arg(server.serverPort());
    std::optional<HttpResponse> answer;
    http.send(req, [&answer](const HttpResponse& r) { answer = r; });
    // Waits as long as the client's own limits allow, so a slow handshake is not cut off here
    // first.
    ASSERT_TRUE(kltest::waitFor([&] { return answer.has_value(); }, 60000));
    // The kind of error matters: a refused connection or an expired limit would fail as well, but
    // would say nothing about the certificate.
    EXPECT_EQ(answer->error, TransportError::tls) << answer->errorText.toStdString();
    EXPECT_TRUE(answer->errorText.contains("certificate")) << answer->errorText.toStdString();
    EXPECT_FALSE(answer->ok());
    // For accounts a refused certificate gets the same code as a server that cannot be reached.
    EXPECT_EQ(authError(*answer).code, "network-request-failed");

    // And plain http to anything but the loopback never leaves the machine.
    std::optional<HttpResponse> refused;
    // The address comes from a block reserved for documentation, so no real host is meant by it.
    req.url = QStringLiteral("http://192.0.2.1/v1/x");
    http.send(req, [&refused](const HttpResponse& r) { refused = r; });
    ASSERT_TRUE(kltest::waitFor([&] { return refused.has_value(); }));
    // refusedUrl shows that the client judged the address itself; an attempted connection would
    // have ended in another kind of error.
    EXPECT_EQ(refused->error, TransportError::refusedUrl);
}

TEST(CloudTransport, OverlappingDownloadsToOneFileEachLandWhole) {
    // Two downloads of the same recording overlap: the first is half-way when the second
    // finishes. Neither may write into the other's bytes; the later one to finish wins whole.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("show.rec");
    // The two bodies differ in letter, length and tail: 98309 bytes of 'a' with "first" against
    // 65542 bytes of 'b' with "second". Mixed bytes or a leftover end of the longer one would show
    // in the comparison.
    const QByteArray first = QByteArray(96 * 1024, 'a') + "first";
    const QByteArray second = QByteArray(64 * 1024, 'b') + "second";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QMap<QByteArray, QTcpSocket*> asked; // request path -> its connection
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // The request head may come in pieces, so it is collected per connection until its
            // closing blank line.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&asked, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n")) return;
                // The path is the second word of the request line: "GET /first HTTP/1.1" is filed
                // under "/first". The answer is not written here, so the test decides when each
                // download moves on.
                asked.insert(buffer->split(' ').value(1), socket);
            });
        }
    });
    const auto head = [](qsizetype length) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                          "Connection: close\r\nContent-Length: ") +
               QByteArray::number(length) + "\r\n\r\n";
    };
    // Looks for unfinished downloads next to the target, hidden ones included, since a pattern
    // alone would pass over names that start with a dot.
    const auto partFiles = [&dir] {
        return QDir(dir.path()).entryList({"*.download"}, QDir::Files | QDir::Hidden);
    };

    QObject context;
    HttpClient http(&context);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    std::optional<HttpResponse> firstAnswer, secondAnswer;
    HttpRequest req;
    // One request object serves both sends, so they share the target file and differ only in the
    // address.
    req.downloadTo = target;
    req.transfer = true;
    req.url = base + "/first";
    http.send(req, [&](const HttpResponse& r) { firstAnswer = r; });
    req.url = base + "/second";
    http.send(req, [&](const HttpResponse& r) { secondAnswer = r; });
    // Both requests are waiting before either gets a byte, which makes the overlap certain and not
    // a matter of timing.
    ASSERT_TRUE(kltest::waitFor([&] { return asked.size() == 2; }, 15000));

    const qsizetype half = first.size() / 2;
    asked["/first"]->write(head(first.size()) + first.left(half));
    ASSERT_TRUE(kltest::waitFor([&] { return !partFiles().isEmpty(); }, 15000));
    // A part file that exists may still be empty. Waiting for bytes in it puts the first download
    // truly in the middle of writing when the second one runs. value(0) gives an empty name
    // instead of failing if the list is empty at that moment.
    ASSERT_TRUE(kltest::waitFor(
        [&] { return QFileInfo(dir.filePath(partFiles().value(0))).size() > 0; }, 15000));
    asked["/second"]->write(head(second.size()) + second);
    asked["/second"]->disconnectFromHost();
    ASSERT_TRUE(kltest::waitFor([&] { return secondAnswer.has_value(); }, 15000));
    EXPECT_TRUE(secondAnswer->ok()) << secondAnswer->errorText.toStdString();
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The first download is still open here, and the target already holds the second one
        // complete.
        EXPECT_TRUE(f.readAll() == second);
    }

    // Sends the rest from where left(half) stopped, so the two pieces together make up the
    // announced length.
    asked["/first"]->write(first.mid(half));
    asked["/first"]->disconnectFromHost();
    ASSERT_TRUE(kltest::waitFor([&] { return firstAnswer.has_value(); }, 15000));
    EXPECT_TRUE(firstAnswer->ok()) << firstAnswer->errorText.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray landed = f.readAll();
    EXPECT_EQ(landed.size(), first.size());
    // Compared as a bool so that a mismatch does not print close to a hundred thousand bytes; the
    // size check above gives the first hint.
    EXPECT_TRUE(landed == first);
    // Both downloads have finished, so each part file must have been moved into place or removed.
    EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(' ').toStdString();
}

// ---- pure pieces ----

TEST(CloudTokens, JwtPayloadNeedsThreeSegmentsOfBase64UrlJson) {
    // A token segment is base64 in the URL alphabet without padding, so the payload is encoded the
    // same way.
    const QByteArray payload =
        QByteArray(R"({"sub":"u1","exp":1700000000,"ns":{"k":"v"}})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The header and the signature are single letters and decoding still succeeds: the function
    // reads the payload and does not verify the token.
    const auto good = decodeJwtPayload("h." + QString::fromLatin1(payload) + ".s");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->value("sub"), "u1");
    EXPECT_EQ(good->value("ns").toMap()["k"], "v");
    // In order: two segments, four segments, characters outside base64, valid JSON that is an
    // array and not an object, and no text at all.
    for (const QString& bad :
         {QString("h." + payload), QString("a.b." + payload + ".d"), QString("h.!!!.s"),
          QString("h.") + QString::fromLatin1(QByteArray("[1]").toBase64()) + ".s", QString()})
        EXPECT_FALSE(decodeJwtPayload(bad).has_value()) << bad.toStdString();
    // Takes whole seconds, so the milliseconds in the text are zeros.
    EXPECT_EQ(isoUtc(1700000000), "2023-11-14T22:13:20.000Z");
}

TEST(CloudDocumentValues, RoundTripOfEveryKind) {
    const QVariantMap data{
        {"text", "hello"},
        {"count", qlonglong(9007199254740993LL)}, // beyond a double's exact integers
        {"ratio", 0.25},
        {"flag", true},
        {"nothing", QVariant()},
        {"when", QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC)},
        {"nested", QVariantMap{{"list", QVariantList{1, "two", false}}}},
    };
    const QJsonObject fields = firestoreFields(data);
    // Firestore's JSON carries integers as text. As a JSON number held in a double, this value
    // would come back as 9007199254740992, one less.
    EXPECT_EQ(fields["count"].toObject()["integerValue"].toString(), "9007199254740993");
    // An empty value is written as an explicit null, so the field still exists after the round
    // trip.
    EXPECT_TRUE(fields["nothing"].toObject().contains("nullValue"));
    const QVariantMap back = fromFirestoreFields(fields);
    EXPECT_EQ(back["text"], "hello");
    EXPECT_EQ(back["count"].toLongLong(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(back["ratio"].toDouble(), 0.25);
    EXPECT_EQ(back["flag"], true);
    EXPECT_TRUE(back["nothing"].isNull());
    // The time has 250 ms in it, so a conversion that drops fractions of a second fails here.
    EXPECT_EQ(back["when"].toDateTime(), data["when"].toDateTime());
    const QVariantList list = back["nested"].toMap()["list"].toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_EQ(list[1], "two");
    EXPECT_EQ(list[2], false);
    // A value of a kind that the reader does not know becomes an invalid QVariant, not an error.
    EXPECT_FALSE(fromFirestoreValue(QJsonObject{{"futureValue", 1}}).isValid());
}

} // namespace

// The stored session follows the preferences' rule: a link in place of the file is replaced
// by the file, and the link's target (or a missing one) is never written through.
TEST(SessionStoreFile, ALinkInPlaceOfTheFileIsReplacedNotWrittenThrough) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cloud_session.json");
    const QString other = dir.filePath("elsewhere.json");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    StoredSession s;
    s.uid = "u1";
    s.refreshToken = "refresh-1";
    // Runs once with a link to an existing file and once with a link to nothing, where writing
    // through the link would create the target.
    for (const QString& target : {other, dir.filePath("missing.json")}) {
        SCOPED_TRACE(target.toStdString());
        // In the second round the path holds the file saved in the first, and QFile::link does not
        // replace an existing one.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        ASSERT_TRUE(SessionStore(path).save(s));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        ASSERT_TRUE(SessionStore(path).load().has_value());
        // Each step makes a new SessionStore, so the token comes from the file and not from an
        // object that still remembers it.
        EXPECT_EQ(SessionStore(path).load()->refreshToken, "refresh-1");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checked after both rounds: the first link's target keeps its own content, and the second
    // one's still does not exist.
    EXPECT_EQ(f.readAll(), "theirs");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.json")));
}

// A start saves the session it restored, unchanged: the file is left as it is. A changed
// session, or the same bytes in a file others may read, is written anew, owner-only.
TEST(SessionStoreFile, TheSameSessionIsNotWrittenAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cloud_session.json");
    const QByteArray native = QFile::encodeName(path);
    StoredSession s;
    s.uid = "u1";
    s.refreshToken = "refresh-1";
    ASSERT_TRUE(SessionStore(path).save(s));
    struct stat first {
    }, st{};
    ASSERT_EQ(::stat(native.constData(), &first), 0);
    ASSERT_TRUE(SessionStore(path).save(s));
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    // A file that is replaced gets a new inode, so an equal number means that the old one was left
    // in place. Content or size could not show this, since the session is the same.
    EXPECT_EQ(st.st_ino, first.st_ino) << "the unchanged session was written again";

    // Opens the unchanged file to other readers; equal bytes alone must then not be enough to skip
    // the save.
    ASSERT_EQ(::chmod(native.constData(), 0644), 0);
    ASSERT_TRUE(SessionStore(path).save(s));
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    s.refreshToken = "refresh-2";
    ASSERT_TRUE(SessionStore(path).save(s));
    // Shows that skipping goes by content: one changed field is enough for the session to be
    // written.
    EXPECT_EQ(SessionStore(path).load()->refreshToken, "refresh-2");
}
