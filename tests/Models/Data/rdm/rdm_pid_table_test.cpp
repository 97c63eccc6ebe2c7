// The built-in RDM parameter table: its shape, its agreement with the published E1.20 /
// E1.37 / E1.33 parameter numbers, names and data widths, the decoded records, the dummy
// answers and the records' text forms.

#include "Controllers/Helpers/logs.h"
#include "Models/Data/rdm/raw_rdm_pid_definitions.h"
#include "Models/Data/rdm/rdm_pid_table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace kl;

namespace {

// Fixed width of a field list: the sum of the widths of its numeric and address fields
// (strings and groups are counted apart).
int fixedWidth(const std::vector<RdmPidFieldMap>& items) {
    static const std::map<QString, int> widths{{"uint8", 1}, {"bool", 1},   {"uint16", 2},
                                               {"int16", 2}, {"uint32", 4}, {"ipv4", 4},
                                               {"ipv6", 16}, {"mac", 6},    {"uid", 6}};
    int w = 0;
    for (const auto& f : items) {
        if (auto it = widths.find(f.type); it != widths.end()) w += it->second;
    }
    return w;
}

QList<quint8> dummyGetData(int pid) {
    QList<quint8> bytes;
    const auto def = RDMRawPidDefinition::lookup(pid);
    if (def && def->getResponse) {
        for (const auto& item : def->getResponse->items)
            item.addTestResponse(bytes);
    }
    return bytes;
}

struct CapturedLogs {
    std::vector<QString> lines;
    std::function<void(const LogRecord&)> previous;
    LogLevel previousLevel;
    CapturedLogs() {
        previousLevel = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { lines.push_back(r.message); });
    }
    ~CapturedLogs() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(previousLevel);
    }
};

} // namespace

TEST(RdmPidTable, ShapeOrderAndFreshCopies) {
    const RDM_TEST_DATA a;
    const RDM_TEST_DATA b;
    ASSERT_EQ(a.entries.size(), 109u);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_NE(&a.entries[0], &b.entries[0]);
    EXPECT_EQ(a.entries.front().name, "WDMX_DMX_TO_RDM_RATIO");
    EXPECT_EQ(a.entries.front().value, 0x8300);
    EXPECT_EQ(a.entries.back().name, "DNS_DOMAIN_NAME");
    EXPECT_EQ(a.entries.back().value, 0x070D);
    // Positions are kept, not sorted: 0x0709 stands before 0x0707 and 0x0708.
    EXPECT_EQ(a.entries[102].value, 0x0709);
    EXPECT_EQ(a.entries[103].value, 0x0707);
    EXPECT_EQ(a.entries[91].name, "COMPONENT_SCOPE");

    std::set<int> numbers;
    std::set<QString> names;
    int getAndSet = 0, getOnly = 0, setOnly = 0, discovery = 0;
    for (const auto& e : a.entries) {
        numbers.insert(e.value);
        names.insert(e.name);
        if (e.discovery) {
            ++discovery;
            EXPECT_FALSE(e.get || e.set) << e.name.toStdString();
        } else if (e.get && e.set) {
            ++getAndSet;
        } else if (e.get) {
            ++getOnly;
        } else if (e.set) {
            ++setOnly;
        }
    }
    EXPECT_EQ(numbers.size(), 109u);
    EXPECT_EQ(names.size(), 109u);
    EXPECT_EQ(getAndSet, 61);
    EXPECT_EQ(getOnly, 38);
    EXPECT_EQ(setOnly, 7);
    EXPECT_EQ(discovery, 3);
}

