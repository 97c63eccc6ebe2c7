#pragma once
// The legacy node's transfer of a firmware image, a show or a recording over UDP. The node
// drives it: after the first block it names, in each ArtFirmwareReply, the block it wants
// next, and the last packet is resent on a timer until it answers (10 s while waiting for the
// first answer, 144 ms afterwards; 8 and 13 resends).
//
// One transfer exists for the whole application (legacyOta()); a new start takes it over.
// Progress: 0..1 while running, -2 finished, -3 failed.
//
// Guards kept here so a truss node is never left half-flashed by a stray packet:
//  - replies count only from the node being updated (its address; never over Bluetooth);
//  - a node asking for a block past the end fails the transfer, and one that asks for the
//    last block again more than kMaxBlocksPastEnd times fails it too;
//  - the whole transfer has a time-out (kOverallBase + kOverallPerBlock per block), also for
//    first-generation nodes, which get no resends;
//  - the image is named by a plain file name: no folder separators, no "..".
// UI thread only; timers on kl::clock().

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/artnet_firmware_packets.h"

#include <QHostAddress>
#include <functional>
#include <optional>

namespace kl {

using LegacySendPacket = std::function<void(const QByteArray& bytes, const QHostAddress& ip)>;

struct LegacyOtaOptions {
    std::optional<FirmwareWords> bin;
    std::optional<QString> binPath; // a plain file name under "assets/bins/"
    bool isFirmware = true;
    bool isLegacy = false; // first-generation node: no resends, no block check
    std::function<void()> onSuccess;
    // Reads "assets/bins/<name>" and the user's "firmware/<name>"; tests replace them.
    std::function<std::optional<FirmwareWords>(const QString& name)> readAsset;
    std::function<std::optional<FirmwareWords>(const QString& name)> readDocument;
};

class LegacyOtaTransfer {
public:
    static constexpr int kWords = 512;
    static constexpr auto kFirstResend = std::chrono::seconds(10);
    static constexpr auto kResend = std::chrono::milliseconds(144);
    static constexpr int kFirstRetries = 8;
    static constexpr int kRetries = 13;
    static constexpr int kMaxBlocksPastEnd = 3;
    static constexpr auto kOverallBase = std::chrono::seconds(120);
    static constexpr auto kOverallPerBlock = std::chrono::seconds(2);

    void start(std::optional<QHostAddress> device, LegacySendPacket send,
               std::function<void(double)> onProgress, LegacyOtaOptions options);
    // Every received ArtFirmwareReply; sender none for one from a Bluetooth link.
    void onReply(const QByteArray& bytes, const std::optional<QHostAddress>& sender);
    void resendLastPacket();
    void cancel();
    // Stops a running transfer at the user's word and reports it ended (-3), so whoever
    // watches it (the shared progress, the wake lock) lets go; a finished one stays as it is.
    void stopByUser();

    bool running() const { return !_cancelled; }
    int currentBlock() const { return _currentBlock; }
    static bool isPlainFileName(const QString& name);

private:
    QString kind() const {
        return _isFirmware ? QStringLiteral("Firmware") : QStringLiteral("Show");
    }
    void failWith(const QString& message);
    void sendPacket();
    int lastBlock() const { return int((_bin.size() - 1) / kWords); }

    QHostAddress _device;
    LegacySendPacket _send;
    std::function<void(double)> _onProgress;
    ArtnetFirmwareMasterPacket _packet;
    FirmwareWords _bin;
    Timer _resendTimer;
    Timer _overallTimer;
    bool _cancelled = true;
    bool _isFirmware = true;
    bool _isLegacy = false;
    int _retriesLeft = 0;
    int _currentBlock = 0;
    int _repeatsOfLast = 0;
    bool _lastSent = false;
    std::function<void()> _onSuccess;
};

// The application's one legacy transfer and its free-function doors.
LegacyOtaTransfer& legacyOta();
inline void startOTA(std::optional<QHostAddress> device, LegacySendPacket send,
                     std::function<void(double)> onProgress, LegacyOtaOptions options = {}) {
    legacyOta().start(std::move(device), std::move(send), std::move(onProgress),
                      std::move(options));
}
inline void otaPacketCallback(const QByteArray& bytes, const std::optional<QHostAddress>& sender) {
    legacyOta().onReply(bytes, sender);
}
inline void cancelOTA() {
    legacyOta().stopByUser();
}

} // namespace kl
