/*
 * Reads profiles, channels and segments from JSON maps, writes them back, and works out a
 * profile's colour layout from its channel names. Reading nests: the profile reader calls the
 * channel reader, which calls the segment reader, and writing follows the same nesting. Layout
 * detection asks channelNameMatcher for one expression per colour and tests the channel names
 * against it. The detected layouts and the built expressions sit in two process-wide caches, each
 * behind its own mutex, so threads may share them. Equality goes through hashCode, while
 * sameFields compares the values themselves.
 */
#include "Models/Data/fixture_profile.h"

#include <QHash>
#include <array>
#include <mutex>

namespace kl {

namespace kj = kl::json;

// ---- Segments ----

FixtureProfileChannelSegment FixtureProfileChannelSegment::fromMap(const Json& m) {
    kj::requireObject(m, "segment");
    FixtureProfileChannelSegment s;
    if (const Json* n = kj::find(m, "name"); n && !n->is_null()) s.name = kj::qTextOf(*n);
    // A number written as 10.0 is not an integer in JSON terms, so it leaves the default start of
    // 0 in place without an error.
    if (const Json* v = kj::find(m, "start"); v && v->is_number_integer())
        s.start = kj::as<int>(*v, "start");
    if (const Json* v = kj::find(m, "end"); v && v->is_number_integer())
        s.end = kj::as<int>(*v, "end");
    return s;
}

Json FixtureProfileChannelSegment::toDatabaseMap() const {
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["start"] = start;
    j["end"] = end;
    return j;
}

// ---- Channels ----

FixtureProfileChannel FixtureProfileChannel::fromMap(const Json& m) {
    kj::requireObject(m, "channel");
    FixtureProfileChannel c;
    c.name = kj::get<QString>(m, "name", QString());
    c.lastValue = kj::getOpt<int>(m, "lastValue");
    c.DMXAddress = kj::getOpt<int>(m, "DMXAddress");
    c.channelNumber = kj::getOpt<int>(m, "channelNumber");
    // "number" is consulted only when "channelNumber" gave no value, so "channelNumber" wins when
    // a map carries both.
    if (!c.channelNumber) c.channelNumber = kj::getOpt<int>(m, "number");
    // A channel read from a map holds a list even when the map has none. Hashing and sameFields
    // treat that empty list like an absent one, so it still equals a channel built without
    // segments.
    c.segments.emplace();
    if (const Json* segs = kj::find(m, "segments"); segs && !segs->is_null()) {
        // A missing or null list means no segments, but a value of another type, or an element
        // that is not a map, throws and ends the reading of the whole channel.
        if (!segs->is_array()) throw MapTypeError("segments", "List", kj::typeName(*segs));
        c.segments->reserve(segs->size());
        for (const auto& e : *segs) {
            if (!e.is_object()) throw MapTypeError("segments", "Map", kj::typeName(e));
            c.segments->push_back(FixtureProfileChannelSegment::fromMap(e));
        }
    }
    // This has to follow the choice of the number, which the name is built from: number 3 gives
    // "Channel 3", and a channel with no number becomes "Channel null".
    if (c.name.isEmpty())
        c.name = QStringLiteral("Channel ") +
                 (c.channelNumber ? QString::number(*c.channelNumber) : QStringLiteral("null"));
    return c;
}

Json FixtureProfileChannel::toDatabaseMap() const {
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["DMXAddress"] = kj::toJson(DMXAddress);
    j["lastValue"] = kj::toJson(lastValue);
    j["channelNumber"] = kj::toJson(channelNumber);
    Json segs = Json::array();
    // An absent list and an empty one are both written as an empty array, so the difference does
    // not survive a round trip.
    if (segments)
        for (const auto& s : *segments)
            segs.push_back(s.toDatabaseMap());
    j["segments"] = std::move(segs);
    return j;
}

FixtureProfileChannel
FixtureProfileChannel::copyWithMap(const FixtureProfileChannelUpdate& u) const {
    FixtureProfileChannel c;
    c.name = u.name.value_or(name);
    // An empty optional in the update means "keep", so a copy can replace an address, a last value
    // or a number but cannot clear it. Segments can be emptied, because a given empty list counts
    // as a replacement.
    c.DMXAddress = u.DMXAddress ? u.DMXAddress : DMXAddress;
    c.lastValue = u.lastValue ? u.lastValue : lastValue;
    c.channelNumber = u.channelNumber ? u.channelNumber : channelNumber;
    c.segments = u.segments ? u.segments : segments;
    return c;
}

QString FixtureProfileChannel::getSegmentName(int value) const {
    if (!segments) return {};
    // Segments may overlap, and list order then decides: with 0..127 before 127..255, the value
    // 127 gets the first one's name. A segment whose start lies above its end matches no value.
    for (const auto& s : *segments)
        if (s.start <= value && value <= s.end) return s.name;
    return {};
}

namespace {
// The shared colour constants these matchers answer with.
const QColor kBlueMaterial(0x21, 0x96, 0xF3);
const QColor kRed(249, 42, 31);
const QColor kCreatorGreen(42, 157, 143);
const QColor kOrange(249, 93, 31);
const QColor kBlue(31, 140, 249);
const QColor kNeonBlue(31, 81, 255);
const QColor kNeonRed(255, 49, 49);
const QColor kNeonGreen(57, 255, 20);
const QColor kNeonYellow(255, 240, 31);
} // namespace

// These are substring tests, so their order decides for a name with several colours: "Red/Blue"
// gives blue. A name without any of the five words gives black.
QColor FixtureProfileChannel::matchColor(const QString& channelName) {
    const QString n = channelName.toLower();
    if (n.contains(QLatin1String("blue"))) return kBlueMaterial;
    if (n.contains(QLatin1String("red"))) return kRed;
    if (n.contains(QLatin1String("green"))) return kCreatorGreen;
    if (n.contains(QLatin1String("white"))) return QColor(Qt::white);
    if (n.contains(QLatin1String("amber"))) return kOrange;
    return QColor(Qt::black);
}

// Uses the same tests in the same order as matchColor, but a name that matches nothing gives kBlue
// here instead of black, and amber is shown as a yellow.
QColor FixtureProfileChannel::matchNeonColor(const QString& channelName) {
    const QString n = channelName.toLower();
    if (n.contains(QLatin1String("blue"))) return kNeonBlue;
    if (n.contains(QLatin1String("red"))) return kNeonRed;
    if (n.contains(QLatin1String("green"))) return kNeonGreen;
    if (n.contains(QLatin1String("white"))) return QColor(Qt::white);
    if (n.contains(QLatin1String("amber"))) return kNeonYellow;
    return kBlue;
}

// operator== compares this value, so a field combined here counts for equality and one left out
// does not. The address and last value are included, so two copies of a channel at different
// addresses are unequal.
std::size_t FixtureProfileChannel::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, hashOf(name));
    hashCombine(seed, hashOf(lastValue));
    hashCombine(seed, hashOf(DMXAddress));
    hashCombine(seed, hashOf(channelNumber));
    // No segments and an empty list are the same stored form.
    hashCombine(seed, hasSegments() ? hashOf(*segments) : 0u);
    // The wizard's check result is part of equality although toDatabaseMap does not write it, so a
    // channel that carries one differs from the same channel read back from storage.
    hashCombine(seed, hashOf(segmentError));
    return seed;
}