// The published parameter numbers and names, and the fixed width of each GET response and
// SET request that has one, from the standards themselves (checked by hand against E1.20-2010,
// E1.37-1, E1.37-2, E1.37-7 and E1.33). -1: the form is absent.
TEST(RdmPidTable, AgreesWithThePublishedParameters) {
    struct Known {
        int pid;
        const char* name;
        int getResponseWidth;
        int setRequestWidth;
    };
    const Known known[] = {
        {0x0010, "PROXIED_DEVICES", 0, -1},
        {0x0011, "PROXIED_DEVICE_COUNT", 3, -1},
        {0x0015, "COMMS_STATUS", 6, 0},
        {0x0020, "QUEUED_MESSAGE", 0, -1},
        {0x0030, "STATUS_MESSAGES", 0, -1},
        {0x0031, "STATUS_ID_DESCRIPTION", 0, -1},
        {0x0032, "CLEAR_STATUS_ID", -1, 0},
        {0x0033, "SUB_DEVICE_STATUS_REPORT_THRESHOLD", 1, 1},
        {0x0050, "SUPPORTED_PARAMETERS", 0, -1},
        {0x0051, "PARAMETER_DESCRIPTION", 20, -1},
        {0x0060, "DEVICE_INFO", 19, -1},
        {0x0070, "PRODUCT_DETAIL_ID_LIST", 0, -1},
        {0x0080, "DEVICE_MODEL_DESCRIPTION", 0, -1},
        {0x0081, "MANUFACTURER_LABEL", 0, -1},
        {0x0082, "DEVICE_LABEL", 0, 0},
        {0x0090, "FACTORY_DEFAULTS", 1, 0},
        {0x00A0, "LANGUAGE_CAPABILITIES", 0, -1},
        {0x00B0, "LANGUAGE", 0, 0},
        {0x00C0, "SOFTWARE_VERSION_LABEL", 0, -1},
        {0x00C1, "BOOT_SOFTWARE_VERSION_ID", 4, -1},
        {0x00C2, "BOOT_SOFTWARE_VERSION_LABEL", 0, -1},
        {0x00E0, "DMX_PERSONALITY", 2, 1},
        {0x00E1, "DMX_PERSONALITY_DESCRIPTION", 3, -1},
        {0x00F0, "DMX_START_ADDRESS", 2, 2},
        {0x0120, "SLOT_INFO", 0, -1},
        {0x0121, "SLOT_DESCRIPTION", 2, -1},
        {0x0122, "DEFAULT_SLOT_VALUE", 0, -1},
        {0x0140, "DMX_BLOCK_ADDRESS", 4, 2},
        {0x0141, "DMX_FAIL_MODE", 7, 7},
        {0x0142, "DMX_STARTUP_MODE", 7, 7},
        {0x0200, "SENSOR_DEFINITION", 13, -1},
        {0x0201, "SENSOR_VALUE", 9, 1},
        {0x0202, "RECORD_SENSORS", -1, 1},
        {0x0340, "DIMMER_INFO", 11, -1},
        {0x0341, "MINIMUM_LEVEL", 5, 5},
        {0x0342, "MAXIMUM_LEVEL", 2, 2},
        {0x0343, "CURVE", 2, 1},
        {0x0344, "CURVE_DESCRIPTION", 1, -1},
        {0x0345, "OUTPUT_RESPONSE_TIME", 2, 1},
        {0x0346, "OUTPUT_RESPONSE_TIME_DESCRIPTION", 1, -1},
        {0x0347, "MODULATION_FREQUENCY", 2, 1},
        {0x0348, "MODULATION_FREQUENCY_DESCRIPTION", 5, -1},
        {0x0400, "DEVICE_HOURS", 4, 4},
        {0x0401, "LAMP_HOURS", 4, 4},
        {0x0402, "LAMP_STRIKES", 4, 4},
        {0x0403, "LAMP_STATE", 1, 1},
        {0x0404, "LAMP_ON_MODE", 1, 1},
        {0x0405, "DEVICE_POWER_CYCLES", 4, 4},
        {0x0440, "BURN_IN", 1, 1},
        {0x0500, "DISPLAY_INVERT", 1, 1},
        {0x0501, "DISPLAY_LEVEL", 1, 1},
        {0x0600, "PAN_INVERT", 1, 1},
        {0x0601, "TILT_INVERT", 1, 1},
        {0x0602, "PAN_TILT_SWAP", 1, 1},
        {0x0603, "REAL_TIME_CLOCK", 7, 7},
        {0x0640, "LOCK_PIN", 2, 4},
        {0x0641, "LOCK_STATE", 2, 3},
        {0x0642, "LOCK_STATE_DESCRIPTION", 1, -1},
        {0x0700, "LIST_INTERFACES", 0, -1},
        {0x0701, "INTERFACE_LABEL", 4, -1},
        {0x0702, "INTERFACE_HARDWARE_ADDRESS_TYPE1", 10, -1},
        {0x0703, "IPV4_DHCP_MODE", 5, 5},
        {0x0704, "IPV4_ZEROCONF_MODE", 5, 5},
        {0x0705, "IPV4_CURRENT_ADDRESS", 10, -1},
        {0x0706, "IPV4_STATIC_ADDRESS", 9, 9},
        {0x0707, "INTERFACE_RENEW_DHCP", -1, 4},
        {0x0708, "INTERFACE_RELEASE_DHCP", -1, 4},
        {0x0709, "INTERFACE_APPLY_CONFIGURATION", -1, 4},
        {0x070A, "IPV4_DEFAULT_ROUTE", 8, 8},
        {0x070B, "DNS_IPV4_NAME_SERVER", 5, 5},
        {0x070C, "DNS_HOSTNAME", 0, 0},
        {0x070D, "DNS_DOMAIN_NAME", 0, 0},
        {0x0800, "COMPONENT_SCOPE", 25, 25},
        {0x0801, "SEARCH_DOMAIN", 0, 0},
        {0x0802, "TCP_COMMS_STATUS", 0, 0},
        {0x0803, "BROKER_STATUS", 2, 1},
        {0x0900, "ENDPOINT_LIST", 4, -1},
        {0x0901, "ENDPOINT_LIST_CHANGE", 4, -1},
        {0x0902, "IDENTIFY_ENDPOINT", 3, 3},
        {0x0903, "ENDPOINT_TO_UNIVERSE", 4, 4},
        {0x0904, "ENDPOINT_MODE", 3, 3},
        {0x0905, "ENDPOINT_LABEL", 2, 2},
        {0x0906, "RDM_TRAFFIC_ENABLE", 3, 3},
        {0x0907, "DISCOVERY_STATE", 5, 3},
        {0x0908, "BACKGROUND_DISCOVERY", 3, 3},
        {0x0909, "ENDPOINT_TIMING", 4, 3},
        {0x090A, "ENDPOINT_TIMING_DESCRIPTION", 1, -1},
        {0x090B, "ENDPOINT_RESPONDERS", 6, -1},
        {0x090C, "ENDPOINT_RESPONDER_LIST_CHANGE", 6, -1},
        {0x090D, "BINDING_CONTROL_FIELDS", 16, -1},
        {0x090E, "BACKGROUND_QUEUED_STATUS_POLICY", 2, 1},
        {0x090F, "BACKGROUND_QUEUED_STATUS_POLICY_DESCRIPTION", 1, -1},
        {0x1000, "IDENTIFY_DEVICE", 1, 1},
        {0x1001, "RESET_DEVICE", -1, 1},
        {0x1010, "POWER_STATE", 1, 1},
        {0x1020, "PERFORM_SELFTEST", 1, 1},
        {0x1021, "SELF_TEST_DESCRIPTION", 1, -1},
        {0x1030, "CAPTURE_PRESET", -1, 8},
        {0x1031, "PRESET_PLAYBACK", 3, 3},
        {0x1040, "IDENTIFY_MODE", 1, 1},
        {0x1041, "PRESET_INFO", 32, -1},
        {0x1042, "PRESET_STATUS", 9, 9},
        {0x1043, "PRESET_MERGEMODE", 1, 1},
        {0x1044, "POWER_ON_SELF_TEST", 1, 1},
    };
    const RDM_TEST_DATA table;
    for (const auto& k : known) {
        SCOPED_TRACE(k.name);
        const auto* e = table.find(k.pid);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, k.name);
        EXPECT_EQ(e->get ? fixedWidth(e->get->response.items) : -1, k.getResponseWidth);
        EXPECT_EQ(e->set ? fixedWidth(e->set->request.items) : -1, k.setRequestWidth);
    }
    for (int pid : {1, 2, 3})
        EXPECT_TRUE(table.find(pid)->discovery.has_value());
    // No text the standards bound at 32 may come out longer; the network names keep theirs.
    const auto* label = table.find(0x0082);
    EXPECT_EQ(label->get->response.items.at(0).maxSize, 32);
    EXPECT_EQ(table.find(0x070C)->get->response.items.at(0).maxSize, 63);
    EXPECT_EQ(table.find(0x070D)->get->response.items.at(0).maxSize, 231);
}

