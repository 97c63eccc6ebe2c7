// The sign-in page offscreen at 1280x720, driven from C++: its validation texts, the reset
// dialog, the verification after sign-in with its retries and its give-up, a failure inside
// the verification, and a sign-up through the real controller against the local cloud that
// reaches "home". Grabs of the page go to PNG files in the working directory.
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Models/Data/kl_exception.h"
#include "Pages/Authorization/authorization_page.h"
#include "Providers/graphql_client_provider.h"
#include "support/page_view.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace kl;

namespace {

// Fake services that record what the page asked for.
struct Fakes {
    int signIns = 0, signUps = 0, lookups = 0, creates = 0, refreshes = 0;
    std::vector<QString> toasts;
    std::vector<QString> routes;
    // Written by the setPreference fake, so a test can also check that a flow wrote nothing.
    std::map<QString, QVariant> prefs;
    // The record appears after this many create requests (-1: never).
    int recordAfterCreates = 0;
    // Succeeds at once unless a test swaps it for a future that fails.
    std::function<QFuture<void>()> refresh = [] { return QtFuture::makeReadyFuture(); };
    std::function<void(std::function<void()>, AuthorizationServices::OnError)> reset;
    std::exception_ptr signInError;

    // The lambdas capture this and read the members at call time, so a test can change refresh,
    // reset or signInError after the page state took its services. The Fakes object must therefore
    // stay in place and outlive that state.
    AuthorizationServices services() {
        AuthorizationServices s;
        s.emailSignIn = [this](const QString&, const QString&, AuthorizationServices::OnError e) {
            ++signIns;
            // A failed sign-in is reported twice over: the error goes to the callback, and the
            // future still finishes normally but holds no user.
            if (signInError) {
                e(signInError);
                return QtFuture::makeReadyFuture(std::optional<AuthUser>());
            }
            return QtFuture::makeReadyFuture(std::optional<AuthUser>(AuthUser{"u1", "a@b.co"}));
        };
        s.emailSignUp = [this](const QString&, const QString&, AuthorizationServices::OnError) {
            ++signUps;
            return QtFuture::makeReadyFuture(std::optional<AuthUser>(AuthUser{"u1", "a@b.co"}));
        };
        s.resetPassword = [this](const QString&, std::function<void()> sent,
                                 AuthorizationServices::OnError onError) {
            // Without a handler the request is counted nowhere and neither callback runs, as if
            // the service had never answered.
            if (reset) reset(std::move(sent), std::move(onError));
        };
        s.checkClaims = [] { return QtFuture::makeReadyFuture(true); };
        s.initLegacyData = [] { return QtFuture::makeReadyFuture(); };
        s.getMyUserData = [this](const QString& uid) {
            ++lookups;
            // With 0 the first lookup already finds the record. With 1 lookups come back empty
            // until one create was requested. With -1 the first half is false, however many
            // creates follow.
            const bool found = recordAfterCreates >= 0 && creates >= recordAfterCreates;
            return QtFuture::makeReadyFuture(
                found ? std::optional<BasicUserData>(BasicUserData{.id = uid})
                      : std::optional<BasicUserData>());
        };
        s.createUserData = [this] {
            ++creates;
            return QtFuture::makeReadyFuture();
        };
        s.refreshGraphqlClient = [this] {
            ++refreshes;
            return refresh();
        };
        s.migrationCheckIfNeeded = [] { return QtFuture::makeReadyFuture(false); };
        s.showMigrationModal = [] { return QtFuture::makeReadyFuture(); };
        s.setPreference = [this](const QString& k, const QVariant& v) { prefs[k] = v; };
        s.canLaunchUrl = [](const QUrl&) { return false; };
        s.toast = [this](const QString& t, const ToastOptions&) { toasts.push_back(t); };
        s.replaceWith = [this](const QString& r) { routes.push_back(r); };
        s.websiteUrl = "https://example.com";
        return s;
    }
};

// The page in an offscreen window.
struct PageView : kltest::PageView {
    explicit PageView(QObject* state)
        : kltest::PageView(QStringLiteral("qrc:/Pages/Authorization/AuthorizationPage.qml"),
                           state) {}
    // A missing item yields a marker instead of an empty string, so a renamed or absent item
    // cannot pass a check that expects no error text.
    QString text(const char* name) {
        auto* item = page->findChild<QQuickItem*>(name);
        return item ? item->property("text").toString() : QString("<missing>");
    }
    // The search is for QObject, not QQuickItem, because a QML popup is not an item itself. An
    // object that is not found counts as not visible.
    bool visible(const char* name) {
        auto* item = page->findChild<QObject*>(name);
        return item && item->property("visible").toBool();
    }
};

// Member order matters here: the virtual clock exists before the page state is built, and the
// fakes, whose address the services hold, are destroyed after it.
class AuthorizationPageFlows : public ::testing::Test {
protected:
    kl::ScopedVirtualClock vc;
    Fakes fakes;
    AuthorizationPageState state{fakes.services()};
    // Runs queued events without moving the virtual clock. Several rounds are needed because one
    // handled event may queue the next.
    void settle() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    void fill(const QString& email, const QString& password) {
        state.setEmail(email);
        state.setPassword(password);
    }
};

} // namespace

