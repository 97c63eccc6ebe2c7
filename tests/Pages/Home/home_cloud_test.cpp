// The feedback page and the product catalogue against the local cloud, through the host's
// real cloud plugins: a signed-in user's message is stored, the catalogue is read, and an
// address from a catalogue row that leaves the maker's site is refused.
#include "../../Controllers/Firebase/cloud_fixture.h"
#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Help/feedback.h"
#include "Pages/Product/products.h"
#include "Providers/graphql_client_provider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

using namespace kl;

namespace {
constexpr const char* kPassword = "correct-horse-7";

class HomeCloudTest : public kltest::CloudAppTest {
protected:
    std::shared_ptr<DatabaseController> signUp(const QString& email) {
        auto db = std::make_shared<DatabaseController>();
        container->overrideValue(databaseControllerInstanceProvider, db);
        auto holder = container->read(graphqlClientProvider);
        auto up = await(controller->emailSignUp(email, kPassword, [](std::exception_ptr) {}));
        EXPECT_TRUE(up && *up);
        EXPECT_TRUE(drive([&] { return holder->client() && !holder->loading(); }));
        return db;
    }
};
} // namespace

TEST_F(HomeCloudTest, FeedbackIsStoredWithTheUserAndTheSystem) {
    signUp("fay@example.com");
    const auto user = controller->getUser();
    ASSERT_TRUE(user);
    FeedbackPageState page({.currentUser = [this] { return controller->getUser(); },
                            .addDocument =
                                [](const QString& c, const QVariantMap& d, const QStringList& t) {
                                    return FirestoreClient().addDocument(c, d, t);
                                }});
    page.setMessage("   ");
    page.submit();
    EXPECT_EQ(page.error(), FeedbackPageState::emptyError);
    EXPECT_FALSE(page.sending());

    // Toasts are recorded as they show (driving the clock lets them expire).
    QStringList toasts;
    QObject::connect(&toastMessenger(), &ToastNotifier::currentChanged, [&] {
        if (toastMessenger().current()) toasts << toastMessenger().current()->text;
    });
    toastMessenger().clear();
    cloud().admin("POST", "/__admin/clock", R"({"advanceSeconds": 86400})");
    page.setMessage("  The fader <b>sticks</b>  \n");
    page.submit();
    EXPECT_TRUE(page.sending());
    ASSERT_TRUE(drive([&] { return !page.sending(); }));
    EXPECT_TRUE(page.message().isEmpty());
    EXPECT_EQ(toasts, QStringList{FeedbackPageState::thanks});

    const QJsonArray docs = cloud()
                                .admin("GET", "/__admin/documents?collection=feedback")
                                .json()["documents"]
                                .toArray();
    ASSERT_EQ(docs.size(), 1);
    const QJsonObject data = docs[0].toObject()["data"].toObject();
    EXPECT_EQ(data["message"].toString(), "The fader <b>sticks</b>");
    EXPECT_EQ(data["email"].toString(), "fay@example.com");
    EXPECT_EQ(data["userId"].toString(), user->uid);
    EXPECT_EQ(data["platform"].toString(), platformName());
    EXPECT_NE(platformName(), "Android");
    // The store's time of the write, not this machine's (the cloud's clock runs a day ahead).
    const QDateTime createdAt = QDateTime::fromString(
        data["createdAt"].toObject()["__timestamp"].toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(createdAt.isValid()) << QJsonDocument(data).toJson().toStdString();
    EXPECT_LT(std::abs(createdAt.toMSecsSinceEpoch() -
                       QDateTime::currentDateTimeUtc().addDays(1).toMSecsSinceEpoch()),
              60'000);

    // The store refuses: the failure toast, and the text stays.
    toastMessenger().clear();
    ASSERT_TRUE(cloud().failNext("/firestore", 500));
    page.setMessage("second");
    page.submit();
    ASSERT_TRUE(drive([&] { return !page.sending(); }));
    EXPECT_EQ(page.message(), "second");
    EXPECT_EQ(toasts.last(), FeedbackPageState::failed);
    QObject::disconnect(&toastMessenger(), &ToastNotifier::currentChanged, nullptr, nullptr);
    toastMessenger().clear();
}

TEST_F(HomeCloudTest, ProductsAreReadAndOnlyTheMakersAddressesOpen) {
    auto db = signUp("gus@example.com");
    std::vector<QUrl> opened;
    ProductsServices s;
    s.getProducts = [db] { return ProductQueryController::getProducts(*db); };
    s.openUrl = [&](const QUrl& u) { opened.push_back(u); };
    s.productsUrl = "https://kelvora.app/products/";
    s.registrationUrl = "https://kelvora.app/product-registration";
    s.allowedHosts = {"kelvora.app"};
    ProductsPageState page(s);
    EXPECT_TRUE(page.isLoading());
    page.load();
    ASSERT_TRUE(drive([&] { return !page.isLoading(); }));
    const QVariantList shown = page.shownProducts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].toMap()["name"].toString(), "Lumaro RGBW Par");
    EXPECT_EQ(shown[1].toMap()["name"].toString(), "Vantor Spot");
    EXPECT_EQ(shown[0].toMap()["manuals"].toList()[0].toMap()["name"].toString(),
              "lumaro-rgbw-par.pdf");

    page.onSearchChanged("SPOT");
    ASSERT_EQ(page.shownProducts().size(), 1);
    page.onSearchChanged("");
    EXPECT_EQ(page.shownProducts().size(), 2);

    const int id = shown[0].toMap()["id"].toInt();
    page.goToWebsite(id);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://kelvora.app/products/lumaro-rgbw-par"));
    page.showManual("https://kelvora.app/manuals/lumaro-rgbw-par.pdf");
    EXPECT_EQ(opened.size(), 2u);

    // Addresses a server row could carry that must not open.
    for (const char* hostile :
         {"file:///etc/passwd", "javascript:alert(1)", "https://evil.example/x.pdf",
          "https://kelvora.app.evil.example/x", "https://kelvora.app@evil.example/x",
          "ftp://kelvora.app/x", "smb://kelvora.app/share", "/manuals/x.pdf"})
        page.showManual(hostile);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(isAllowedAddress(QUrl("http://shop.kelvora.app/a"), {"kelvora.app"}));
}