TEST(RdmPidTable, ProductCategoriesEveryLabelInRange) {
    const RDM_TEST_DATA table;
    const auto& items = table.find(0x0060)->get->response.items;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [](const auto& f) { return f.name == "product_category"; });
    ASSERT_NE(found, items.end());
    const auto& item = *found;
    ASSERT_TRUE(item.labels && item.ranges);
    ASSERT_EQ(item.labels->size(), 61u);
    EXPECT_EQ(item.labels->front(), (RdmPidLabel{0, "Not declared"}));
    EXPECT_EQ(item.labels->back(), (RdmPidLabel{0x7FFF, "Other"}));
    for (const auto& label : *item.labels) {
        bool inside = false;
        for (const auto& r : *item.ranges)
            inside = inside || (r.min <= label.value && label.value <= r.max);
        EXPECT_TRUE(inside) << label.value << " " << label.text.toStdString();
    }
}

TEST(RdmPidTable, RecordsDecodeForms) {
    const auto record = RDMRawPidDefinition::lookup(0x0202); // RECORD_SENSORS: SET only
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->getRequest || record->getResponse);
    EXPECT_TRUE(record->setRequest && record->setResponse);
    const auto mute = RDMRawPidDefinition::lookup(0x0002);
    EXPECT_FALSE(mute->getRequest || mute->getResponse || mute->setRequest || mute->setResponse);
    const auto info = RDMRawPidDefinition::lookup(0x0060);
    ASSERT_TRUE(info->getRequest);
    EXPECT_TRUE(info->getRequest->items.empty());
    const auto slotInfo = RDMRawPidDefinition::lookup(0x0120);
    ASSERT_EQ(slotInfo->getResponse->items.size(), 1u);
    EXPECT_EQ(slotInfo->getResponse->items[0].type, "group");
    EXPECT_FALSE(RDMRawPidDefinition::lookup(0x4242));
    // Signed sensor values stay signed.
    EXPECT_EQ(RDMRawPidDefinition::lookup(0x0201)->getResponse->items.at(1).type, "int16");
}

