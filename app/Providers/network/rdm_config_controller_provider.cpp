#include "Providers/network/rdm_config_controller_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"
#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/network/rdm_pid_link.h"

#include <algorithm>
#include <set>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("RdmConfigController")};

bool isManufacturer(int pid) {
    return pid >= 0x8000 && pid <= 0xFFDF;
}
bool answered(const std::optional<RDMPacket>& f) {
    return f && f->portIdResponseType() != int(rdm::ResponseType::nackReason);
}
// An object whose own exchange ended in an acknowledgement.
bool loaded(const RdmPidPtr& o) {
    return o && o->responseReceived && o->acknowledged();
}

// One object's exchange, its follow-ups included. Some walks give up with an error (a slot
// list without its defaults or descriptions, an interface list without answers): that slot
// fails, and the rest of the page still loads. Completes with false after such an error.
rdm::Task<bool> exchange(RdmPidPtr object, RdmPidLink* link, QString uidText) {
    try {
        co_await object->send(link).future();
    } catch (const std::exception& e) {
        Logs::debug.print(QStringLiteral("PID 0x") + rdm_pid::hex4(object->pid) +
                              QStringLiteral(" on ") + uidText + QStringLiteral(" gave up: ") +
                              QString::fromUtf8(e.what()),
                          kLog);
        co_return false;
    } catch (...) {
        co_return false;
    }
    co_return true;
}
} // namespace

QString toString(RdmConfigLoadingPhase p) {
    static const char* names[] = {"idle", "fetchingParams", "fetchingPids", "complete", "failed"};
    return QStringLiteral("RdmConfigLoadingPhase.") + QString::fromLatin1(names[int(p)]);
}
QString toString(RdmCardSlotType t) {
    static const char* names[] = {"standard", "manufacturer", "personality", "sensor"};
    return QStringLiteral("RdmCardSlotType.") + QString::fromLatin1(names[int(t)]);
}

std::vector<int> rdmSupportedPidsWithRequired(const QByteArray& data) {
    std::vector<int> out;
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const int pid = (quint8(data[i]) << 8) | quint8(data[i + 1]);
        if (std::find(out.begin(), out.end(), pid) == out.end()) out.push_back(pid);
    }
    for (int required : {rdm_pid::DEVICE_INFO, rdm_pid::SOFTWARE_VERSION_LABEL,
                         rdm_pid::DMX_START_ADDRESS, rdm_pid::IDENTIFY_DEVICE})
        if (std::find(out.begin(), out.end(), required) == out.end()) out.push_back(required);
    return out;
}

Family<RdmConfigController, RdmConfigKey> rdmConfigControllerProvider{
    "rdmConfigControllerProvider",
    [](Ref& ref, const RdmConfigKey& key) {
        auto controller = ref.read(rdmControllerProvider(key.node));
        RdmConfigController::Deps d;
        d.key = key;
        d.get = [controller, uid = key.uid](int pid) { return controller->get(uid, pid).future(); };
        d.link =
            std::make_shared<ControllerPidLink>([controller](const Mac&) { return controller; });
        auto c = RdmConfigController::create(std::move(d));
        std::weak_ptr<RdmConfigController> weak = c;
        ref.onDispose([weak] {
            if (auto s = weak.lock()) s->dispose();
        });
        return c;
    },
    true};

std::shared_ptr<RdmConfigController> RdmConfigController::create(Deps deps) {
    return std::shared_ptr<RdmConfigController>(new RdmConfigController(std::move(deps)));
}

RdmConfigController::~RdmConfigController() = default;

void RdmConfigController::publish(RdmConfigState next) {
    _state = std::move(next);
    emit changed();
}

void RdmConfigController::fill(int pid, RdmPidPtr object) {
    RdmConfigState s = _state;
    for (auto& slot : s.cardSlots)
        if (slot.pid == pid) slot = slot.withPidClass(object);
    ++s.totalLoaded;
    publish(std::move(s));
}

void RdmConfigController::fail(int pid) {
    RdmConfigState s = _state;
    for (auto& slot : s.cardSlots)
        if (slot.pid == pid) slot = slot.withFailed();
    ++s.totalLoaded;
    if (pid >= 0) s.failedPids.push_back(pid);
    publish(std::move(s));
}