bool FixtureProfileChannel::sameFields(const FixtureProfileChannel& o) const {
    if (name != o.name || lastValue != o.lastValue || DMXAddress != o.DMXAddress ||
        channelNumber != o.channelNumber || segmentError != o.segmentError)
        return false;
    // No segments and an empty list are the same stored form.
    if (hasSegments() != o.hasSegments()) return false;
    // Past this line both channels hold a non-empty list, which the dereferences below depend on.
    if (!hasSegments()) return true;
    if (segments->size() != o.segments->size()) return false;
    for (std::size_t i = 0; i < segments->size(); ++i)
        if (!(*segments)[i].sameFields((*o.segments)[i])) return false;
    return true;
}

// ---- Colour layout ----

namespace {
struct ModeName {
    ColorChannelMode mode;
    const char* name;
};
// Rows must stand in the order of the ColorChannelMode members, because storageString and toString
// use the member's value as the index: cmy is the tenth member and finds its name at index 9. A
// new member needs a row at the same position and a larger array size, or lookups give a wrong
// name or run past the end.
constexpr std::array<ModeName, 13> kModeNames{{
    {ColorChannelMode::rgb, "rgb"},
    {ColorChannelMode::rgba, "rgba"},
    {ColorChannelMode::rgbw, "rgbw"},
    {ColorChannelMode::rgbaw, "rgbaw"},
    {ColorChannelMode::rgbawu, "rgbawu"},
    {ColorChannelMode::rgbl, "rgbl"},
    {ColorChannelMode::rgbal, "rgbal"},
    {ColorChannelMode::rgbalc, "rgbalc"},
    {ColorChannelMode::rgbww, "rgbww"},
    {ColorChannelMode::cmy, "cmy"},
    {ColorChannelMode::w, "w"},
    {ColorChannelMode::ww, "ww"},
    {ColorChannelMode::none, "none"},
}};
} // namespace

