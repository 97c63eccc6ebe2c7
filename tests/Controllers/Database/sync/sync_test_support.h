#pragma once
// What the sync tests share: a local database over a real SQLite file, a user signed up on
// the local cloud with a GraphQL client of their own (as the application's client, over
// loopback HTTP), and small readers of the server's tables.

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "support/local_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace kltest {

struct CloudUser {
    QString uid;
    QString token;
    std::shared_ptr<kl::HttpGraphqlClient> client;

    static CloudUser signUp(LocalCloud& cloud, const QString& email) {
        const QJsonObject j = cloud.signUp(email, QStringLiteral("secret1"));
        CloudUser u;
        u.uid = j.value("localId").toString();
        u.token = j.value("idToken").toString();
        u.client = std::make_shared<kl::HttpGraphqlClient>(
            QUrl(cloud.graphqlUrl()), u.token, std::make_shared<QNetworkAccessManager>());
        return u;
    }
    // The same account signed in again: another device with a token of its own.
    static CloudUser signIn(LocalCloud& cloud, const QString& email) {
        const auto r = cloud.call(
            "POST", "/identitytoolkit/v1/accounts:signInWithPassword?key=local",
            QJsonDocument(
                QJsonObject{{"email", email}, {"password", "secret1"}, {"returnSecureToken", true}})
                .toJson(QJsonDocument::Compact));
        CloudUser u;
        u.uid = r.json().value("localId").toString();
        u.token = r.json().value("idToken").toString();
        u.client = std::make_shared<kl::HttpGraphqlClient>(
            QUrl(cloud.graphqlUrl()), u.token, std::make_shared<QNetworkAccessManager>());
        return u;
    }
    // One request through the client; the data, or the error text under "error".
    kl::Json run(const QString& document, kl::Json variables = kl::Json::object()) const {
        const kl::GraphqlResponse r = await(client->execute(
            kl::GraphqlRequest{.document = document, .variables = std::move(variables)}));
        if (r.hasError()) return kl::Json{{"error", r.errorMessage->toStdString()}};
        return r.data;
    }
};

class SyncTest : public LocalCloudTest {
protected:
    void SetUp() override {
        LocalCloudTest::SetUp();
        db = std::make_unique<RepoDb>();
        user = CloudUser::signUp(cloud(), QStringLiteral("tech@example.com"));
        ASSERT_FALSE(user.token.isEmpty());
        await(db->c().setCurrentUserId(user.uid));
    }
    void TearDown() override { db.reset(); }

    std::unique_ptr<kl::MutationUploadNotifier> makeUploader() {
        kl::MutationUploadNotifier::Services s;
        auto client = user.client;
        s.client = [client] { return kl::readyFuture(std::shared_ptr<kl::GraphqlClient>(client)); };
        kl::SqlCache* cache = &db->c();
        s.cache = [cache] { return cache; };
        const QString uid = user.uid;
        s.userId = [uid] { return std::optional<QString>(uid); };
        return std::make_unique<kl::MutationUploadNotifier>(std::move(s));
    }
    kl::MutationUploadResult upload(kl::MutationUploadNotifier& n) {
        return await(n.uploadAll(), 60000);
    }

    // Rows of a server table, read directly (every owner).
    QJsonArray serverRows(const QString& sql) {
        const auto r =
            cloud().admin("POST", "/__admin/sql",
                          QJsonDocument(QJsonObject{{"sql", sql}}).toJson(QJsonDocument::Compact));
        return r.json().value("rows").toArray();
    }
    int serverCount(const QString& table) {
        return serverRows(QStringLiteral("SELECT count(*) AS n FROM ") + table)
            .at(0)
            .toObject()
            .value("n")
            .toInt();
    }
    bool fault(const QJsonObject& f) {
        return cloud()
                   .admin("POST", "/__admin/fault", QJsonDocument(f).toJson(QJsonDocument::Compact))
                   .status == 200;
    }

    std::unique_ptr<RepoDb> db;
    CloudUser user;
};

} // namespace kltest
