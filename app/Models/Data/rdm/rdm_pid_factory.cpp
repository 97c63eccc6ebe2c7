#include "Models/Data/rdm/rdm_pid_factory.h"

#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dimmer_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"
#include "Models/Data/rdm/pid_classes/esta/network_pids.h"
#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Models/Data/rdm/pid_classes/esta/status_pids.h"
#include "Models/Data/rdm/pid_classes/zazezevu/maker_pids.h"

#include <functional>
#include <map>

namespace kl {

namespace {
using Make = std::function<RdmPidPtr(const RDMUid&, const Mac&)>;

template <class T, class... A> Make make(A... args) {
    return [=](const RDMUid& u, const Mac& m) -> RdmPidPtr {
        return std::make_shared<T>(u, m, args...);
    };
}

// Factory order is PID order; the indexed classes are made for no particular entry.
const std::vector<std::pair<int, Make>>& table() {
    using namespace rdm_pid;
    static const std::vector<std::pair<int, Make>> t{
        {PROXIED_DEVICES, make<RDM_PROXIED_DEVICES>()},
        {PROXIED_DEVICE_COUNT, make<RDM_PROXIED_DEVICE_COUNT>()},
        {COMMS_STATUS, make<RDM_COMMS_STATUS>()},
        {QUEUED_MESSAGE, make<RDM_QUEUED_MESSAGE>()},
        {STATUS_MESSAGES, make<RDM_STATUS_MESSAGES>()},
        {STATUS_ID_DESCRIPTION, make<RDM_STATUS_ID_DESCRIPTION>(0)},
        {SUB_DEVICE_STATUS_REPORT_THRESHOLD, make<RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD>()},
        {SUPPORTED_PARAMETERS, make<RDM_SUPPORTED_PARAMETERS>()},
        {PARAMETER_DESCRIPTION, make<RDM_PARAMETER_DESCRIPTION>(PARAMETER_DESCRIPTION)},
        {DEVICE_INFO, make<RDM_DEVICE_INFO>()},
        {PRODUCT_DETAIL_ID_LIST, make<RDM_PRODUCT_DETAIL_ID_LIST>()},
        {DEVICE_MODEL_DESCRIPTION, make<RDM_DEVICE_MODEL_DESCRIPTION>()},
        {MANUFACTURER_LABEL, make<RDM_MANUFACTURER_LABEL>()},
        {DEVICE_LABEL, make<RDM_DEVICE_LABEL>()},
        {FACTORY_DEFAULTS, make<RDM_FACTORY_DEFAULTS>()},
        {LANGUAGE, make<RDM_LANGUAGE>()},
        {SOFTWARE_VERSION_LABEL, make<RDM_SOFTWARE_VERSION_LABEL>()},
        {BOOT_SOFTWARE_VERSION_ID, make<RDM_BOOT_SOFTWARE_VERSION_ID>()},
        {DMX_PERSONALITY, make<RDM_DMX_PERSONALITY>()},
        {DMX_PERSONALITY_DESCRIPTION, make<RDM_DMX_PERSONALITY_DESCRIPTION>(-1)},
        {DMX_START_ADDRESS, make<RDM_DMX_START_ADDRESS>()},
        {SLOT_INFO, make<RDM_SLOT_INFO>()},
        {DMX_BLOCK_ADDRESS, make<RDM_BLOCK_ADDRESS>()},
        {DMX_FAIL_MODE, make<RDM_DMX_FAIL_MODE>()},
        {DMX_STARTUP_MODE, make<RDM_DMX_STARTUP_MODE>()},
        {SENSOR_DEFINITION, make<RDM_SENSOR_DEFINITION>(-1)},
        {SENSOR_VALUE, make<RDM_SENSOR_VALUE>(-1)},
        {DIMMER_INFO, make<RDM_DIMMER_INFO>()},
        {CURVE, make<RDM_CURVE>()},
        {CURVE_DESCRIPTION, make<RDM_CURVE_DESCRIPTION>(-1)},
        {OUTPUT_RESPONSE_TIME, make<RDM_OUTPUT_RESPONSE_TIME>()},
        {MODULATION_FREQUENCY, make<RDM_MODULATION_FREQUENCY>()},
        {MODULATION_FREQUENCY_DESCRIPTION, make<RDM_MODULATION_FREQUENCY_DESCRIPTION>(-1)},
        {DEVICE_HOURS, make<RDM_DEVICE_HOURS>()},
        {LAMP_HOURS, make<RDM_LAMP_HOURS>()},
        {LAMP_STRIKES, make<RDM_LAMP_STRIKES>()},
        {LAMP_STATE, make<RDM_LAMP_STATE>()},
        {LAMP_ON_MODE, make<RDM_LAMP_ON_MODE>()},
        {DEVICE_POWER_CYCLES, make<RDM_DEVICE_POWER_CYCLES>()},
        {BURN_IN, make<RDM_BURN_IN>()},
        {DISPLAY_INVERT, make<RDM_DISPLAY_INVERT>()},
        {DISPLAY_LEVEL, make<RDM_DISPLAY_LEVEL>()},
        {PAN_INVERT, make<RDM_PAN_INVERT>()},
        {TILT_INVERT, make<RDM_TILT_INVERT>()},
        {PAN_TILT_SWAP, make<RDM_PAN_TILT_SWAP>()},
        {REAL_TIME_CLOCK, make<RDM_REAL_TIME_CLOCK>()},
        {LOCK_STATE, make<RDM_LOCK_STATE>()},
        {LIST_INTERFACES, make<RDM_LIST_INTERFACES>()},
        {DNS_IPV4_NAME_SERVER, make<RDM_DNS_IPV4_NAME_SERVER>()},
        {DNS_HOSTNAME, make<RDM_DNS_HOSTNAME>()},
        {DNS_DOMAIN_NAME, make<RDM_DNS_DOMAIN_NAME>()},
        {IDENTIFY_DEVICE, make<RDM_IDENTIFY_DEVICE>()},
        {RESET_DEVICE, make<RDM_RESET_DEVICE>()},
        {POWER_STATE, make<RDM_POWER_STATE>()},
        {CAPTURE_PRESET, make<RDM_CAPTURE_PRESET>()},
        {PRESET_PLAYBACK, make<RDM_PRESET_PLAYBACK>()},
        {IDENTIFY_MODE, make<RDM_IDENTIFY_MODE>()},
        {PRESET_INFO, make<RDM_PRESET_INFO>()},
        {PRESET_STATUS, make<RDM_PRESET_STATUS>()},
        {PRESET_MERGEMODE, make<RDM_PRESET_MERGEMODE>()},
        {POWER_ON_SELF_TEST, make<RDM_POWER_ON_SELF_TEST>()},
        {ORVAN_FAN_SPEED, make<RDM_ORVAN_FAN_SPEED>()},
        {ORVAN_FAN_SPEED_DESCRIPTION, make<RDM_ORVAN_FAN_SPEED_DESCRIPTION>(-1)},
        {ORVAN_DMX_FAIL_MODE, make<RDM_ORVAN_DMX_FAIL_MODE>()},
        {ORVAN_DMX_FAIL_MODE_DESCRIPTION, make<RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION>(-1)},
    };
    return t;
}
} // namespace

RdmPidPtr RdmPidFactory::pidToClass(int pid, const RDMUid& uid, const Mac& mac) {
    for (const auto& [p, makeOne] : table()) {
        if (p == pid) return makeOne(uid, mac);
    }
    return nullptr;
}

QString RdmPidFactory::pidToString(int pid) {
    if (auto obj = pidToClass(pid, RDMUid(0), Mac::broadcast)) return obj->name;
    return QStringLiteral("0x") + hex4(pid);
}

const std::vector<int>& RdmPidFactory::supportedPids() {
    static const std::vector<int> pids = [] {
        std::vector<int> out;
        for (const auto& entry : table())
            out.push_back(entry.first);
        return out;
    }();
    return pids;
}

} // namespace kl
