#pragma once
// The maker's product catalogue as the cloud API serves it (read only, never stored).

#include "Models/Data/common/graphql_request.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/fixture.h"

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

struct ProductWarranty {
    int id = 0;
    QString name;
    bool extendable = false;
    bool lifetime = false;
    int warrantyDays = 0;
    int warrantyMonths = 0;
    int warrantyYears = 0;

    // Every key required and not null; kl::MapTypeError otherwise.
    static ProductWarranty fromMap(const Json& m);
};

struct Product {
    int id = 0;
    QString name;
    QString description;
    QString sku;
    QString imageUrl;
    std::vector<QString> downloads;
    QString websiteUrl;
    std::shared_ptr<Fixture> associatedFixture;
    std::optional<int> associatedFixtureId;
    ProductWarranty warranty;
    std::optional<int> shopifyId;
    std::optional<QString> productType;

    // kl::MapTypeError on a missing required key, a null where none is allowed, or a wrong type.
    static Product fromMap(const Json& m);
};

// fromMap of each entry, in order; an entry that is not a map is a kl::MapTypeError.
std::vector<Product> formatProductsListFromDB(const Json& rows);

struct ProductQueryController {
    static GraphqlRequest productsRequest();
    // None without a client, on a failed request, or when the reply has no data from the
    // network; a row that breaks the rules fails the future with kl::MapTypeError.
    static QFuture<std::optional<std::vector<Product>>> getProducts(const GraphqlClientHolder& db);
};

} // namespace kl
