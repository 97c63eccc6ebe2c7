#include "Controllers/PlaybackFile/playback_file_upload.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/zazezevu_playback_recording.h"
#include "Providers/network/ota_progress.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kl {
namespace {

constexpr int kLegacyType = 52;
constexpr int kGoToShowPlayer = 204;
constexpr int kReboot = 50;
constexpr auto kPollDelay = std::chrono::milliseconds(34);
const QString kLogger = QStringLiteral("PlaybackUpload");

// Why the file's words are not a whole recording (none when they are): the records the
// header announces must all be there, followed by the trailer's 16 bytes.
std::optional<QString> uploadFault(const QList<quint16>& words) {
    QByteArray bytes;
    bytes.reserve(words.size() * 2);
    for (const quint16 w : words) {
        bytes.append(char(w & 0xFF));
        bytes.append(char(w >> 8));
    }
    const auto read = readZazezevuPlaybackFile(bytes, PlaybackFileRecording{});
    if (!read.ok()) return read.error->message();
    // The reader leaves out its start frame when writing, so this is the file's own length.
    const qsizetype whole = read.recording->toZazezevuPlaybackFile().size();
    if (bytes.size() < whole)
        return CorruptRecording{QStringLiteral("%1 bytes, the recording needs %2 with its "
                                               "trailer")
                                    .arg(bytes.size())
                                    .arg(whole)}
            .message();
    return std::nullopt;
}

} // namespace

