/*
 * Keeps the whole catalogue in _all and a searched copy in _shown, and turns products into maps
 * for QML. load() fills _all and reruns the current search, which rebuilds _shown and signals the
 * change. Actions on a product look it up by id in _all and leave through a function held in
 * ProductsServices, so the page state itself touches no browser, database or navigator. Those
 * functions may be unset, so they are tested before a call. defaultProductsServices() wires them
 * to the running application and collects the hosts that web addresses are checked against.
 */
#include "Pages/Product/products.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/repos/fixture_repo.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_ports.h"
#include "Providers/core/state_container.h"
#include "Providers/repos/database_provider.h"

#include <QDesktopServices>
#include <algorithm>

namespace kl {

bool isAllowedAddress(const QUrl& url, const QStringList& hosts) {
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
    // Credentials in an address hide where it really goes.
    if (!url.userInfo().isEmpty()) return false;
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    for (const QString& h : hosts) {
        const QString allowed = h.toLower();
        // An entry is empty when a configured address has no host. Without this skip the suffix
        // below would be a lone dot, and a host that ends in a dot would pass.
        if (allowed.isEmpty()) continue;
        // The added dot keeps the match on whole labels: with b.c allowed, a.b.c passes and ab.c
        // does not.
        if (host == allowed || host.endsWith(QLatin1Char('.') + allowed)) return true;
    }
    return false;
}

QString manualName(const QString& address) {
    // Takes the text after the last slash: a/b/c.pdf gives c.pdf. Text without a slash comes back
    // whole, and text that ends in a slash gives an empty name.
    return address.section(QLatin1Char('/'), -1);
}

ProductsPageState::ProductsPageState(ProductsServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

ProductsPageState::ProductsPageState(QObject* parent)
    : ProductsPageState(defaultProductsServices(), parent) {}

QVariantMap ProductsPageState::toVariant(const Product& p) {
    // The detail line falls back from the description to the SKU, then to a fixed phrase. The
    // map's own description entry stays as it is, even when empty.
    QString line = p.description;
    if (line.isEmpty())
        line = p.sku.isEmpty() ? QStringLiteral("A cool fixture") : QStringLiteral("SKU: ") + p.sku;
    QVariantList manuals;
    for (const QString& d : p.downloads)
        manuals << QVariantMap{{QStringLiteral("name"), manualName(d)},
                               {QStringLiteral("address"), d}};
    // A product without a fixture gets an invalid QVariant as fixtureId, which QML can tell from
    // an id of 0.
    return {{QStringLiteral("id"), p.id},
            {QStringLiteral("name"), p.name},
            {QStringLiteral("description"), p.description},
            {QStringLiteral("detailLine"), line},
            {QStringLiteral("imageUrl"), p.imageUrl},
            {QStringLiteral("manuals"), manuals},
            {QStringLiteral("fixtureId"),
             p.associatedFixtureId ? QVariant(*p.associatedFixtureId) : QVariant()}};
}

QVariantList ProductsPageState::shownProducts() const {
    // Sorts a copy, so _shown keeps the catalogue's order. The sort is stable: names that differ
    // only in case stay in that order.
    auto sorted = _shown;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Product& a, const Product& b) {
        return a.name.toLower() < b.name.toLower();
    });
    QVariantList out;
    for (const auto& p : sorted)
        out << toVariant(p);
    return out;
}

// With no source set, or after a failed read, _loading keeps its value, so a first load that fails
// leaves the page loading.
void ProductsPageState::load() {
    if (!_s.getProducts) return;
    _guard.on(_s.getProducts())
        .then([this](const std::optional<std::vector<Product>>& list) {
            // None: the page stays on its loading bar.
            if (!list) return;
            _all = *list;
            _loading = false;
            // Runs the stored text again, so a search typed during the load applies to the new
            // list. Its changed signal also announces the new _loading value, which is why that is
            // set first.
            onSearchChanged(_search);
        })
        .onFailed([](const std::exception& e) {
            Logs::error.print("Product catalogue could not be read",
                              {.error = QString::fromUtf8(e.what()), .name = "ProductsPage"});
        });
}

void ProductsPageState::onSearchChanged(const QString& text) {
    _search = text;
    // Starts again from _all instead of narrowing _shown, so deleting a letter brings products
    // back.
    _shown.clear();
    const QString needle = text.toLower();
    for (const auto& p : _all) {
        // A product is also found by its fixture's name, even when its own name and description
        // lack the text.
        const bool fixture =
            p.associatedFixture && p.associatedFixture->name.toLower().contains(needle);
        if (needle.isEmpty() || p.name.toLower().contains(needle) ||
            p.description.toLower().contains(needle) || fixture)
            _shown.push_back(p);
    }
    emit changed();
}

// The pointer leads into _all and holds until load() replaces that list, so use it at once and do
// not store it. A product hidden by the search is still found.
const Product* ProductsPageState::find(int id) const {
    for (const auto& p : _all)
        if (p.id == id) return &p;
    return nullptr;
}