// Dummy answers have every field's wire width and keep a text inside its size bounds, so a
// reader that checks widths and bounds accepts them.
TEST(RdmPidTable, DummyAnswersHaveWireWidths) {
    EXPECT_EQ(dummyGetData(0x0060), QList<quint8>(19, 0));
    EXPECT_EQ(dummyGetData(0x00F0), QList<quint8>(2, 0));
    const QByteArray dummy("DUMMY DATA");
    EXPECT_EQ(dummyGetData(0x0082), QList<quint8>(dummy.begin(), dummy.end()));
    EXPECT_EQ(dummyGetData(0x00B0), (QList<quint8>{'D', 'U'})); // "max_size" 2
    EXPECT_EQ(dummyGetData(0x0705), QList<quint8>(10, 0));      // id, address, mask, status
    EXPECT_EQ(dummyGetData(0x0702), QList<quint8>(10, 0));      // id, type, MAC
    EXPECT_EQ(dummyGetData(0x0120), QList<quint8>(5, 0));       // one slot of the group
    EXPECT_EQ(dummyGetData(0x0700), QList<quint8>(6, 0));       // one interface
    EXPECT_EQ(dummyGetData(0x090D), QList<quint8>(16, 0));      // two UIDs
    EXPECT_EQ(dummyGetData(0x00A0), (QList<quint8>{'D', 'U'})); // one two-letter code
    EXPECT_EQ(dummyGetData(0x0020), QList<quint8>());           // no response fields
    // A DNS host name of at least one letter.
    EXPECT_EQ(dummyGetData(0x070C).size(), 10);
}

TEST(RdmPidTable, UnknownTypeWarns) {
    CapturedLogs logs;
    QList<quint8> bytes;
    RDMRawPidDefinitionRequestItem item{"x", "float", {}, {}, {}, {}, {}};
    item.addTestResponse(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0], "Unknown type in addTestResponse: float");
}

