#pragma once
// The one state holder through which every DMX writer reaches the merge buffer. It builds and
// owns the output pipeline: the merge buffer, the sink towards the network worker and the
// Bluetooth flush, the Bluetooth flush and frame-rate controllers, and the wake-lock link
// ("dmx-output" held from the first layer until 4 s after the last source was released).
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble_dmx_transport.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/transport_aware_sink.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class EngineIsolateController;
class WakelockCoordinator;

class DmxOutput : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static constexpr auto kWakeReleaseDelay = std::chrono::seconds(4);
    static constexpr auto kBlePauseDelay = std::chrono::seconds(10);

    DmxOutput(std::shared_ptr<EngineIsolateController> engine,
              std::shared_ptr<WakelockCoordinator> wakelock, QObject* parent = nullptr);
    ~DmxOutput() override;

    DmxMergeBuffer& buffer() { return *_buffer; }
    const DmxMergeBuffer& buffer() const { return *_buffer; }
    TransportAwareSink& sink() { return *_sink; }
    BleFlushController& bleFlush() { return *_bleFlush; }

    void setValue(DmxSource source, int universe, int channel, int value);
    // A write and its flush as one change (a fader): one message to the network worker.
    void setValueAndFlush(DmxSource source, int universe, int channel, int value);
    // Consecutive channels from firstChannel (a console's range), as one change.
    void setRange(DmxSource source, int universe, int firstChannel, const std::vector<int>& values);
    // Groups the writes of its scope into one change that lands in one flush of the network
    // worker (a scene, the frames of several universes); a flush asked for inside the scope
    // travels with it.
    [[nodiscard]] DmxWriteBatch batch() { return DmxWriteBatch(*_buffer); }
    void setFrameSource(int universe, const QByteArray& frame,
                        const std::optional<QByteArray>& ltpMask = std::nullopt);
    void setExclusiveSource(DmxSource source);
    void clearExclusiveSource();
    void releaseSource(DmxSource source);
    bool sourceHasOutput(DmxSource source) const;
    void setValueBleOnly(int universe, int channel, int value);
    void releaseBleOnly(int universe, int channel);
    void blackout(int universe);
    void blackoutAll();
    void flush();
    void configureBle(std::shared_ptr<BleDmxTransport> transport, const BleRoutes& routes);
    bool hasBleFlushRoutes() const { return _bleFlush && _bleFlush->hasRoutes(); }
    bool isBleFlushRunning() const { return _bleFlush && _bleFlush->running(); }
    std::optional<QByteArray> readMergedBuffer(int universe) const {
        return _buffer->readMergedBuffer(universe);
    }

    int revision() const { return _revision; }

    // Application lifecycle (hidden or paused; resumed).
    void onPause();
    void onResume();
    bool bleSuspended() const { return _bleSuspended; }

    // Hands a newly started worker everything the merge buffer holds (its layers and what is
    // held for later): a worker starts empty, and without this the channels that do not move
    // would stay dark.
    void resendAll();

    void applySavedMergeMode();
    void dispose();

signals:
    void revisionChanged(int revision);
    // A merged value changed (the universe, or -1 for every universe).
    void mergedChanged(int universe);

private:
    void bumpRevision();
    void handleOutputActivity(bool active);
    // The merge buffer merges what it holds for later when it comes due (the network worker
    // sends it then by itself; here the read-backs follow).
    void armPromotion();

    std::shared_ptr<EngineIsolateController> _engine;
    std::shared_ptr<WakelockCoordinator> _wakelock;
    std::shared_ptr<BleFlushController> _bleFlush;
    std::shared_ptr<TransportAwareSink> _sink;
    std::unique_ptr<DmxMergeBuffer> _buffer;
    std::optional<BleRoutes> _lastBleRoutes;
    Timer _pauseTimer;
    bool _bleSuspended = false;
    Timer _releaseTimer;
    Timer _promotionTimer;
    int _revision = 0;
    bool _disposed = false;
};

extern Provider<DmxOutput> dmxOutputProvider;

// The merged values of one universe (a fresh copy at each read), or none.
std::optional<QByteArray> mergedDmxValues(ProviderContainer& container, int universe);

} // namespace kl