QString storageString(ColorChannelMode m) {
    // None is stored as empty text, which colorChannelModeFromString reads back as none. toString,
    // by contrast, does spell out "none".
    if (m == ColorChannelMode::none) return {};
    return QString::fromLatin1(kModeNames[std::size_t(m)].name);
}

QString toString(ColorChannelMode m) {
    return QStringLiteral("ColorChannelMode.") +
           QString::fromLatin1(kModeNames[std::size_t(m)].name);
}

std::vector<QString> colorChannels(ColorChannelMode m) {
    using V = std::vector<QString>;
    switch (m) {
    case ColorChannelMode::rgb:
        return V{"red", "green", "blue"};
    case ColorChannelMode::rgba:
        return V{"red", "green", "blue", "amber"};
    case ColorChannelMode::rgbw:
        return V{"red", "green", "blue", "white"};
    case ColorChannelMode::rgbaw:
        return V{"red", "green", "blue", "amber", "white"};
    case ColorChannelMode::rgbawu:
        return V{"red", "green", "blue", "amber", "white", "uv"};
    case ColorChannelMode::rgbl:
        return V{"red", "green", "blue", "lime"};
    case ColorChannelMode::rgbal:
        return V{"red", "green", "blue", "amber", "lime"};
    case ColorChannelMode::rgbalc:
        return V{"red", "green", "blue", "amber", "lime", "cyan"};
    case ColorChannelMode::rgbww:
        return V{"red", "green", "blue", "white", "warm white"};
    case ColorChannelMode::cmy:
        return V{"cyan", "magenta", "yellow"};
    case ColorChannelMode::w:
        return V{"white"};
    case ColorChannelMode::ww:
        return V{"white", "warm white"};
    case ColorChannelMode::none:
        return {};
    }
    // Reached only by a value outside the enumerators. As the switch has no default label,
    // compilers can warn when a new member lacks its case.
    return {};
}

ColorChannelMode colorChannelModeFromString(const std::optional<QString>& text) {
    if (!text) return ColorChannelMode::none;
    const QString t = text->trimmed().toLower();
    if (t.isEmpty()) return ColorChannelMode::none;
    // The table knows this layout only as "rgbalc", so the other spelling has to be caught before
    // the search.
    if (t == QLatin1String("rgbacl")) return ColorChannelMode::rgbalc;
    for (const auto& mn : kModeNames) {
        if (mn.mode == ColorChannelMode::none) continue;
        if (t == QLatin1String(mn.name)) return mn.mode;
    }
    return ColorChannelMode::none;
}

namespace {
bool matchesName(const QRegularExpression& re, const QString& channelName) {
    // Trimming matters because the expressions are anchored at the start and would reject a
    // leading blank. The anchors at both ends also make hasMatch a test of the whole name.
    return re.match(channelName.toLower().trimmed()).hasMatch();
}

// The key is escaped because channelNameMatcher inserts it unchanged. Pixel groups are allowed, so
// "Cell 2 Red" and "Red Pixel 3" both count as red, while "Dark Red" does not.
bool anyChannelMatches(const std::vector<FixtureProfileChannel>& channels, const char* key) {
    const QRegularExpression re =
        channelNameMatcher(QRegularExpression::escape(QString::fromLatin1(key)), true);
    for (const auto& c : channels)
        if (matchesName(re, c.name)) return true;
    return false;
}
} // namespace

