// The document store plugin: the one query (one collection, one equality condition) and the
// one document write the application uses, as a client of the document store's REST
// protocol (runQuery, create document), with the network switch and a small local cache.
//
// Channel plugins.kelvora/cloud_firestore:
//   settings {cacheSizeBytes}            -1: unlimited
//   enableNetwork, disableNetwork
//   query {collection, field, isEqualTo, source: "server" | "cache" | "serverAndCache"}
//        -> list of {id, data}
//   addDocument {collection, data, serverTimestamps: [field, ...]} -> {id}
// Requests carry the signed-in user's ID token as bearer.
//
// A document is added as the store's own clients add one: a commit that creates it under a
// fresh random id (the precondition "must not exist" keeps it from replacing anything) and
// sets each field named in serverTimestamps to the store's time of the request, so such a
// stamp does not depend on this machine's clock.
//
// The cache keeps the last answer of each query, in memory, for the signed-in user only
// (it is dropped when the user changes). "serverAndCache" answers from it when the server
// cannot be reached (network switched off, connection failure, time-out, 503); "cache"
// answers only from it; an uncached query answers an empty list there, as the store's own
// offline reads do. A write needs the network: offline it fails with "unavailable".

#include "../common/plugins.h"
#include "cloud_app.h"
#include "cloud_firestore_values.h"
#include "cloud_plugins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <list>
#include <map>

Q_LOGGING_CATEGORY(lcFirestore, "kelvora.cloud.firestore")

namespace kl::host::cloud {

namespace {

using engine::MethodResult;
using engine::MethodResultCallback;

// A collection id is one path segment.
bool validCollection(const QString& c) {
    return !c.isEmpty() && !c.contains(QLatin1Char('/')) && c != QLatin1String(".") &&
           c != QLatin1String("..");
}

// A document id as the store's clients make them: 20 letters and digits from the system's
// random source (about 119 bits, so two ids never meet).
QString newDocumentId() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]);
    return id;
}

// A field the request-time transform may name: a plain identifier, which needs no quoting in
// a field path.
bool plainFieldName(const QString& name) {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return re.match(name).hasMatch();
}

bool serverUnreachable(const CloudError& e) {
    return e.code == QLatin1String("unavailable") || e.code == QLatin1String("deadline-exceeded");
}

class Firestore : public QObject {
public:
    explicit Firestore(CloudApp* app) : QObject(app), _app(app) {
        connect(app, &CloudApp::userChanged, this, [this] { clearCache(); });
    }

    void handle(const QString& method, const QVariantMap& args, const MethodResultCallback& reply) {
        if (method == QLatin1String("settings")) return settings(args, reply);
        if (method == QLatin1String("enableNetwork")) return setNetwork(true, reply);
        if (method == QLatin1String("disableNetwork")) return setNetwork(false, reply);
        if (!_app->isConfigured()) return reply(failure(CloudApp::notConfigured()));
        if (method == QLatin1String("query")) return query(args, reply);
        if (method == QLatin1String("addDocument")) return addDocument(args, reply);
        reply(MethodResult::notImplemented(method));
    }

private:
    struct CacheEntry {
        QVariantList documents;
        qint64 bytes = 0;
    };

    void settings(const QVariantMap& args, const MethodResultCallback& reply) {
        if (args.contains(QStringLiteral("cacheSizeBytes"))) {
            _cacheLimit = args.value(QStringLiteral("cacheSizeBytes")).toLongLong();
            trimCache();
        }
        reply(MethodResult::success());
    }

    void setNetwork(bool on, const MethodResultCallback& reply) {
        if (_network != on) qCInfo(lcFirestore) << "network" << (on ? "enabled" : "disabled");
        _network = on;
        reply(MethodResult::success());
    }

    QString documentsUrl() const {
        const CloudOptions& o = _app->options();
        return o.firestoreUrl + QStringLiteral("/v1/projects/") + encodeComponent(o.projectId) +
               QStringLiteral("/databases/(default)/documents");
    }

    void sendAuthorised(HttpRequest req, HttpClient::Done done,
                        std::function<void(const CloudError&)> failed) {
        req.headers.emplace_back("Content-Type", "application/json");
        _app->sendAuthorised(
            std::move(req), std::move(done), [failed = std::move(failed)](const CloudError& e) {
                // The document store's own words for a token not to be had.
                const bool network = e.code == QLatin1String("network-request-failed");
                failed({network ? QStringLiteral("unavailable") : QStringLiteral("unauthenticated"),
                        e.message});
            });
    }

