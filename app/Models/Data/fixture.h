#pragma once
// A patched lighting fixture: where it is patched (universe, start address, node and port),
// its active profile with absolute channel addresses, the profiles it offers and the library
// fixture it was configured from.
//
// A fixture owns its profiles by value and its parent through its own pointer; copies made by
// cloneWithUpdate get their own active profile, profile list and parent (deep copies), so
// re-addressing a copy never moves the channels of the original.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/fixture_profile.h"
#include "Models/Data/mac.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

struct FixtureUpdate;

struct FixtureOptions {
    std::optional<QString> createdBy;
    bool deprecated = false;
    std::optional<int> patchId;
    bool shared = true;
    bool verified = false;
};

class Fixture {
public:
    Fixture(int id, QString name, std::optional<QString> uniqueDmxId, QString brandName,
            std::optional<int> universe, std::optional<int> startingDmxAddress,
            std::optional<FixtureProfile> activeProfile, std::vector<FixtureProfile> profileList,
            std::shared_ptr<Fixture> parentFixture, FixtureOptions options = {});

    int id;
    QString name;
    std::shared_ptr<Fixture> parentFixture; // the library fixture; owned (copied by clones)
    std::optional<QString> uniqueDmxId;
    QString brandName;
    std::optional<int> universe;
    std::optional<int> startingDmxAddress;
    std::optional<FixtureProfile> activeProfile;
    std::vector<FixtureProfile> profileList;
    Mac deviceMac = Mac::broadcast; // broadcast: bound to no node
    std::optional<int> devicePortIndex;
    std::optional<int> patchId;
    bool shared = true;
    bool verified = false;
    std::optional<QString> createdBy;
    DateTime updatedOn;
    bool deprecated = false;
    std::optional<int> localId;

    // Keys: "brandName"/"brand", "profiles", "local_id" else "id", "name", "parent_fixture",
    // "unique_dmx_id", "universe", "patch_id", "shared", "verified", "deprecated",
    // "starting_dmx_address", "device_mac", "device_port_index", "created_by_id", "updated_on",
    // "active_profile" (addressed from the start address). kl::MapTypeError on a wrong type,
    // kl::FormatError on an unreadable MAC or date-time.
    static Fixture fromMap(const Json& m);
    static std::shared_ptr<Fixture> sharedFromMap(const Json& m) {
        return std::make_shared<Fixture>(fromMap(m));
    }
    Json toJSONMap() const;
    Json toDatabaseMap() const;

    Fixture cloneWithUpdate(const FixtureUpdate& u) const;

    // DMX addresses, in channel order, of the active profile's channels that stand for the
    // name (channelNameMatcher); "intensity" and "dimmer" find each other.
    std::vector<int> getDMXAddressesOfChannelWithName(const QString& channelName,
                                                      bool pixelGroups) const;

    // Placeholder: id 0, "None", no profile.
    static Fixture empty();

    // Combines id, name, parent, uniqueDmxId, brandName, universe, startingDmxAddress, active
    // profile, profileList, deviceMac, patchId, deprecated.
    std::size_t hashCode() const;
    // Compares hash codes, as the pages that look fixtures up in lists do.
    bool operator==(const Fixture& o) const { return hashCode() == o.hashCode(); }
    // Every stored field (profiles and parent by their fields too): for save and upload.
    bool sameFields(const Fixture& o) const;

    // "Fixture 3: Brand Name has 2 profiles. Current Profile = P, Current Patch ID = 4".
    QString toString() const;
};

// Overrides of Fixture::cloneWithUpdate; a field left empty keeps the current value.
struct FixtureUpdate {
    std::optional<FixtureProfile> activeProfile;
    std::optional<int> startingAddress;
    std::optional<int> id;
    std::optional<QString> name;
    std::optional<QString> uniqueDMXID;
    std::optional<QString> brandName;
    std::optional<int> universe;
    std::optional<std::vector<FixtureProfile>> profileList;
    std::shared_ptr<Fixture> parentFixture;
    std::optional<bool> shared;
    std::optional<bool> verified;
    std::optional<int> patchId;
    std::optional<QString> createdBy;
    std::optional<bool> deprecated;
    std::optional<Mac> deviceMAC;
    std::optional<int> devicePortIndex;
    std::optional<DateTime> updatedOn;
};

} // namespace kl