TEST_F(AuthorizationPageFlows, ValidationStopsTheSubmitBeforeAnyCall) {
    PageView view(&state);
    ASSERT_TRUE(view.page);
    struct Case {
        QString email, password, emailError, passwordError;
    } cases[] = {
        {"", "secret-1", "Please enter an email address.", ""},
        {"not-an-address", "secret-1", "Please enter a valid email address.", ""},
        {"a@b.co", "", "", "Please enter a password"},
        {"a@b.co", "abc", "", "Password must be at least 6 characters long"},
    };
    // Both texts are compared in each round, so an error left over from the round before fails
    // too: the third case needs the address error of the second to be gone.
    for (const auto& c : cases) {
        fill(c.email, c.password);
        state.submit();
        settle();
        EXPECT_EQ(view.text("emailError"), c.emailError) << c.email.toStdString();
        EXPECT_EQ(view.text("passwordError"), c.passwordError) << c.password.toStdString();
    }
    view.grab("kelvora_signin_errors.png");
    // Sign-up: a differing confirmation stops at its own text; back to sign-in clears it.
    state.tapSignUp();
    fill("a@b.co", "secret-1");
    state.setConfirmPassword("secret-2");
    state.submit();
    settle();
    EXPECT_EQ(view.text("confirmError"), "Passwords do not match");
    view.grab("kelvora_signup_mismatch.png");
    // Going back drops the confirmation but keeps the address already typed.
    state.tapLogin();
    EXPECT_EQ(state.confirmPassword(), "");
    EXPECT_EQ(state.email(), "a@b.co");
    // Terms not accepted: only the toast.
    state.setTermsAccepted(false);
    state.submit();
    // The whole list is compared, which also shows that the field errors above raised no toast.
    EXPECT_EQ(fakes.toasts, std::vector<QString>{AuthorizationPageState::termsToast});
    // Covers all the submits so far, sign-in and sign-up alike.
    EXPECT_EQ(fakes.signIns + fakes.signUps, 0);
    EXPECT_FALSE(state.busy());
    // Whitespace that touches a word never enters the e-mail.
    EXPECT_EQ(AuthorizationPageState::filterEmail(" a@b.co "), "a@b.co");
    // No web pages can be opened here.
    state.openTerms();
    // The canLaunchUrl fake answers false, so the page has to fall back to a toast. The terms
    // toast is still in the list, hence the look at the last entry.
    EXPECT_EQ(fakes.toasts.back(), AuthorizationPageState::launchToast);
}

