#pragma once
// Runs the repository's local cloud (tools/local-cloud/server.js) for a test: a real server on
// a loopback port chosen at start, reached over plain HTTP. start() waits (bounded) for the
// server's port file; the destructor stops it with SIGTERM (SIGKILL when it does not stop).
//
//   kltest::LocalCloud cloud;
//   ASSERT_TRUE(cloud.start()) << cloud.error();
//   cloud.baseUrl();                        // "http://127.0.0.1:N"
//   cloud.admin("POST", "/__admin/fault", R"({"path":"/v1/graphql","status":500})");
//
// LocalCloudTest is a fixture that shares one server per test suite and resets it before
// every test, so each test starts from the System library alone.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kltest {

struct HttpResult {
    int status = 0; // 0: no answer (connection refused, time-out)
    QByteArray body;
    QString error; // transport failure text, empty when an answer came
    QJsonObject json() const;
};

class LocalCloud {
public:
    struct Options {
        QString dataDir;         // empty: the server keeps its data in memory
        QString deleteGuardWord; // empty: the server's default
        int startTimeoutMs = 15000;
    };

    LocalCloud();
    explicit LocalCloud(Options options);
    ~LocalCloud();
    LocalCloud(const LocalCloud&) = delete;
    LocalCloud& operator=(const LocalCloud&) = delete;

    // Starts the server and waits for its port file. False (with error()) when node or the
    // server's packages are missing, or the server did not come up in time.
    bool start();
    void stop();
    bool running() const;

    QString baseUrl() const { return _baseUrl; }
    int port() const { return _port; }
    // The server's process id, 0 while it is not running (a benchmark reads its CPU time).
    qint64 processId() const;
    QString error() const { return _error; }
    // What the server printed on stderr so far (for failure messages).
    QString serverLog();

    // One blocking HTTP call to the server (JSON body when given); for /__admin and for
    // setting up state from a test. Never use it on the UI thread of the code under test.
    HttpResult call(const QString& method, const QString& path, const QByteArray& body = {},
                    const QByteArray& bearer = {}) const;
    HttpResult admin(const QString& method, const QString& path,
                     const QByteArray& body = {}) const {
        return call(method, path, body);
    }

    // Shortcuts for the admin endpoints.
    bool reset() const;
    // The next `count` requests whose path starts with `pathPrefix` answer `status`.
    bool failNext(const QString& pathPrefix, int status = 500, int count = 1) const;
    // The next `count` requests to the prefix wait `ms` before they are answered.
    bool delayNext(const QString& pathPrefix, int ms, int count = 1) const;
    // The next `count` requests get an answer that is not JSON / are never answered / are cut.
    bool malformNext(const QString& pathPrefix, int count = 1) const;
    bool hangNext(const QString& pathPrefix, int count = 1) const;
    bool closeNext(const QString& pathPrefix, int count = 1) const;
    // The next `count` requests to the prefix are answered with a redirect (307) to location.
    bool redirectNext(const QString& pathPrefix, const QString& location, int count = 1) const;
    // Every ID token made until now (of one user, or of all when uid is empty) reads as expired.
    bool expireTokens(const QString& uid = {}) const;

    // Signs a user up over the REST API (and registers the GraphQL claims unless told not to);
    // answers the sign-up's JSON (localId, idToken, refreshToken), with idToken refreshed to
    // carry the claims. Empty on failure.
    QJsonObject signUp(const QString& email, const QString& password, bool withClaims = true) const;

    // Paths of the services under baseUrl(), as the application's cloud settings name them.
    QString authUrl() const { return _baseUrl + "/identitytoolkit"; }
    QString secureTokenUrl() const { return _baseUrl + "/securetoken"; }
    QString firestoreUrl() const { return _baseUrl + "/firestore"; }
    QString storageUrl() const { return _baseUrl + "/storage"; }
    QString graphqlUrl() const { return _baseUrl + "/v1/graphql"; }
    QString userApiUrl() const { return _baseUrl + "/api"; }
    QString functionsUrl() const { return _baseUrl + "/functions"; }
    QString firmwareUrl() const { return _baseUrl + "/api"; }

    // The cloud group of a preference store, aimed at this cloud as an installation's
    // settings would be.
    template <class Store> void writeCloudSettings(Store& p) const {
        p.setValue("cloud/apiKey", "local");
        p.setValue("cloud/projectId", "kelvora-local");
        p.setValue("cloud/storageBucket", "kelvora-local.appspot.com");
        p.setValue("cloud/authUrl", authUrl());
        p.setValue("cloud/secureTokenUrl", secureTokenUrl());
        p.setValue("cloud/firestoreUrl", firestoreUrl());
        p.setValue("cloud/storageUrl", storageUrl());
        p.setValue("cloud/graphqlUrl", graphqlUrl());
        p.setValue("cloud/userApiUrl", userApiUrl());
        p.setValue("cloud/functionsUrl", functionsUrl());
        p.setValue("cloud/deleteGuardWord", "local-cloud-delete");
    }

    static QString sourceDir();
    static QString nodeExecutable();

private:
    Options _options;
    std::unique_ptr<QProcess> _process;
    QTemporaryDir _tmp;
    QString _baseUrl;
    int _port = 0;
    QString _error;
    QByteArray _stderr;
};

class LocalCloudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    static LocalCloud& cloud();

private:
    static LocalCloud* s_cloud;
};

} // namespace kltest
