#pragma once
// Fixture profiles: one DMX personality of a fixture, with its channels, their value segments
// and the colour layout. Also the one rule by which a channel name stands for a requested name
// (channelNameMatcher), used by every lookup of DMX addresses by channel name.
//
// Profiles and channels are values: copying a profile copies its channels, so re-addressing a
// copy never moves the channels of the profile it came from.
//
// Map forms: fromMap (cloud and legacy rows, snake_case keys; kl::MapTypeError on a value of
// the wrong type), toJSONMap (GraphQL insert object), toDatabaseMap (legacy cache map and the
// channel document stored with the profile).

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <vector>

namespace kl {

// ---- Segments ----

// A named range of DMX values (0..255) of one channel, both ends inclusive.
struct FixtureProfileChannelSegment {
    QString name;
    int start = 0;
    int end = 255;

    // "name" as text (any value in its text form); "start"/"end" only when integers, else
    // 0 and 255.
    static FixtureProfileChannelSegment fromMap(const Json& m);
    Json toDatabaseMap() const;

    std::size_t hashCode() const { return hashAll(name, start, end); }
    // Entities of this model compare by hash code; sameFields compares the fields themselves.
    bool operator==(const FixtureProfileChannelSegment& o) const {
        return hashCode() == o.hashCode();
    }
    bool sameFields(const FixtureProfileChannelSegment& o) const {
        return name == o.name && start == o.start && end == o.end;
    }
};

// ---- Channels ----

struct FixtureProfileChannelUpdate;

struct FixtureProfileChannel {
    QString name;
    std::optional<int> lastValue;
    std::optional<int> DMXAddress;
    std::optional<int> channelNumber;
    std::optional<std::vector<FixtureProfileChannelSegment>> segments;
    // The channel wizard's last segment check ("message", "showSegments", "badSegment"); in
    // memory only.
    std::optional<Json> segmentError;

    // "name", "lastValue", "DMXAddress", "channelNumber" (else "number"), "segments".
    // A channel without a name is named "Channel " and its number.
    static FixtureProfileChannel fromMap(const Json& m);
    // The element of the channel document: "name", "DMXAddress", "lastValue", "channelNumber",
    // "segments" (always an array).
    Json toDatabaseMap() const;

    // A copy with the given fields replaced; segmentError is not carried over.
    FixtureProfileChannel copyWithMap(const FixtureProfileChannelUpdate& u) const;

    // DMXAddress = start + (channelNumber or 1) - 1.
    void setDMXAddress(int start) { DMXAddress = start + channelNumber.value_or(1) - 1; }

    bool hasSegments() const { return segments && !segments->empty(); }
    // The first segment holding the value, or empty text.
    QString getSegmentName(int value) const;

    QString toString() const { return name; }

    // Display colours of a channel name (first of blue, red, green, white, amber that the
    // lower-cased name contains).
    static QColor matchColor(const QString& channelName);
    static QColor matchNeonColor(const QString& channelName);

    std::size_t hashCode() const;
    bool operator==(const FixtureProfileChannel& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const FixtureProfileChannel& o) const;
};

// Overrides of FixtureProfileChannel::copyWithMap; a field left empty keeps the current value.
struct FixtureProfileChannelUpdate {
    std::optional<QString> name;
    std::optional<int> DMXAddress;
    std::optional<int> lastValue;
    std::optional<int> channelNumber;
    std::optional<std::vector<FixtureProfileChannelSegment>> segments;
};

// ---- Colour layout ----

enum class ColorChannelMode {
    rgb,
    rgba,
    rgbw,
    rgbaw,
    rgbawu,
    rgbl,
    rgbal,
    rgbalc,
    rgbww,
    cmy,
    w,
    ww,
    none
};

// The member's name; empty text for none.
QString storageString(ColorChannelMode m);
// "ColorChannelMode.rgb".
QString toString(ColorChannelMode m);
// The colour channel names of the layout ("red", "green", ...).
std::vector<QString> colorChannels(ColorChannelMode m);
// Trimmed, lower-cased member name ("rgbacl" reads as rgbalc); anything else gives none.
ColorChannelMode colorChannelModeFromString(const std::optional<QString>& text);
// The layout detected from the channel names.
ColorChannelMode colorChannelModeFromChannels(const std::vector<FixtureProfileChannel>& channels);

// ---- Channel-name matching ----

// The pixel-group prefix pattern (group word, optional blank, optional digits, optional blank).
const QString& channelGroupPattern();
// The expression that decides whether a channel name (lower-cased and trimmed) stands for the
// name pattern `name` (used unchanged: callers escape it). Case-insensitive. Built expressions
// are cached.
QRegularExpression channelNameMatcher(const QString& name, bool pixelGroups = true);

// ---- Profiles ----

struct FixtureProfileUpdate;

struct FixtureProfileOptions {
    std::optional<QString> createdBy;
    bool shared = false;
    bool verified = false;
    std::optional<DateTime> updatedOn; // none: the present time in UTC
    bool isTemplate = false;
    QString fixtureName;
    std::optional<int> fixtureId;
    std::optional<int> localId;
};

class FixtureProfile {
public:
    FixtureProfile(int id, QString name, std::vector<FixtureProfileChannel> channels, int index,
                   QString colorChannelMode, FixtureProfileOptions options = {});

