/*
 * Converts fixture profiles to flat records and back. On the way back the channel text is parsed
 * first, because the colour mode may have to be worked out from the channels, and the profile is
 * then built from both.
 */
#include "Models/Data/flat/fixture_profile_snapshot.h"

namespace kl {

std::vector<FixtureProfileChannel> FixtureProfileSnapshot::toChannels() const {
    std::vector<FixtureProfileChannel> out;
    // A record without channel text is a profile with no channels, not an error.
    if (!channelsJson) return out;
    const Json doc = json::parseText(*channelsJson);
    if (!doc.is_array()) throw MapTypeError("channelsJson", "List", json::typeName(doc));
    out.reserve(doc.size());
    int position = 0;
    for (const auto& e : doc) {
        // Counts every entry, numbered or not: in a list whose first entry has number 5 and whose
        // second has none, the second becomes channel 2, not 6.
        ++position;
        if (!e.is_object()) throw MapTypeError("channelsJson", "Map", json::typeName(e));
        // A key that is present but null counts as missing. The entry is copied before the number
        // is added because the parsed document is const.
        if (!json::hasNonNull(e, "number") && !json::hasNonNull(e, "channelNumber")) {
            Json numbered = e;
            numbered["channelNumber"] = position;
            out.push_back(FixtureProfileChannel::fromMap(numbered));
        } else {
            out.push_back(FixtureProfileChannel::fromMap(e));
        }
    }
    return out;
}

FixtureProfile
FixtureProfileSnapshot::toFixtureProfile(const std::optional<QString>& defaultName) const {
    std::vector<FixtureProfileChannel> channels = toChannels();
    ColorChannelMode mode = colorChannelModeFromString(colorMode);
    // A stored mode that reads as none is replaced by one derived from the channels. This has to
    // come before the channels are moved into the profile below.
    if (mode == ColorChannelMode::none) mode = colorChannelModeFromChannels(channels);
    const QString modeText = storageString(mode);
    FixtureProfileOptions o;
    o.createdBy = createdById;
    o.shared = shared;
    o.verified = verified;
    o.fixtureId = fixtureLocalId;
    // A record without an update time gets the present one, so converting it twice can give
    // different times.
    o.updatedOn = updatedOn ? *updatedOn : DateTime::nowUtc();
    return FixtureProfile(localId, profileName(defaultName), std::move(channels), 0, modeText, o);
}

// A stored name wins even when it is empty; next comes the caller's default, then a name made from
// the id, such as "Fixture Profile 7" for localId 7.
QString FixtureProfileSnapshot::profileName(const std::optional<QString>& defaultName) const {
    if (name) return *name;
    return defaultName ? *defaultName
                       : QStringLiteral("Fixture Profile ") + QString::number(localId);
}

FixtureProfileSnapshot FixtureProfileToSnapshot::toSnapshot(const FixtureProfile& p) {
    return FixtureProfileSnapshot{
        .localId = p.id,
        .channelsJson = QString::fromStdString(p.channelsDocumentText()),
        .colorMode = p.colorChannelMode,
        .isTemplate = p.isTemplate,
        .fixtureLocalId = p.fixtureId,
        .createdById = p.createdBy,
        .name = p.name,
        .shared = p.shared,
        .updatedOn = p.updatedOn,
        .verified = p.verified,
    };
}

} // namespace kl
