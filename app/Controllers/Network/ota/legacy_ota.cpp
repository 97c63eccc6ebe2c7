#include "Controllers/Network/ota/legacy_ota.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("OTAController");
void lerr(const QString& m) {
    Logs::error.print(m, {.name = kLogger});
}

std::optional<FirmwareWords> defaultAsset(const QString& name) {
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString& dir : {base + QStringLiteral("/data/"), base + QStringLiteral("/")}) {
        const QString path = dir + QStringLiteral("assets/bins/") + name;
        if (QFile::exists(path)) return ZazezevuOtaController::readFileInto16Bit(path);
    }
    return std::nullopt;
}

std::optional<FirmwareWords> defaultDocument(const QString& name) {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                         QStringLiteral("/firmware/") + name;
    if (!QFile::exists(path)) return std::nullopt;
    return ZazezevuOtaController::readFileInto16Bit(path);
}
} // namespace

LegacyOtaTransfer& legacyOta() {
    static LegacyOtaTransfer transfer;
    return transfer;
}

bool LegacyOtaTransfer::isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QStringLiteral("..")) && name != QLatin1String(".");
}

void LegacyOtaTransfer::start(std::optional<QHostAddress> device, LegacySendPacket send,
                              std::function<void(double)> onProgress, LegacyOtaOptions o) {
    if (!onProgress) onProgress = [](double) {};
    if (!device || !send || (!o.binPath && !o.bin)) {
        lerr(QStringLiteral("One of these are null: %1, %2, %3, %4")
                 .arg(o.binPath.value_or(QStringLiteral("null")),
                      device ? device->toString() : QStringLiteral("null"),
                      send ? QStringLiteral("sendPacket") : QStringLiteral("null"),
                      QStringLiteral("onProgress")));
        onProgress(-3.0);
        return;
    }
    std::optional<FirmwareWords> image;
    if (!o.binPath) {
        image = o.bin;
    } else if (!isPlainFileName(*o.binPath)) {
        lerr(QStringLiteral("Failed to load firmware from path: %1 (not a plain file name)")
                 .arg(*o.binPath));
    } else {
        auto readAsset = o.readAsset ? o.readAsset : &defaultAsset;
        auto readDocument = o.readDocument ? o.readDocument : &defaultDocument;
        if (*o.binPath == QLatin1String("firmware.bin")) {
            image = readDocument(*o.binPath);
            if (!image) {
                Logs::warn.print(QStringLiteral("Could not find firmware from local data, "
                                                "falling back to asset data."),
                                 {.name = kLogger});
                image = readAsset(*o.binPath);
            }
        } else {
            image = readAsset(*o.binPath);
        }
    }
    if (!image || image->empty()) {
        lerr(QStringLiteral("Firmware binary is null — aborting OTA"));
        onProgress(-3.0);
        return;
    }
    _resendTimer.cancel();
    if (image->size() <= std::size_t(kWords)) image->resize(kWords + 1, 0);
    _bin = std::move(*image);
    _send = std::move(send);
    _onProgress = std::move(onProgress);
    _device = *device;
    _isFirmware = o.isFirmware;
    _isLegacy = o.isLegacy;
    _onSuccess = std::move(o.onSuccess);
    _cancelled = false;
    _currentBlock = 0;
    _repeatsOfLast = 0;
    _lastSent = false;

    _packet = ArtnetFirmwareMasterPacket();
    _packet.setBlockType(_isFirmware ? 0 : 48);
    _packet.setFirmwareLength(quint32(_bin.size()));
    _packet.setBlockNumber(0);
    _packet.setData(_bin, 0, kWords);
    _onProgress(0.0);
    sendPacket();
    _currentBlock = 1;
    _retriesLeft = kFirstRetries;
    _resendTimer = kl::clock().singleShot(kFirstResend, [this] { resendLastPacket(); });
    const auto limit = kOverallBase + kOverallPerBlock * (lastBlock() + 1);
    _overallTimer = kl::clock().singleShot(limit, [this] {
        if (!_cancelled) failWith(kind() + QStringLiteral(" OTA Timeout (the whole transfer)"));
    });
}