TEST(ProductsPatchTest, ThePatchListOpensOnlyWithAFixtureOfTheLibrary) {
    // Product fixture ids are the server's; the library on this device maps 7 to local 31.
    ProductsServices s;
    s.canPatch = [] { return true; };
    s.findFixture = [](int serverId) {
        if (serverId == 7)
            return QtFuture::makeReadyFuture(
                std::optional<ProductFixture>(ProductFixture{31, "Vantor Spot"}));
        if (serverId == 9)
            return QtFuture::makeExceptionalFuture<std::optional<ProductFixture>>(
                std::make_exception_ptr(std::runtime_error("disk I/O error")));
        return QtFuture::makeReadyFuture(std::optional<ProductFixture>());
    };
    std::vector<QString> patched;
    s.patchFixture = [&](const ProductFixture& f) {
        patched.push_back(QString("%1:%2").arg(f.localId).arg(f.name));
    };
    QStringList toasts;
    auto conn = QObject::connect(&toastMessenger(), &ToastNotifier::currentChanged, [&] {
        if (toastMessenger().current()) toasts << toastMessenger().current()->text;
    });
    // The answers are ready futures: their continuations need only the event loop.
    auto drive = [](const std::function<bool()>& cond) {
        for (int i = 0; i < 100 && !cond(); ++i)
            QCoreApplication::processEvents();
        return cond();
    };
    ProductsPageState page(s);
    page.patchFixture(7);
    ASSERT_TRUE(drive([&] { return !patched.empty(); }));
    EXPECT_EQ(patched, (std::vector<QString>{"31:Vantor Spot"}));
    EXPECT_TRUE(toasts.isEmpty());
    // Not in the library (not downloaded yet), or the read failed: no list, a toast instead.
    page.patchFixture(8);
    ASSERT_TRUE(drive([&] { return toasts.size() == 1; }));
    toastMessenger().clear();
    page.patchFixture(9);
    ASSERT_TRUE(drive([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts[0], ProductsPageState::fixtureNotFound);
    EXPECT_EQ(patched.size(), 1u);
    QObject::disconnect(conn);
    toastMessenger().clear();
}
