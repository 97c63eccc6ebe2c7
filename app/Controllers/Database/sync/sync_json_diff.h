#pragma once
// Comparison of a local row rendered in the server's shape with the same row as the server
// returns it. jsonValueEquals accepts the ways the two sides spell the same data: a document
// held as JSON text on one side and as an object on the other, 1 against 1.0, a missing key
// against null, null against an empty list or map, and a list of scalars in another order
// (each of the same kind: [1] differs from ["1"]).
// diffServerJson lists the differing fields, leaving out the server's bookkeeping keys
// ("id", the created/updated stamps, the creator, "__typename"). Pure functions.

#include "Models/Data/common/json_util.h"

#include <QString>
#include <vector>

namespace kl {

struct FieldDiff {
    QString field;    // the server row's key, lower snake case ("patch_id")
    Json localValue;  // as the local rendering holds it (a document may still be text)
    Json remoteValue; // as received

    // "patch_id" -> "Patch", "starting_dmx_address" -> "Starting Dmx Address".
    QString label() const;
    // field ": " local " → " remote
    QString toString() const;
    bool operator==(const FieldDiff&) const = default;
};

bool jsonValueEquals(const Json& a, const Json& b);
std::vector<FieldDiff> diffServerJson(const Json& local, const Json& remote);

} // namespace kl