namespace {
ColorChannelMode colorModeOfNames(const std::vector<FixtureProfileChannel>& channels);
} // namespace

ColorChannelMode colorChannelModeFromChannels(const std::vector<FixtureProfileChannel>& channels) {
    // A patch holds many copies of one profile, and the mode takes dozens of pattern matches:
    // it is kept by the channels' names, which are all it reads.
    static std::mutex mutex;
    static QHash<QString, ColorChannelMode> known;
    // The separator after each name keeps different lists apart: without it, "ab","c" and "a","bc"
    // would share one key and the second list would get the first one's layout.
    QString key;
    for (const auto& c : channels) {
        key += c.name;
        key += QChar(0x1F);
    }
    {
        // The lock covers only the lookup, and the value is copied out before it is released.
        // Detection then runs unlocked, so two threads may work out the same key, which is
        // harmless because both store the same mode.
        std::lock_guard lock(mutex);
        if (auto it = known.constFind(key); it != known.constEnd()) return *it;
    }
    const ColorChannelMode mode = colorModeOfNames(channels);
    std::lock_guard lock(mutex);
    // The limit is tested before the insert, so the cache grows to at most 4097 entries and is
    // then emptied as a whole. An emptied entry costs only a new detection.
    if (known.size() > 4096) known.clear();
    known.insert(key, mode);
    return mode;
}

namespace {
ColorChannelMode colorModeOfNames(const std::vector<FixtureProfileChannel>& channels) {
    const bool red = anyChannelMatches(channels, "red");
    const bool green = anyChannelMatches(channels, "green");
    const bool blue = anyChannelMatches(channels, "blue");
    const bool amber = anyChannelMatches(channels, "amber");
    const bool white = anyChannelMatches(channels, "white");
    const bool uv = anyChannelMatches(channels, "uv");
    const bool lime = anyChannelMatches(channels, "lime");
    const bool cyan = anyChannelMatches(channels, "cyan");
    // The tests run from the most specific set to the plainest, and the first hit wins, so
    // reordering them changes results. Red, green, blue, amber, lime and white give rgbal, because
    // the amber and lime test comes before those that look at white.
    if (red && green && blue) {
        if (amber && lime && cyan) return ColorChannelMode::rgbalc;
        if (amber && lime) return ColorChannelMode::rgbal;
        if (amber && white && uv) return ColorChannelMode::rgbawu;
        if (amber && white) return ColorChannelMode::rgbaw;
        if (amber) return ColorChannelMode::rgba;
        // Must stay ahead of the plain white test: with both white and lime present the answer is
        // rgbl, not rgbw.
        if (white && lime) return ColorChannelMode::rgbl;
        if (white) return ColorChannelMode::rgbw;
        if (lime) return ColorChannelMode::rgbl;
        return ColorChannelMode::rgb;
    }
    // Reached only when red, green or blue is missing. Magenta and yellow are not matched until
    // cyan has been found, which saves the pattern work for most other layouts.
    if (cyan && anyChannelMatches(channels, "magenta") && anyChannelMatches(channels, "yellow"))
        return ColorChannelMode::cmy;
    bool warm = false;
    for (const auto& c : channels) {
        // Warm white is compared as whole text because the matcher for "white" accepts only a
        // group word in front and so rejects "warm white". The two flags therefore stay
        // independent: "Warm White" alone sets warm but not white and gives w, and a further
        // "White" channel makes it ww.
        const QString n = c.name.toLower().trimmed();
        if (n == QLatin1String("warm white") || n == QLatin1String("warm") ||
            n == QLatin1String("ww")) {
            warm = true;
            break;
        }
    }
    if (white && warm) return ColorChannelMode::ww;
    if (white || warm) return ColorChannelMode::w;
    return ColorChannelMode::none;
}
} // namespace

// ---- Channel-name matching ----

const QString& channelGroupPattern() {
    // The pattern has no anchors and no capture group, so it can stand on either side of a name.
    // It is a sequence rather than a single group, so a caller must wrap it before making it
    // optional.
    static const QString pattern =
        QStringLiteral("(?:") +
        QStringList{"cell", "section", "sect", "sec",  "pixel", "pix", "px",    "segment",
                    "seg",  "zone",    "part", "head", "ring",  "led", "group", "grp"}
            .join(QLatin1Char('|')) +
        QStringLiteral(R"()\s?\d*\s?)");
    return pattern;
}