TEST_F(AuthorizationPageFlows, ResetToastOnlyAfterTheRequestSucceeded) {
    PageView view(&state);
    ASSERT_TRUE(view.page);
    std::function<void()> sent;
    AuthorizationServices::OnError failed;
    // Keeps the two callbacks instead of calling them, so the test decides when and how the
    // service answers.
    fakes.reset = [&](std::function<void()> s, AuthorizationServices::OnError f) {
        sent = std::move(s);
        failed = std::move(f);
    };
    state.openResetDialog();
    settle();
    EXPECT_TRUE(view.visible("resetDialog"));
    state.setResetEmail("nope");
    state.submitReset();
    // An address that fails validation keeps the dialog open with its error.
    EXPECT_TRUE(state.resetDialogOpen());
    EXPECT_EQ(state.resetEmailError(), "Please enter a valid email address.");
    view.grab("kelvora_reset_dialog.png");

    state.setResetEmail("a@b.co");
    state.submitReset();
    // The dialog closes on submit, while the answer is still outstanding.
    EXPECT_FALSE(state.resetDialogOpen());
    EXPECT_TRUE(fakes.toasts.empty()); // not before the service answered
    ASSERT_TRUE(sent);
    sent();
    EXPECT_EQ(fakes.toasts, std::vector<QString>{AuthorizationPageState::resetToast});
    EXPECT_EQ(state.forgotText(), "Check your email");

    // A failing request: no toast, the error dialog, the link back to its first text.
    state.openResetDialog();
    state.submitReset();
    failed(std::make_exception_ptr(FirebaseAuthException("user-not-found", "no such user")));
    // Still the one toast from the successful request.
    EXPECT_EQ(fakes.toasts.size(), 1u);
    EXPECT_TRUE(state.dialogVisible());
    EXPECT_EQ(state.dialogText(), "We couldn't find an account with that email address.");
    EXPECT_EQ(state.forgotText(), "Forgot Password?");
}

TEST_F(AuthorizationPageFlows, VerificationRetriesCreatesAndMovesOn) {
    // The record exists only after the first create request: three 1 s waits, then a create.
    fakes.recordAfterCreates = 1;
    fill("a@b.co", "secret-1");
    state.submit();
    EXPECT_TRUE(state.busy());
    for (int i = 0; i < 3; ++i) {
        // Settle before moving the clock: the pending step has to run and start its wait first, or
        // the advance would pass before there is a timer to fire.
        settle();
        EXPECT_EQ(fakes.creates, 0);
        vc->advance(std::chrono::seconds(1));
    }
    settle();
    EXPECT_EQ(fakes.creates, 1);
    // Five fits one lookup at once, one after each of the three waits and one after the create,
    // which finds the record without a further wait.
    EXPECT_EQ(fakes.lookups, 5);
    EXPECT_EQ(fakes.refreshes, 1);
    EXPECT_EQ(fakes.routes, std::vector<QString>{"home"});
    EXPECT_FALSE(state.busy());
    EXPECT_TRUE(fakes.prefs.empty()); // a sign-in writes neither preference
}

TEST_F(AuthorizationPageFlows, VerificationGivesUpAndSaysSo) {
    fakes.recordAfterCreates = -1;
    state.tapSignUp();
    fill("a@b.co", "secret-1");
    state.setConfirmPassword("secret-1");
    state.submit();
    // The bound of 20 rounds ends the test with a failed check, not a hang, if the page never
    // stops being busy.
    for (int i = 0; i < 20 && state.busy(); ++i) {
        settle();
        vc->advance(std::chrono::seconds(1));
    }
    settle();
    EXPECT_EQ(fakes.lookups, 11);
    // The numbers fit together as 3 lookups followed by a wait alone, 7 followed by a create, and
    // a last one that gives up: 3 + 7 + 1 = 11.
    EXPECT_EQ(fakes.creates, 7);
    EXPECT_FALSE(state.busy());
    EXPECT_TRUE(state.dialogVisible());
    EXPECT_EQ(state.dialogText(), AuthorizationPageState::recordGiveUpText);
    EXPECT_TRUE(fakes.routes.empty());
}

