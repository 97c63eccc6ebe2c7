/*
 * Runs the welcome page's startup decision against stubbed services on a virtual clock and checks
 * the route it ends on. The fixture builds callbacks that count their calls and return ready
 * futures; a test swaps in ones that fail, stall or answer late before moving the set into the
 * page. The run helper ends the logo, then alternates event processing with 100 ms steps of
 * virtual time until a route is recorded. The callbacks write into the fixture through captured
 * pointers, so the page must not outlive it.
 */
#include "Pages/Welcome/welcome_page.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/core/shell_providers.h"
#include "support/qt_wait.h"

#include <QPromise>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// An empty route means no navigation has happened yet, and the run loop depends on that. A second
// navigation overwrites the first instead of being counted.
struct Calls {
    int migration = 0, modal = 0, graphql = 0, record = 0, signOut = 0, cleared = 0;
    QString route;
};

struct WelcomeFixture : ::testing::Test {
    kl::ScopedVirtualClock vc;
    Calls calls;
    std::vector<kl::LogRecord> logs;
    kl::Logs::Sink prevSink;
    // Read while the fixture is constructed, before SetUp lowers the level, so TearDown can put
    // the earlier value back.
    kl::LogLevel prevLevel = kl::Logs::minVerbosity();
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to restore the previous one before the
        // log vector is destroyed.
        prevSink = kl::Logs::setSink([this](const kl::LogRecord& r) { logs.push_back(r); });
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
        // This flag is shared beyond the fixture; clearing it here and in TearDown keeps one
        // test's sign-out from leaking into the next.
        kl::expectedSignOut() = false;
    }
    void TearDown() override {
        kl::Logs::setSink(prevSink);
        kl::Logs::setMinVerbosity(prevLevel);
        kl::expectedSignOut() = false;
    }

    // With a user, a connection and no migration, the defaults describe a start that ends at home:
    // the client is ready and the user record exists. A disengaged user means nobody is signed in.
    kl::WelcomeServices services(std::optional<QString> user, bool online, bool migrate = false) {
        kl::WelcomeServices s;
        s.firstAuthUser = [user] { return QtFuture::makeReadyFuture(user); };
        s.migrationCheckIfNeeded = [this, migrate] {
            ++calls.migration;
            return QtFuture::makeReadyFuture(migrate);
        };
        s.showMigrationModal = [this] {
            ++calls.modal;
            return QtFuture::makeReadyFuture();
        };
        s.hasConnection = [online] { return online; };
        s.graphqlClientReady = [this] {
            ++calls.graphql;
            return QtFuture::makeReadyFuture(true);
        };
        s.userRecordExists = [this] {
            ++calls.record;
            return QtFuture::makeReadyFuture(true);
        };
        s.signOut = [this] {
            ++calls.signOut;
            return QtFuture::makeReadyFuture();
        };
        s.clearUserData = [this] { ++calls.cleared; };
        s.replaceWith = [this](const QString& r) { calls.route = r; };
        return s;
    }
    // Gives up quietly once the virtual budget is spent, at most 200 steps for the default 20 s,
    // so the caller must check the route itself.
    void runUntilRouted(kl::WelcomePageState& page, std::chrono::milliseconds maxVirtual = 20s) {
        page.logoFinished();
        auto start = kl::clock().monotonic();
        while (calls.route.isEmpty() && kl::clock().monotonic() - start < maxVirtual) {
            // Events run before time moves, so a page whose futures are all ready can route
            // without the clock advancing. Leaving the loop before the advance keeps measured
            // durations from gaining an extra step.
            QCoreApplication::processEvents();
            if (!calls.route.isEmpty()) break;
            vc->advance(100ms);
        }
        // Delivers whatever is still queued after routing, so a second navigation would show up in
        // the recorded route.
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST_F(WelcomeFixture, NobodySignedInGoesToLoginWithoutChecks) {
    kl::WelcomePageState page(services(std::nullopt, true));
    runUntilRouted(page);
    EXPECT_EQ(calls.route, "login");
    EXPECT_EQ(calls.migration, 0);
    EXPECT_EQ(calls.graphql, 0);
}

TEST_F(WelcomeFixture, SignedInOfflineGoesHomeWithoutServer) {
    kl::WelcomePageState page(services(QString("u1"), false));
    runUntilRouted(page);
    EXPECT_EQ(calls.route, "home");
    EXPECT_EQ(calls.graphql, 0);
    EXPECT_EQ(calls.record, 0);
}

TEST_F(WelcomeFixture, PendingMigrationShowsModalBeforeServerCheck) {
    kl::WelcomePageState page(services(QString("u1"), true, true));
    runUntilRouted(page);
    EXPECT_EQ(calls.modal, 1);
    // The modal does not stand in for the server check: the record query still runs once after it.
    EXPECT_EQ(calls.record, 1);
    EXPECT_EQ(calls.route, "home");
}

TEST_F(WelcomeFixture, SlowServerWarnsAfterEightSecondsAndGoesHome) {
    auto s = services(QString("u1"), true);
    auto never = std::make_shared<QPromise<bool>>();
    // Started but never finished, so its future stays pending. The callback shares ownership
    // because destroying an unfinished promise would cancel the future and end the wait early.
    never->start();
    s.graphqlClientReady = [never] { return never->future(); };
    kl::WelcomePageState page(std::move(s));
    const auto start = kl::clock().monotonic();
    runUntilRouted(page);
    EXPECT_EQ(calls.route, "home");
    EXPECT_GE(kl::clock().monotonic() - start, 8s);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().message, "Server unreachable during startup, continuing offline");
    EXPECT_EQ(logs.back().name, "WelcomePage");
}