QRegularExpression channelNameMatcher(const QString& name, bool pixelGroups) {
    static std::mutex mutex;
    static QHash<QString, QRegularExpression> cache;
    // The prefix keeps the two variants of one name apart, since they accept different channel
    // names.
    const QString key = (pixelGroups ? QStringLiteral("1:") : QStringLiteral("0:")) + name;
    {
        std::lock_guard lock(mutex);
        auto it = cache.constFind(key);
        // The expression is copied while the lock is held, because another thread may clear the
        // cache and invalidate the iterator as soon as it is released.
        if (it != cache.constEnd()) return *it;
    }
    QString p;
    // For the name "red" this accepts "zone 2 red", "red led", "red 2" and "red2". The lookbehind
    // stops a trailing number from extending one that ends the name itself: "channel 1" does not
    // accept "channel 12", though it does accept "channel 1 2".
    if (pixelGroups) {
        const QString& g = channelGroupPattern();
        p = QStringLiteral("^(?:") + g + QStringLiteral(")?") + name +
            QStringLiteral(R"((?:\s?(?:)") + g +
            QStringLiteral(R"(|level|color|led)|(?:\s|(?<!\d))\d+)?\s*$)");
    } else {
        // Without pixel groups, "cell" is the only group word and a bare trailing number is
        // refused: "cell 2 red" and "red level" match, "pixel 2 red" and "red 2" do not.
        p = QStringLiteral(R"(^(?:cell\s?\d*\s?)?)") + name +
            QStringLiteral(R"((?:\s?(?:cell\s?\d\s?|level|color|led))?\s*$)");
    }
    QRegularExpression re(p, QRegularExpression::CaseInsensitiveOption);
    // Compiles the pattern now, so the copies handed out from the cache do not each compile it at
    // first use. A malformed name yields an invalid expression, which matches nothing.
    re.optimize();
    std::lock_guard lock(mutex);
    if (cache.size() > 4096) cache.clear();
    cache.insert(key, re);
    return re;
}

// ---- Profiles ----

FixtureProfile::FixtureProfile(int id, QString name, std::vector<FixtureProfileChannel> channels,
                               int index, QString colorChannelMode, FixtureProfileOptions o)
    : id(id), name(std::move(name)), channels(std::move(channels)), index(index),
      colorChannelMode(std::move(colorChannelMode)), createdBy(std::move(o.createdBy)),
      shared(o.shared), verified(o.verified),
      updatedOn(o.updatedOn ? *o.updatedOn : DateTime::nowUtc()), isTemplate(o.isTemplate),
      fixtureName(std::move(o.fixtureName)), fixtureId(o.fixtureId), localId(o.localId) {}

FixtureProfile FixtureProfile::fromMap(const Json& m) {
    kj::requireObject(m, "profile");
    std::vector<FixtureProfileChannel> channels;
    if (const Json* list = kj::find(m, "channels"); list && !list->is_null()) {
        if (!list->is_array()) throw MapTypeError("channels", "List", kj::typeName(*list));
        channels.reserve(list->size());
        int position = 0;
        for (const auto& e : *list) {
            // Counts every element, including those with a number of their own: in a list whose
            // first channel says 5 and whose second says nothing, the second becomes 2, not 6.
            ++position;
            if (!e.is_object()) throw MapTypeError("channels", "Map", kj::typeName(e));
            if (!kj::hasNonNull(e, "number") && !kj::hasNonNull(e, "channelNumber")) {
                // The input is const, so the number goes into a copy of the element. It is added
                // before the channel is read, which lets an unnamed second channel come out as
                // "Channel 2".
                Json numbered = e;
                numbered["channelNumber"] = position;
                channels.push_back(FixtureProfileChannel::fromMap(numbered));
            } else {
                channels.push_back(FixtureProfileChannel::fromMap(e));
            }
        }
    }
    QString colorMode = kj::get<QString>(m, "color_mode", QString());
    // Has to run before the channels are moved into the profile below. A stored layout that is not
    // empty is kept exactly as written, even if it names no known mode; effectiveColorChannelMode
    // deals with that later.
    if (colorMode.isEmpty()) colorMode = buildColorChannelModeFromChannels(channels);

    FixtureProfileOptions o;
    o.createdBy = kj::get<QString>(m, "created_by_id", QString());
    o.shared = kj::get<bool>(m, "shared", false);
    o.verified = kj::get<bool>(m, "verified", false);
    o.isTemplate = kj::get<bool>(m, "is_template", false);
    // If no time is read here, the constructor stamps the present one, so two readings of the same
    // row can differ under sameFields.
    o.updatedOn = kj::getDateTime(m, "updated_on");
    if (const Json* f = kj::find(m, "fixture"); f && !f->is_null()) {
        kj::requireObject(*f, "fixture");
        o.fixtureName = kj::get<QString>(*f, "name", QString());
    }
    o.fixtureId = kj::getOpt<int>(m, "fixture_id");
    return FixtureProfile(kj::get<int>(m, "id", 0), kj::get<QString>(m, "name", QString()),
                          std::move(channels), kj::get<int>(m, "index", 0), colorMode, o);
}

