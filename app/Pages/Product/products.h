#pragma once
// ProductsPageState: the product catalogue pages' state (ProductsPage.qml, ProductDetails.qml):
// the catalogue read through the signed-in user's GraphQL client, the search, and the web
// addresses a product opens. Outside addresses open only when they are http or https on an
// expected host (the maker's web site for product pages and registration; the maker's site
// or the catalogue's file host for manuals); anything else is refused with the toast that a
// failed launch shows. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/product.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

struct ProductFixture {
    int localId = 0;
    QString name;
};

struct ProductsServices {
    std::function<QFuture<std::optional<std::vector<Product>>>()> getProducts;
    std::function<void(const QUrl&)> openUrl;
    // The patch list for a fixture (none when the patch pages are not in this build).
    std::function<bool()> canPatch;
    // The library fixture of the device's store that a product's fixture id (the server's)
    // names: its local id and name, none while the library does not hold it.
    std::function<QFuture<std::optional<ProductFixture>>(int serverFixtureId)> findFixture;
    // Opens the patch list with that fixture to add.
    std::function<void(const ProductFixture&)> patchFixture;
    std::function<void(const QVariantMap& product, QObject* pageState)> openDetails;
    QString productsUrl;      // the maker's products web address; a product's path follows
    QString registrationUrl;  // the maker's product-registration page
    QStringList allowedHosts; // hosts that manuals may come from
};

ProductsServices defaultProductsServices();

// True when the address is http or https, has a host, and that host is one of `hosts` (or a
// sub-domain of one).
bool isAllowedAddress(const QUrl& url, const QStringList& hosts);
// The last part of an address after "/" (a manual's name).
QString manualName(const QString& address);

class ProductsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList shownProducts READ shownProducts NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool canPatch READ canPatch CONSTANT)
public:
    static inline const QString fixtureNotFound =
        QStringLiteral("This fixture isn't in your fixture library yet. Download the fixture data "
                       "and try again.");
    static inline const QString launchFailed = QStringLiteral(
        "Could not launch a web pop-up. Please check that you are connected to the internet.");
    static inline const QString registrationFailed = QStringLiteral(
        "Could not open the registration page. Please check your internet connection.");
    static inline const QString noResults =
        QStringLiteral("We couldn't find any products with that name.");

    explicit ProductsPageState(ProductsServices services, QObject* parent = nullptr);
    explicit ProductsPageState(QObject* parent = nullptr);

    // Each product as QML shows it, sorted by lower-cased name.
    QVariantList shownProducts() const;
    bool isLoading() const { return _loading; }
    QString searchText() const { return _search; }
    bool canPatch() const { return _s.canPatch && _s.canPatch(); }
    const std::vector<Product>& allProducts() const { return _all; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void onSearchChanged(const QString& text);
    Q_INVOKABLE void goToWebsite(int productId);
    Q_INVOKABLE void goToProductInfo(int productId);
    Q_INVOKABLE void showManual(const QString& address);
    Q_INVOKABLE void patchFixture(int fixtureId);
    Q_INVOKABLE void openRegistration();
    // The product as QML shows it (empty map when unknown).
    Q_INVOKABLE QVariantMap product(int productId) const;

    static QVariantMap toVariant(const Product& p);

signals:
    void changed();

private:
    const Product* find(int id) const;
    ProductsServices _s;
    std::vector<Product> _all;
    std::vector<Product> _shown;
    bool _loading = true;
    QString _search;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