QVariantMap ProductsPageState::product(int productId) const {
    const Product* p = find(productId);
    return p ? toVariant(*p) : QVariantMap();
}

void ProductsPageState::goToWebsite(int productId) {
    const Product* p = find(productId);
    if (!p) return;
    // The parts are joined as plain text with no slash added, so one of them must bring it. The
    // check runs on the joined address because that is the one opened.
    const QUrl url(_s.productsUrl + p->websiteUrl);
    if (!isAllowedAddress(url, _s.allowedHosts) || !_s.openUrl) {
        toast(launchFailed);
        return;
    }
    _s.openUrl(url);
}

void ProductsPageState::goToProductInfo(int productId) {
    const Product* p = find(productId);
    if (p && _s.openDetails) _s.openDetails(toVariant(*p), this);
}

void ProductsPageState::showManual(const QString& address) {
    const QUrl url(address);
    // A manual whose address cannot be opened is ignored.
    if (isAllowedAddress(url, _s.allowedHosts) && _s.openUrl) _s.openUrl(url);
}

void ProductsPageState::patchFixture(int fixtureId) {
    if (!canPatch() || !_s.findFixture || !_s.patchFixture) return;
    // The patch list opens only with a fixture it can hand on.
    _guard.on(_s.findFixture(fixtureId))
        .then([this](std::optional<ProductFixture> f) {
            // A localId of 0 is the struct's default and names no row, so it counts as not found.
            if (!f || f->localId <= 0) {
                toast(fixtureNotFound);
                return;
            }
            _s.patchFixture(*f);
        })
        .onFailed([this](const std::exception& e) {
            Logs::error.print("Could not read the product's fixture:",
                              {.error = QString::fromUtf8(e.what()), .name = "ProductsPage"});
            // The user sees the same text as for a missing fixture; the cause goes to the log.
            toast(fixtureNotFound);
        });
}

void ProductsPageState::openRegistration() {
    const QUrl url(_s.registrationUrl);
    if (!isAllowedAddress(url, _s.allowedHosts) || !_s.openUrl) {
        toast(registrationFailed);
        return;
    }
    _s.openUrl(url);
}

// The container and navigator are looked up at each call, while the web addresses and hosts are
// read once, here.
ProductsServices defaultProductsServices() {
    ProductsServices s;
    s.getProducts = [] {
        auto db = appContainer().read(databaseControllerInstanceProvider);
        if (!db) return QtFuture::makeReadyFuture(std::optional<std::vector<Product>>());
        return ProductQueryController::getProducts(*db);
    };
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // An empty route page means there is no patch page to push.
    s.canPatch = [] { return !routePage(QStringLiteral("patches")).isEmpty(); };
    s.findFixture = [](int serverId) {
        auto cache = appContainer().read(databaseProvider);
        auto repo = cache ? cache->fixtureRepo : nullptr;
        if (!repo) return QtFuture::makeReadyFuture(std::optional<ProductFixture>());
        // Both lookups share one job: the server's id gives the local id, and that gives the row.
        return cache->db().run([repo, serverId](SqlSession&) -> std::optional<ProductFixture> {
            // Inside a job the repository answers at once.
            const auto local = repo->getLocalId(serverId).result();
            if (!local) return std::nullopt;
            const auto f = repo->getById(*local).result();
            // Only a library fixture: one of a patch is a copy, not something to patch.
            if (!f || f->patchId) return std::nullopt;
            return ProductFixture{int(*local), f->name};
        });
    };
    s.patchFixture = [](const ProductFixture& f) {
        if (auto* nav = AppNavigator::instance())
            nav->push(QStringLiteral("patches"), routePage(QStringLiteral("patches")),
                      AppNavigator::Swipeable,
                      {{QStringLiteral("fixtureId"), f.localId},
                       {QStringLiteral("fixtureName"), f.name}});
    };
    s.openDetails = [](const QVariantMap& product, QObject* pageState) {
        if (auto* nav = AppNavigator::instance())
            nav->push(QStringLiteral("product"), routePage(QStringLiteral("product")),
                      AppNavigator::Swipeable,
                      {{QStringLiteral("product"), product},
                       {QStringLiteral("pageState"), QVariant::fromValue(pageState)}});
    };
    const QString site = CloudSettings::fromSettings().websiteUrl;
    s.productsUrl =
        preferences()
            .value(QStringLiteral("products-web-url"), site + QStringLiteral("/products/"))
            .toString();
    s.registrationUrl = preferences()
                            .value(QStringLiteral("product-registration-url"),
                                   site + QStringLiteral("/product-registration"))
                            .toString();
    // Hosts come from the configured addresses themselves, so a products or registration address
    // moved to another host in the preferences still passes the check.
    s.allowedHosts = {QUrl(site).host(), QUrl(s.productsUrl).host(),
                      QUrl(s.registrationUrl).host()};
    const QString extra = preferences().value(QStringLiteral("manual-hosts")).toString();
    // Extra hosts are separated by spaces; doubled spaces add no empty entry.
    for (const QString& h : extra.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s.allowedHosts << h;
    return s;
}

} // namespace kl
