// The file storage plugin: objects of the default bucket by path, as a client of the file
// storage REST protocol (multipart upload with metadata, metadata read, download address,
// download into a file), with transfer events.
//
// Channel plugins.kelvora/firebase_storage:
//   putFile {path, file, contentType, customMetadata, contentLanguage?} -> metadata map
//   getMetadata {path} -> {name, fullPath, bucket, size, updated, timeCreated, md5Hash,
//                          contentType, contentLanguage, customMetadata}
//   getDownloadURL {path} -> text
//   writeToFile {path, file} -> {bytesTransferred, totalBytes}
// Event channel plugins.kelvora/firebase_storage/transfers: {path, kind: "upload" |
//   "download", state: "running" | "success" | "error", bytesTransferred, totalBytes
//   (-1 unknown), error (code, with state "error")} for every transfer, to every listener.
// A missing object is "object-not-found". Requests carry the signed-in user's ID token as
// bearer. A download goes to a temporary file beside the target, renamed when complete.

#include "../common/plugins.h"
#include "cloud_app.h"
#include "cloud_plugins.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <vector>

Q_LOGGING_CATEGORY(lcStorage, "kelvora.cloud.storage")

namespace kl::host::cloud {

namespace {

using engine::MethodResult;
using engine::MethodResultCallback;

CloudError invalid(const QString& message) {
    return {QStringLiteral("invalid-argument"), message};
}

// "a//b/" -> "a/b"; empty when nothing is left or a segment climbs ("..").
QString normalisedPath(const QString& path) {
    QStringList segments;
    for (const QString& s : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("..") || s == QLatin1String(".")) return {};
        segments.append(s);
    }
    return segments.join(QLatin1Char('/'));
}

QByteArray boundary() {
    // Only needs to be unlikely to occur in the body: the system's generator is plenty.
    quint32 bytes[4];
    QRandomGenerator::system()->fillRange(bytes);
    return "kelvora-" + QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

QString isoOrAsGiven(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : text;
}

std::optional<QVariantMap> metadataMap(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QString fullPath = o.value(QStringLiteral("name")).toString();
    if (fullPath.isEmpty()) return std::nullopt;
    QVariantMap m;
    m[QStringLiteral("name")] = fullPath.section(QLatin1Char('/'), -1);
    m[QStringLiteral("fullPath")] = fullPath;
    m[QStringLiteral("bucket")] = o.value(QStringLiteral("bucket")).toString();
    const QJsonValue size = o.value(QStringLiteral("size"));
    m[QStringLiteral("size")] =
        size.isString() ? size.toString().toLongLong() : qlonglong(size.toDouble());
    m[QStringLiteral("updated")] = isoOrAsGiven(o.value(QStringLiteral("updated")).toString());
    m[QStringLiteral("timeCreated")] =
        isoOrAsGiven(o.value(QStringLiteral("timeCreated")).toString());
    m[QStringLiteral("md5Hash")] = o.value(QStringLiteral("md5Hash")).toString();
    m[QStringLiteral("contentType")] = o.value(QStringLiteral("contentType")).toString();
    const QJsonValue language = o.value(QStringLiteral("contentLanguage"));
    m[QStringLiteral("contentLanguage")] = language.isString() ? language.toVariant() : QVariant();
    m[QStringLiteral("customMetadata")] =
        o.value(QStringLiteral("metadata")).toObject().toVariantMap();
    return m;
}

QString firstDownloadToken(const QByteArray& body) {
    const QString tokens =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("downloadTokens")).toString();
    return tokens.section(QLatin1Char(','), 0, 0).trimmed();
}

class Storage : public QObject {
public:
    explicit Storage(CloudApp* app) : QObject(app), _app(app) {}

    void handle(const QString& method, const QVariantMap& args, const MethodResultCallback& reply) {
        if (!_app->isConfigured()) return reply(failure(CloudApp::notConfigured()));
        if (_app->options().storageBucket.isEmpty())
            return reply(failure(invalid(QStringLiteral("The cloud app has no storage bucket"))));
        const QString path = normalisedPath(args.value(QStringLiteral("path")).toString());
        if (method != QLatin1String("putFile") && method != QLatin1String("getMetadata") &&
            method != QLatin1String("getDownloadURL") && method != QLatin1String("writeToFile"))
            return reply(MethodResult::notImplemented(method));
        if (path.isEmpty()) return reply(failure(invalid(QStringLiteral("No object path"))));
        if (method == QLatin1String("putFile")) return putFile(path, args, reply);
        if (method == QLatin1String("getMetadata")) return getMetadata(path, reply);
        if (method == QLatin1String("getDownloadURL")) return getDownloadUrl(path, reply);
        writeToFile(path, args, reply);
    }