    void query(const QVariantMap& args, const MethodResultCallback& reply) {
        const QString collection = args.value(QStringLiteral("collection")).toString();
        const QString field = args.value(QStringLiteral("field")).toString();
        const QString source = args.value(QStringLiteral("source")).toString();
        if (!validCollection(collection))
            return reply(failure({QStringLiteral("invalid-argument"),
                                  QStringLiteral("A query needs a collection")}));
        if (!source.isEmpty() && source != QLatin1String("server") &&
            source != QLatin1String("cache") && source != QLatin1String("serverAndCache"))
            return reply(failure({QStringLiteral("invalid-argument"),
                                  QStringLiteral("Unknown source: %1").arg(source)}));
        if (_app->options().projectId.isEmpty())
            return reply(failure({QStringLiteral("invalid-argument"),
                                  QStringLiteral("The cloud app has no project id")}));
        const QVariant value = args.value(QStringLiteral("isEqualTo"));
        const QString key = cacheKey(collection, field, value);
        const bool cacheFallback = source.isEmpty() || source == QLatin1String("serverAndCache");
        if (source == QLatin1String("cache")) return reply(MethodResult::success(cached(key)));
        if (!_network) {
            if (cacheFallback) return reply(MethodResult::success(cached(key)));
            return reply(failure({QStringLiteral("unavailable"),
                                  QStringLiteral("The document store's network is off")}));
        }

        QJsonObject structured;
        QJsonObject from;
        from[QStringLiteral("collectionId")] = collection;
        structured[QStringLiteral("from")] = QJsonArray{from};
        if (!field.isEmpty()) {
            QJsonObject path;
            path[QStringLiteral("fieldPath")] = field;
            QJsonObject filter;
            filter[QStringLiteral("field")] = path;
            filter[QStringLiteral("op")] = QStringLiteral("EQUAL");
            filter[QStringLiteral("value")] = firestoreValue(value);
            QJsonObject where;
            where[QStringLiteral("fieldFilter")] = filter;
            structured[QStringLiteral("where")] = where;
        }
        QJsonObject body;
        body[QStringLiteral("structuredQuery")] = structured;

        HttpRequest req;
        req.method = "POST";
        req.url = documentsUrl() + QStringLiteral(":runQuery");
        req.body.append(BodyPart{QJsonDocument(body).toJson(QJsonDocument::Compact), {}});
        QPointer<Firestore> self(this);
        const QString uid = _app->auth().uid();
        auto fallBackOr = [self, key, cacheFallback, reply](const CloudError& e) {
            if (self && cacheFallback && serverUnreachable(e))
                return reply(MethodResult::success(self->cached(key)));
            qCInfo(lcFirestore) << "query failed:" << e.code;
            reply(failure(e));
        };
        sendAuthorised(
            std::move(req),
            [self, key, uid, reply, fallBackOr](const HttpResponse& r) {
                if (!self) return;
                if (!r.ok()) return fallBackOr(firestoreError(r));
                auto documents = readQueryAnswer(r.body);
                if (!documents) return reply(failure(malformedAnswer(QStringLiteral("query"))));
                // An answer for a user who has gone meanwhile is not kept.
                if (uid == self->_app->auth().uid()) self->remember(key, *documents, r.body.size());
                reply(MethodResult::success(*documents));
            },
            fallBackOr);
    }

