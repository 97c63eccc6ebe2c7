#pragma once
// The upload of a node recording into the legacy node, which then plays it by itself
// (PlaybackFileSaveToDeviceButton's state): the capability check of the chosen node, the
// offer, the node-driven block transfer of the file (runLegacyOta, as a show image), its
// progress texts, and after success the jump to the node's show player. A first-generation
// node is offered its firmware update instead.
//
// The state says which dialog is up (`dialog`) and what it shows; the QML only draws it and
// calls press / confirm / cancel / goToShowPlayer / finishUpdate. A file name that is not a
// plain recording name, a missing file, a node without an address: the transfer fails at
// once and the progress shows the failure text.
//
// UI thread only; the file is read on the pool.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Network/ota/legacy_ota.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/show_playback_file_info.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kl {

class OtaProgress;
class WakelockCoordinator;

// The legacy node's JSON command {"Action":n} (with one more member when given), as the
// data of an ArtCommand.
QByteArray legacyActionCommand(int action, const QString& member = {}, int value = 0);
// That command as a whole ArtCommand packet.
QByteArray legacyCommandPacket(int action, const QString& member = {}, int value = 0);

struct PlaybackUploadServices {
    std::function<std::optional<ArtnetNodeState>(const Mac&)> node;
    // One packet to the node's address (the transfer's blocks).
    std::function<void(const QByteArray& bytes, const QHostAddress& ip)> sendPacket;
    // A burst of one packet (NodeCommand.sendBurst); ip and target may be absent.
    std::function<void(int count, const QByteArray& bytes, const std::optional<QHostAddress>& ip,
                       const std::optional<NodeId>& target)>
        sendBurst;
    std::function<QFuture<std::optional<QList<quint16>>>(const QString& fileName)> readWords;
    std::shared_ptr<OtaProgress> progress;
    std::shared_ptr<WakelockCoordinator> wakelock;
    // Pushes the node configuration page on its Tools tab.
    std::function<void(const Mac&)> openShowPlayer;
    // Whether a legacy node of this version is offered a firmware update.
    std::function<bool(int major, int minor)> firmwareOutdated;
};

class PlaybackFileUploadState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool capable READ capable NOTIFY changed)
    Q_PROPERTY(QString dialog READ dialog NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString progressButton READ progressButton NOTIFY changed)
public:
    // Dialogs: "" none, "info" (Get a Dravo!), "confirm", "progress".
    PlaybackFileUploadState(PlaybackUploadServices services, QObject* parent = nullptr);

    // The recording and the node the player has chosen.
    void setTarget(const ShowPlaybackFileInfo& info, const Mac& mac);
    bool capable() const;
    QString dialog() const { return _dialog; }
    QString dialogTitle() const { return _title; }
    QString dialogText() const { return _text; }
    QString actionLabel() const { return _action; }
    QString progressText() const;
    QString progressButton() const;

    Q_INVOKABLE void press();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void progressAction(); // "Go to show player" or "Finish Update!"

    static inline const QString kUploadTitle = QStringLiteral("Uploading...");
    static inline const QString kFlashTitle = QStringLiteral("Flashing...");

signals:
    void changed();

private:
    enum class Step { none, getDravo, needFirmware, offerUpload, updateOffer, uploading, flashing };
    void show(Step step, QString dialog, QString title, QString text, QString action);
    void startUpload();
    void checkUpdate();
    void startUpdate(int typeCode);
    void goToShowPlayer();
    void finishUpdate();
    std::function<void(double)> progressCallback();

    PlaybackUploadServices _s;
    std::optional<ShowPlaybackFileInfo> _info;
    Mac _mac = Mac::broadcast;
    Step _step = Step::none;
    QString _dialog, _title, _text, _action;
    int _pendingType = 0;
    QString _fileError; // why the recording file was refused (empty: it was not)
    // Whether this dialog's transfer has been handed over (a file is still read before), and
    // which upload a file read belongs to: a read for a cancelled one starts nothing.
    bool _transferStarted = false;
    int _attempt = 0;
    Timer _pollDelay;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

} // namespace kl