Json FixtureProfile::channelsDocument() const {
    Json a = Json::array();
    for (const auto& c : channels)
        a.push_back(c.toDatabaseMap());
    return a;
}

// The keys and their order are spelled out by hand and must stay in step with the toDatabaseMap
// methods of the channel and the segment: a field added there has to be added here too.
std::string FixtureProfile::channelsDocumentText() const {
    namespace w = kl::json::write;
    std::string out;
    // Only a size hint, since the text grows when names or segments need more room. The 2 covers
    // the brackets, which are the whole text for a profile without channels.
    out.reserve(channels.size() * 96 + 2);
    out += '[';
    bool firstChannel = true;
    for (const auto& c : channels) {
        if (!firstChannel) out += ',';
        firstChannel = false;
        out += "{\"name\":";
        w::string(out, c.name);
        out += ",\"DMXAddress\":";
        w::optionalInt(out, c.DMXAddress);
        out += ",\"lastValue\":";
        w::optionalInt(out, c.lastValue);
        out += ",\"channelNumber\":";
        w::optionalInt(out, c.channelNumber);
        out += ",\"segments\":[";
        // An absent list leaves the brackets empty, as the map form does.
        if (c.segments) {
            bool firstSegment = true;
            for (const auto& s : *c.segments) {
                if (!firstSegment) out += ',';
                firstSegment = false;
                out += "{\"name\":";
                w::string(out, s.name);
                out += ",\"start\":";
                w::integer(out, s.start);
                out += ",\"end\":";
                w::integer(out, s.end);
                out += '}';
            }
        }
        out += "]}";
    }
    out += ']';
    return out;
}

Json FixtureProfile::toJSONMap() const {
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["channels"] = channelsDocument();
    // Written from the channels, not from the colorChannelMode field: a profile whose field says
    // "ww" but whose channels are red, green and blue writes "rgb", and the field itself stays as
    // it was.
    j["color_mode"] = buildColorChannelMode().toStdString();
    j["shared"] = shared;
    j["is_template"] = isTemplate;
    j["verified"] = verified;
    return j;
}

// The id, then the fields of the insert object in their order.
Json FixtureProfile::toDatabaseMap() const {
    Json j = Json::object();
    j["id"] = id;
    j.update(toJSONMap());
    return j;
}

FixtureProfile FixtureProfile::cloneWithUpdate(const FixtureProfileUpdate& u) const {
    FixtureProfileOptions o;
    o.createdBy = u.createdBy ? u.createdBy : createdBy;
    o.isTemplate = u.isTemplate.value_or(isTemplate);
    o.shared = u.shared.value_or(shared);
    o.verified = u.verified.value_or(verified);
    o.fixtureName = u.fixtureName.value_or(fixtureName);
    o.fixtureId = u.fixtureId ? u.fixtureId : fixtureId;
    o.localId = u.localId ? u.localId : localId;
    // The old time is carried over unless a new one is given, so changing other fields does not
    // mark the copy as newer.
    o.updatedOn = u.updatedOn.value_or(updatedOn);
    // New channels do not cause the layout text to be worked out again; the copy keeps the current
    // one unless the update names another.
    FixtureProfile copy(u.id.value_or(id), u.name.value_or(name), u.channels.value_or(channels),
                        u.index.value_or(index), u.colorChannelMode.value_or(colorChannelMode), o);
    // Runs last so that it addresses the channels the copy ended up with, including replaced ones.
    // The profile being cloned keeps its own addresses.
    if (u.startingAddress) copy.setDMXAddress(*u.startingAddress);
    return copy;
}