TEST(RdmPidTable, TextForms) {
    const auto identify = RDMRawPidDefinition::lookup(0x1000);
    const QString item =
        "RDMRawPidDefinitionRequestItem { \n   name: identify_state,\n  type: bool,\n"
        "  maxSize: null,\n  labels: null,\n  ranges: null,\n}";
    const QString expected =
        "RDMRawPidDefinition { \n   id: 4096,\n  name: IDENTIFY_DEVICE,\n"
        "  getRequest: class RDMRawPidDefinitionRequest {\n  items: [],\n},\n"
        "  getResponse: class RDMRawPidDefinitionRequest {\n  items: [" +
        item + "],\n},\n  setRequest: class RDMRawPidDefinitionRequest {\n  items: [" + item +
        "],\n},\n  setResponse: class RDMRawPidDefinitionRequest {\n  items: [],\n},\n}";
    EXPECT_EQ(identify->toString(), expected);

    const auto mute = RDMRawPidDefinition::lookup(0x0002);
    EXPECT_TRUE(
        mute->toString().contains("  getRequest: null,\n  getResponse: null,\n  setRequest: null,\n"
                                  "  setResponse: null,\n"));
    const RDMRawPidDefinitionRequestItem withLists{
        "dmx_address",
        "uint16",
        1,
        512,
        std::vector<RdmPidLabel>{{0, "DMX512"}, {1, "DALI"}},
        std::vector<RdmPidRange>{{1, 512}},
        {}};
    const QString text = withLists.toString();
    EXPECT_TRUE(text.contains(
        "  maxSize: 512,\n  labels: [{0: DMX512}, {1: DALI}],\n  ranges: [{1: 512}],\n"));
    EXPECT_FALSE(text.contains("minSize"));
}

// The table is a data file: a well-formed entry reads field by field, and a faulty file is
// refused with the place of its first fault instead of giving a table with holes.
TEST(RdmPidTableFile, ReadsAnEntryAndRefusesFaultyFiles) {
    const auto one = kl::parseRdmPidTable(R"([{"value": 224, "name": "DMX_PERSONALITY",
        "get": {"subDeviceRange": 2, "request": [],
                "response": [{"name": "current", "type": "uint8", "ranges": [[1, 255]]},
                             {"name": "count", "type": "uint8",
                              "labels": [[0, "none"]]}]},
        "set": {"subDeviceRange": 1, "request": [{"name": "p", "type": "uint8"}], "response": []},
        "discovery": null}])");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].value, 0xE0);
    ASSERT_TRUE(one[0].get.has_value());
    EXPECT_EQ(one[0].get->subDeviceRange, 2);
    ASSERT_EQ(one[0].get->response.items.size(), 2u);
    EXPECT_EQ(one[0].get->response.items[0].ranges, (std::vector<kl::RdmPidRange>{{1, 255}}));
    EXPECT_EQ(one[0].get->response.items[1].labels, (std::vector<kl::RdmPidLabel>{{0, "none"}}));
    EXPECT_FALSE(one[0].discovery.has_value());

    const char* entry = R"("get": null, "set": null, "discovery": null)";
    const std::string faulty[] = {
        "",
        "{}",
        "[]",
        R"([{"value": 1, "name": "X", "get": null, "set": null}])",
        std::string(R"([{"value": 70000, "name": "X", )") + entry + "}]",
        std::string(R"([{"value": 1.5, "name": "X", )") + entry + "}]",
        std::string(R"([{"value": 1, "name": 2, )") + entry + "}]",
        R"([{"value": 1, "name": "X", "set": null, "discovery": null,
             "get": {"subDeviceRange": 7, "request": [], "response": []}}])",
        R"([{"value": 1, "name": "X", "set": null, "discovery": null,
             "get": {"subDeviceRange": 0, "request": [{"type": "uint8"}], "response": []}}])",
        R"([{"value": 1, "name": "X", "set": null, "discovery": null,
             "get": {"subDeviceRange": 0, "request": [{"name": "a", "type": "uint8",
                     "labels": [[0]]}], "response": []}}])",
        R"([{"value": 1, "name": "X", "set": null, "discovery": null,
             "get": {"subDeviceRange": 0, "request": [{"name": "a", "type": "uint8",
                     "colour": 1}], "response": []}}])",
        R"([{"value": 1, "name": "X", "set": null, "discovery": null,
             "get": {"subDeviceRange": 0, "request": [{"name": "g", "type": "group",
                     "items": [{"name": "h", "type": "group", "items": []}]}],
                     "response": []}}])",
    };
    for (const std::string& text : faulty)
        EXPECT_THROW(kl::parseRdmPidTable(QByteArray::fromStdString(text)), std::runtime_error)
            << text;
}