QByteArray legacyActionCommand(int action, const QString& member, int value) {
    QJsonObject o{{QStringLiteral("Action"), action}};
    if (!member.isEmpty()) o.insert(member, value);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray legacyCommandPacket(int action, const QString& member, int value) {
    // The legacy node reads its JSON from a whole ArtCommand: length 512, no maker code, the
    // text followed by zero bytes, as every other command to it goes out.
    ArtnetCommandPacket p;
    p.setData(QString::fromUtf8(legacyActionCommand(action, member, value)));
    return p.udpPacket();
}

PlaybackFileUploadState::PlaybackFileUploadState(PlaybackUploadServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    if (_s.progress)
        connect(_s.progress.get(), &OtaProgress::changed, this, &PlaybackFileUploadState::changed);
}

void PlaybackFileUploadState::setTarget(const ShowPlaybackFileInfo& info, const Mac& mac) {
    _info = info;
    _mac = mac;
    emit changed();
}

bool PlaybackFileUploadState::capable() const {
    if (_mac == Mac::broadcast || !_s.node) return false;
    const auto node = _s.node(_mac);
    if (!node) return false;
    const auto reply = node->primaryReply();
    return reply && reply->zazezevuType() == kLegacyType;
}

void PlaybackFileUploadState::show(Step step, QString dialog, QString title, QString text,
                                   QString action) {
    _step = step;
    _dialog = std::move(dialog);
    _title = std::move(title);
    _text = std::move(text);
    _action = std::move(action);
    emit changed();
}

void PlaybackFileUploadState::press() {
    if (!capable()) {
        show(Step::getDravo, QStringLiteral("info"), QStringLiteral("Get a Dravo!"),
             QStringLiteral("Uploading to devices is only available for legit Zazezevu devices."),
             QStringLiteral("Continue"));
        return;
    }
    const auto node = _s.node(_mac);
    const auto reply = node ? node->primaryReply() : nullptr;
    if (reply && reply->isLegacyDravo()) {
        show(Step::needFirmware, QStringLiteral("confirm"),
             QStringLiteral("You'll need to update your firmware"),
             QStringLiteral("This feature is brand new!\n In order to use it, please upgrade your "
                            "Dravo's firmware"),
             QStringLiteral("Update!"));
        return;
    }
    show(Step::offerUpload, QStringLiteral("confirm"), QStringLiteral("Nice Choice!"),
         QStringLiteral("This will save your show to the Dravo, so you can then play it whenever "
                        "you want!\nThis will allow you to play the file even without the "
                        "Kelvora App! Just give it three taps and away you go."),
         QStringLiteral("Upload!"));
}

void PlaybackFileUploadState::confirm() {
    switch (_step) {
    case Step::getDravo:
        show(Step::none, {}, {}, {}, {});
        break;
    case Step::needFirmware:
        checkUpdate();
        break;
    case Step::offerUpload:
        startUpload();
        break;
    case Step::updateOffer:
        startUpdate(_pendingType);
        break;
    default:
        break;
    }
}

void PlaybackFileUploadState::cancel() {
    // "Cancel" in a progress dialog ends the running transfer.
    if (_step == Step::uploading || _step == Step::flashing) {
        ++_attempt;
        if (_transferStarted) {
            cancelOTA();
        } else if (_s.progress && _s.progress->status() == OtaStatus::updating) {
            // Still reading the file: nothing of ours runs yet, and someone else's transfer is
            // not ours to stop; the shared progress set going for this upload lets go, so
            // nothing goes on thinking an update runs.
            _s.progress->reset();
        }
    }
    _transferStarted = false;
    show(Step::none, {}, {}, {}, {});
}

std::function<void(double)> PlaybackFileUploadState::progressCallback() {
    std::weak_ptr<OtaProgress> progress = _s.progress;
    return [progress](double v) {
        if (auto p = progress.lock()) p->applyLegacy(v);
    };
}

void PlaybackFileUploadState::startUpload() {
    _fileError.clear();
    _transferStarted = false;
    const int attempt = ++_attempt;
    // The shared progress still holds the last transfer's outcome; an earlier success must
    // not offer "Go to show player" while this file is still being read.
    if (_s.progress) _s.progress->startUpdate();
    show(Step::uploading, QStringLiteral("progress"), kUploadTitle, {}, {});
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    const std::optional<QHostAddress> ip = node ? node->ipAddress : std::nullopt;
    const QString fileName = _info ? _info->filename : QString();
    auto send = _s.sendPacket;
    LegacySendPacket sendPacket = [send](const QByteArray& bytes, const QHostAddress& to) {
        if (send) send(bytes, to);
    };
    auto begin = [this, ip, sendPacket](std::optional<FirmwareWords> words) {
        _transferStarted = true;
        LegacyOtaOptions options;
        options.bin = std::move(words);
        options.isFirmware = false;
        runLegacyOta(ip, sendPacket, std::move(options), _s.progress, _s.wakelock);
    };
    if (!isRecordingFileName(fileName) || !_s.readWords) {
        Logs::error.print(QStringLiteral("Refused recording file name \"%1\"").arg(fileName),
                          {.name = kLogger});
        begin(std::nullopt);
        return;
    }
    _guard.on(_s.readWords(fileName))
        .then([this, begin, fileName, attempt](std::optional<QList<quint16>> words) {
            if (_step != Step::uploading || attempt != _attempt) return;
            std::optional<FirmwareWords> bin;
            if (words && !words->isEmpty()) {
                // The node clears its show before it takes the second block, so a damaged
                // file is refused here, before anything goes out: the node keeps its show.
                const auto fault = uploadFault(*words);
                if (fault) {
                    Logs::error.print(
                        QStringLiteral("Not uploading \"%1\": %2").arg(fileName, *fault),
                        {.name = kLogger});
                    _fileError = *fault;
                    emit changed();
                } else {
                    bin = FirmwareWords(words->begin(), words->end());
                }
            }
            begin(std::move(bin));
        });
}

QString PlaybackFileUploadState::progressText() const {
    if (!_s.progress) return {};
    const auto status = _s.progress->status();
    const double p = _s.progress->progress();
    const QString percent = QString::number(p * 100.0, 'f', 1) + QStringLiteral("%");
    if (_step == Step::flashing) {
        if (status == OtaStatus::success) return QStringLiteral("Flashing complete!");
        if (status == OtaStatus::failed)
            return QStringLiteral("Failed - Reboot Dravo, and try again");
        return percent;
    }
    if (status == OtaStatus::success) return QStringLiteral("Upload Complete!");
    if (status == OtaStatus::failed && !_fileError.isEmpty())
        return QStringLiteral("Failed - The recording file is damaged, so nothing was sent and "
                              "the show on the Dravo is unchanged (") +
               _fileError + QStringLiteral(").");
    if (status == OtaStatus::failed)
        return QStringLiteral("Failed - Sometimes if the show is small, the Dravo gets a little "
                              "confused. Try rebooting the Dravo and see if the show is actually "
                              "there.");
    if (p <= 0.0)
        return QStringLiteral(
            "Clearing out old show. This can take a bit. Your Dravo's LED should turn white. ");
    return percent;
}

QString PlaybackFileUploadState::progressButton() const {
    if (!_s.progress || _s.progress->status() != OtaStatus::success) return {};
    if (_step == Step::flashing) return QStringLiteral("Finish Update!");
    if (_step == Step::uploading) return QStringLiteral("Go to show player");
    return {};
}

void PlaybackFileUploadState::progressAction() {
    if (_step == Step::uploading)
        goToShowPlayer();
    else if (_step == Step::flashing)
        finishUpdate();
}

void PlaybackFileUploadState::goToShowPlayer() {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    show(Step::none, {}, {}, {}, {});
    const std::optional<QHostAddress> ip = node ? node->ipAddress : std::nullopt;
    const std::optional<NodeId> target = node ? std::optional<NodeId>(node->nodeId) : std::nullopt;
    if (_s.sendBurst) _s.sendBurst(1, legacyCommandPacket(kGoToShowPlayer), ip, target);
    auto burst = _s.sendBurst;
    _pollDelay = clock().singleShot(kPollDelay, [burst] {
        // The poll that makes the node report its new show; without an address it goes
        // nowhere, as the node's next regular reply does the same.
        if (burst) burst(1, ArtnetPollPacket().udpPacket(), std::nullopt, std::nullopt);
    });
    if (_s.openShowPlayer) _s.openShowPlayer(_mac);
}

void PlaybackFileUploadState::checkUpdate() {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    const auto reply = node ? node->primaryReply() : nullptr;
    const int h = reply ? reply->versionInfoH() : 0;
    const int l = reply ? reply->versionInfoL() : 0;
    _pendingType = reply ? reply->zazezevuType() : 0;
    const QString version = QStringLiteral("%1.%2").arg(h).arg(l);
    if (_s.firmwareOutdated && _s.firmwareOutdated(h, l))
        show(Step::updateOffer, QStringLiteral("confirm"), QStringLiteral("Update Available!"),
             QStringLiteral("Your device is currently ") + version +
                 QStringLiteral(". A new version of your Dravo's firmware is available."),
             QStringLiteral("UPDATE"));
    else
        show(Step::updateOffer, QStringLiteral("confirm"), QStringLiteral("Up to date!"),
             QStringLiteral("Your device is up to date! The current version is ") + version +
                 QStringLiteral(" No updating required! This is where you would update it "
                                "though. You know... if it were out of date. If you are feeling "
                                "extra bold, you can force an update."),
             QStringLiteral("FORCE"));
}

void PlaybackFileUploadState::startUpdate(int typeCode) {
    if (_s.progress) _s.progress->startUpdate();
    show(Step::flashing, QStringLiteral("progress"), kFlashTitle, {}, {});
    _transferStarted = true;
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    const auto reply = node ? node->primaryReply() : nullptr;
    LegacyOtaOptions options;
    // The fourth family's type code is its ESTA code; every other legacy image is firmware.bin.
    options.binPath = typeCode == artnetIdentity().fourthFamilyEstaCode
                          ? QStringLiteral("halvex.bin")
                          : QStringLiteral("firmware.bin");
    options.isLegacy = reply && reply->isLegacyDravo();
    auto send = _s.sendPacket;
    runLegacyOta(
        node ? node->ipAddress : std::nullopt,
        [send](const QByteArray& b, const QHostAddress& to) {
            if (send) send(b, to);
        },
        std::move(options), _s.progress, _s.wakelock);
}

void PlaybackFileUploadState::finishUpdate() {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    show(Step::none, {}, {}, {}, {});
    if (_s.sendBurst)
        _s.sendBurst(3, legacyCommandPacket(kReboot), node ? node->ipAddress : std::nullopt,
                     node ? std::optional<NodeId>(node->nodeId) : std::nullopt);
}

} // namespace kl
