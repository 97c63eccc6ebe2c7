#include "Controllers/Network/ota/zazezevu_ota_controller.h"

#include "Controllers/Helpers/atomic_file.h"
#include "Controllers/Helpers/cloud_url.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/artnet/profiles/pellix_profile.h"
#include "Models/Data/artnet/profiles/quindle_profile.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

namespace kl {

namespace {
const QString kTransferLogger = QStringLiteral("ZazezevuOtaController");

void tlog(const LogMember& level, const QString& m) {
    level.print(m, {.name = kTransferLogger});
}

std::optional<QByteArray> readAssetDefault(const QString& name) {
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& dir : {base + QStringLiteral("/data/"), base + QStringLiteral("/")}) {
        QFile f(dir + name);
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
    }
    return std::nullopt;
}

bool isMd5Hex(const QString& s) {
    // The whole text: "$" would also accept a final line break, and the stored checksum would
    // then fail every later image.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return re.match(s).hasMatch();
}

bool isSha256Hex(const QString& s) {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return re.match(s).hasMatch();
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
} // namespace

const FirmwareFamily& FirmwareFamily::tessik() {
    static const FirmwareFamily f{QStringLiteral("tessik"),
                                  QStringLiteral("Tessik"),
                                  {1, 0},
                                  QStringLiteral("assets/bins/tessik_1_0_0.bin"),
                                  false,
                                  QStringLiteral("TessikOTA")};
    return f;
}
const FirmwareFamily& FirmwareFamily::pellix() {
    static const FirmwareFamily f{QStringLiteral("pellix"),
                                  QStringLiteral("Pellix"),
                                  {1, 2},
                                  QStringLiteral("assets/bins/pellix_1_2_4.bin"),
                                  true,
                                  QStringLiteral("PellixOTA")};
    return f;
}
const FirmwareFamily& FirmwareFamily::quindle() {
    static const FirmwareFamily f{
        QStringLiteral("quindle"),   QStringLiteral("Quindle"), {0, 0}, std::nullopt, false,
        QStringLiteral("QuindleOTA")};
    return f;
}

FirmwareEnvironment& FirmwareEnvironment::shared() {
    static FirmwareEnvironment env;
    return env;
}

ZazezevuOtaController::ZazezevuOtaController(const FirmwareFamily& family, FirmwareEnvironment env)
    : version(family.fallbackVersion), fallbackVersion(family.fallbackVersion), _family(family),
      _env(std::move(env)) {
    if (!_env.http) _env.http = std::make_shared<NetworkFirmwareHttp>();
    if (!_env.readAsset) _env.readAsset = &readAssetDefault;
}

QString ZazezevuOtaController::key(const char* what) const {
    return _family.word + QStringLiteral("-firmware-") + QLatin1String(what);
}

QString ZazezevuOtaController::baseUrl() const {
    if (!_env.baseUrl.isEmpty()) return _env.baseUrl;
    QString url =
        preferences()
            .value(QStringLiteral("cloud/firmwareUrl"), QString::fromLatin1(kDefaultFirmwareUrl))
            .toString();
    if (url.isEmpty()) url = QString::fromLatin1(kDefaultFirmwareUrl);
    // Refused again by the transport before anything is sent; said here with the setting's name.
    const QString problem = cloudUrlProblem(QStringLiteral("cloud/firmwareUrl"), url);
    if (!problem.isEmpty()) Logs::warn.print(problem, {.name = _family.logger});
    return url;
}

void ZazezevuOtaController::fail(const QString& message) {
    _lastError = message;
    Logs::error.print(message, {.name = _family.logger});
}

void ZazezevuOtaController::loadCachedVersion() {
    const auto stored = FirmwareVersion::tryParse(preferences().value(key("version")).toString());
    if (!stored || !(*stored > version)) return;
    version = *stored;
    bool ok = false;
    const int id = preferences().value(key("id")).toInt(&ok);
    versionId = ok && id >= 0 ? std::optional<int>(id) : std::nullopt;
    checksum = preferences().value(key("checksum")).toString();
    sha256 = preferences().value(key("sha256")).toString();
}

FirmwareVersion ZazezevuOtaController::latestKnownVersion() const {
    const auto stored = FirmwareVersion::tryParse(preferences().value(key("version")).toString());
    return stored && *stored > fallbackVersion ? *stored : fallbackVersion;
}

QFuture<bool> ZazezevuOtaController::checkForNewFirmwareVersion(int major, int minor) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    loadCachedVersion();
    betaChannel = preferences().value(QStringLiteral("beta-channel"), false).toBool();
    Logs::info.print(QStringLiteral("Checking %1 firmware (beta=%2)")
                         .arg(_family.displayWord, betaChannel ? "true" : "false"),
                     {.name = _family.logger});
    QUrl url(baseUrl() + QStringLiteral("/firmware/") + _family.word +
             (betaChannel ? QStringLiteral("?beta=true") : QString()));
    const FirmwareVersion node{major, minor};
    auto alive = _alive;
    auto finish = [this, alive, promise, node] {
        promise->addResult(*alive && node < version);
        promise->finish();
    };
    _env.http->get(url, [this, alive, finish](int status, QByteArray body, QString error) {
        if (!*alive) return finish();
        onCatalogue(status, body, error, finish);
    });
    return promise->future();
}