    int id;
    QString name;
    std::vector<FixtureProfileChannel> channels;
    int index;                // in memory only; written by no map form
    QString colorChannelMode; // storage string as stored with the profile ("" = none)
    std::optional<QString> createdBy;
    bool shared = false;
    bool verified = false;
    DateTime updatedOn;
    bool isTemplate = false; // the profile is a template
    QString fixtureName;
    std::optional<int> fixtureId;
    std::optional<int> localId;

    // Keys "channels", "id", "index", "name", "created_by_id", "shared", "verified",
    // "is_template", "updated_on", "color_mode", "fixture"."name", "fixture_id". Channels
    // without "number" and "channelNumber" are numbered by their 1-based position.
    static FixtureProfile fromMap(const Json& m);
    // "name", "channels", "color_mode" (derived from the channels), "shared", "is_template",
    // "verified".
    Json toJSONMap() const;
    // "id", "name", "channels", "color_mode" (derived), "shared", "is_template", "verified".
    Json toDatabaseMap() const;
    // The channel document: the array of the channels' toDatabaseMap.
    Json channelsDocument() const;
    // The same document as compact JSON text, written directly.
    std::string channelsDocumentText() const;

    // A copy with the given fields replaced (channels are copied, never shared); runs
    // setDMXAddress(startingAddress) on the copy when that is given.
    FixtureProfile cloneWithUpdate(const FixtureProfileUpdate& u) const;

    // Every channel: DMXAddress = start + (channelNumber or 1) - 1.
    void setDMXAddress(int start);

    static QString buildColorChannelModeFromChannels(const std::vector<FixtureProfileChannel>& c) {
        return storageString(colorChannelModeFromChannels(c));
    }
    QString buildColorChannelMode() const { return buildColorChannelModeFromChannels(channels); }
    // The stored layout when it names one (normalised), else the one detected from channels.
    QString effectiveColorChannelMode() const;

    // Same name and the same channel names in order.
    bool softEquals(const FixtureProfile& o) const;

    // Combines id, name, channels, index, colorChannelMode, createdBy, shared, isTemplate.
    std::size_t hashCode() const;
    // Compares hash codes (verified, updatedOn, fixtureName, fixtureId, localId take no part).
    bool operator==(const FixtureProfile& o) const { return hashCode() == o.hashCode(); }
    // Every field, for deciding whether a profile changed (save, upload).
    bool sameFields(const FixtureProfile& o) const;
};

// Overrides of FixtureProfile::cloneWithUpdate; a field left empty keeps the current value.
struct FixtureProfileUpdate {
    std::optional<int> id;
    std::optional<QString> name;
    std::optional<std::vector<FixtureProfileChannel>> channels;
    std::optional<int> index;
    std::optional<QString> colorChannelMode;
    std::optional<QString> createdBy;
    std::optional<bool> isTemplate;
    std::optional<bool> shared;
    std::optional<bool> verified;
    std::optional<QString> fixtureName;
    std::optional<int> fixtureId;
    std::optional<int> localId;
    std::optional<DateTime> updatedOn;
    std::optional<int> startingAddress;
};

Json fixtureProfileListToJSONMap(const std::vector<FixtureProfile>& profiles);
Json fixtureProfileListToDatabaseMap(const std::vector<FixtureProfile>& profiles);

// Id 0, "Custom <n>ch Profile", channel i unnamed with last value 0, address i, number i.
FixtureProfile createBlankFixtureProfile(int channelCount);

} // namespace kl