void LegacyOtaTransfer::sendPacket() {
    _send(_packet.bytes(), _device);
}

void LegacyOtaTransfer::failWith(const QString& message) {
    lerr(message);
    auto progress = _onProgress;
    cancel();
    if (progress) progress(-3.0);
}

void LegacyOtaTransfer::onReply(const QByteArray& bytes,
                                const std::optional<QHostAddress>& sender) {
    if (_cancelled || !sender || !sender->isEqual(_device)) return;
    const ArtnetFirmwareReplyPacket reply(bytes);
    // "All good" ends the transfer whatever block it names: a node answers the last block
    // with the number of the block after it.
    if (reply.type() == 1) {
        _resendTimer.cancel();
        auto success = _onSuccess;
        auto progress = _onProgress;
        cancel();
        if (success) success();
        if (progress) progress(-2.0);
        return;
    }
    if (!_isLegacy) {
        const qint64 requested = reply.requestedBlock();
        if (requested > lastBlock())
            return failWith(QStringLiteral("%1 OTA: the node asked for block %2, past the last "
                                           "block %3")
                                .arg(kind())
                                .arg(requested)
                                .arg(lastBlock()));
        if (requested != _currentBlock) {
            lerr(QStringLiteral("Reqested block: %1 != Current Block: %2 - %3 OTA")
                     .arg(requested)
                     .arg(_currentBlock)
                     .arg(kind()));
            if (requested + 1 == _currentBlock)
                return; // a late answer to the previous block; the resends go on
            _currentBlock = int(requested);
        }
    }
    _resendTimer.cancel();
    if (reply.type() != 0) return failWith(kind() + QStringLiteral(" OTA Error Code Received"));

    const std::size_t offset = std::size_t(_currentBlock) * kWords;
    if (offset >= _bin.size()) // a first-generation node asking beyond the image
        return failWith(kind() + QStringLiteral(" OTA: the node kept asking past the end"));
    const bool last = offset + kWords >= _bin.size();
    if (last && _lastSent && ++_repeatsOfLast > kMaxBlocksPastEnd)
        return failWith(QStringLiteral("%1 OTA: the node kept asking for the last block (%2 "
                                       "extra)")
                            .arg(kind())
                            .arg(kMaxBlocksPastEnd));
    _packet = ArtnetFirmwareMasterPacket();
    _packet.setBlockType(1);
    _packet.setFirmwareLength(quint32(_bin.size()));
    _packet.setBlockNumber(quint32(_currentBlock));
    if (!last) {
        ++_currentBlock;
        _onProgress(double(offset) / double(_bin.size()));
    } else {
        _packet.setBlockType(_isFirmware ? 2 : 49);
        _onProgress(1.0);
        _lastSent = true;
    }
    _packet.setData(_bin, offset, kWords);
    sendPacket();
    _retriesLeft = kRetries;
    _resendTimer = kl::clock().singleShot(kResend, [this] { resendLastPacket(); });
    Logs::info.print(QStringLiteral("Sent %1 of %2 block: %3 - %4 OTA")
                         .arg(offset)
                         .arg(_bin.size())
                         .arg(_currentBlock)
                         .arg(kind()),
                     {.name = kLogger});
}

void LegacyOtaTransfer::resendLastPacket() {
    if (_cancelled || _isLegacy) return;
    const int r = _retriesLeft--;
    if (r <= 0) return failWith(kind() + QStringLiteral(" OTA Timeout"));
    sendPacket();
    _resendTimer =
        kl::clock().singleShot(_currentBlock == 1 ? Micros(kFirstResend) : Micros(kResend),
                               [this] { resendLastPacket(); });
}

void LegacyOtaTransfer::stopByUser() {
    if (_cancelled) return;
    auto progress = _onProgress;
    cancel();
    if (progress) progress(-3.0);
}

void LegacyOtaTransfer::cancel() {
    _cancelled = true;
    _resendTimer.cancel();
    _overallTimer.cancel();
}

} // namespace kl
