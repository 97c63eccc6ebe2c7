// The entries of the RDM parameter definition table, in table order. Generated data: each
// entry is one parameter of E1.20, E1.37-1, E1.37-2, E1.37-7 or E1.33 (or one of the two
// wireless DMX parameters), checked field by field by rdm_pid_table_test.
#include "Models/Data/rdm/raw_rdm_pid_definitions.h"

// clang-format off
namespace kl {

namespace {
using F = RdmPidFieldMap;
using Fs = std::vector<RdmPidFieldMap>;
using L = std::vector<RdmPidLabel>;
using R = std::vector<RdmPidRange>;
using M = RdmPidMessageMap;

RdmPidForm form(M request, M response, int code) {
    return RdmPidForm{std::move(request), std::move(response), code};
}
} // namespace

std::vector<RdmPidTableEntry> buildRdmPidTableEntries() {
    std::vector<RdmPidTableEntry> e;
    e.reserve(109);
    e.push_back(RdmPidTableEntry{0x8300, QStringLiteral("WDMX_DMX_TO_RDM_RATIO"),
        form(M{},
            M{{
            F{QStringLiteral("ratio"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("ratio"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x8301, QStringLiteral("WDMX_DOWNSTREAM_RDM"),
        form(M{},
            M{{
            F{QStringLiteral("downstream_rdm_enabled"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}}, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("downstream_rdm_enabled"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}}, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0001, QStringLiteral("DISC_UNIQUE_BRANCH"),
        std::nullopt,
        std::nullopt,
        form(M{{
            F{QStringLiteral("lower_uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("upper_uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 0)});
    e.push_back(RdmPidTableEntry{0x0002, QStringLiteral("DISC_MUTE"),
        std::nullopt,
        std::nullopt,
        form(M{},
            M{{
            F{QStringLiteral("control_field"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("binding_uid"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("binding_uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0)});
    e.push_back(RdmPidTableEntry{0x0003, QStringLiteral("DISC_UN_MUTE"),
        std::nullopt,
        std::nullopt,
        form(M{},
            M{{
            F{QStringLiteral("control_field"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("binding_uid"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("binding_uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0)});
    e.push_back(RdmPidTableEntry{0x0080, QStringLiteral("DEVICE_MODEL_DESCRIPTION"),
        form(M{},
            M{{
            F{QStringLiteral("description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0081, QStringLiteral("MANUFACTURER_LABEL"),
        form(M{},
            M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0082, QStringLiteral("DEVICE_LABEL"),
        form(M{},
            M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0403, QStringLiteral("LAMP_STATE"),
        form(M{},
            M{{
            F{QStringLiteral("state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Strike")}, {3, QStringLiteral("Standby")}, {4, QStringLiteral("Not Present")}, {127, QStringLiteral("Error")}}, R{{0LL, 4LL}, {127LL, 223LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Strike")}, {3, QStringLiteral("Standby")}}, R{{0LL, 3LL}, {128LL, 223LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0404, QStringLiteral("LAMP_ON_MODE"),
        form(M{},
            M{{
            F{QStringLiteral("mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("DMX")}, {2, QStringLiteral("On")}, {3, QStringLiteral("On After Calibration")}}, R{{0LL, 3LL}, {128LL, 223LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("DMX")}, {2, QStringLiteral("On")}, {3, QStringLiteral("On After Calibration")}}, R{{0LL, 3LL}, {128LL, 223LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0405, QStringLiteral("DEVICE_POWER_CYCLES"),
        form(M{},
            M{{
            F{QStringLiteral("power_cycles"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("power_cycles"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1000, QStringLiteral("IDENTIFY_DEVICE"),
        form(M{},
            M{{
            F{QStringLiteral("identify_state"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("identify_state"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00C1, QStringLiteral("BOOT_SOFTWARE_VERSION_ID"),
        form(M{},
            M{{
            F{QStringLiteral("version"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0202, QStringLiteral("RECORD_SENSORS"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{255, QStringLiteral("All Sensors")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0010, QStringLiteral("PROXIED_DEVICES"),
        form(M{},
            M{{
            F{QStringLiteral("uids"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0011, QStringLiteral("PROXIED_DEVICE_COUNT"),
        form(M{},
            M{{
            F{QStringLiteral("device_count"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("list_changed"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0603, QStringLiteral("REAL_TIME_CLOCK"),
        form(M{},
            M{{
            F{QStringLiteral("year"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("month"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("day"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("hour"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("minute"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("second"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("year"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{2003LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("month"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 12LL}}, std::nullopt},
            F{QStringLiteral("day"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 31LL}}, std::nullopt},
            F{QStringLiteral("hour"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 23LL}}, std::nullopt},
            F{QStringLiteral("minute"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 59LL}}, std::nullopt},
            F{QStringLiteral("second"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 60LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0015, QStringLiteral("COMMS_STATUS"),
        form(M{},
            M{{
            F{QStringLiteral("short_message"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("length_mismatch"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("checksum_fail"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt}}}, 0),
        form(M{},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0200, QStringLiteral("SENSOR_DEFINITION"),
        form(M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 254LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 254LL}}, std::nullopt},
            F{QStringLiteral("type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Temperature")}, {1, QStringLiteral("Voltage")}, {2, QStringLiteral("Current")}, {3, QStringLiteral("Frequency")}, {4, QStringLiteral("Resistance")}, {5, QStringLiteral("Power")}, {6, QStringLiteral("Mass")}, {7, QStringLiteral("Length")}, {8, QStringLiteral("Area")}, {9, QStringLiteral("Volume")}, {10, QStringLiteral("Density")}, {11, QStringLiteral("Velocity")}, {12, QStringLiteral("Acceleration")}, {13, QStringLiteral("Force")}, {14, QStringLiteral("Energy")}, {15, QStringLiteral("Pressure")}, {16, QStringLiteral("Time")}, {17, QStringLiteral("Angle")}, {18, QStringLiteral("Position X")}, {19, QStringLiteral("Position Y")}, {20, QStringLiteral("Position Z")}, {21, QStringLiteral("Angular velocity")}, {22, QStringLiteral("Luminous intensity")}, {23, QStringLiteral("Luminous flux")}, {24, QStringLiteral("Illuminance")}, {25, QStringLiteral("Chrominance red")}, {26, QStringLiteral("Chrominance green")}, {27, QStringLiteral("Chrominance blue")}, {28, QStringLiteral("Contacts")}, {29, QStringLiteral("Memory")}, {30, QStringLiteral("Items")}, {31, QStringLiteral("Humidity")}, {32, QStringLiteral("16 bit counter")}, {127, QStringLiteral("Other")}}, R{{0LL, 32LL}, {127LL, 255LL}}, std::nullopt},
            F{QStringLiteral("unit"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Centigrade")}, {2, QStringLiteral("Volts {DC:")}, {3, QStringLiteral("Volts {AC:Peak}")}, {4, QStringLiteral("Volts {AC:RMS}")}, {5, QStringLiteral("Amps {DC:")}, {6, QStringLiteral("Amps {AC:Peak}")}, {7, QStringLiteral("Amps {AC:RMS}")}, {8, QStringLiteral("Hertz")}, {9, QStringLiteral("Ohms")}, {10, QStringLiteral("Watts")}, {11, QStringLiteral("Kilograms")}, {12, QStringLiteral("Meters")}, {13, QStringLiteral("Meters Squared")}, {14, QStringLiteral("Meters Cubed")}, {15, QStringLiteral("Kilograms per Meter Cubed")}, {16, QStringLiteral("Meters per Second")}, {17, QStringLiteral("Meters per Second Squared")}, {18, QStringLiteral("Newtons")}, {19, QStringLiteral("Joules")}, {20, QStringLiteral("Pascals")}, {21, QStringLiteral("Seconds")}, {22, QStringLiteral("Degrees")}, {23, QStringLiteral("Steradian")}, {24, QStringLiteral("Candela")}, {25, QStringLiteral("Lumens")}, {26, QStringLiteral("Lux")}, {27, QStringLiteral("Ire")}, {28, QStringLiteral("Bytes")}}, R{{0LL, 28LL}, {128LL, 255LL}}, std::nullopt},
            F{QStringLiteral("prefix"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Deci")}, {2, QStringLiteral("Centi")}, {3, QStringLiteral("Milli")}, {4, QStringLiteral("Micro")}, {5, QStringLiteral("Nano")}, {6, QStringLiteral("Pico")}, {7, QStringLiteral("Femto")}, {8, QStringLiteral("Atto")}, {9, QStringLiteral("Zepto")}, {10, QStringLiteral("Yocto")}, {17, QStringLiteral("Deca")}, {18, QStringLiteral("Hecto")}, {19, QStringLiteral("Kilo")}, {20, QStringLiteral("Mega")}, {21, QStringLiteral("Giga")}, {22, QStringLiteral("Tera")}, {23, QStringLiteral("Peta")}, {24, QStringLiteral("Exa")}, {25, QStringLiteral("Zetta")}, {26, QStringLiteral("Yotta")}}, R{{0LL, 10LL}, {17LL, 26LL}}, std::nullopt},
            F{QStringLiteral("range_min"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, L{{-32768, QStringLiteral("Undefined")}}, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("range_max"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, L{{32767, QStringLiteral("Undefined")}}, R{{-32767LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("normal_min"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, L{{-32768, QStringLiteral("Undefined")}}, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("normal_max"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, L{{32767, QStringLiteral("Undefined")}}, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("supports_recording"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("name"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0020, QStringLiteral("QUEUED_MESSAGE"),
        form(M{{
            F{QStringLiteral("status_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Last Message")}, {2, QStringLiteral("Advisory")}, {3, QStringLiteral("Warning")}, {4, QStringLiteral("Error")}}, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00B0, QStringLiteral("LANGUAGE"),
        form(M{},
            M{{
            F{QStringLiteral("language"), QStringLiteral("string"), std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("language"), QStringLiteral("string"), std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0122, QStringLiteral("DEFAULT_SLOT_VALUE"),
        form(M{},
            M{{
            F{QStringLiteral("slot_values"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("slot_offset"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("default_slot_value"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1001, QStringLiteral("RESET_DEVICE"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("reset_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Warm")}, {255, QStringLiteral("Cold")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0400, QStringLiteral("DEVICE_HOURS"),
        form(M{},
            M{{
            F{QStringLiteral("hours"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("hours"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1030, QStringLiteral("CAPTURE_PRESET"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("scene"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65534LL}}, std::nullopt},
            F{QStringLiteral("fade_up_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("fade_down_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("wait_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00F0, QStringLiteral("DMX_START_ADDRESS"),
        form(M{},
            M{{
            F{QStringLiteral("dmx_address"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("dmx_address"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0500, QStringLiteral("DISPLAY_INVERT"),
        form(M{},
            M{{
            F{QStringLiteral("invert_status"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Auto")}}, R{{0LL, 2LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("invert_status"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Auto")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0030, QStringLiteral("STATUS_MESSAGES"),
        form(M{{
            F{QStringLiteral("status_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Last Message")}, {2, QStringLiteral("Advisory")}, {3, QStringLiteral("Warning")}, {4, QStringLiteral("Error")}}, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("messages"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("sub_device"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("status_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("message_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("value1"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("value2"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0031, QStringLiteral("STATUS_ID_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("status_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0032, QStringLiteral("CLEAR_STATUS_ID"),
        std::nullopt,
        form(M{},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0033, QStringLiteral("SUB_DEVICE_STATUS_REPORT_THRESHOLD"),
        form(M{},
            M{{
            F{QStringLiteral("status_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 4LL}, {18LL, 20LL}}, std::nullopt}}}, 3),
        form(M{{
            F{QStringLiteral("status_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {2, QStringLiteral("Advisory")}, {3, QStringLiteral("Warning")}, {4, QStringLiteral("Error")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0201, QStringLiteral("SENSOR_VALUE"),
        form(M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 254LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 254LL}}, std::nullopt},
            F{QStringLiteral("present_value"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("lowest"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("highest"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{-32768LL, 32767LL}}, std::nullopt},
            F{QStringLiteral("recorded"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{-32768LL, 32767LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{255, QStringLiteral("All Sensors")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("sensor_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("present_value"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("lowest"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("highest"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("recorded"), QStringLiteral("int16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0600, QStringLiteral("PAN_INVERT"),
        form(M{},
            M{{
            F{QStringLiteral("invert"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("invert"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00C0, QStringLiteral("SOFTWARE_VERSION_LABEL"),
        form(M{},
            M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00A0, QStringLiteral("LANGUAGE_CAPABILITIES"),
        form(M{},
            M{{
            F{QStringLiteral("languages"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("language"), QStringLiteral("string"), 2, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00C2, QStringLiteral("BOOT_SOFTWARE_VERSION_LABEL"),
        form(M{},
            M{{
            F{QStringLiteral("label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0401, QStringLiteral("LAMP_HOURS"),
        form(M{},
            M{{
            F{QStringLiteral("hours"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("hours"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1031, QStringLiteral("PRESET_PLAYBACK"),
        form(M{},
            M{{
            F{QStringLiteral("mode"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {65535, QStringLiteral("All")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("mode"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {65535, QStringLiteral("All")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00E1, QStringLiteral("DMX_PERSONALITY_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("personality"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("personality"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("slots_required"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("name"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0501, QStringLiteral("DISPLAY_LEVEL"),
        form(M{},
            M{{
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x00E0, QStringLiteral("DMX_PERSONALITY"),
        form(M{},
            M{{
            F{QStringLiteral("current_personality"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("personality_count"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("personality"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0120, QStringLiteral("SLOT_INFO"),
        form(M{},
            M{{
            F{QStringLiteral("slots"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("slot_offset"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("slot_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Primary")}, {1, QStringLiteral("Secondary fine")}, {2, QStringLiteral("Secondary timing")}, {3, QStringLiteral("Secondary speed")}, {4, QStringLiteral("Secondary control")}, {5, QStringLiteral("Secondary index")}, {6, QStringLiteral("Secondary rotation speed")}, {7, QStringLiteral("Secondary rotation index")}, {255, QStringLiteral("Secondary undefined")}}, std::nullopt, std::nullopt}, F{QStringLiteral("slot_label_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Intensity")}, {2, QStringLiteral("Intensity Master")}, {257, QStringLiteral("Pan")}, {258, QStringLiteral("Tilt")}, {513, QStringLiteral("Color Wheel")}, {514, QStringLiteral("Subtractive Color Mixer - Cyan/Blue")}, {515, QStringLiteral("Subtractive Color Mixer - Yellow/Amber")}, {516, QStringLiteral("Subtractive Color Mixer - Magenta")}, {517, QStringLiteral("Additive Color Mixer - Red")}, {518, QStringLiteral("Additive Color Mixer - Green")}, {519, QStringLiteral("Additive Color Mixer - Blue")}, {520, QStringLiteral("Color Temperature Correction")}, {521, QStringLiteral("Color Scroll")}, {528, QStringLiteral("Color Semaphore")}, {529, QStringLiteral("Additive Color Mixer - Amber")}, {530, QStringLiteral("Additive Color Mixer - White")}, {531, QStringLiteral("Additive Color Mixer - Warm White")}, {532, QStringLiteral("Additive Color Mixer - Cool White")}, {533, QStringLiteral("Subtractive Color Mixer - UV")}, {534, QStringLiteral("Hue")}, {535, QStringLiteral("Saturation")}, {769, QStringLiteral("Static gobo wheel")}, {770, QStringLiteral("Rotating gobo wheel")}, {771, QStringLiteral("Prism wheel")}, {772, QStringLiteral("Effects wheel")}, {1025, QStringLiteral("Beam size iris")}, {1026, QStringLiteral("Edge/Lens focus")}, {1027, QStringLiteral("Frost/Diffusion")}, {1028, QStringLiteral("Strobe/Shutter")}, {1029, QStringLiteral("Zoom lens")}, {1030, QStringLiteral("Framing shutter")}, {1031, QStringLiteral("Framing shutter rotation")}, {1032, QStringLiteral("Douser")}, {1033, QStringLiteral("Barn Door")}, {1281, QStringLiteral("Lamp control functions")}, {1282, QStringLiteral("Fixture control channel")}, {1283, QStringLiteral("Overall speed setting applied to multiple or all parameters")}, {1284, QStringLiteral("Macro control")}, {1285, QStringLiteral("Relay or power control")}, {1286, QStringLiteral("Fan control")}, {1287, QStringLiteral("Heater control")}, {1288, QStringLiteral("Fountain water pump control")}, {65535, QStringLiteral("No definition")}}, R{{0LL, 65503LL}, {65535LL, 65535LL}}, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0050, QStringLiteral("SUPPORTED_PARAMETERS"),
        form(M{},
            M{{
            F{QStringLiteral("params"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("param_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0051, QStringLiteral("PARAMETER_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("pid"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("pid"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("pdl_size"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("data_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Not defined")}, {1, QStringLiteral("Bit field")}, {2, QStringLiteral("ASCII")}, {3, QStringLiteral("uint8")}, {4, QStringLiteral("int8")}, {5, QStringLiteral("uint16")}, {6, QStringLiteral("int16")}, {7, QStringLiteral("uint32")}, {8, QStringLiteral("int32")}}, R{{0LL, 8LL}, {128LL, 223LL}}, std::nullopt},
            F{QStringLiteral("command_class"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Get")}, {2, QStringLiteral("Set")}, {3, QStringLiteral("Get and Set")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("unit"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Centigrade")}, {2, QStringLiteral("Volts {DC:")}, {3, QStringLiteral("Volts {AC:Peak}")}, {4, QStringLiteral("Volts {AC:RMS}")}, {5, QStringLiteral("Amps {DC:")}, {6, QStringLiteral("Amps {AC:Peak}")}, {7, QStringLiteral("Amps {AC:RMS}")}, {8, QStringLiteral("Hertz")}, {9, QStringLiteral("Ohms")}, {10, QStringLiteral("Watts")}, {11, QStringLiteral("Kilograms")}, {12, QStringLiteral("Meters")}, {13, QStringLiteral("Meters Squared")}, {14, QStringLiteral("Meters Cubed")}, {15, QStringLiteral("Kilograms per Meter Cubed")}, {16, QStringLiteral("Meters per Second")}, {17, QStringLiteral("Meters per Second Squared")}, {18, QStringLiteral("Newtons")}, {19, QStringLiteral("Joules")}, {20, QStringLiteral("Pascals")}, {21, QStringLiteral("Seconds")}, {22, QStringLiteral("Degrees")}, {23, QStringLiteral("Steradian")}, {24, QStringLiteral("Candela")}, {25, QStringLiteral("Lumens")}, {26, QStringLiteral("Lux")}, {27, QStringLiteral("Ire")}, {28, QStringLiteral("Bytes")}}, R{{0LL, 28LL}, {128LL, 255LL}}, std::nullopt},
            F{QStringLiteral("prefix"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Deci")}, {2, QStringLiteral("Centi")}, {3, QStringLiteral("Milli")}, {4, QStringLiteral("Micro")}, {5, QStringLiteral("Nano")}, {6, QStringLiteral("Pico")}, {7, QStringLiteral("Femto")}, {8, QStringLiteral("Atto")}, {9, QStringLiteral("Zepto")}, {10, QStringLiteral("Yocto")}, {17, QStringLiteral("Deca")}, {18, QStringLiteral("Hecto")}, {19, QStringLiteral("Kilo")}, {20, QStringLiteral("Mega")}, {21, QStringLiteral("Giga")}, {22, QStringLiteral("Tera")}, {23, QStringLiteral("Peta")}, {24, QStringLiteral("Exa")}, {25, QStringLiteral("Zetta")}, {26, QStringLiteral("Yotta")}}, R{{0LL, 10LL}, {17LL, 26LL}}, std::nullopt},
            F{QStringLiteral("min_value"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("max_value"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("default_value"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0601, QStringLiteral("TILT_INVERT"),
        form(M{},
            M{{
            F{QStringLiteral("invert"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("invert"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0060, QStringLiteral("DEVICE_INFO"),
        form(M{},
            M{{
            F{QStringLiteral("protocol_major"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("protocol_minor"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("device_model"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("product_category"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Not declared")}, {256, QStringLiteral("Fixture")}, {257, QStringLiteral("Fixed fixture")}, {258, QStringLiteral("Moving yoke fixture")}, {259, QStringLiteral("Moving mirror fixture")}, {511, QStringLiteral("Fixture other")}, {512, QStringLiteral("Fixture accessory")}, {513, QStringLiteral("Fixture accessory color")}, {514, QStringLiteral("Fixture accessory yoke")}, {515, QStringLiteral("Fixture accessory mirror")}, {516, QStringLiteral("Fixture accessory effect")}, {517, QStringLiteral("Fixture accessory beam")}, {767, QStringLiteral("Fixture accessory other")}, {768, QStringLiteral("Projector")}, {769, QStringLiteral("Projector fixed")}, {770, QStringLiteral("Projector moving yoke")}, {771, QStringLiteral("Projector moving mirror")}, {1023, QStringLiteral("Projector other")}, {1024, QStringLiteral("Atmospheric")}, {1025, QStringLiteral("Atmospheric effect")}, {1026, QStringLiteral("Atmospheric pyro")}, {1279, QStringLiteral("Atmospheric other")}, {1280, QStringLiteral("Dimmer")}, {1281, QStringLiteral("Dimmer AC incandescent")}, {1282, QStringLiteral("Dimmer AC fluorescent")}, {1283, QStringLiteral("Dimmer AC cold cathode")}, {1284, QStringLiteral("Dimmer AC no dim")}, {1285, QStringLiteral("Dimmer AC ELV")}, {1286, QStringLiteral("Dimmer AC other")}, {1287, QStringLiteral("Dimmer DC level")}, {1288, QStringLiteral("Dimmer DC PWM")}, {1289, QStringLiteral("Dimmer DC LED")}, {1535, QStringLiteral("Dimmer other")}, {1536, QStringLiteral("Power")}, {1537, QStringLiteral("Power control")}, {1538, QStringLiteral("Power source")}, {1791, QStringLiteral("Power other")}, {1792, QStringLiteral("Scenic")}, {1793, QStringLiteral("Scenic drive")}, {2047, QStringLiteral("Scenic other")}, {2048, QStringLiteral("Data")}, {2049, QStringLiteral("Data distribution")}, {2050, QStringLiteral("Data conversion")}, {2303, QStringLiteral("Data other")}, {2304, QStringLiteral("A/V")}, {2305, QStringLiteral("A/V audio")}, {2306, QStringLiteral("A/V video")}, {2559, QStringLiteral("AV other")}, {2560, QStringLiteral("Monitor")}, {2561, QStringLiteral("AC line power monitor")}, {2562, QStringLiteral("DC power monitor")}, {2563, QStringLiteral("Environmental monitor")}, {2815, QStringLiteral("Other monitor")}, {28672, QStringLiteral("Control")}, {28673, QStringLiteral("Controller")}, {28674, QStringLiteral("Backup device")}, {28927, QStringLiteral("Other control")}, {28928, QStringLiteral("Test")}, {28929, QStringLiteral("Test equipment")}, {29183, QStringLiteral("Test equipment other")}, {32767, QStringLiteral("Other")}}, R{{0LL, 0LL}, {256LL, 259LL}, {511LL, 517LL}, {767LL, 771LL}, {1023LL, 1026LL}, {1279LL, 1289LL}, {1535LL, 1538LL}, {1791LL, 1793LL}, {2047LL, 2050LL}, {2303LL, 2306LL}, {2559LL, 2563LL}, {2815LL, 2815LL}, {28672LL, 28674LL}, {28927LL, 28929LL}, {29183LL, 29183LL}, {32767LL, 32767LL}, {32768LL, 57343LL}}, std::nullopt},
            F{QStringLiteral("software_version"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt},
            F{QStringLiteral("dmx_footprint"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt},
            F{QStringLiteral("current_personality"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("personality_count"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("dmx_start_address"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt},
            F{QStringLiteral("sub_device_count"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("sensor_count"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0090, QStringLiteral("FACTORY_DEFAULTS"),
        form(M{},
            M{{
            F{QStringLiteral("using_defaults"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0402, QStringLiteral("LAMP_STRIKES"),
        form(M{},
            M{{
            F{QStringLiteral("strikes"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2147483647LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("strikes"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1021, QStringLiteral("SELF_TEST_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("test_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("test_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1010, QStringLiteral("POWER_STATE"),
        form(M{},
            M{{
            F{QStringLiteral("power_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Full Off")}, {1, QStringLiteral("Shutdown")}, {2, QStringLiteral("Standby")}, {255, QStringLiteral("Normal")}}, R{{0LL, 2LL}, {255LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("power_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Full Off")}, {1, QStringLiteral("Shutdown")}, {2, QStringLiteral("Standby")}, {255, QStringLiteral("Normal")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1020, QStringLiteral("PERFORM_SELFTEST"),
        form(M{},
            M{{
            F{QStringLiteral("tests_active"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("test_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Off")}, {255, QStringLiteral("All")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0121, QStringLiteral("SLOT_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("slot_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("slot_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("name"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0070, QStringLiteral("PRODUCT_DETAIL_ID_LIST"),
        form(M{},
            M{{
            F{QStringLiteral("detail_ids"), QStringLiteral("group"), std::nullopt, 6, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("detail_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Not declared")}, {1, QStringLiteral("Arc Lamp")}, {2, QStringLiteral("Metal Halide Lamp")}, {3, QStringLiteral("Incandescent Lamp")}, {4, QStringLiteral("LED")}, {5, QStringLiteral("Fluorescent")}, {6, QStringLiteral("Cold Cathode")}, {7, QStringLiteral("Electro-luminescent")}, {8, QStringLiteral("Laser")}, {9, QStringLiteral("Flash Tube")}, {256, QStringLiteral("Color Scroller")}, {257, QStringLiteral("Color Wheel")}, {258, QStringLiteral("Color Changer {Semaphore:or other type}")}, {259, QStringLiteral("Iris")}, {260, QStringLiteral("Dimming Shuttle")}, {261, QStringLiteral("Profile Shuttle")}, {262, QStringLiteral("Barndoor Shuttle")}, {263, QStringLiteral("Effects Disc")}, {264, QStringLiteral("Gobo Rotator")}, {512, QStringLiteral("Video")}, {513, QStringLiteral("Slide")}, {514, QStringLiteral("Film")}, {515, QStringLiteral("Oil Wheel")}, {516, QStringLiteral("LCD Gate")}, {768, QStringLiteral("Fogger, Glycol")}, {769, QStringLiteral("Fogger, Mineral Oil")}, {770, QStringLiteral("Fogger, Water")}, {771, QStringLiteral("Dry Ice/ Carbon Dioxide Device")}, {772, QStringLiteral("Nitrogen based")}, {773, QStringLiteral("Bubble or Foam Machine")}, {774, QStringLiteral("Propane Flame")}, {775, QStringLiteral("Other Flame")}, {776, QStringLiteral("Scents")}, {777, QStringLiteral("Snow Machine")}, {778, QStringLiteral("Water Jet")}, {779, QStringLiteral("Wind Machine")}, {780, QStringLiteral("Confetti Machine")}, {781, QStringLiteral("Hazard {Any:form of pyrotechnic control or device.}")}, {1024, QStringLiteral("Phase Control")}, {1025, QStringLiteral("Phase Angle")}, {1026, QStringLiteral("Sine")}, {1027, QStringLiteral("PWM")}, {1028, QStringLiteral("DC")}, {1029, QStringLiteral("HF Ballast")}, {1030, QStringLiteral("HFHV Neon/Argon")}, {1031, QStringLiteral("HFHV Electroluminscent")}, {1032, QStringLiteral("Metal Halide Ballast")}, {1033, QStringLiteral("Bit Angle Modulation")}, {1034, QStringLiteral("Frequency Modulation")}, {1035, QStringLiteral("High Frequency 12V")}, {1036, QStringLiteral("Mechanical Relay")}, {1037, QStringLiteral("Electronic Relay")}, {1038, QStringLiteral("Electronic Switch")}, {1039, QStringLiteral("Contactor")}, {1280, QStringLiteral("Mirror Ball Rotator")}, {1281, QStringLiteral("Other Rotator")}, {1282, QStringLiteral("Kabuki Drop")}, {1283, QStringLiteral("Curtain")}, {1284, QStringLiteral("Line Set")}, {1285, QStringLiteral("Motor Control")}, {1286, QStringLiteral("Damper Control")}, {1536, QStringLiteral("Splitter")}, {1537, QStringLiteral("Ethernet Node")}, {1538, QStringLiteral("DMX512 Merger")}, {1539, QStringLiteral("Data Patch")}, {1540, QStringLiteral("Wireless link")}, {1793, QStringLiteral("Protocol Converter")}, {1794, QStringLiteral("DMX512 to DC Voltage")}, {1795, QStringLiteral("DC Voltage to DMX512")}, {1796, QStringLiteral("Switch Panel")}, {2048, QStringLiteral("Router")}, {2049, QStringLiteral("Fader, Single Channel")}, {2050, QStringLiteral("Mixer, Multi Channel")}, {2304, QStringLiteral("Manual Changeover")}, {2305, QStringLiteral("Auto Changeover")}, {2306, QStringLiteral("Test Device")}, {2560, QStringLiteral("GFI / RCD Device")}, {2561, QStringLiteral("Battery")}, {2562, QStringLiteral("Controllable Breaker")}, {32767, QStringLiteral("Other Device")}}, R{{0LL, 9LL}, {256LL, 264LL}, {512LL, 516LL}, {768LL, 781LL}, {1024LL, 1039LL}, {1280LL, 1286LL}, {1536LL, 1540LL}, {1792LL, 1796LL}, {2048LL, 2050LL}, {2304LL, 2306LL}, {2560LL, 2562LL}, {32767LL, 32767LL}, {32768LL, 57343LL}}, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0602, QStringLiteral("PAN_TILT_SWAP"),
        form(M{},
            M{{
            F{QStringLiteral("swap"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("swap"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1040, QStringLiteral("IDENTIFY_MODE"),
        form(M{},
            M{{
            F{QStringLiteral("identify_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 0LL}, {255LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("identify_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Quiet")}, {255, QStringLiteral("Loud")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1041, QStringLiteral("PRESET_INFO"),
        form(M{},
            M{{
            F{QStringLiteral("level_field_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("preset_sequence_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("split_times_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("fail_infinite_delay_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("fail_infinite_hold_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("startup_infinite_hold_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("max_scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_preset_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_preset_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_preset_wait_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_preset_wait_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_fail_delay_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_fail_delay_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_fail_hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_fail_hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_startup_delay_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_startup_delay_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("min_startup_hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("max_startup_hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, R{{0LL, 65535LL}}, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1042, QStringLiteral("PRESET_STATUS"),
        form(M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65534LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65534LL}}, std::nullopt},
            F{QStringLiteral("up_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("down_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("wait_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("programmed"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Not Programmed")}, {1, QStringLiteral("Programmed")}, {2, QStringLiteral("Read Only")}}, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65534LL}}, std::nullopt},
            F{QStringLiteral("up_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("down_fade_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("wait_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("clear_preset"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1043, QStringLiteral("PRESET_MERGEMODE"),
        form(M{},
            M{{
            F{QStringLiteral("merge_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Default")}, {1, QStringLiteral("HTP")}, {2, QStringLiteral("LTP")}, {3, QStringLiteral("DMX Only")}, {255, QStringLiteral("Other")}}, R{{0LL, 3LL}, {255LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("merge_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Default")}, {1, QStringLiteral("HTP")}, {2, QStringLiteral("LTP")}, {3, QStringLiteral("DMX Only")}, {255, QStringLiteral("Other")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x1044, QStringLiteral("POWER_ON_SELF_TEST"),
        form(M{},
            M{{
            F{QStringLiteral("power_on_self_test"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("power_on_self_test"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0140, QStringLiteral("DMX_BLOCK_ADDRESS"),
        form(M{},
            M{{
            F{QStringLiteral("sub_device_footprint"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt},
            F{QStringLiteral("base_dmx_address"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("base_dmx_address"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 512LL}}, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0141, QStringLiteral("DMX_FAIL_MODE"),
        form(M{},
            M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("loss_of_signal_delay"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Fixed Level")}}, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("loss_of_signal_delay"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0142, QStringLiteral("DMX_STARTUP_MODE"),
        form(M{},
            M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("startup_delay"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("scene_number"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Fixed Level")}}, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("startup_delay"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("hold_time"), QStringLiteral("uint16"), std::nullopt, std::nullopt, -1, L{{65535, QStringLiteral("Infinite")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("level"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0340, QStringLiteral("DIMMER_INFO"),
        form(M{},
            M{{
            F{QStringLiteral("minimum_level_lower"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("minimum_level_upper"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("maximum_level_lower"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("maximum_level_upper"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("number_curves_supported"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("levels_resolution"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 16LL}}, std::nullopt},
            F{QStringLiteral("split_levels_supported"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0341, QStringLiteral("MINIMUM_LEVEL"),
        form(M{},
            M{{
            F{QStringLiteral("minimum_level_increasing"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("minimum_level_decreasing"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("on_below_minimum"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("minimum_level_increasing"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("minimum_level_decreasing"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("on_below_minimum"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0342, QStringLiteral("MAXIMUM_LEVEL"),
        form(M{},
            M{{
            F{QStringLiteral("maximum_level"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 65535LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("maximum_level"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0343, QStringLiteral("CURVE"),
        form(M{},
            M{{
            F{QStringLiteral("current_curve"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("number_curves"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("curve"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0344, QStringLiteral("CURVE_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("curve_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("curve_number"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("curve_description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0345, QStringLiteral("OUTPUT_RESPONSE_TIME"),
        form(M{},
            M{{
            F{QStringLiteral("current_response_time"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("number_response_options"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("response_time"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0346, QStringLiteral("OUTPUT_RESPONSE_TIME_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("response_time"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("response_time"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("response_time_description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0347, QStringLiteral("MODULATION_FREQUENCY"),
        form(M{},
            M{{
            F{QStringLiteral("current_modulation_frequency"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("number_modulation_frequencies"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("modulation_frequency"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0348, QStringLiteral("MODULATION_FREQUENCY_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("modulation_frequency"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("modulation_frequency"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("frequency"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("modulation_frequency_description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0440, QStringLiteral("BURN_IN"),
        form(M{},
            M{{
            F{QStringLiteral("hours_remaining"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 255LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("hours"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0640, QStringLiteral("LOCK_PIN"),
        form(M{},
            M{{
            F{QStringLiteral("pin_code"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 9999LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("new_pin_code"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 9999LL}}, std::nullopt},
            F{QStringLiteral("current_pin_code"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 9999LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0641, QStringLiteral("LOCK_STATE"),
        form(M{},
            M{{
            F{QStringLiteral("current_lock_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Unlocked")}}, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("number_of_lock_states"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("pin_code"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 9999LL}}, std::nullopt},
            F{QStringLiteral("lock_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Unlocked")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0642, QStringLiteral("LOCK_STATE_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("lock_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("lock_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("lock_state_description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0900, QStringLiteral("ENDPOINT_LIST"),
        form(M{},
            M{{
            F{QStringLiteral("list_change_number"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("endpoints"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}, F{QStringLiteral("endpoint_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Virtual Endpoint")}, {1, QStringLiteral("Physical Endpoint")}}, R{{0LL, 1LL}}, std::nullopt}}}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0901, QStringLiteral("ENDPOINT_LIST_CHANGE"),
        form(M{},
            M{{
            F{QStringLiteral("list_change_number"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0902, QStringLiteral("IDENTIFY_ENDPOINT"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("identify_state"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("identify_state"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0903, QStringLiteral("ENDPOINT_TO_UNIVERSE"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("universe"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Unpatched")}, {65535, QStringLiteral("Composite")}}, R{{0LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("universe"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Unpatch")}}, R{{0LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0904, QStringLiteral("ENDPOINT_MODE"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("endpoint_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Disabled")}, {1, QStringLiteral("Input")}, {2, QStringLiteral("Output")}}, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("endpoint_mode"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Disable")}, {1, QStringLiteral("Input")}, {2, QStringLiteral("Output")}}, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0905, QStringLiteral("ENDPOINT_LABEL"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("endpoint_label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("endpoint_label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0906, QStringLiteral("RDM_TRAFFIC_ENABLE"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("rdm_enabled"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("rdm_enabled"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0907, QStringLiteral("DISCOVERY_STATE"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("device_count"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Incomplete")}, {65535, QStringLiteral("Unknown")}}, R{{0LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("discovery_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Incomplete")}, {1, QStringLiteral("Incremental")}, {2, QStringLiteral("Full")}, {4, QStringLiteral("Completed")}}, R{{0LL, 2LL}, {4LL, 4LL}, {128LL, 223LL}}, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("discovery_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Incremental")}, {2, QStringLiteral("Full")}, {4, QStringLiteral("Stop")}}, R{{1LL, 2LL}, {4LL, 4LL}, {128LL, 223LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0908, QStringLiteral("BACKGROUND_DISCOVERY"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("background_discovery"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("background_discovery"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0909, QStringLiteral("ENDPOINT_TIMING"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("current_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("number_of_settings"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("timing_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{65535, QStringLiteral("All Endpoints")}}, R{{1LL, 63999LL}, {65535LL, 65535LL}}, std::nullopt}}}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090A, QStringLiteral("ENDPOINT_TIMING_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("timing_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("timing_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 255LL}}, std::nullopt},
            F{QStringLiteral("description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090B, QStringLiteral("ENDPOINT_RESPONDERS"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("list_change_number"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("uids"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090C, QStringLiteral("ENDPOINT_RESPONDER_LIST_CHANGE"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("list_change_number"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090D, QStringLiteral("BINDING_CONTROL_FIELDS"),
        form(M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{{
            F{QStringLiteral("endpoint_id"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 63999LL}}, std::nullopt},
            F{QStringLiteral("uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("control_bits"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("binding_uid"), QStringLiteral("uid"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No Information Present")}}, std::nullopt, std::nullopt}}}, 0),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090E, QStringLiteral("BACKGROUND_QUEUED_STATUS_POLICY"),
        form(M{},
            M{{
            F{QStringLiteral("current_policy_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Advisory")}, {2, QStringLiteral("Warning")}, {3, QStringLiteral("Error")}}, R{{0LL, 255LL}}, std::nullopt},
            F{QStringLiteral("num_policy_settings"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("policy"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Advisory")}, {2, QStringLiteral("Warning")}, {3, QStringLiteral("Error")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x090F, QStringLiteral("BACKGROUND_QUEUED_STATUS_POLICY_DESCRIPTION"),
        form(M{{
            F{QStringLiteral("policy_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("None")}, {1, QStringLiteral("Advisory")}, {2, QStringLiteral("Warning")}, {3, QStringLiteral("Error")}}, R{{0LL, 255LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("policy_setting"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("description"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0800, QStringLiteral("COMPONENT_SCOPE"),
        form(M{{
            F{QStringLiteral("scope_slot"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65535LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("scope_slot"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("scope_string"), QStringLiteral("string"), std::nullopt, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("static_config_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static config")}, {1, QStringLiteral("Static config IPv4")}, {2, QStringLiteral("Static config IPv6")}}, R{{0LL, 2LL}}, std::nullopt},
            F{QStringLiteral("static_broker_ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker IPv4 address")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("static_broker_ipv6_address"), QStringLiteral("ipv6"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker IPv6 address")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("static_broker_port"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker port")}}, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("scope_slot"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 65535LL}}, std::nullopt},
            F{QStringLiteral("scope_string"), QStringLiteral("string"), std::nullopt, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("static_config_type"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static config")}, {1, QStringLiteral("Static config IPv4")}, {2, QStringLiteral("Static config IPv6")}}, R{{0LL, 2LL}}, std::nullopt},
            F{QStringLiteral("static_broker_ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker IPv4 address")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("static_broker_ipv6_address"), QStringLiteral("ipv6"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker IPv6 address")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("static_broker_port"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No static broker port")}}, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0801, QStringLiteral("SEARCH_DOMAIN"),
        form(M{},
            M{{
            F{QStringLiteral("search_domain"), QStringLiteral("string"), 0, 231, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("search_domain"), QStringLiteral("string"), 0, 231, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0802, QStringLiteral("TCP_COMMS_STATUS"),
        form(M{},
            M{{
            F{QStringLiteral("comms_statuses"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("scope_string"), QStringLiteral("string"), std::nullopt, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("broker_ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No IPv4 Connection")}}, std::nullopt, std::nullopt}, F{QStringLiteral("broker_ipv6_address"), QStringLiteral("ipv6"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No IPv6 Connection")}}, std::nullopt, std::nullopt}, F{QStringLiteral("broker_port"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, F{QStringLiteral("unhealthy_tcp_events"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}}}, 0),
        form(M{{
            F{QStringLiteral("scope_string"), QStringLiteral("string"), std::nullopt, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0803, QStringLiteral("BROKER_STATUS"),
        form(M{},
            M{{
            F{QStringLiteral("set_allowed"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("broker_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Disabled")}, {1, QStringLiteral("Active")}, {2, QStringLiteral("Standby")}}, R{{0LL, 2LL}}, std::nullopt}}}, 0),
        form(M{{
            F{QStringLiteral("broker_state"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Disabled")}, {1, QStringLiteral("Active")}}, R{{0LL, 1LL}}, std::nullopt}}},
            M{}, 0),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0700, QStringLiteral("LIST_INTERFACES"),
        form(M{},
            M{{
            F{QStringLiteral("interfaces"), QStringLiteral("group"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Fs{F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}, F{QStringLiteral("interface_hardware_type"), QStringLiteral("uint16"), std::nullopt, std::nullopt, std::nullopt, L{{1, QStringLiteral("Ethernet")}}, R{{0LL, 65535LL}}, std::nullopt}}}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0701, QStringLiteral("INTERFACE_LABEL"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("interface_label"), QStringLiteral("string"), std::nullopt, 32, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0702, QStringLiteral("INTERFACE_HARDWARE_ADDRESS_TYPE1"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("hardware_address"), QStringLiteral("mac"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0703, QStringLiteral("IPV4_DHCP_MODE"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("dhcp"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt},
            F{QStringLiteral("dhcp"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0704, QStringLiteral("IPV4_ZEROCONF_MODE"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("zeroconf"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt},
            F{QStringLiteral("zeroconf"), QStringLiteral("bool"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0705, QStringLiteral("IPV4_CURRENT_ADDRESS"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("IPv4 Unconfigured")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("netmask"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 32LL}}, std::nullopt},
            F{QStringLiteral("dhcp_status"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("Inactive")}, {1, QStringLiteral("Active")}, {2, QStringLiteral("Unknown")}}, std::nullopt, std::nullopt}}}, 2),
        std::nullopt,
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0706, QStringLiteral("IPV4_STATIC_ADDRESS"),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("IPv4 Unconfigured")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("netmask"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 32LL}}, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt},
            F{QStringLiteral("ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("IPv4 Unconfigured")}}, std::nullopt, std::nullopt},
            F{QStringLiteral("netmask"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 32LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0709, QStringLiteral("INTERFACE_APPLY_CONFIGURATION"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0707, QStringLiteral("INTERFACE_RENEW_DHCP"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x0708, QStringLiteral("INTERFACE_RELEASE_DHCP"),
        std::nullopt,
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{1LL, 4294967040LL}}, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x070A, QStringLiteral("IPV4_DEFAULT_ROUTE"),
        form(M{},
            M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No Default Route")}}, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("interface_identifier"), QStringLiteral("uint32"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No Default Route")}}, R{{0LL, 4294967040LL}}, std::nullopt},
            F{QStringLiteral("ipv4_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("No Default Route")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x070B, QStringLiteral("DNS_IPV4_NAME_SERVER"),
        form(M{{
            F{QStringLiteral("name_server_index"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2LL}}, std::nullopt}}},
            M{{
            F{QStringLiteral("name_server_index"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            F{QStringLiteral("name_server_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("IPv4 Unconfigured")}}, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("name_server_index"), QStringLiteral("uint8"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, R{{0LL, 2LL}}, std::nullopt},
            F{QStringLiteral("name_server_address"), QStringLiteral("ipv4"), std::nullopt, std::nullopt, std::nullopt, L{{0, QStringLiteral("IPv4 Unconfigured")}}, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x070C, QStringLiteral("DNS_HOSTNAME"),
        form(M{},
            M{{
            F{QStringLiteral("dns_hostname"), QStringLiteral("string"), 1, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("dns_hostname"), QStringLiteral("string"), 1, 63, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    e.push_back(RdmPidTableEntry{0x070D, QStringLiteral("DNS_DOMAIN_NAME"),
        form(M{},
            M{{
            F{QStringLiteral("dns_domain_name"), QStringLiteral("string"), std::nullopt, 231, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}, 2),
        form(M{{
            F{QStringLiteral("dns_domain_name"), QStringLiteral("string"), std::nullopt, 231, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
            M{}, 1),
        std::nullopt});
    return e;
}

} // namespace kl
// clang-format on
