#pragma once
// Numbers of the RDM protocol (E1.20, E1.37-1, E1.37-2): command classes, response types,
// NACK reasons and parameter ids, named as the standards name them. Pure constants.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace kl::rdm {

// Command classes.
inline constexpr int DISCOVERY_COMMAND = 0x10;
inline constexpr int DISCOVERY_COMMAND_RESPONSE = 0x11;
inline constexpr int GET_COMMAND = 0x20;
inline constexpr int GET_COMMAND_RESPONSE = 0x21;
inline constexpr int SET_COMMAND = 0x30;
inline constexpr int SET_COMMAND_RESPONSE = 0x31;

// Response types (byte 16 of a response).
enum class ResponseType : int { ack = 0, ackTimer = 1, nackReason = 2, ackOverflow = 3 };
// A response type byte as the enum, or none for a value E1.20 does not define.
std::optional<ResponseType> responseTypeOf(int byte);

// NACK reason codes.
inline constexpr int NR_UNKNOWN_PID = 0x0000;
inline constexpr int NR_FORMAT_ERROR = 0x0001;
inline constexpr int NR_HARDWARE_FAULT = 0x0002;
inline constexpr int NR_PROXY_REJECT = 0x0003;
inline constexpr int NR_WRITE_PROTECT = 0x0004;
inline constexpr int NR_UNSUPPORTED_COMMAND_CLASS = 0x0005;
inline constexpr int NR_DATA_OUT_OF_RANGE = 0x0006;
inline constexpr int NR_BUFFER_FULL = 0x0007;
inline constexpr int NR_PACKET_SIZE_UNSUPPORTED = 0x0008;
inline constexpr int NR_SUB_DEVICE_OUT_OF_RANGE = 0x0009;
inline constexpr int NR_PROXY_BUFFER_FULL = 0x000A;
// "UNKNOWN_PID" .. "PROXY_BUFFER_FULL"; "UNKNOWN" for any other value or none.
QString nackReasonName(std::optional<int> reason);

// Sub-devices.
inline constexpr int ROOT_DEVICE = 0x0000;
inline constexpr int ALL_SUB_DEVICES = 0xFFFF;

} // namespace kl::rdm

