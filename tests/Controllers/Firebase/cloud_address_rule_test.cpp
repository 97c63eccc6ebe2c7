// Where the account's token may go: every cloud address the application reads keeps the
// host's rule (https, plain http only to this computer) when it is read and before each
// request, and no call with the token follows a redirect to another origin. The refused
// addresses below are only strings to the rule: the transports refuse them before a socket
// opens (and the suite runs in a network namespace of its own besides).
#include "Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/cloud_url.h"
#include "Controllers/Network/keep_alive_http.h"
#include "Controllers/Network/ota/firmware_http.h"
#include "cloud_http.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <optional>

using namespace kl;
using kltest::CloudAppTest;

namespace {

const QString kPassword = QStringLiteral("secret-1");

struct UrlCase {
    const char* url;
    bool allowed;
};

// LAN and public hosts over plain http, look-alikes of the loopback names, user info and
// backslashes that a parser may read as another host, and the loopback forms that stay.
const UrlCase kUrlCases[] = {
    {"http://192.168.1.10/v1/graphql", false},
    {"http://10.0.0.5:8080/api", false},
    {"http://172.16.3.4/functions", false},
    {"http://203.0.113.7/v1/graphql", false},
    {"http://graphql.kelvora.app/v1/graphql", false},
    {"http://127.0.0.1.nip.io/v1/graphql", false},
    {"http://localhost.example.com/api", false},
    {"http://[::ffff:192.168.1.10]/api", false},
    {"http://127.0.0.1@192.168.1.10/v1/graphql", false},
    {"http://user:pass@127.0.0.1:8080/v1/graphql", false},
    {"https://user@graphql.kelvora.app/v1/graphql", false},
    {"http://127.0.0.1\\@192.168.1.10/v1/graphql", false},
    {"http://192.168.1.10\\.127.0.0.1/v1/graphql", false},
    {"http://127.0.0.1 @192.168.1.10/", false},
    {"ftp://127.0.0.1/api", false},
    {"file:///etc/passwd", false},
    {"//192.168.1.10/v1/graphql", false},
    {"https://", false},
    {"", false},
    {"https://graphql.kelvora.app/v1/graphql", true},
    {"https://192.168.1.10/api", true},
    {"http://127.0.0.1:8080/v1/graphql", true},
    {"http://localhost:9000/api", true},
    {"HTTP://LOCALHOST/api", true},
    {"http://[::1]:9000/functions", true},
};

// Spins the event loop until cond holds (or 10 s of real time went).
bool spin(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return cond();
}

// Another origin on this computer: counts the connections and keeps what they sent.
struct Elsewhere {
    QTcpServer server;
    int connections = 0;
    QByteArray received;
    Elsewhere() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QIODevice::readyRead, s,
                                 [this, s] { received += s->readAll(); });
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/collect").arg(server.serverPort());
    }
};

} // namespace

TEST(CloudAddressRule, EveryTransportRefusesWhatTheHostWouldRefuse) {
    QTemporaryDir dir;
    setPreferencesPath(dir.filePath("prefs.ini"));
    for (const auto& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromLatin1(c.url);
        // One rule: the host's client and the application agree on every form.
        EXPECT_EQ(host::cloud::isAllowedUrl(url), c.allowed);
        EXPECT_EQ(cloudUrlAllowed(url), c.allowed);

        // When read: the setting is named.
        preferences().setValue("cloud/graphqlUrl", url);
        preferences().setValue("cloud/userApiUrl", url);
        const CloudSettings settings = CloudSettings::fromSettings();
        if (url.isEmpty()) continue; // an empty setting means the built-in address
        ASSERT_EQ(settings.problems.size(), c.allowed ? 0u : 2u);
        if (c.allowed) continue;
        EXPECT_TRUE(settings.problems[0].contains("\"cloud/graphqlUrl\""));
        EXPECT_TRUE(settings.problems[1].contains("\"cloud/userApiUrl\""));
        EXPECT_FALSE(settings.problems[0].contains("user:pass")) << "user info shown";

        // Before each request: the GraphQL transport with the token, and the firmware
        // catalogue, answer with the refusal and open no socket.
        std::optional<KeepAliveHttp::Answer> answer;
        KeepAliveHttp graphql(QUrl(url), {"Authorization: Bearer the-id-token"});
        graphql.post("{}", [&](KeepAliveHttp::Answer a) { answer = std::move(a); });
        ASSERT_TRUE(spin([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->status, 0);
        EXPECT_TRUE(answer->error.startsWith("Refused")) << answer->error.toStdString();
        EXPECT_EQ(graphql.openConnections(), 0);

        NetworkFirmwareHttp firmware;
        std::optional<QString> error;
        firmware.get(QUrl(url), [&](int, QByteArray, QString e) { error = e; });
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->startsWith("refused")) << error->toStdString();
    }
    setPreferencesPath(QString());
}

TEST_F(CloudAppTest, TheUserApiIsNotCalledAtAnAddressTheRuleRefuses) {
    ASSERT_FALSE(cloud().signUp("ru@example.com", kPassword).isEmpty());
    auto in = await(controller->emailSignIn("ru@example.com", kPassword, {}));
    ASSERT_TRUE(in && *in);
    for (const auto& c : kUrlCases) {
        if (c.allowed || !*c.url) continue;
        SCOPED_TRACE(c.url);
        preferences().setValue("cloud/userApiUrl", QString::fromLatin1(c.url));
        auto made = controller->createKelvoraUserData();
        ASSERT_TRUE(drive([&] { return made.isFinished(); }));
        try {
            made.waitForFinished();
            ADD_FAILURE() << "sent";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("cloud/userApiUrl")) << e.what();
        }
    }
}

TEST_F(CloudAppTest, NoCallWithTheTokenFollowsARedirectToAnotherOrigin) {
    Elsewhere elsewhere;
    ASSERT_TRUE(elsewhere.server.isListening());
    ASSERT_FALSE(cloud().signUp("rd@example.com", kPassword).isEmpty());
    auto in = await(controller->emailSignIn("rd@example.com", kPassword, {}));
    ASSERT_TRUE(in && *in);

    // The user API: the call fails, and says why.
    ASSERT_TRUE(cloud().redirectNext("/api/users/create-user", elsewhere.url()));
    auto made = controller->createKelvoraUserData();
    ASSERT_TRUE(drive([&] { return made.isFinished(); }));
    EXPECT_THROW(made.waitForFinished(), std::exception);

    // The claims call of a sign-in, every one of its five tries sent elsewhere.
    ASSERT_TRUE(drive([f = controller->signOut()] { return f.isFinished(); }));
    ASSERT_FALSE(cloud().signUp("rc@example.com", kPassword, /*withClaims=*/false).isEmpty());
    ASSERT_TRUE(cloud().redirectNext("/functions/registerUserClaims", elsewhere.url(), 5));
    auto claims = await(controller->emailSignIn("rc@example.com", kPassword, {}), 60000);
    ASSERT_TRUE(claims);
    EXPECT_FALSE(*claims);

    // The GraphQL transport follows no redirect at all: the 307 is its answer.
    ASSERT_TRUE(cloud().redirectNext("/v1/graphql", elsewhere.url()));
    std::optional<KeepAliveHttp::Answer> answer;
    KeepAliveHttp graphql(QUrl(cloud().graphqlUrl()), {"Authorization: Bearer the-id-token"});
    graphql.post("{}", [&](KeepAliveHttp::Answer a) { answer = std::move(a); });
    ASSERT_TRUE(drive([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, 307);

    QCoreApplication::processEvents();
    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_FALSE(elsewhere.received.contains("Bearer")) << elsewhere.received.constData();
}
