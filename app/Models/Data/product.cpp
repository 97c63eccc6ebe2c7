/*
 * Turns the GraphQL product catalogue into Product values. getProducts sends the fixed query,
 * folds a failed request into an error reply and hands the rows to formatProductsListFromDB, which
 * builds each Product and its warranty. Parsing is strict and reports trouble by throwing, while a
 * request that yields no usable data ends as none.
 */
#include "Models/Data/product.h"

namespace kl {

namespace kj = kl::json;

ProductWarranty ProductWarranty::fromMap(const Json& m) {
    kj::requireObject(m, "warranty");
    ProductWarranty w;
    w.id = kj::require<int>(m, "id");
    w.name = kj::require<QString>(m, "name");
    w.extendable = kj::require<bool>(m, "extendable");
    w.lifetime = kj::require<bool>(m, "lifetime");
    w.warrantyDays = kj::require<int>(m, "warranty_days");
    w.warrantyMonths = kj::require<int>(m, "warranty_months");
    w.warrantyYears = kj::require<int>(m, "warranty_years");
    return w;
}

Product Product::fromMap(const Json& m) {
    kj::requireObject(m, "product");
    Product p;
    p.downloads = kj::get<std::vector<QString>>(m, "downloads", {});
    p.id = kj::require<int>(m, "id");
    p.name = kj::require<QString>(m, "name");
    p.description = kj::require<QString>(m, "description");
    p.sku = kj::require<QString>(m, "sku");
    p.imageUrl = kj::require<QString>(m, "image_url");
    p.websiteUrl = kj::require<QString>(m, "website_url");
    p.associatedFixtureId = kj::getOpt<int>(m, "associated_fixture_id");
    // Anything but a map leaves the pointer empty without an error. The GetProducts document does
    // not select associated_fixture, so products fetched through it carry at most the id.
    if (const Json* f = kj::find(m, "associated_fixture"); f && f->is_object())
        p.associatedFixture = Fixture::sharedFromMap(*f);
    const Json* w = kj::find(m, "warranty");
    // A missing warranty is reported as "null" and one of another type by its type name, so the
    // pointer can be followed below.
    if (!w || !w->is_object()) throw MapTypeError("warranty", "Map", w ? kj::typeName(*w) : "null");
    p.warranty = ProductWarranty::fromMap(*w);
    p.shopifyId = kj::getOpt<int>(m, "shopify_id");
    p.productType = kj::getOpt<QString>(m, "product_type");
    return p;
}

std::vector<Product> formatProductsListFromDB(const Json& rows) {
    std::vector<Product> out;
    if (!rows.is_array()) throw MapTypeError("products", "List", kj::typeName(rows));
    out.reserve(rows.size());
    for (const auto& r : rows) {
        if (!r.is_object()) throw MapTypeError("products", "Map", kj::typeName(r));
        out.push_back(Product::fromMap(r));
    }
    return out;
}

namespace {
// Must select each key that the two fromMap methods require; dropping sku, for instance, would
// make the first row throw and fail the whole list.
const char* kProductsDocument = R"(query GetProducts @cached(ttl: 600) {
  products {
    description
    id
    image_url
    downloads
    name
    sku
    website_url
    associated_fixture_id
    shopify_id
    product_type
    warranty {
      extendable
      id
      lifetime
      name
      warranty_days
      warranty_months
      warranty_years
    }
  }
})";
} // namespace

GraphqlRequest ProductQueryController::productsRequest() {
    return GraphqlRequest{.document = QString::fromUtf8(kProductsDocument),
                          .operationName = QStringLiteral("GetProducts"),
                          .variables = Json::object(),
                          .cachePolicy = GraphqlCachePolicy::networkOnly};
}

QFuture<std::optional<std::vector<Product>>>
ProductQueryController::getProducts(const GraphqlClientHolder& db) {
    using Result = std::optional<std::vector<Product>>;
    auto client = db.graphqlClient();
    if (!client) return QtFuture::makeReadyFuture(Result());
    // The failure handler stands ahead of the parsing step, so it catches a failed request but
    // lets a MapTypeError from the rows through to the caller.
    return client->execute(productsRequest())
        .onFailed([](const std::exception& e) {
            return GraphqlResponse{.errorMessage = QString::fromStdString(e.what())};
        })
        .then([](const GraphqlResponse& r) -> Result {
            if (r.hasError() || !r.fromNetwork || !r.data.is_object()) return std::nullopt;
            const Json* rows = kj::find(r.data, "products");
            // A missing or null list gives none, whereas an empty one gives an engaged, empty
            // vector.
            if (!rows || rows->is_null()) return std::nullopt;
            return formatProductsListFromDB(*rows);
        });
}

} // namespace kl
