#pragma once
// Flat record of a stored fixture profile; its channels are the channel document as JSON text.

#include "Models/Data/fixture_profile.h"
#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct FixtureProfileSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::optional<QString> channelsJson;
    std::optional<QString> colorMode;
    bool isTemplate = false;
    std::optional<std::int64_t> fixtureLocalId;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<QString> name;
    bool shared = false;
    std::optional<DateTime> updatedOn;
    bool verified = false;

    KL_SNAPSHOT(FixtureProfileSnapshot, localId, serverId, channelsJson, colorMode, isTemplate,
                fixtureLocalId, createdById, createdOn, name, shared, updatedOn, verified)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<QString>> channelsJson;
        Arg<std::optional<QString>> colorMode;
        Arg<std::optional<std::int64_t>> fixtureLocalId;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<QString>> name;
        Arg<bool> verified;
    };
    FixtureProfileSnapshot copyWith(const CopyWithArgs& a) const {
        FixtureProfileSnapshot c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.channelsJson.applyTo(c.channelsJson);
        a.colorMode.applyTo(c.colorMode);
        a.fixtureLocalId.applyTo(c.fixtureLocalId);
        a.createdById.applyTo(c.createdById);
        a.name.applyTo(c.name);
        a.verified.applyTo(c.verified);
        return c;
    }

    // The channels of the document, as stored (not re-addressed); entries without "number"
    // and "channelNumber" are numbered by position. kl::FormatError when the text is not JSON,
    // kl::MapTypeError when it is not an array of objects.
    std::vector<FixtureProfileChannel> toChannels() const;
    // The profile rebuilt from the record (template false, index 0, no fixture name).
    FixtureProfile toFixtureProfile(const std::optional<QString>& defaultName = std::nullopt) const;
    // The name a profile made of this row has (its channels left unread).
    QString profileName(const std::optional<QString>& defaultName = std::nullopt) const;
};

struct FixtureProfileToSnapshot {
    static FixtureProfileSnapshot toSnapshot(const FixtureProfile& p);
};
inline FixtureProfileSnapshot toSnapshot(const FixtureProfile& p) {
    return FixtureProfileToSnapshot::toSnapshot(p);
}

} // namespace kl