TEST_F(AuthorizationPageFlows, FailuresEndBusyWithAMessage) {
    PageView view(&state);
    ASSERT_TRUE(view.page);
    // A failure inside the verification (the client refresh).
    fakes.refresh = [] {
        // Builds a future that has already failed. It shares its state with the promise, so it
        // stays valid after the local promise is gone.
        QPromise<void> p;
        auto f = p.future();
        p.start();
        p.setException(std::make_exception_ptr(KLException("GraphQL client could not be built")));
        p.finish();
        return f;
    };
    fill("a@b.co", "secret-1");
    state.submit();
    settle();
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.dialogText(), "GraphQL client could not be built");
    // Closed here so that the error dialog checked further down can only come from the second
    // failure.
    state.closeDialog();

    // A wrong password: the service's text, the page idle with its fields kept.
    fakes.signInError =
        std::make_exception_ptr(FirebaseAuthException("invalid-credential", "bad password"));
    state.submit();
    settle();
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.email(), "a@b.co");
    EXPECT_EQ(state.password(), "secret-1");
    EXPECT_TRUE(view.visible("errorDialog"));
    // The text is chosen for the error code "invalid-credential"; the exception's own message,
    // "bad password", is not what the user sees.
    EXPECT_EQ(view.text("errorDialogText"),
              "Either your password is invalid, or your account was set up using the "
              "Google/Apple sign up below.");
    view.grab("kelvora_signin_wrong_password.png");
}

// The whole road through the real controller, plugins and local cloud.
class AuthorizationPageCloud : public kltest::CloudAppTest {};

TEST_F(AuthorizationPageCloud, NewUserSignsUpAndReachesHome) {
    auto db = std::make_shared<DatabaseController>();
    // Overridden before the client provider is read below, so that anything resolving the database
    // through the container gets this instance.
    container->overrideValue(databaseControllerInstanceProvider, db);
    auto holder = container->read(graphqlClientProvider);
    AuthorizationServices s = defaultAuthorizationServices();
    // Captured by reference in the services, like prefs below, so both are declared before the
    // page and outlive it.
    std::vector<QString> routes;
    s.replaceWith = [&routes](const QString& r) { routes.push_back(r); };
    auto* c = container.get();
    s.initLegacyData = [this, db] { return db->init(*controller, true); };
    s.getMyUserData = [db](const QString& uid) {
        return UserQueryController::getMyUserData(*db, uid);
    };
    s.refreshGraphqlClient = [c] { return c->read(graphqlClientProvider)->refresh(); };
    // The default services read the app container; point them at this run's controller.
    std::shared_ptr<FirebaseController> fc = controller;
    s.emailSignUp = [fc](const QString& e, const QString& p, AuthorizationServices::OnError f) {
        return fc->emailSignUp(e, p, std::move(f));
    };
    s.emailSignIn = [fc](const QString& e, const QString& p, AuthorizationServices::OnError f) {
        return fc->emailSignIn(e, p, std::move(f));
    };
    s.checkClaims = [fc] { return fc->checkClaims(); };
    s.createUserData = [fc] { return fc->createKelvoraUserData(); };
    std::map<QString, QVariant> prefs;
    s.setPreference = [&prefs](const QString& k, const QVariant& v) { prefs[k] = v; };
    // The services are moved in, so replacements must be made before this line.
    AuthorizationPageState page(std::move(s));
    PageView view(&page);
    ASSERT_TRUE(view.page);
    view.grab("kelvora_signin_page.png");

    page.tapSignUp();
    page.setEmail("new.user@example.com");
    page.setPassword("secret-1");
    page.setConfirmPassword("secret-1");
    page.submit();
    // A dialog ends the wait as well, so a failed sign-up shows its message at once instead of
    // running into the time limit.
    ASSERT_TRUE(drive([&] { return !routes.empty() || page.dialogVisible(); }, 60000))
        << page.dialogText().toStdString();
    EXPECT_FALSE(page.dialogVisible()) << page.dialogText().toStdString();
    EXPECT_EQ(routes, std::vector<QString>{"home"});
    // Indexing a missing key inserts an invalid QVariant, which does not equal true, so an
    // unwritten preference fails here.
    EXPECT_EQ(prefs["is_new_signup"], QVariant(true));
    EXPECT_EQ(prefs["ver_12_info_shown"], QVariant(true));
    EXPECT_TRUE(holder->client());
    // The page's own preference writes go to the local map, so this key reached the real store by
    // another path during the sign-up.
    EXPECT_TRUE(preferences().contains("userId"));
}