TEST_F(WelcomeFixture, NoUserRecordSignsOutWipesAndGoesToLogin) {
    auto s = services(QString("u1"), true);
    s.userRecordExists = [this] {
        ++calls.record;
        return QtFuture::makeReadyFuture(false);
    };
    // Sampled inside the callback, because what matters is the flag's value while the sign-out is
    // running, not after it.
    bool expectedDuringSignOut = false;
    s.signOut = [this, &expectedDuringSignOut] {
        ++calls.signOut;
        expectedDuringSignOut = kl::expectedSignOut();
        return QtFuture::makeReadyFuture();
    };
    kl::WelcomePageState page(std::move(s));
    runUntilRouted(page);
    EXPECT_EQ(calls.route, "login");
    EXPECT_EQ(calls.signOut, 1);
    EXPECT_EQ(calls.cleared, 1);
    EXPECT_TRUE(expectedDuringSignOut);
}

TEST_F(WelcomeFixture, FailedRecordQueryContinuesOffline) {
    auto s = services(QString("u1"), true);
    s.userRecordExists = [] {
        return QtFuture::makeExceptionalFuture<bool>(
            std::make_exception_ptr(std::runtime_error("unreachable")));
    };
    kl::WelcomePageState page(std::move(s));
    runUntilRouted(page);
    EXPECT_EQ(calls.route, "home");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().error, "unreachable");
}

// A record query that never ends, or ends cancelled (its request dropped on the way), is a
// failed one: the user goes on offline, at the latest when the time one request may take is
// over, and only once.
TEST_F(WelcomeFixture, ARecordQueryThatNeverEndsIsBoundedAndACancelledOneFails) {
    // The lower bound shows that the page really waits, the upper one that it stops waiting: an
    // unanswered query must route between 60 s and 60.5 s.
    struct Case {
        const char* name;
        bool cancel;
        std::chrono::milliseconds earliest, latest; // after the start, on the 100 ms steps
    } cases[] = {{"never answered", false, 60s, 60500ms}, {"cancelled", true, 0s, 500ms}};
    for (const auto& c : cases) {
        calls = {};
        logs.clear();
        auto pending = std::make_shared<QPromise<bool>>();
        pending->start();
        auto s = services(QString("u1"), true);
        // A weak pointer leaves the test as the promise's sole owner; a shared one would keep it
        // alive through the reset below, and nothing would be cancelled.
        s.userRecordExists = [held = std::weak_ptr<QPromise<bool>>(pending)] {
            return held.lock()->future();
        };
        kl::WelcomePageState page(std::move(s));
        const auto start = kl::clock().monotonic();
        if (c.cancel) {
            // The page must have asked for the record before the promise is dropped, or the
            // callback would lock an expired pointer. The run helper then reports the logo's end a
            // second time.
            page.logoFinished();
            QCoreApplication::processEvents();
            pending.reset(); // the promise goes unfinished: its future is cancelled
        }
        // The default 20 s budget would end before the 60 s limit is reached, hence 70 s.
        runUntilRouted(page, 70s);
        EXPECT_EQ(calls.route, "home") << c.name;
        const auto took = kl::clock().monotonic() - start;
        EXPECT_GE(took, c.earliest) << c.name;
        EXPECT_LE(took, c.latest) << c.name;
        ASSERT_EQ(logs.size(), 1u) << c.name;
        EXPECT_EQ(logs[0].message, "Server unreachable during startup, continuing offline");
        // A late answer changes nothing.
        if (pending) {
            // False would normally mean a missing record and lead to a sign-out, so the zero count
            // below proves the late answer was ignored.
            pending->addResult(false);
            pending->finish();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(calls.signOut, 0) << c.name;
    }
}

// The answer arrives after the page is gone: nothing of the page runs (a Debug build used to
// abort on Qt's "context" assertion here).
TEST_F(WelcomeFixture, AnswerAfterThePageIsGoneIsDropped) {
    // Declared outside the inner block so that it outlives the page and can still answer
    // afterwards.
    QPromise<std::optional<QString>> auth;
    auth.start();
    {
        auto s = services(QString("u1"), true);
        s.firstAuthUser = [&auth] { return auth.future(); };
        kl::WelcomePageState page(std::move(s));
        page.logoFinished();
        QCoreApplication::processEvents();
    }
    auth.addResult(std::optional<QString>(QString("u1")));
    auth.finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.route.isEmpty());
    EXPECT_EQ(calls.migration, 0);
}

// The session ends while the page still waits on the server: the sign-in gate has put the
// sign-in page in place of the whole stack, and the late answer must not replace it with home.
TEST_F(WelcomeFixture, RedirectToLoginDuringTheCheckIsNotUndone) {
    // The navigator and the promise are declared before the page, so they are destroyed after it
    // and the references to them stay valid.
    kl::AppNavigator nav;
    nav.setFirstPage("splash", QUrl("qrc:/welcome.qml"));
    QPromise<bool> record;
    record.start();
    auto s = services(QString("u1"), true);
    s.userRecordExists = [&record] { return record.future(); };
    s.replaceWith = [this, &nav](const QString& r) {
        calls.route = r;
        nav.replace(r, QUrl("qrc:/" + r + ".qml"), kl::RouteKind::fade);
    };
    kl::WelcomePageState page(std::move(s));
    page.followNavigator(&nav);
    page.logoFinished();
    QCoreApplication::processEvents();
    nav.clear("login", QUrl("qrc:/login.qml"), kl::RouteKind::fade);
    // True would normally send the user home, so an empty route shows that the page gave up after
    // the stack was cleared.
    record.addResult(true);
    record.finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.route.isEmpty());
    EXPECT_EQ(nav.routeNames(), QStringList{"login"});
}