void ZazezevuOtaController::onCatalogue(int status, const QByteArray& body, const QString& error,
                                        std::function<void()> finish) {
    const QString logger = _family.logger;
    if (status != 200) {
        Logs::error.print(QStringLiteral("Firmware version check failed: HTTP %1").arg(status),
                          {.error = error, .name = logger});
        return finish();
    }
    const auto doc = QJsonDocument::fromJson(body);
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().first().isObject()) {
        Logs::warn.print(QStringLiteral("API returned empty firmware list"), {.name = logger});
        return finish();
    }
    const QJsonObject entry = doc.array().first().toObject();
    const QJsonValue v = entry.value(QStringLiteral("version"));
    const QString vText = v.isDouble() ? QString::number(v.toDouble()) : v.toString();
    const auto offered = FirmwareVersion::tryParse(vText);
    // A newer version is taken; so is a fresh entry for the version held while its image is
    // still missing (the catalogue may have corrected the checksum of a bad upload).
    const bool refetch = offered && *offered == version && versionId &&
                         !QFileInfo::exists(getFirmwarePath(*versionId));
    if (offered && (*offered > version || refetch)) {
        // The entry must name its image by a whole number and give a well-formed checksum;
        // anything else is refused before a preference or a file is written.
        const QJsonValue idValue = entry.value(QStringLiteral("id"));
        const QJsonValue sumValue = entry.value(QStringLiteral("checksum"));
        const bool idOk = idValue.isDouble() && idValue.toDouble() >= 0 &&
                          idValue.toDouble() == std::floor(idValue.toDouble()) &&
                          idValue.toDouble() < 2147483647.0;
        const QString sum = sumValue.toString().toLower();
        const QString sha = entry.value(QStringLiteral("sha256")).toString().toLower();
        if (!idOk || !isMd5Hex(sum) || !isSha256Hex(sha)) {
            Logs::error.print(
                QStringLiteral("Failed to check %1 firmware version").arg(_family.displayWord),
                {.error = QStringLiteral("catalogue entry %1 has no valid id or "
                                         "checksum")
                              .arg(offered->toString()),
                 .name = logger});
            return finish();
        }
        version = *offered;
        versionId = int(idValue.toDouble());
        checksum = sum;
        sha256 = sha;
        preferences().setValue(key("version"), version.toString());
        preferences().setValue(key("id"), *versionId);
        preferences().setValue(key("checksum"), checksum);
        preferences().setValue(key("sha256"), sha256);
    }
    // Fetch the image of the version held whenever its file is missing, so a failed download
    // is tried again at the next check.
    if (versionId && !QFileInfo::exists(getFirmwarePath(*versionId)))
        return download(*versionId, std::move(finish));
    finish();
}

