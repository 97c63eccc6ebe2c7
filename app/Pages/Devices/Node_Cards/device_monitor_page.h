#pragma once
// The device monitor page of the legacy node: the 512 channels of the universe of the node's
// first port as percentages of the application's own merged output, the recorder controls
// (sharing their state with the card that opened the page), a monitor data request to the
// node once a second, and the page's own closing 100 ms after the node left the registry.
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Pages/Devices/Node_Cards/recording_controls_card.h"

#include <QObject>
#include <QVariantList>

namespace kl {

class DmxOutput;
class NodeByMacNotifier;

// The monitor data request: an ArtFirmwareMaster of 1064 bytes with type 0xC1.
QByteArray monitorDataRequest();

class DeviceMonitorPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(QObject* recorder READ recorder CONSTANT)
    // The page's own loading and information dialogs (a NodeCardDialogs), null without them.
    Q_PROPERTY(QObject* dialogs READ dialogs CONSTANT)
public:
    static constexpr auto kTick = std::chrono::seconds(1);
    static constexpr auto kCloseDelay = std::chrono::milliseconds(100);

    DeviceMonitorPageState(NodeCardServices services, std::shared_ptr<DmxOutput> output, Mac mac,
                           std::shared_ptr<RecorderButtonState> buttonState,
                           QObject* parent = nullptr);
    ~DeviceMonitorPageState() override;

    bool online() const;
    // 512 cells: {channel, percent, active}.
    QVariantList cells() const { return _cells; }
    QObject* recorder() { return _recorder; }
    QObject* dialogs() const;
    RecordingControlsCardState& recorderCard() { return *_recorder; }

signals:
    void changed();
    // The page closes itself: the node left the registry.
    void closeRequested();

private:
    void update();
    void rebuild();

    NodeCardServices _services;
    std::shared_ptr<DmxOutput> _output;
    Mac _mac;
    std::shared_ptr<NodeByMacNotifier> _node;
    RecordingControlsCardState* _recorder;
    QVariantList _cells;
    bool _closing = false;
    Timer _tick;
    Timer _close;
};

} // namespace kl