// Addresses follow the channel numbers, not the list positions: start 101 with numbers 1, 2 and 5
// gives 101, 102 and 105. Former addresses are not read, so repeated calls do not add up.
void FixtureProfile::setDMXAddress(int start) {
    for (auto& c : channels)
        c.setDMXAddress(start);
}

// Stored text such as " RGBACL " comes back as "rgbalc", while an unknown word falls through to
// detection. The result is still empty when the channel names show no layout either.
QString FixtureProfile::effectiveColorChannelMode() const {
    const ColorChannelMode m = colorChannelModeFromString(colorChannelMode);
    if (m == ColorChannelMode::none) return buildColorChannelMode();
    return storageString(m);
}

// Addresses, last values and ids play no part, so one profile patched at two addresses is equal
// here although operator== tells the copies apart. Names are compared with their case.
bool FixtureProfile::softEquals(const FixtureProfile& o) const {
    if (name != o.name || channels.size() != o.channels.size()) return false;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name != o.channels[i].name) return false;
    return true;
}

// Worked out from the current fields on each call, so editing a profile changes its hash, and one
// used as a key in a hashed container must not be edited there.
std::size_t FixtureProfile::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, hashOf(id));
    hashCombine(seed, hashOf(name));
    hashCombine(seed, hashOf(channels));
    hashCombine(seed, hashOf(index));
    hashCombine(seed, hashOf(colorChannelMode));
    hashCombine(seed, hashOf(createdBy));
    hashCombine(seed, hashOf(shared));
    hashCombine(seed, hashOf(isTemplate));
    return seed;
}

// The channel counts are compared before the loop, which keeps its index valid for both lists. An
// absent createdBy differs from an empty one, and fromMap fills in the empty text.
bool FixtureProfile::sameFields(const FixtureProfile& o) const {
    if (id != o.id || name != o.name || index != o.index ||
        colorChannelMode != o.colorChannelMode || createdBy != o.createdBy || shared != o.shared ||
        verified != o.verified || updatedOn != o.updatedOn || isTemplate != o.isTemplate ||
        fixtureName != o.fixtureName || fixtureId != o.fixtureId || localId != o.localId ||
        channels.size() != o.channels.size())
        return false;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (!channels[i].sameFields(o.channels[i])) return false;
    return true;
}

Json fixtureProfileListToJSONMap(const std::vector<FixtureProfile>& profiles) {
    Json a = Json::array();
    for (const auto& p : profiles)
        a.push_back(p.toJSONMap());
    return a;
}

// Differs from the JSON list above in that each element also carries its id. Both keep the order
// of the profiles and give an empty array for an empty list.
Json fixtureProfileListToDatabaseMap(const std::vector<FixtureProfile>& profiles) {
    Json a = Json::array();
    for (const auto& p : profiles)
        a.push_back(p.toDatabaseMap());
    return a;
}

FixtureProfile createBlankFixtureProfile(int channelCount) {
    std::vector<FixtureProfileChannel> channels;
    // The clamp protects the cast: a negative count would turn into a huge size and make reserve
    // throw. The loop below then adds nothing.
    channels.reserve(std::size_t(std::max(0, channelCount)));
    // Numbers and addresses start at 1, so a count of 3 gives channels 1 to 3 at addresses 1 to 3.
    // The names stay empty here, but a channel written out and read back is named "Channel 1" and
    // so on.
    for (int i = 1; i <= channelCount; ++i)
        channels.push_back(
            FixtureProfileChannel{.name = QString(),
                                  .lastValue = 0,
                                  .DMXAddress = i,
                                  .channelNumber = i,
                                  .segments = std::vector<FixtureProfileChannelSegment>{}});
    return FixtureProfile(0, QStringLiteral("Custom %1ch Profile").arg(channelCount),
                          std::move(channels), 0, QString());
}

} // namespace kl