void ZazezevuOtaController::download(int id, std::function<void()> finish) {
    const QString logger = _family.logger;
    Logs::info.print(
        QStringLiteral("Downloading %1 firmware ID %2").arg(_family.displayWord).arg(id),
        {.name = logger});
    QUrl url(baseUrl() + QStringLiteral("/firmware/") + _family.word + QStringLiteral("/") +
             QString::number(id));
    auto alive = _alive;
    const QString expected = checksum;
    const QString expectedSha = sha256;
    _env.http->get(url, [this, alive, id, expected, expectedSha, logger,
                         finish](int status, QByteArray body, QString error) {
        if (!*alive) return finish();
        if (status != 200) {
            Logs::error.print(QStringLiteral("Download failed: HTTP %1").arg(status),
                              {.error = error, .name = logger});
            return finish();
        }
        const QString got = md5Hex(body);
        if (got != expected) {
            fail(QStringLiteral("Failed to download firmware %1: checksum mismatch (expected %2, "
                                "got %3); nothing stored")
                     .arg(id)
                     .arg(expected, got));
            return finish();
        }
        if (const QString gotSha = sha256Hex(body); gotSha != expectedSha) {
            fail(QStringLiteral("Failed to download firmware %1: SHA-256 mismatch (expected %2, "
                                "got %3); nothing stored")
                     .arg(id)
                     .arg(expectedSha, gotSha));
            return finish();
        }
        const QString path = getFirmwarePath(id);
        if (!writeFileAtomically(path, body)) {
            fail(QStringLiteral("Failed to download firmware %1: cannot write %2")
                     .arg(id)
                     .arg(path));
            return finish();
        }
        Logs::info.print(QStringLiteral("Downloaded %1 bytes to %2").arg(body.size()).arg(path),
                         {.name = logger});
        finish();
    });
}

QString ZazezevuOtaController::getFirmwarePath(int id) const {
    QString dir = _env.supportDir.isEmpty()
                      ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                      : _env.supportDir;
    if (_family.prefixedFile) {
        QDir().mkpath(dir);
        return dir + QStringLiteral("/") + _family.word + QStringLiteral("_") +
               QString::number(id) + QStringLiteral(".bin");
    }
    dir += QStringLiteral("/") + _family.word;
    QDir().mkpath(dir);
    return dir + QStringLiteral("/") + QString::number(id) + QStringLiteral(".bin");
}

std::optional<FirmwareWords> ZazezevuOtaController::readFileInto16Bit(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        tlog(Logs::error, QStringLiteral("Failed to read firmware file: ") + path);
        return std::nullopt;
    }
    const QByteArray b = f.readAll();
    if (b.isEmpty()) return std::nullopt;
    FirmwareWords words(std::size_t(b.size() / 2));
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = quint16(quint8(b[int(2 * i)]) | (quint8(b[int(2 * i + 1)]) << 8));
    return words;
}

QByteArray ZazezevuOtaController::imageBytes(const FirmwareWords& image) {
    QByteArray out;
    out.reserve(qsizetype(image.size() * 2));
    for (quint16 w : image) {
        out.append(char(w & 0xFF));
        out.append(char(w >> 8));
    }
    return out;
}

bool ZazezevuOtaController::loadBin() {
    image.reset();
    _lastError.clear();
    if (versionId) {
        // A newer version is known: only its own image will do.
        const QString path = getFirmwarePath(*versionId);
        if (QFileInfo::exists(path)) {
            image = readFileInto16Bit(path);
            skipChecksum = false;
            if (image) return true;
        }
        fail(QStringLiteral("%1 firmware %2 is not downloaded (file %3 is missing); run a "
                            "firmware check with internet access first")
                 .arg(_family.displayWord, version.toString(), path));
        return false;
    }
    if (!_family.builtInAsset) {
        fail(QStringLiteral("No downloaded %1 firmware and none is bundled — run a firmware "
                            "check with internet access first")
                 .arg(_family.displayWord));
        return false;
    }
    Logs::warn.print(QStringLiteral("Falling back to bundled %1 firmware asset (v%2)")
                         .arg(_family.displayWord, fallbackVersion.toString()),
                     {.name = _family.logger});
    const auto bytes = _env.readAsset(*_family.builtInAsset);
    if (!bytes || bytes->size() < 2) {
        fail(QStringLiteral("No bundled %1 firmware available").arg(_family.displayWord));
        return false;
    }
    FirmwareWords words(std::size_t(bytes->size() / 2));
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = quint16(quint8((*bytes)[int(2 * i)]) | (quint8((*bytes)[int(2 * i + 1)]) << 8));
    image = std::move(words);
    skipChecksum = true;
    return true;
}