rdm::Task<void> RdmConfigController::loadConfig() {
    auto self = shared_from_this();
    const int generation = ++_generation;
    RdmConfigState start;
    start.phase = RdmConfigLoadingPhase::fetchingParams;
    publish(start);
    const QString uidText = _d.key.uid.toString();

    const std::optional<RDMPacket> params = co_await _d.get(rdm_pid::SUPPORTED_PARAMETERS);
    if (!current(generation)) co_return;
    if (!params) {
        Logs::warn.print(QStringLiteral("SUPPORTED_PARAMETERS timed out for ") + uidText, kLog);
        RdmConfigState s = _state;
        s.phase = RdmConfigLoadingPhase::failed;
        publish(std::move(s));
        co_return;
    }
    RdmConfigState s = _state;
    if (!answered(params)) {
        Logs::info.print(QStringLiteral("SUPPORTED_PARAMETERS NACKed for ") + uidText +
                             QStringLiteral(" — minimal device, building the required-PID page"),
                         kLog);
        s.minimalDevice = true;
        s.supportedPids = rdmSupportedPidsWithRequired({});
    } else {
        s.supportedPids = rdmSupportedPidsWithRequired(params->parameterData());
    }
    s.phase = RdmConfigLoadingPhase::fetchingPids;
    publish(s);

    // DEVICE_INFO first: its counts decide the personality and sensor slots.
    auto info = std::make_shared<RDM_DEVICE_INFO>(_d.key.uid, _d.key.node.mac);
    const bool infoDone = co_await exchange(info, _d.link.get(), uidText);
    if (!current(generation)) co_return;
    const bool haveInfo = infoDone && loaded(info);
    if (!haveInfo) Logs::warn.print(QStringLiteral("DEVICE_INFO failed for ") + uidText, kLog);

    static const std::set<int> noSlot = {rdm_pid::DEVICE_INFO,
                                         rdm_pid::SENSOR_VALUE,
                                         rdm_pid::SENSOR_DEFINITION,
                                         rdm_pid::DMX_PERSONALITY,
                                         rdm_pid::DMX_PERSONALITY_DESCRIPTION,
                                         rdm_pid::SUPPORTED_PARAMETERS,
                                         rdm_pid::PARAMETER_DESCRIPTION,
                                         rdm_pid::STATUS_ID_DESCRIPTION,
                                         rdm_pid::RESET_DEVICE};
    std::vector<int> slotPids;
    for (int pid : _state.supportedPids)
        if (!noSlot.count(pid)) slotPids.push_back(pid);
    const int sensors = haveInfo ? info->sensorCount() : 0;
    const int personalities = haveInfo ? info->personalityCount() : 0;

    s = _state;
    s.deviceInfo = haveInfo ? RdmPidPtr(info) : nullptr;
    for (int pid : slotPids) {
        if (isManufacturer(pid)) continue;
        const RdmPidPtr probe = RdmPidFactory::pidToClass(pid, _d.key.uid, _d.key.node.mac);
        if (probe && probe->cardKind != RdmCardKind::none)
            s.cardSlots.push_back(
                {pid, RdmCardSlotType::standard, probe->name, probe->advanced(), nullptr, false});
    }
    for (int pid : slotPids)
        if (isManufacturer(pid))
            s.cardSlots.push_back({pid, RdmCardSlotType::manufacturer,
                                   QStringLiteral("Manufacturer PID"), true, nullptr, false});
    if (personalities > 0)
        s.cardSlots.push_back({-1, RdmCardSlotType::personality, QStringLiteral("DMX Personality"),
                               false, nullptr, false});
    for (int i = 0; i < sensors; ++i)
        s.cardSlots.push_back({-1000 - i, RdmCardSlotType::sensor,
                               QStringLiteral("Sensor ") + QString::number(i + 1), false, nullptr,
                               false});
    s.totalExpected =
        int(slotPids.size()) + sensors + (personalities > 0 ? personalities + 1 : 0) + 1;
    s.totalLoaded = haveInfo ? 1 : 0;
    publish(std::move(s));

    for (int pid : slotPids) {
        if (isManufacturer(pid))
            co_await fetchManufacturer(pid);
        else
            co_await fetchStandard(pid);
        if (!current(generation)) co_return;
    }
    if (personalities > 0) {
        co_await fetchPersonalities(personalities);
        if (!current(generation)) co_return;
    }
    for (int i = 0; i < sensors; ++i) {
        co_await fetchSensor(i);
        if (!current(generation)) co_return;
    }
    RdmConfigState done = _state;
    done.phase = RdmConfigLoadingPhase::complete;
    publish(std::move(done));
}

