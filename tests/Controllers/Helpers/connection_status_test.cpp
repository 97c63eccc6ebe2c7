#include "Controllers/Helpers/connection_status.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "support/qt_wait.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kl::InternetStatus;

namespace {

// Answers checks when the test says so.
class FakeChecker : public kl::ReachabilityChecker {
public:
    std::vector<Done> pending;
    int asked = 0;
    void checkStatus(Done done) override {
        ++asked;
        pending.push_back(std::move(done));
    }
    void answerAll(InternetStatus s) {
        auto p = std::move(pending);
        pending.clear();
        for (auto& d : p)
            d(s);
    }
    void answerOldest(InternetStatus s) {
        auto d = std::move(pending.front());
        pending.erase(pending.begin());
        d(s);
    }
    void announce(InternetStatus s) { emit statusChanged(s); }
};

class FakeMonitor : public kl::ConnectivityMonitor {
public:
    bool started = false;
    void start() override { started = true; }
    void fire() { emit changed(); }
};

struct Fixture {
    kl::ScopedVirtualClock vc;
    FakeChecker* checker = new FakeChecker;
    FakeMonitor* monitor = new FakeMonitor;
    kl::ConnectionStatusSingleton status{std::unique_ptr<kl::ReachabilityChecker>(checker),
                                         std::unique_ptr<kl::ConnectivityMonitor>(monitor)};
    QSignalSpy changes{&status, &kl::ConnectionStatusSingleton::connectionChanged};
};

TEST(ConnectionStatus, OfflineAtStartEmitsNothingUntilFirstReachableAnswer) {
    Fixture f;
    f.status.initialize();
    EXPECT_TRUE(f.monitor->started);
    EXPECT_EQ(f.checker->asked, 1);
    f.checker->answerAll(InternetStatus::disconnected);
    EXPECT_FALSE(f.status.hasConnection());

    // Offline answers from every source change nothing.
    f.vc->advance(30s);
    f.checker->answerAll(InternetStatus::disconnected);
    f.monitor->fire();
    f.checker->answerAll(InternetStatus::disconnected);
    f.checker->announce(InternetStatus::disconnected);
    EXPECT_EQ(f.changes.count(), 0);
    EXPECT_FALSE(f.status.hasConnection());

    // The first reachable answer emits true once.
    f.vc->advance(30s);
    f.checker->answerAll(InternetStatus::connected);
    EXPECT_TRUE(f.status.hasConnection());
    ASSERT_EQ(f.changes.count(), 1);
    EXPECT_TRUE(f.changes[0][0].toBool());
    f.checker->announce(InternetStatus::connected);
    f.monitor->fire();
    f.checker->answerAll(InternetStatus::connected);
    EXPECT_EQ(f.changes.count(), 1);

    // Losing it emits false.
    f.checker->announce(InternetStatus::disconnected);
    ASSERT_EQ(f.changes.count(), 2);
    EXPECT_FALSE(f.changes[1][0].toBool());
}

TEST(ConnectionStatus, RechecksEvery30SecondsOnlyOnce) {
    Fixture f;
    f.status.initialize();
    f.status.initialize(); // a second start adds no second timer or subscription
    EXPECT_EQ(f.checker->asked, 2);
    f.checker->answerAll(InternetStatus::connected);
    EXPECT_EQ(f.changes.count(), 1);

    f.vc->advance(29'999ms);
    EXPECT_EQ(f.checker->asked, 2);
    f.vc->advance(1ms);
    EXPECT_EQ(f.checker->asked, 3);
    f.vc->advance(60s);
    EXPECT_EQ(f.checker->asked, 5);

    // A connectivity event and the timer finding the same state emit nothing.
    f.monitor->fire();
    EXPECT_EQ(f.checker->asked, 6);
    f.checker->answerAll(InternetStatus::connected);
    EXPECT_EQ(f.changes.count(), 1);
}

TEST(ConnectionStatus, OverlappingChecksApplyInArrivalOrder) {
    Fixture f;
    auto first = f.status.checkConnection();
    auto second = f.status.checkConnection();
    f.checker->answerOldest(InternetStatus::connected);
    f.checker->answerOldest(InternetStatus::disconnected);
    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_TRUE(first.result());
    EXPECT_FALSE(second.result());
    EXPECT_FALSE(f.status.hasConnection());
    EXPECT_EQ(f.changes.count(), 2);
}

TEST(ConnectionStatus, LogsEachChange) {
    std::vector<kl::LogRecord> records;
    auto previousSink = kl::Logs::setSink([&](const kl::LogRecord& r) { records.push_back(r); });
    const auto previousLevel = kl::Logs::minVerbosity();
    kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
    {
        Fixture f;
        f.status.checkConnection();
        f.checker->answerAll(InternetStatus::connected);
    }
    kl::Logs::setSink(previousSink);
    kl::Logs::setMinVerbosity(previousLevel);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Connectivity changed: true");
}

TEST(ConnectionStatusPreferences, TargetAndSilenceFlagComeFromThePreferenceStore) {
    QTemporaryDir dir;
    const QString previous = kl::preferencesPath();
    kl::setPreferencesPath(dir.filePath("prefs.ini"));

    auto t = kl::TcpReachabilityChecker::targetFromSettings();
    EXPECT_EQ(t.host, "1.1.1.1");
    EXPECT_EQ(t.port, 53);
    EXPECT_FALSE(kl::networkNotificationsSilenced().result());

    kl::preferences().setValue("connectivity-check-host", "127.0.0.5");
    kl::preferences().setValue("connectivity-check-port", 8443);
    kl::preferences().setValue("connectivity-check-timeout-ms", 250);
    kl::preferences().setValue("silence-network-notifications", true);
    t = kl::TcpReachabilityChecker::targetFromSettings();
    EXPECT_EQ(t.host, "127.0.0.5");
    EXPECT_EQ(t.port, 8443);
    EXPECT_EQ(t.timeout, 250ms);
    EXPECT_TRUE(kl::networkNotificationsSilenced().result());

    // Bad values keep the defaults.
    kl::preferences().setValue("connectivity-check-port", 70000);
    kl::preferences().setValue("connectivity-check-timeout-ms", "soon");
    t = kl::TcpReachabilityChecker::targetFromSettings();
    EXPECT_EQ(t.port, 53);
    EXPECT_EQ(t.timeout, 5000ms);

    kl::setPreferencesPath(previous);
}

// The real checker against a listening and a closed port on loopback.
TEST(TcpReachabilityChecker, ConnectsToAListeningPortAndFailsOnAClosedOne) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    kl::TcpReachabilityChecker open(
        kl::TcpReachabilityChecker::Target{"127.0.0.1", server.serverPort(), 3000ms});
    QSignalSpy announced(&open, &kl::ReachabilityChecker::statusChanged);
    std::optional<InternetStatus> got;
    open.checkStatus([&](InternetStatus s) { got = s; });
    ASSERT_TRUE(kltest::waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(*got, InternetStatus::connected);
    EXPECT_EQ(announced.count(), 1);

    const quint16 port = server.serverPort();
    server.close();
    kl::TcpReachabilityChecker closed(
        kl::TcpReachabilityChecker::Target{"127.0.0.1", port, 3000ms});
    got.reset();
    closed.checkStatus([&](InternetStatus s) { got = s; });
    ASSERT_TRUE(kltest::waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(*got, InternetStatus::disconnected);
}

TEST(TcpReachabilityChecker, TimesOutOnVirtualTime) {
    kl::ScopedVirtualClock vc;
    // Without the event loop running the connect cannot complete, so the timeout answers.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    kl::TcpReachabilityChecker checker(
        kl::TcpReachabilityChecker::Target{"127.0.0.1", server.serverPort(), 100ms});
    std::optional<InternetStatus> got;
    checker.checkStatus([&](InternetStatus s) { got = s; });
    vc->advance(100ms);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, InternetStatus::disconnected);
    QCoreApplication::processEvents(); // a late connect is ignored
    EXPECT_EQ(*got, InternetStatus::disconnected);
}

} // namespace

