#pragma once
// Firmware for the maker's node families Tessik, Pellix and Quindle: the catalogue check, the
// cache of downloaded images, and the controller transfer that sends an image block by block
// as ArtFirmwareMaster requests, each answered by one ArtFirmwareReply.
//
// What a firmware update must never do, and how this file keeps it from happening:
//  - versions compare as (major, minor) integers (FirmwareVersion), never as decimals;
//  - an image is stored only when its MD5 and its SHA-256 equal the catalogue's (an entry
//    without both is refused), and both are checked again before the first block is sent; a
//    mismatch deletes the cached file;
//  - a cached image that is missing when a downloaded version is expected fails the update
//    with a clear message; the built-in image is used only when no newer version is known;
//  - catalogue ids name files only as decimal numbers, so no catalogue text reaches a path;
//  - a reply completes a block only when it comes from the node being updated (the request
//    manager checks the sender) and echoes the block id that was sent;
//  - a node that keeps asking for blocks past the end of the image is failed after
//    kMaxBlocksPastEnd empty blocks.
// The catalogue is reached through FirmwareHttp (HTTPS; plain HTTP only to 127.0.0.1).
// UI thread only. Owned by the page or card that created it.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Network/ota/firmware_http.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_firmware_packets.h"
#include "Models/Data/firmware_version.h"

#include <QFuture>
#include <QHostAddress>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class DeviceProfile;

struct FirmwareFamily {
    QString word;        // "tessik": catalogue path and preference keys
    QString displayWord; // "Tessik": log texts
    FirmwareVersion fallbackVersion;
    std::optional<QString> builtInAsset; // "assets/bins/tessik_1_0_0.bin"
    bool prefixedFile = false;           // Pellix: "pellix_<id>.bin" in the folder itself
    QString logger;

    static const FirmwareFamily& tessik();
    static const FirmwareFamily& pellix();
    static const FirmwareFamily& quindle();
};

// Where the controllers find the catalogue, the cache folder and the built-in images.
struct FirmwareEnvironment {
    std::shared_ptr<FirmwareHttp> http;
    // The maker's REST base ("cloud/firmwareUrl"); read at each check when empty.
    QString baseUrl;
    // The application-support folder; the platform's when empty.
    QString supportDir;
    // Reads an application asset by name; none when it is not there.
    std::function<std::optional<QByteArray>(const QString& name)> readAsset;

    static FirmwareEnvironment& shared(); // the run's; tests replace parts of it
};

// Where one transfer goes and how its blocks are sent.
struct OtaTarget {
    std::optional<QHostAddress> address; // none for a node known only over Bluetooth
    Mac mac;
    std::optional<NodeId> nodeId;
    int capacity = 1064; // largest packet one send may carry
    int resendCount = 13;
    Micros resendFrequency = std::chrono::milliseconds(500);
};

using OtaRequestSend = std::function<QFuture<RequestResult>(ArtnetRequestConfig)>;

class ZazezevuOtaController {
public:
    static constexpr int kMaxBlocksPastEnd = 3;
    static constexpr const char* kDefaultFirmwareUrl = "https://api.kelvora.app/api";

    ZazezevuOtaController(const FirmwareFamily& family, FirmwareEnvironment env);
    virtual ~ZazezevuOtaController() = default;
    ZazezevuOtaController(const ZazezevuOtaController&) = delete;
    ZazezevuOtaController& operator=(const ZazezevuOtaController&) = delete;

    const FirmwareFamily& family() const { return _family; }

    // Whether the node's (major, minor) is older than the newest version known after asking
    // the catalogue; offline, the cached or built-in version decides. Never fails.
    QFuture<bool> checkForNewFirmwareVersion(int major, int minor);
    FirmwareVersion latestKnownVersion() const;
    bool loadBin();
    QString getFirmwarePath(int id) const;
    bool deleteBin();
    static std::optional<FirmwareWords> readFileInto16Bit(const QString& path);
    static QByteArray imageBytes(const FirmwareWords& image);

    // True when the node reported every block received. onProgress gets 0..1.
    QFuture<bool> otaUpdate(const OtaTarget& target, std::function<void(double)> onProgress,
                            OtaRequestSend send);
    void cancel();
    // Why the last check, load or transfer failed, for the page ("" when it did not).
    QString lastError() const { return _lastError; }

    std::optional<FirmwareWords> image;
    std::optional<int> versionId;
    bool betaChannel = false;
    FirmwareVersion version;
    QString checksum; // MD5, also the transfer's digest
    QString sha256;
    bool skipChecksum = false;
    FirmwareVersion fallbackVersion;
    bool isRunning = false;
    bool isCancelled = false;

private:
    struct Transfer;
    void loadCachedVersion();
    QString key(const char* what) const;
    QString baseUrl() const;
    void onCatalogue(int status, const QByteArray& body, const QString& error,
                     std::function<void()> finish);
    void download(int id, std::function<void()> finish);
    void sendBlock(std::shared_ptr<Transfer> t);
    void onBlockReply(std::shared_ptr<Transfer> t, const RequestResult& reply);
    void finishTransfer(std::shared_ptr<Transfer> t, bool ok, const QString& error = {});
    void fail(const QString& message);

    const FirmwareFamily& _family;
    FirmwareEnvironment _env;
    QString _lastError;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    FutureGuard _guard; // last: continuations may touch everything above
};

class TessikOtaController final : public ZazezevuOtaController {
public:
    explicit TessikOtaController(FirmwareEnvironment env = FirmwareEnvironment::shared())
        : ZazezevuOtaController(FirmwareFamily::tessik(), std::move(env)) {}
};
class PellixOtaController final : public ZazezevuOtaController {
public:
    explicit PellixOtaController(FirmwareEnvironment env = FirmwareEnvironment::shared())
        : ZazezevuOtaController(FirmwareFamily::pellix(), std::move(env)) {}
};
class QuindleOtaController final : public ZazezevuOtaController {
public:
    explicit QuindleOtaController(FirmwareEnvironment env = FirmwareEnvironment::shared())
        : ZazezevuOtaController(FirmwareFamily::quindle(), std::move(env)) {}
};

// The controller for a node's device family, or null (the legacy node, Halvex, standard
// Art-Net nodes).
std::unique_ptr<ZazezevuOtaController>
otaControllerForProfile(const DeviceProfile& profile,
                        FirmwareEnvironment env = FirmwareEnvironment::shared());

// Whether the legacy node's firmware (the two version bytes of its ArtPollReply) is to be
// offered an update: older than "dravo-firmware-newest-version" (read as major.minor), or than
// 5.0 when that preference is absent.
bool checkForNewDravoFirmwareVerison(int major, int minor);

} // namespace kl