bool ZazezevuOtaController::deleteBin() {
    if (!versionId) {
        Logs::warn.print(QStringLiteral("No version ID set, cannot delete firmware"),
                         {.name = _family.logger});
        return false;
    }
    const QString path = getFirmwarePath(*versionId);
    if (!QFileInfo::exists(path)) return false;
    if (!QFile::remove(path)) {
        Logs::error.print(QStringLiteral("Failed to delete firmware"), {.name = _family.logger});
        return false;
    }
    Logs::warn.print(QStringLiteral("Deleted firmware at ") + path, {.name = _family.logger});
    image.reset();
    return true;
}

// ---- the controller transfer ----

struct ZazezevuOtaController::Transfer {
    OtaTarget target;
    std::function<void(double)> onProgress;
    OtaRequestSend send;
    std::shared_ptr<QPromise<bool>> promise;
    std::size_t wordsPerBlock = 0;
    int packetBytes = 0;
    std::size_t length = 0;
    int block = 0;
    int blocksPastEnd = 0;
    ArtnetFirmwareMasterPacket packet;
};

QFuture<bool> ZazezevuOtaController::otaUpdate(const OtaTarget& target,
                                               std::function<void(double)> onProgress,
                                               OtaRequestSend send) {
    auto t = std::make_shared<Transfer>();
    t->promise = std::make_shared<QPromise<bool>>();
    t->promise->start();
    t->target = target;
    t->onProgress = onProgress ? std::move(onProgress) : [](double) {};
    t->send = std::move(send);
    auto future = t->promise->future();
    if (!loadBin() || !image || image->empty()) {
        tlog(Logs::error, QStringLiteral("No bin file, stopping update"));
        if (_lastError.isEmpty()) _lastError = QStringLiteral("No bin file, stopping update");
        finishTransfer(t, false);
        return future;
    }
    if (target.capacity <= 41) {
        finishTransfer(t, false,
                       QStringLiteral("OTA refused: a packet of %1 bytes leaves no room for "
                                      "firmware data (the link's MTU is not negotiated)")
                           .arg(target.capacity));
        return future;
    }
    isRunning = true;
    isCancelled = false;
    t->wordsPerBlock = std::size_t(std::min(512, (target.capacity - 40) / 2));
    t->packetBytes = int(2 * t->wordsPerBlock + 40);
    t->length = image->size();
    tlog(Logs::info,
         QStringLiteral("OTA: %1 words, %2 blocks, buffer=%3 words, packetSize=%4 bytes")
             .arg(t->length)
             .arg((t->length + t->wordsPerBlock - 1) / t->wordsPerBlock)
             .arg(t->wordsPerBlock)
             .arg(t->packetBytes));
    t->packet.setBlockType(0);
    t->packet.setFirmwareLength(quint32(t->length));
    t->packet.setData(*image, 0, t->wordsPerBlock);
    const QByteArray digest = QCryptographicHash::hash(imageBytes(*image), QCryptographicHash::Md5);
    tlog(Logs::info, QStringLiteral("Calculated MD5: ") + QString::fromLatin1(digest.toHex()));
    tlog(Logs::info, QStringLiteral("Expected  MD5: ") + checksum);
    if (!skipChecksum && (QString::fromLatin1(digest.toHex()) != checksum ||
                          sha256Hex(imageBytes(*image)) != sha256)) {
        tlog(Logs::error, QStringLiteral("Checksum mismatch — deleting cached file"));
        deleteBin();
        finishTransfer(t, false,
                       QStringLiteral("The cached %1 firmware failed its checksum and was "
                                      "deleted; run a firmware check to fetch it again")
                           .arg(_family.displayWord));
        return future;
    }
    t->packet.setDigest(digest);
    t->onProgress(0.0);
    sendBlock(t);
    return future;
}