#ifdef Q_OS_LINUX
// A link appearing and going (a veth pair, in the test run's own network namespace) reaches
// the monitor from the kernel, once per batch of route messages.
TEST(NetlinkConnectivityMonitor, ReportsLinksComingAndGoing) {
    kl::NetlinkConnectivityMonitor monitor;
    monitor.start();
    ASSERT_TRUE(monitor.listening());
    QSignalSpy changes(&monitor, &kl::ConnectivityMonitor::changed);
    // Links are only ever made in a network namespace the test run made for itself (it holds
    // the loopback alone), never on the machine's own network.
    QStringList links;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        links << i.name();
    if (links != QStringList{QStringLiteral("lo")})
        GTEST_SKIP() << "not in a network namespace of its own: " << links.join(' ').toStdString();
    const QString link = QStringLiteral("klt%1").arg(QCoreApplication::applicationPid() % 100000);
    auto ip = [](const QStringList& args) {
        return QProcess::execute(QStringLiteral("ip"), args) == 0;
    };
    if (!ip({"link", "add", link, "type", "veth", "peer", "name", link + "p"}))
        GTEST_SKIP() << "no rights to add a link here";
    ASSERT_TRUE(kltest::waitFor([&] { return changes.count() > 0; }));
    changes.clear();
    ASSERT_TRUE(ip({"link", "delete", link}));
    ASSERT_TRUE(kltest::waitFor([&] { return changes.count() > 0; }));
}
#endif