    static std::optional<QVariantList> readQueryAnswer(const QByteArray& body) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
        QVariantList documents;
        for (const QJsonValue& item : doc.array()) {
            if (!item.isObject()) return std::nullopt;
            const QJsonValue d = item.toObject().value(QStringLiteral("document"));
            if (d.isUndefined()) continue; // a bare {"readTime": ...}: no results
            if (!d.isObject()) return std::nullopt;
            const QJsonObject document = d.toObject();
            const QString name = document.value(QStringLiteral("name")).toString();
            if (name.isEmpty()) return std::nullopt;
            QVariantMap entry;
            entry[QStringLiteral("id")] = name.section(QLatin1Char('/'), -1);
            entry[QStringLiteral("data")] =
                fromFirestoreFields(document.value(QStringLiteral("fields")).toObject());
            documents.append(entry);
        }
        return documents;
    }

    void addDocument(const QVariantMap& args, const MethodResultCallback& reply) {
        const QString collection = args.value(QStringLiteral("collection")).toString();
        if (!validCollection(collection))
            return reply(failure({QStringLiteral("invalid-argument"),
                                  QStringLiteral("A document needs a collection")}));
        if (_app->options().projectId.isEmpty())
            return reply(failure({QStringLiteral("invalid-argument"),
                                  QStringLiteral("The cloud app has no project id")}));
        if (!_network)
            return reply(failure({QStringLiteral("unavailable"),
                                  QStringLiteral("The document store's network is off")}));
        QJsonArray transforms;
        for (const QString& field : args.value(QStringLiteral("serverTimestamps")).toStringList()) {
            if (!plainFieldName(field))
                return reply(failure({QStringLiteral("invalid-argument"),
                                      QStringLiteral("Not a plain field name: %1").arg(field)}));
            transforms.append(
                QJsonObject{{QStringLiteral("fieldPath"), field},
                            {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
        }
        const QString id = newDocumentId();
        const CloudOptions& o = _app->options();
        QJsonObject document;
        document[QStringLiteral("name")] = QStringLiteral("projects/") + o.projectId +
                                           QStringLiteral("/databases/(default)/documents/") +
                                           collection + QLatin1Char('/') + id;
        document[QStringLiteral("fields")] =
            firestoreFields(args.value(QStringLiteral("data")).toMap());
        QJsonObject write;
        write[QStringLiteral("update")] = document;
        write[QStringLiteral("currentDocument")] = QJsonObject{{QStringLiteral("exists"), false}};
        if (!transforms.isEmpty()) write[QStringLiteral("updateTransforms")] = transforms;
        QJsonObject body;
        body[QStringLiteral("writes")] = QJsonArray{write};
        HttpRequest req;
        req.method = "POST";
        req.url = documentsUrl() + QStringLiteral(":commit");
        req.body.append(BodyPart{QJsonDocument(body).toJson(QJsonDocument::Compact), {}});
        sendAuthorised(
            std::move(req),
            [reply, id](const HttpResponse& r) {
                if (!r.ok()) {
                    const CloudError e = firestoreError(r);
                    // The id is fresh, so "already exists" means an earlier send of this very
                    // commit arrived and only its answer was lost.
                    if (e.code == QLatin1String("already-exists"))
                        return reply(
                            MethodResult::success(QVariantMap{{QStringLiteral("id"), id}}));
                    qCInfo(lcFirestore) << "write failed:" << e.code;
                    return reply(failure(e));
                }
                const QJsonDocument doc = QJsonDocument::fromJson(r.body);
                if (!doc.object().value(QStringLiteral("writeResults")).isArray())
                    return reply(failure(malformedAnswer(QStringLiteral("document write"))));
                reply(MethodResult::success(QVariantMap{{QStringLiteral("id"), id}}));
            },
            [reply](const CloudError& e) { reply(failure(e)); });
    }

    // ---- cache ----

    static QString cacheKey(const QString& collection, const QString& field, const QVariant& v) {
        const QJsonObject value = firestoreValue(v);
        return collection + QLatin1Char('\n') + field + QLatin1Char('\n') +
               QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    }

    QVariantList cached(const QString& key) const {
        const auto it = _cache.find(key);
        return it == _cache.end() ? QVariantList{} : it->second.documents;
    }

    void remember(const QString& key, const QVariantList& documents, qint64 bytes) {
        _cacheBytes -= _cache[key].bytes;
        _cache[key] = CacheEntry{documents, bytes};
        _cacheBytes += bytes;
        _order.remove(key);
        _order.push_back(key);
        trimCache();
    }

    void trimCache() {
        if (_cacheLimit < 0) return;
        while (_cacheBytes > _cacheLimit && !_order.empty()) {
            const QString oldest = _order.front();
            _order.pop_front();
            _cacheBytes -= _cache[oldest].bytes;
            _cache.erase(oldest);
        }
    }

    void clearCache() {
        _cache.clear();
        _order.clear();
        _cacheBytes = 0;
    }

    CloudApp* _app;
    bool _network = true;
    qint64 _cacheLimit = 100 * 1024 * 1024;
    qint64 _cacheBytes = 0;
    std::map<QString, CacheEntry> _cache;
    std::list<QString> _order; // least recently stored first
};

} // namespace

void registerCloudFirestore(engine::BinaryMessenger* m) {
    auto* app = CloudApp::of(m);
    if (!app) return;
    QPointer<Firestore> store(new Firestore(app));
    m->setMethodCallHandler(QStringLiteral("plugins.kelvora/cloud_firestore"),
                            [store](const QString& method, const QVariant& args,
                                    kl::engine::MethodResultCallback reply) {
                                if (!store) return reply(failure(CloudApp::notConfigured()));
                                store->handle(method, args.toMap(), reply);
                            });
}

} // namespace kl::host::cloud

extern "C" void KLRegisterCloudFirestorePlugin(KLPluginRegistrarRef r) {
    kl::host::cloud::registerCloudFirestore(kl::engine::registrarMessenger(r));
}