void ZazezevuOtaController::sendBlock(std::shared_ptr<Transfer> t) {
    if (!isRunning || isCancelled) return finishTransfer(t, false, QStringLiteral("OTA cancelled"));
    ArtnetRequestConfig cfg;
    cfg.opCode = 0xF300;
    cfg.packet = t->packet.bytes().left(t->packetBytes);
    cfg.ip = t->target.address;
    cfg.targetNode = t->target.nodeId;
    cfg.device = t->target.mac;
    cfg.resendCount = t->target.resendCount;
    cfg.resendFrequency = t->target.resendFrequency;
    cfg.description = QStringLiteral("Firmware block ") + QString::number(t->block);
    // Only an answer to this block: a reply too short to carry the block id proves nothing.
    cfg.verifyResponse = [](const QByteArray& request, const QByteArray& reply) {
        return reply.size() > 15 && reply[15] == request[15];
    };
    _guard.on(t->send(cfg)).then([this, t](RequestResult reply) { onBlockReply(t, reply); });
}

void ZazezevuOtaController::onBlockReply(std::shared_ptr<Transfer> t, const RequestResult& reply) {
    if (!reply) {
        const QString m = QStringLiteral("OTA block %1 timed out after all retries").arg(t->block);
        tlog(Logs::error, m);
        return finishTransfer(t, false, m);
    }
    const ArtnetFirmwareReplyPacket r(reply->data);
    if (r.type() == 1) {
        tlog(Logs::info, QStringLiteral("OTA complete!"));
        return finishTransfer(t, true);
    }
    if (r.type() != 0) {
        const QString m = QStringLiteral("OTA failed: device replied blockType=%1").arg(r.type());
        tlog(Logs::error, m);
        return finishTransfer(t, false, m);
    }
    const int c = t->block + 1;
    const std::size_t g = std::size_t(c) * t->wordsPerBlock;
    ArtnetFirmwareMasterPacket next;
    next.setBlockType(1);
    next.setFirmwareLength(quint32(t->length));
    next.setBlockId(c % 256);
    if (g + t->wordsPerBlock < t->length) {
        t->onProgress(double(g) / double(t->length));
        next.setData(*image, g, t->wordsPerBlock);
    } else if (g < t->length) {
        tlog(Logs::info, QStringLiteral("Sending final OTA block: %1").arg(c));
        next.setBlockType(2);
        next.setData(*image, g, t->length - g);
        t->onProgress(1.0);
    } else {
        if (++t->blocksPastEnd > kMaxBlocksPastEnd) {
            const QString m = QStringLiteral("OTA failed: the node kept asking for blocks past "
                                             "the end of the image (%1 extra)")
                                  .arg(kMaxBlocksPastEnd);
            tlog(Logs::error, m);
            return finishTransfer(t, false, m);
        }
        tlog(Logs::info,
             QStringLiteral("All OTA data sent after block %1, awaiting device confirmation")
                 .arg(t->block));
        next.setBlockType(2);
        t->onProgress(1.0);
    }
    t->packet = next;
    t->block = c;
    sendBlock(t);
}

void ZazezevuOtaController::finishTransfer(std::shared_ptr<Transfer> t, bool ok,
                                           const QString& error) {
    isRunning = false;
    if (!ok && !error.isEmpty()) _lastError = error;
    if (ok) _lastError.clear();
    t->promise->addResult(ok);
    t->promise->finish();
}

void ZazezevuOtaController::cancel() {
    isCancelled = true;
    isRunning = false;
}

std::unique_ptr<ZazezevuOtaController> otaControllerForProfile(const DeviceProfile& profile,
                                                               FirmwareEnvironment env) {
    if (&profile == &PellixProfile::instance())
        return std::make_unique<PellixOtaController>(std::move(env));
    if (&profile == &TessikProfile::instance())
        return std::make_unique<TessikOtaController>(std::move(env));
    if (&profile == &QuindleProfile::instance())
        return std::make_unique<QuindleOtaController>(std::move(env));
    return nullptr;
}

bool checkForNewDravoFirmwareVerison(int major, int minor) {
    const FirmwareVersion node{major, minor};
    const QVariant stored = preferences().value(QStringLiteral("dravo-firmware-newest-version"));
    if (!stored.isValid()) return major < 5;
    // Read as major.minor integers: 4.12 is newer than 4.5.
    const auto newest = FirmwareVersion::tryParse(stored.toString());
    return node < newest.value_or(FirmwareVersion{100, 0});
}

} // namespace kl