    void listen(std::shared_ptr<engine::EventSink> sink) {
        prune();
        _sinks.push_back(std::move(sink));
    }

private:
    QString bucketUrl() const {
        return _app->options().storageUrl + QStringLiteral("/v0/b/") +
               encodeComponent(_app->options().storageBucket) + QStringLiteral("/o");
    }
    QString objectUrl(const QString& path) const {
        return bucketUrl() + QLatin1Char('/') + encodeComponent(path);
    }

    void prune() {
        std::erase_if(_sinks, [](const auto& s) { return !s->active(); });
    }

    void event(const QString& path, const char* kind, const char* state, qint64 done, qint64 total,
               const QString& error = {}) {
        QVariantMap e;
        e[QStringLiteral("path")] = path;
        e[QStringLiteral("kind")] = QString::fromLatin1(kind);
        e[QStringLiteral("state")] = QString::fromLatin1(state);
        e[QStringLiteral("bytesTransferred")] = done;
        e[QStringLiteral("totalBytes")] = total;
        if (!error.isEmpty()) e[QStringLiteral("error")] = error;
        prune();
        for (const auto& s : _sinks)
            s->success(e);
    }

    static CloudError tokenError(const CloudError& e) {
        const bool network = e.code == QLatin1String("network-request-failed");
        return {network ? e.code : QStringLiteral("unauthenticated"), e.message};
    }

    void putFile(const QString& path, const QVariantMap& args, const MethodResultCallback& reply) {
        const QString file = args.value(QStringLiteral("file")).toString();
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile() || !info.isReadable())
            return reply(failure(invalid(QStringLiteral("The file to upload cannot be read"))));
        QString contentType = args.value(QStringLiteral("contentType")).toString();
        if (contentType.isEmpty()) contentType = QStringLiteral("application/octet-stream");
        QJsonObject meta;
        meta[QStringLiteral("name")] = path;
        meta[QStringLiteral("contentType")] = contentType;
        const QString language = args.value(QStringLiteral("contentLanguage")).toString();
        if (!language.isEmpty()) meta[QStringLiteral("contentLanguage")] = language;
        QJsonObject custom;
        const QVariantMap given = args.value(QStringLiteral("customMetadata")).toMap();
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            custom[it.key()] = it.value().toString();
        if (!custom.isEmpty()) meta[QStringLiteral("metadata")] = custom;

        const QByteArray b = boundary();
        const QByteArray head = "--" + b +
                                "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" +
                                QJsonDocument(meta).toJson(QJsonDocument::Compact) + "\r\n--" + b +
                                "\r\nContent-Type: " + contentType.toUtf8() + "\r\n\r\n";
        const QByteArray tail = "\r\n--" + b + "--\r\n";
        HttpRequest req;
        req.method = "POST";
        req.url = bucketUrl() + QStringLiteral("?name=") + encodeComponent(path);
        req.transfer = true;
        req.headers.emplace_back("Content-Type", "multipart/related; boundary=" + b);
        req.headers.emplace_back("X-Goog-Upload-Protocol", "multipart");
        req.body = {BodyPart{head, {}}, BodyPart{{}, file}, BodyPart{tail, {}}};

        // Progress counts the file's bytes, not the envelope's.
        const qint64 size = info.size();
        const qint64 envelope = head.size();
        QPointer<Storage> self(this);
        event(path, "upload", "running", 0, size);
        auto last = std::make_shared<qint64>(0);
        auto failed = [self, path, size, last, reply](const CloudError& e) {
            qCInfo(lcStorage) << "upload failed:" << e.code;
            if (self) self->event(path, "upload", "error", *last, size, e.code);
            reply(failure(e));
        };
        _app->sendAuthorised(
            std::move(req),
            [self, path, size, last, reply, failed](const HttpResponse& r) {
                if (!self) return;
                if (!r.ok()) return failed(storageError(r));
                const auto m = metadataMap(r.body);
                if (!m) return failed(malformedAnswer(QStringLiteral("upload")));
                self->event(path, "upload", "success", size, size);
                reply(MethodResult::success(*m));
            },
            [failed](const CloudError& e) { failed(tokenError(e)); },
            [self, path, size, envelope, last](qint64 done, qint64) {
                const qint64 fileBytes = std::clamp<qint64>(done - envelope, 0, size);
                if (!self || fileBytes == *last) return;
                *last = fileBytes;
                if (fileBytes < size) self->event(path, "upload", "running", fileBytes, size);
            });
    }

