#pragma once
// The built-in RDM parameter definition table and the records decoded from it.
//
//   RDM_TEST_DATA table;                                   // all 109 entries, built afresh
//   auto def = RDMRawPidDefinition::lookup(0x0060);       // first entry with that number
//   QList<quint8> pd;
//   for (const auto& item : def->getResponse->items) item.addTestResponse(pd);
//
// The table is data: each parameter's number and name, and for each command form it supports
// (GET, SET, or DISCOVERY for the three discovery commands) the fields of its request and its
// response in wire order, each with a type name, size bounds, value labels and valid ranges,
// in the shape of the Open Lighting Project's PID definition format. The test responder
// shapes dummy answers from it, the conformance audit and the manual request tool check
// device answers against it, and the product category names take their labels from it.
//
// Every construction builds every entry anew: two tables share nothing, and nothing changes a
// table after it is built. A look-up (`lookup`, `rdmPidTable`) reads the one parsed table in
// place instead. Plain values, usable on any thread.

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace kl {

// One value label of a field: a value and its text (0 -> "Off").
struct RdmPidLabel {
    qint64 value = 0;
    QString text;
    bool operator==(const RdmPidLabel&) const = default;
};

// One valid range of a field, both bounds inclusive (1 -> 512).
struct RdmPidRange {
    qint64 min = 0;
    qint64 max = 0;
    bool operator==(const RdmPidRange&) const = default;
};

// One field map of a request or response. Type names: "uint8", "uint16", "uint32", "int16",
// "string", "bool", "group", "ipv4", "ipv6", "mac", "uid". On a "string" the sizes bound
// the text's length; on a "group" "max_size" bounds the repetitions, and `items` holds the
// fields of one repetition (groups never nest).
struct RdmPidFieldMap {
    QString name;
    QString type;
    std::optional<int> minSize;
    std::optional<int> maxSize;
    std::optional<int> multiplier; // power of ten of the value (-1: tenths); nothing reads it
    std::optional<std::vector<RdmPidLabel>> labels;
    std::optional<std::vector<RdmPidRange>> ranges;
    std::optional<std::vector<RdmPidFieldMap>> items; // "group" fields only
    bool operator==(const RdmPidFieldMap&) const = default;
};

// The parameter data of one request or response: its fields in wire order (empty: no data).
struct RdmPidMessageMap {
    std::vector<RdmPidFieldMap> items;
    bool operator==(const RdmPidMessageMap&) const = default;
};

// One command form: its request, its response and the sub-device range code
// (0 root only, 1 root, one or all sub-devices, 2 root or one sub-device, 3 sub-devices only).
struct RdmPidForm {
    RdmPidMessageMap request;
    RdmPidMessageMap response;
    int subDeviceRange = 0;
    bool operator==(const RdmPidForm&) const = default;
};

// E1.20 leaves the PIDs 0x8000 to 0xFFDF to manufacturers: each gives them its own meaning,
// so one of them is known only together with the device's manufacturer id.
constexpr bool isManufacturerPid(int pid) {
    return pid >= 0x8000 && pid <= 0xFFDF;
}

// One entry of the table: "value", "name" and the forms the parameter supports.
struct RdmPidTableEntry {
    int value = 0;
    QString name;
    // The ESTA manufacturer id whose PID this is; none for a PID of the standards.
    std::optional<int> manufacturer;
    std::optional<RdmPidForm> get;
    std::optional<RdmPidForm> set;
    std::optional<RdmPidForm> discovery;
    bool operator==(const RdmPidTableEntry&) const = default;
};

// The first entry of `entries` for `pid` as a device of `manufacturer` means it: a standard
// PID whatever the manufacturer, a manufacturer-specific one only under its own manufacturer
// (none: no manufacturer PID matches). Nothing when there is none.
const RdmPidTableEntry* findRdmPidEntry(const std::vector<RdmPidTableEntry>& entries, int pid,
                                        std::optional<int> manufacturer);

// The definition table: 109 entries in a fixed order (not sorted by number; numbers and
// names are unique for each owner, ESTA or one manufacturer).
class RDM_TEST_DATA {
public:
    RDM_TEST_DATA();
    std::vector<RdmPidTableEntry> entries;
    // The first entry for pid (findRdmPidEntry), or nothing.
    const RdmPidTableEntry* find(int pid, std::optional<int> manufacturer = std::nullopt) const;
};

// One field of a request or response, as the response checks read it.
struct RDMRawPidDefinitionRequestItem {
    QString name;
    QString type;
    std::optional<int> minSize;
    std::optional<int> maxSize;
    std::optional<std::vector<RdmPidLabel>> labels;
    std::optional<std::vector<RdmPidRange>> ranges;
    // The fields of one repetition of a "group": the dummy answer needs them to give a group
    // the widths of its fields.
    std::vector<RDMRawPidDefinitionRequestItem> groupItems;

    static RDMRawPidDefinitionRequestItem fromMap(const RdmPidFieldMap& map);
    // Appends this field's dummy bytes: zeros of the type's width (1 for uint8, int8 and
    // bool, 2 for uint16 and int16, 4 for uint32, int32 and ipv4, 16 for ipv6, 6 for mac and
    // uid), the text "DUMMY DATA" cut to "max_size" and padded with blanks to "min_size" for
    // a string, and one repetition of its fields for a group. Another type appends nothing
    // and logs the warning "Unknown type in addTestResponse: " and the type.
    void addTestResponse(QList<quint8>& bytes) const;
    QString toString() const;
};

// One request or response: its top-level fields in order.
struct RDMRawPidDefinitionRequest {
    std::vector<RDMRawPidDefinitionRequestItem> items;
    static std::optional<RDMRawPidDefinitionRequest>
    fromMap(const std::optional<RdmPidMessageMap>& map);
    QString toString() const;
};

// The definition of one parameter; the DISCOVERY form and the sub-device codes are not kept,
// so a discovery entry gives four absent forms.
struct RDMRawPidDefinition {
    int id = 0;
    std::optional<RDMRawPidDefinitionRequest> getRequest;
    std::optional<RDMRawPidDefinitionRequest> getResponse;
    std::optional<RDMRawPidDefinitionRequest> setRequest;
    std::optional<RDMRawPidDefinitionRequest> setResponse;
    QString name;

    static RDMRawPidDefinition fromEntry(const RdmPidTableEntry& entry);
    // Decodes the entry for that number (and, for a manufacturer PID, that manufacturer id),
    // read in place from the parsed table; nothing without one.
    static std::optional<RDMRawPidDefinition>
    lookup(int pid, std::optional<int> manufacturer = std::nullopt);
    QString toString() const;
};

// The entries in table order, from the table's data file (rdm_pid_table_file.h), parsed once
// and read in place by look-ups; a copy of them for the table's constructor.
const std::vector<RdmPidTableEntry>& rdmPidTable();
std::vector<RdmPidTableEntry> buildRdmPidTableEntries();

} // namespace kl
