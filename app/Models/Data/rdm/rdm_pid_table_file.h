#pragma once
// The RDM parameter definition table as data: rdm_pid_table.json in the resources, read by
// one checked parser. The file holds a list of entries in table order:
//
//   {"value": 96, "name": "DEVICE_INFO",   (and "manufacturer": id on a manufacturer's PID)
//    "get": {"request": [], "response": [fields...], "subDeviceRange": 2},
//    "set": null, "discovery": null}
//
// and each field {"name": "...", "type": "uint16"} with, where the table has them,
// "minSize", "maxSize", "multiplier" (numbers), "labels" ([[value, "text"], ...]), "ranges"
// ([[min, max], ...]) and, on a "group", "items" (its fields).
//
// Any thread; the file is read and parsed once, each table gets its own copy.
//
// The file is checked as a standard's data: within one owner (ESTA, or one manufacturer) no
// two entries share a value or a name; a manufacturer-specific PID (0x8000-0xFFDF) stands
// only under a manufacturer id (1-0x7FFF), and an ESTA PID never in that range.

#include "Models/Data/rdm/raw_rdm_pid_definitions.h"

#include <QByteArray>
#include <vector>

namespace kl {

// The entries of a table file; throws std::runtime_error naming the first fault (an entry or
// field without its keys, a key unknown or of the wrong kind, a number out of its range, a
// repeated value or name, a manufacturer PID without its manufacturer or the reverse).
std::vector<RdmPidTableEntry> parseRdmPidTable(const QByteArray& json);

} // namespace kl
