#pragma once
// Everything the RDM device page needs to show one fixture's configuration cards: the
// device's supported PIDs, its DEVICE_INFO, and one card slot per parameter, per DMX
// personality set and per sensor, each filled as its object's own exchange (with the
// follow-up requests the class makes) completes, so no card ever gets an object still
// waiting for data. One controller per (node, device) (rdmConfigControllerProvider, disposed
// with the page). All traffic goes through the node's RdmController. UI thread.
//
//   auto c = container.watch(rdmConfigControllerProvider({node, uid}));
//   c->loadConfig();          // state(): phase, slots (loading / loaded / failed), totals

#include "Models/Data/node_id.h"
#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Models/Data/rdm/rdm_async.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

struct RdmConfigKey {
    NodeId node;
    RDMUid uid;
    bool operator==(const RdmConfigKey& o) const = default;
    bool operator<(const RdmConfigKey& o) const {
        return node != o.node ? node < o.node : uid < o.uid;
    }
    QString toString() const {
        return QStringLiteral("RdmConfigKey(") + node.toString() + QStringLiteral(", ") +
               uid.toString() + QLatin1Char(')');
    }
};

enum class RdmConfigLoadingPhase { idle, fetchingParams, fetchingPids, complete, failed };
QString toString(RdmConfigLoadingPhase p);
enum class RdmCardSlotType { standard, manufacturer, personality, sensor };
QString toString(RdmCardSlotType t);

struct RdmCardSlot {
    int pid = 0; // -1 personality, -1000 - i sensor i
    RdmCardSlotType type = RdmCardSlotType::standard;
    QString title;
    bool advanced = true;
    RdmPidPtr pidClass; // set once loaded
    bool failed = false;

    bool loading() const { return !pidClass && !failed; }
    RdmCardSlot withFailed() const { return {pid, type, title, advanced, nullptr, true}; }
    RdmCardSlot withPidClass(RdmPidPtr c) const { return {pid, type, title, advanced, c, false}; }
    RdmCardSlot withRetry() const { return {pid, type, title, advanced, nullptr, false}; }
};

struct RdmConfigState {
    RdmConfigLoadingPhase phase = RdmConfigLoadingPhase::idle;
    std::vector<int> supportedPids;
    std::vector<RdmCardSlot> cardSlots;
    RdmPidPtr deviceInfo;
    int totalExpected = 0;
    int totalLoaded = 0;
    std::vector<int> failedPids;
    bool minimalDevice = false;
};

class RdmConfigController : public QObject,
                            public std::enable_shared_from_this<RdmConfigController> {
    Q_OBJECT
public:
    struct Deps {
        RdmConfigKey key;
        // GET of SUPPORTED_PARAMETERS and the like: the answer frame (ACK or NACK) or none.
        std::function<QFuture<std::optional<RDMPacket>>(int pid)> get;
        std::shared_ptr<RdmPidLink> link;
    };
    static std::shared_ptr<RdmConfigController> create(Deps deps);
    ~RdmConfigController() override;

    const RdmConfigState& state() const { return _state; }
    rdm::Task<void> loadConfig();
    rdm::Task<void> retrySlot(int pid);
    // Ends every running load at its next check (the page closed).
    void dispose() { _alive = false; }

signals:
    void changed();

private:
    explicit RdmConfigController(Deps deps) : _d(std::move(deps)) {}
    void publish(RdmConfigState next);
    void fill(int pid, RdmPidPtr object);
    void fail(int pid);
    rdm::Task<bool> fetchStandard(int pid);
    rdm::Task<bool> fetchManufacturer(int pid);
    rdm::Task<void> fetchPersonalities(int count);
    rdm::Task<void> fetchSensor(int index);
    bool current(int generation) const { return _alive && generation == _generation; }

    Deps _d;
    RdmConfigState _state;
    int _generation = 0;
    bool _alive = true;
};

extern Family<RdmConfigController, RdmConfigKey> rdmConfigControllerProvider;

// SUPPORTED_PARAMETERS' list: 16-bit PIDs while both bytes lie within the data, first
// occurrence kept, then the required PIDs that are missing appended.
std::vector<int> rdmSupportedPidsWithRequired(const QByteArray& data);

} // namespace kl
