// Account deletion from the settings page against the local cloud, through the host's real
// cloud plugins: a refused deletion leaves the account signed in with its local data; an
// accepted one signs out and wipes before the sign-in page.
#include "Controllers/Firebase/cloud_fixture.h"
#include "settings_fakes.h"

using namespace kl;
using kltest::CloudAppTest;

namespace {
const QString kPassword = QStringLiteral("secret-1");
}

TEST_F(CloudAppTest, SettingsDeleteAccountSignsOutOnlyAfterTheServerAccepts) {
    auto up = await(controller->emailSignUp("del@example.com", kPassword, {}));
    ASSERT_TRUE(up && *up);
    const QString uid = (*up)->uid;

    kltest::SettingsFakes fakes;
    auto services = fakes.services(nullptr);
    services.currentUser = [this] { return controller->getUser(); };
    services.deleteAccount = [this] { return controller->deleteUser(); };
    services.signOut = [this] { return controller->signOut(); };
    services.reloadUser = [this] { return controller->auth().reload(); };
    UserSettingsState page(services);
    page.start();
    ASSERT_TRUE(page.userKnown());
    EXPECT_EQ(page.email(), "del@example.com");
    // The account's creation day comes with the account lookup.
    ASSERT_TRUE(drive([&] { return !page.userSince().isEmpty(); }));
    EXPECT_EQ(page.userSince(), QDate::currentDate().toString("yyyy-MM-dd"));

    // The maker's API answers 500: still signed in, nothing wiped, the dialog open.
    ASSERT_TRUE(cloud().failNext("/api/users/delete", 500));
    page.deleteAccount();
    page.confirmDeleteAccount();
    ASSERT_TRUE(drive([&] { return !page.busy(); }));
    EXPECT_EQ(page.dialog(), "delete");
    EXPECT_TRUE(page.accountError().contains("HTTP 500")) << page.accountError().toStdString();
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"expect", "unexpect"}));
    ASSERT_TRUE(controller->getUser());
    EXPECT_EQ(controller->getUser()->uid, uid);
    // The account is still there: signing in again works.
    auto again = await(controller->emailSignIn("del@example.com", kPassword, {}));
    ASSERT_TRUE(again && *again);

    // A guard word the API does not know is refused as well (403), with the same outcome.
    fakes.calls.clear();
    page.confirmDeleteAccount();
    ASSERT_TRUE(drive([&] { return !page.busy(); }));
    EXPECT_TRUE(page.accountError().contains("HTTP 403")) << page.accountError().toStdString();
    EXPECT_FALSE(fakes.called("wipe"));
    ASSERT_TRUE(controller->getUser());

    // Accepted: signed out, the rows wiped, then the sign-in page.
    preferences().setValue("cloud/deleteGuardWord", "kelvora-delete-account");
    fakes.calls.clear();
    page.confirmDeleteAccount();
    ASSERT_TRUE(drive([&] { return fakes.called("login"); }));
    EXPECT_EQ(fakes.calls, (std::vector<QString>{"expect", "wipe", "login"}));
    EXPECT_FALSE(controller->getUser());
    EXPECT_EQ(page.dialog(), "");
    std::vector<QString> errors;
    auto gone = await(controller->emailSignIn("del@example.com", kPassword,
                                              [&](std::exception_ptr) { errors.push_back("x"); }));
    EXPECT_TRUE(!gone || !*gone);
    EXPECT_FALSE(errors.empty());
}