// Checked as a standard's data: an owner (ESTA, or one manufacturer) gives a number and a name
// once, and the manufacturer range belongs to manufacturers only. Two manufacturers may each
// have their own 0x8300.
TEST(RdmPidTableFile, RefusesRepeatsAndMisplacedManufacturerPids) {
    auto entry = [](int value, const char* name, const char* extra = "") {
        return QStringLiteral(R"({"value": %1, "name": "%2", %3"get": null, "set": null,
                                  "discovery": null})")
            .arg(value)
            .arg(QLatin1String(name), QLatin1String(extra));
    };
    auto file = [](const QStringList& entries) {
        return (u'[' + entries.join(QStringLiteral(", ")) + u']').toUtf8();
    };
    const auto ok = parseRdmPidTable(file({entry(0x8300, "A_RATIO", R"("manufacturer": 22355, )"),
                                           entry(0x8300, "B_RATIO", R"("manufacturer": 16971, )"),
                                           entry(0x00F0, "DMX_START_ADDRESS")}));
    ASSERT_EQ(ok.size(), 3u);
    EXPECT_EQ(ok[0].manufacturer, 22355);
    EXPECT_FALSE(ok[2].manufacturer);

    struct Case {
        const char* name;
        QStringList entries;
        const char* why;
    };
    const Case cases[] = {
        {"a value twice", {entry(0x00F0, "A"), entry(0x00F0, "B")}, "repeats the value 240"},
        {"a name twice", {entry(0x00F0, "A"), entry(0x00F1, "A")}, "repeats the name"},
        {"a manufacturer's value twice",
         {entry(0x8300, "A", R"("manufacturer": 22355, )"),
          entry(0x8300, "B", R"("manufacturer": 22355, )")},
         "repeats the value"},
        {"a manufacturer PID without its manufacturer",
         {entry(0x8300, "A")},
         "manufacturer-specific PID without a manufacturer"},
        {"the range's last PID without its manufacturer",
         {entry(0xFFDF, "A")},
         "without a manufacturer"},
        {"an ESTA PID under a manufacturer",
         {entry(0x00F0, "A", R"("manufacturer": 22355, )")},
         "outside 0x8000-0xFFDF"},
        {"ESTA's own id as a manufacturer",
         {entry(0x8300, "A", R"("manufacturer": 0, )")},
         "has no manufacturer id"},
        {"a manufacturer id above 0x7FFF",
         {entry(0x8300, "A", R"("manufacturer": 32768, )")},
         "has no manufacturer id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseRdmPidTable(file(c.entries));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    // ESTA's PIDs above the manufacturer range (0xFFE0 up) need no manufacturer.
    EXPECT_NO_THROW(parseRdmPidTable(file({entry(0xFFE0, "A")})));
}

// A manufacturer PID is found only under its own manufacturer, and a look-up reads the one
// parsed table in place.
TEST(RdmPidTable, ManufacturerPidsAreKeyedByTheirManufacturer) {
    constexpr int kWdmx = 0x5753;
    const auto ratio = RDMRawPidDefinition::lookup(0x8300, kWdmx);
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->name, "WDMX_DMX_TO_RDM_RATIO");
    EXPECT_FALSE(RDMRawPidDefinition::lookup(0x8300, 0x7A70));
    EXPECT_FALSE(RDMRawPidDefinition::lookup(0x8300));
    // A standard PID is the same for every manufacturer.
    EXPECT_EQ(RDMRawPidDefinition::lookup(0x0060, 0x7A70)->name, "DEVICE_INFO");
    EXPECT_EQ(RDMRawPidDefinition::lookup(0x0060)->name, "DEVICE_INFO");

    const auto& table = rdmPidTable();
    EXPECT_EQ(&table, &rdmPidTable());
    EXPECT_EQ(findRdmPidEntry(table, 0x8301, kWdmx), &table[1]);
    const RDM_TEST_DATA copy;
    EXPECT_EQ(copy.find(0x8301, kWdmx), &copy.entries[1]);
    EXPECT_FALSE(copy.find(0x8301));
}