    void getObject(const QString& url, HttpClient::Done done, const MethodResultCallback& reply) {
        HttpRequest req;
        req.url = url;
        _app->sendAuthorised(std::move(req), std::move(done),
                             [reply](const CloudError& e) { reply(failure(tokenError(e))); });
    }

    void getMetadata(const QString& path, const MethodResultCallback& reply) {
        getObject(
            objectUrl(path),
            [reply](const HttpResponse& r) {
                if (!r.ok()) return reply(failure(storageError(r)));
                const auto m = metadataMap(r.body);
                if (!m) return reply(failure(malformedAnswer(QStringLiteral("metadata"))));
                reply(MethodResult::success(*m));
            },
            reply);
    }

    void getDownloadUrl(const QString& path, const MethodResultCallback& reply) {
        const QString url = objectUrl(path);
        getObject(
            url,
            [url, reply](const HttpResponse& r) {
                if (!r.ok()) return reply(failure(storageError(r)));
                if (!metadataMap(r.body))
                    return reply(failure(malformedAnswer(QStringLiteral("metadata"))));
                QString address = url + QStringLiteral("?alt=media");
                const QString token = firstDownloadToken(r.body);
                if (!token.isEmpty()) address += QStringLiteral("&token=") + encodeComponent(token);
                reply(MethodResult::success(address));
            },
            reply);
    }

    void writeToFile(const QString& path, const QVariantMap& args,
                     const MethodResultCallback& reply) {
        const QString file = args.value(QStringLiteral("file")).toString();
        if (file.isEmpty()) return reply(failure(invalid(QStringLiteral("No file to write"))));
        const QFileInfo info(file);
        if (!QDir().mkpath(info.absolutePath()) || info.isDir())
            return reply(failure(invalid(QStringLiteral("The file cannot be written"))));
        HttpRequest req;
        req.url = objectUrl(path) + QStringLiteral("?alt=media");
        req.downloadTo = info.absoluteFilePath();
        req.transfer = true;
        QPointer<Storage> self(this);
        auto last = std::make_shared<QPair<qint64, qint64>>(0, -1);
        auto failed = [self, path, last, reply](const CloudError& e) {
            qCInfo(lcStorage) << "download failed:" << e.code;
            if (self) self->event(path, "download", "error", last->first, last->second, e.code);
            reply(failure(e));
        };
        event(path, "download", "running", 0, -1);
        _app->sendAuthorised(
            std::move(req),
            [self, path, reply, failed](const HttpResponse& r) {
                if (!self) return;
                if (!r.ok()) return failed(storageError(r));
                const qint64 total = std::max(r.bytesReceived, r.contentLength);
                self->event(path, "download", "success", r.bytesReceived, total);
                QVariantMap answer;
                answer[QStringLiteral("bytesTransferred")] = r.bytesReceived;
                answer[QStringLiteral("totalBytes")] = total;
                reply(MethodResult::success(answer));
            },
            [failed](const CloudError& e) { failed(tokenError(e)); },
            [self, path, last](qint64 done, qint64 total) {
                if (!self || (done == last->first && total == last->second)) return;
                *last = {done, total};
                if (total < 0 || done < total)
                    self->event(path, "download", "running", done, total);
            });
    }

    CloudApp* _app;
    std::vector<std::shared_ptr<engine::EventSink>> _sinks;
};

} // namespace

void registerCloudStorage(engine::BinaryMessenger* m) {
    auto* app = CloudApp::of(m);
    if (!app) return;
    QPointer<Storage> storage(new Storage(app));
    m->setMethodCallHandler(QStringLiteral("plugins.kelvora/firebase_storage"),
                            [storage](const QString& method, const QVariant& args,
                                      kl::engine::MethodResultCallback reply) {
                                if (!storage) return reply(failure(CloudApp::notConfigured()));
                                storage->handle(method, args.toMap(), reply);
                            });
    m->setStreamHandler(QStringLiteral("plugins.kelvora/firebase_storage/transfers"),
                        {[storage](const QVariant&, std::shared_ptr<kl::engine::EventSink> sink) {
                             if (storage) storage->listen(std::move(sink));
                         },
                         nullptr});
}

} // namespace kl::host::cloud

extern "C" void KLRegisterCloudStoragePlugin(KLPluginRegistrarRef r) {
    kl::host::cloud::registerCloudStorage(kl::engine::registrarMessenger(r));
}