// Parameter ids.
namespace kl::rdm_pid {
// E1.20 discovery and network management.
inline constexpr int DISC_UNIQUE_BRANCH = 0x0001;
inline constexpr int DISC_MUTE = 0x0002;
inline constexpr int DISC_UN_MUTE = 0x0003;
inline constexpr int PROXIED_DEVICES = 0x0010;
inline constexpr int PROXIED_DEVICE_COUNT = 0x0011;
inline constexpr int COMMS_STATUS = 0x0015;
// Status collection.
inline constexpr int QUEUED_MESSAGE = 0x0020;
inline constexpr int STATUS_MESSAGES = 0x0030;
inline constexpr int STATUS_ID_DESCRIPTION = 0x0031;
inline constexpr int CLEAR_STATUS_ID = 0x0032;
inline constexpr int SUB_DEVICE_STATUS_REPORT_THRESHOLD = 0x0033;
// RDM information.
inline constexpr int SUPPORTED_PARAMETERS = 0x0050;
inline constexpr int PARAMETER_DESCRIPTION = 0x0051;
// Product information.
inline constexpr int DEVICE_INFO = 0x0060;
inline constexpr int PRODUCT_DETAIL_ID_LIST = 0x0070;
inline constexpr int DEVICE_MODEL_DESCRIPTION = 0x0080;
inline constexpr int MANUFACTURER_LABEL = 0x0081;
inline constexpr int DEVICE_LABEL = 0x0082;
inline constexpr int FACTORY_DEFAULTS = 0x0090;
inline constexpr int LANGUAGE_CAPABILITIES = 0x00A0;
inline constexpr int LANGUAGE = 0x00B0;
inline constexpr int SOFTWARE_VERSION_LABEL = 0x00C0;
inline constexpr int BOOT_SOFTWARE_VERSION_ID = 0x00C1;
inline constexpr int BOOT_SOFTWARE_VERSION_LABEL = 0x00C2;
// DMX512 setup.
inline constexpr int DMX_PERSONALITY = 0x00E0;
inline constexpr int DMX_PERSONALITY_DESCRIPTION = 0x00E1;
inline constexpr int DMX_START_ADDRESS = 0x00F0;
inline constexpr int SLOT_INFO = 0x0120;
inline constexpr int SLOT_DESCRIPTION = 0x0121;
inline constexpr int DEFAULT_SLOT_VALUE = 0x0122;
inline constexpr int DMX_BLOCK_ADDRESS = 0x0140; // E1.37-1
inline constexpr int DMX_FAIL_MODE = 0x0141;     // E1.37-1
inline constexpr int DMX_STARTUP_MODE = 0x0142;  // E1.37-1
// Sensors.
inline constexpr int SENSOR_DEFINITION = 0x0200;
inline constexpr int SENSOR_VALUE = 0x0201;
inline constexpr int RECORD_SENSORS = 0x0202;
// Dimmer settings (E1.37-1).
inline constexpr int DIMMER_INFO = 0x0340;
inline constexpr int MINIMUM_LEVEL = 0x0341;
inline constexpr int MAXIMUM_LEVEL = 0x0342;
inline constexpr int CURVE = 0x0343;
inline constexpr int CURVE_DESCRIPTION = 0x0344;
inline constexpr int OUTPUT_RESPONSE_TIME = 0x0345;
inline constexpr int OUTPUT_RESPONSE_TIME_DESCRIPTION = 0x0346;
inline constexpr int MODULATION_FREQUENCY = 0x0347;
inline constexpr int MODULATION_FREQUENCY_DESCRIPTION = 0x0348;
// Power and lamp settings.
inline constexpr int DEVICE_HOURS = 0x0400;
inline constexpr int LAMP_HOURS = 0x0401;
inline constexpr int LAMP_STRIKES = 0x0402;
inline constexpr int LAMP_STATE = 0x0403;
inline constexpr int LAMP_ON_MODE = 0x0404;
inline constexpr int DEVICE_POWER_CYCLES = 0x0405;
inline constexpr int BURN_IN = 0x0440; // E1.37-1
// Display settings.
inline constexpr int DISPLAY_INVERT = 0x0500;
inline constexpr int DISPLAY_LEVEL = 0x0501;
// Configuration.
inline constexpr int PAN_INVERT = 0x0600;
inline constexpr int TILT_INVERT = 0x0601;
inline constexpr int PAN_TILT_SWAP = 0x0602;
inline constexpr int REAL_TIME_CLOCK = 0x0603;
inline constexpr int LOCK_PIN = 0x0640;               // E1.37-1
inline constexpr int LOCK_STATE = 0x0641;             // E1.37-1
inline constexpr int LOCK_STATE_DESCRIPTION = 0x0642; // E1.37-1
// Network interfaces (E1.37-2).
inline constexpr int LIST_INTERFACES = 0x0700;
inline constexpr int INTERFACE_LABEL = 0x0701;
inline constexpr int INTERFACE_HARDWARE_ADDRESS_TYPE1 = 0x0702;
inline constexpr int IPV4_DHCP_MODE = 0x0703;
inline constexpr int IPV4_ZEROCONF_MODE = 0x0704;
inline constexpr int IPV4_CURRENT_ADDRESS = 0x0705;
inline constexpr int IPV4_STATIC_ADDRESS = 0x0706;
inline constexpr int INTERFACE_RENEW_DHCP = 0x0707;
inline constexpr int INTERFACE_RELEASE_DHCP = 0x0708;
inline constexpr int INTERFACE_APPLY_CONFIGURATION = 0x0709;
inline constexpr int IPV4_DEFAULT_ROUTE = 0x070A;
inline constexpr int DNS_IPV4_NAME_SERVER = 0x070B;
inline constexpr int DNS_HOSTNAME = 0x070C;
inline constexpr int DNS_DOMAIN_NAME = 0x070D;
// Control.
inline constexpr int IDENTIFY_DEVICE = 0x1000;
inline constexpr int RESET_DEVICE = 0x1001;
inline constexpr int POWER_STATE = 0x1010;
inline constexpr int PERFORM_SELFTEST = 0x1020;
inline constexpr int SELF_TEST_DESCRIPTION = 0x1021;
inline constexpr int CAPTURE_PRESET = 0x1030;
inline constexpr int PRESET_PLAYBACK = 0x1031;
inline constexpr int IDENTIFY_MODE = 0x1040;      // E1.37-1
inline constexpr int PRESET_INFO = 0x1041;        // E1.37-1
inline constexpr int PRESET_STATUS = 0x1042;      // E1.37-1
inline constexpr int PRESET_MERGEMODE = 0x1043;   // E1.37-1
inline constexpr int POWER_ON_SELF_TEST = 0x1044; // E1.37-1
// The maker's own parameters.
inline constexpr int ORVAN_FAN_SPEED = 0x9000;
inline constexpr int ORVAN_FAN_SPEED_DESCRIPTION = 0x9001;
inline constexpr int ORVAN_DMX_FAIL_MODE = 0x9020;
inline constexpr int ORVAN_DMX_FAIL_MODE_DESCRIPTION = 0x9021;

// Manufacturer-specific PIDs are 0x8000..0xFFDF.
inline bool isManufacturerPid(int pid) {
    return pid >= 0x8000 && pid < 0xFFE0;
}
// The PIDs whose data is a secret (the lock PIN): never logged, shown or stored.
inline bool carriesSecret(int pid) {
    return pid == LOCK_PIN || pid == LOCK_STATE;
}
// How many leading bytes of a frame's data hold the lock PIN: all of LOCK_PIN's (its SET
// carries the new and the current PIN, its GET answer the PIN) and the first two of a
// LOCK_STATE SET (the state after them stays readable). 0 for every other frame.
inline int pinBytes(int pid, int commandClass, int dataLength) {
    if (pid == LOCK_PIN) return dataLength;
    if (pid == LOCK_STATE && commandClass != rdm::GET_COMMAND &&
        commandClass != rdm::GET_COMMAND_RESPONSE)
        return std::min(dataLength, 2);
    return 0;
}
// A frame's data bytes as log lines write them ("0x2a"), each PIN byte as "**", so no log
// line holds the PIN while the rest of the frame still reads.
QStringList loggablePd(int pid, int commandClass, QByteArrayView pd);
// "0x0060": four upper-case hex digits, as log lines write PIDs.
QString hex4(int pid);
} // namespace kl::rdm_pid