rdm::Task<bool> RdmConfigController::fetchStandard(int pid) {
    auto self = shared_from_this();
    const RdmPidPtr object = RdmPidFactory::pidToClass(pid, _d.key.uid, _d.key.node.mac);
    if (!object || object->cardKind == RdmCardKind::none) {
        RdmConfigState s = _state;
        ++s.totalLoaded;
        publish(std::move(s));
        co_return false;
    }
    // The object's own exchange, follow-ups included, before its card gets it.
    const bool completed = co_await exchange(object, _d.link.get(), _d.key.uid.toString());
    if (!_alive) co_return false;
    if (completed && loaded(object)) {
        fill(pid, object);
        co_return true;
    }
    if (object->responseReceived && Logs::debug.enabled())
        Logs::debug.print(QStringLiteral("NACK for PID 0x") + rdm_pid::hex4(pid) +
                              QStringLiteral(" on ") + _d.key.uid.toString(),
                          kLog);
    fail(pid);
    co_return false;
}

rdm::Task<bool> RdmConfigController::fetchManufacturer(int pid) {
    auto self = shared_from_this();
    auto description =
        std::make_shared<RDM_PARAMETER_DESCRIPTION>(_d.key.uid, _d.key.node.mac, pid);
    const bool described = co_await exchange(description, _d.link.get(), _d.key.uid.toString());
    if (!_alive) co_return false;
    if (!described || !loaded(description)) {
        fail(pid);
        co_return false;
    }
    auto object = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(pid, _d.key.uid, _d.key.node.mac,
                                                                 false, QVariant(), description);
    const bool completed = co_await exchange(object, _d.link.get(), _d.key.uid.toString());
    if (!_alive) co_return false;
    if (!completed || !loaded(object)) {
        fail(pid);
        co_return false;
    }
    fill(pid, object);
    co_return true;
}

rdm::Task<void> RdmConfigController::fetchPersonalities(int count) {
    auto self = shared_from_this();
    auto personality = std::make_shared<RDM_DMX_PERSONALITY>(_d.key.uid, _d.key.node.mac);
    // Its own GET only: the descriptions follow one by one here, so the card shows at once and
    // gains an option as each description arrives.
    co_await personality->RDM_PID_CLASS::send(_d.link.get()).future();
    if (!_alive) co_return;
    if (!loaded(personality)) {
        fail(-1);
        RdmConfigState s = _state;
        s.totalLoaded += count;
        publish(std::move(s));
        co_return;
    }
    fill(-1, personality);
    for (int number = 1; number <= count; ++number) {
        auto description = makeFollowUp<RDM_DMX_PERSONALITY_DESCRIPTION>(*personality, _d.key.uid,
                                                                         _d.key.node.mac, number);
        co_await exchange(description, _d.link.get(), _d.key.uid.toString());
        if (!_alive) co_return;
        // Position n - 1 stands for personality n, answered or not: the card's options and
        // its SET rely on it.
        personality->descriptions.push_back(description);
        RdmConfigState s = _state; // the same object again: the card rebuilds its options
        ++s.totalLoaded;
        publish(std::move(s));
    }
}

rdm::Task<void> RdmConfigController::fetchSensor(int index) {
    auto self = shared_from_this();
    auto value = std::make_shared<RDM_SENSOR_VALUE>(_d.key.uid, _d.key.node.mac, index);
    // The definition follows inside.
    const bool completed = co_await exchange(value, _d.link.get(), _d.key.uid.toString());
    if (!_alive) co_return;
    if (completed && loaded(value))
        fill(-1000 - index, value);
    else
        fail(-1000 - index);
}

rdm::Task<void> RdmConfigController::retrySlot(int pid) {
    auto self = shared_from_this();
    const auto it = std::find_if(_state.cardSlots.begin(), _state.cardSlots.end(),
                                 [pid](const RdmCardSlot& s) { return s.pid == pid; });
    if (it == _state.cardSlots.end()) co_return;
    const RdmCardSlotType type = it->type;
    RdmConfigState s = _state;
    for (auto& slot : s.cardSlots)
        if (slot.pid == pid) slot = slot.withRetry();
    s.failedPids.erase(std::remove(s.failedPids.begin(), s.failedPids.end(), pid),
                       s.failedPids.end());
    publish(std::move(s));
    switch (type) {
    case RdmCardSlotType::standard:
        co_await fetchStandard(pid);
        break;
    case RdmCardSlotType::manufacturer:
        co_await fetchManufacturer(pid);
        break;
    case RdmCardSlotType::personality: {
        const auto* info = dynamic_cast<const RDM_DEVICE_INFO*>(_state.deviceInfo.get());
        co_await fetchPersonalities(info ? info->personalityCount() : 0);
        break;
    }
    case RdmCardSlotType::sensor:
        co_await fetchSensor(-pid - 1000);
        break;
    }
}

} // namespace kl
