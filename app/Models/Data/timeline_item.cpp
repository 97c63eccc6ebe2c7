/*
 * Builds, copies, compares and serialises the frames of a timeline row. A frame is read from a map
 * or made by one of the factories, which give it id 0, and goes back to the cloud through
 * toJSONMap. Copying has two forms: copy keeps the identity and shares the effect, while cleanCopy
 * starts a new frame. For sequences, sequenceItemList opens the effect into child frames and
 * buildSequenceEffect turns a frame back into a child effect. The effect pointer may be null, and
 * the copying, sequence and JSON methods allow for that.
 */
#include "Models/Data/timeline_item.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {
QString optText(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
} // namespace

// The largest channel picks the 120-degree sector and the other two give the offset in it. For
// #1F8CF9 = (31, 140, 249) the maximum is 249, the minimum 31 and delta 218; blue is largest, so
// hue = 60 * ((31 - 140) / 218 + 4) = 210, and lightness = 280 / 2 / 255 = 0.549.
Hsl hslOf(const QColor& c) {
    // On the 8-bit channel values, so that exact hues (210 for #1F8CF9) stay exact.
    const double r = c.red(), g = c.green(), b = c.blue();
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    double hue = 0.0;
    // Greys have delta 0, which would be a division by zero below; their hue stays 0.
    if (delta > 0) {
        if (mx == r)
            hue = 60.0 * std::fmod((g - b) / delta, 6.0);
        else if (mx == g)
            hue = 60.0 * ((b - r) / delta + 2.0);
        else
            hue = 60.0 * ((r - g) / delta + 4.0);
        // Red largest with more blue than green gives a negative angle: (255, 0, 128) comes to
        // about -30 and is moved to about 330.
        if (hue < 0) hue += 360.0;
    }
    const double lightness = (mx + mn) / 2.0 / 255.0;
    // Black and white would make the divisor 0, so their saturation is set directly.
    const double saturation = (lightness == 0.0 || lightness == 1.0)
                                  ? 0.0
                                  : delta / 255.0 / (1.0 - std::abs(2 * lightness - 1));
    return {hue, std::clamp(saturation, 0.0, 1.0), lightness};
}

TimelineFrameData::TimelineFrameData(int id, QString name, EffectPtr effect, bool isPlaceholder,
                                     int layoutIndex, int duration,
                                     std::optional<int> builtFromEffectId,
                                     std::optional<QString> errorMessage,
                                     std::optional<int> localId, int rowId,
                                     std::optional<int> sourcePresetId)
    : id(id), name(std::move(name)), effect(std::move(effect)), isPlaceholder(isPlaceholder),
      layoutIndex(layoutIndex), errorMessage(std::move(errorMessage)),
      builtFromEffectId(builtFromEffectId), duration(duration), rowId(rowId),
      sourcePresetId(sourcePresetId), localId(localId) {}

const std::vector<QString>& TimelineFrameData::upsertColumns() {
    static const std::vector<QString> cols = {"duration",   "frame_index",     "name",
                                              "updated_on", "timeline_row_id", "is_placeholder"};
    return cols;
}

FramePtr TimelineFrameData::fromMap(const Json& map, int defaultDuration) {
    json::requireObject(map, "frame");
    EffectPtr effect = json::hasNonNull(map, "effect")
                           ? Effect::fromMap(map.at("effect"))
                           : Effect::generatePlaceholder(defaultDuration);
    const int id = json::require<int>(map, "id");
    const QString name = json::get<QString>(map, "name", QString());
    const bool placeholder = json::get<bool>(map, "is_placeholder", true);
    const int layoutIndex = json::get<int>(map, "frame_index", 0);
    const auto storedDuration = json::getOpt<int>(map, "duration");
    // The first positive length wins: the map's, then the effect's, then the default. With a
    // stored 0 and an effect of 1500 ms the frame gets 1500.
    int duration = defaultDuration;
    if (storedDuration && *storedDuration > 0)
        duration = *storedDuration;
    else if (effect->duration >= 1)
        duration = effect->duration;
    const int rowId = json::require<int>(map, "timeline_row_id");
    auto f =
        std::make_shared<TimelineFrameData>(id, name, effect, placeholder, layoutIndex, duration);
    // The shorter constructor call above leaves rowId at 0, so it is set here.
    f->rowId = rowId;
    // Without a stored time the frame keeps the moment of its construction.
    if (auto updated = json::getDateTime(map, "updated_on")) f->updatedOn = *updated;
    return f;
}

FramePtr TimelineFrameData::generatePlaceholder(int duration, int layoutIndex) {
    return std::make_shared<TimelineFrameData>(0, QStringLiteral("placeholder"),
                                               Effect::generatePlaceholder(duration), true,
                                               layoutIndex, duration);
}

// Flagged as a placeholder although it has a name and an effect of its own: while the flag is set,
// TimelineRowData::toJSONMap leaves the frame out.
FramePtr TimelineFrameData::generateEmptyCustomFrame(int duration, int layoutIndex) {
    auto effect = Effect::make(0, QStringLiteral("Empty Frame"), QStringLiteral("sliders"),
                               ChannelUpdates{}, duration);
    return std::make_shared<TimelineFrameData>(0, QStringLiteral("Empty Frame"), effect, true,
                                               layoutIndex, duration);
}

FramePtr TimelineFrameData::createColorItem(const QColor& color, const QString& name,
                                            int layoutIndex) {
    const Hsl hsl = hslOf(color);
    // Values are cut, not rounded: #641FF9 has hue 258.99 and is stored as 258, and lightness
    // 0.549 becomes brightness 54.
    ChannelUpdates updates{
        {QStringLiteral("color"), static_cast<int>(std::trunc(hsl.hue))},
        {QStringLiteral("brightness"), static_cast<int>(std::trunc(hsl.lightness * 100))},
        {QStringLiteral("dimmer"), 255},
    };
    auto effect = Effect::make(0, name, QStringLiteral("color"), std::move(updates), 1000);
    return std::make_shared<TimelineFrameData>(0, name, effect, false, layoutIndex, 1000);
}

FramePtr TimelineFrameData::copy() const {
    auto f = std::make_shared<TimelineFrameData>(
        id, name, effect, isPlaceholder, layoutIndex, duration, builtFromEffectId,
        errorMessage.toOptional(), localId, rowId, sourcePresetId);
    // The constructor stamps the current time, so the original's time has to be put back. The
    // effect pointer is the same in both frames: an edit made through one shows in the other.
    f->updatedOn = updatedOn;
    return f;
}

FramePtr TimelineFrameData::cleanCopy() const {
    auto fresh = effect ? effect->cleanCopy() : Effect::generatePlaceholder(duration);
    auto f =
        std::make_shared<TimelineFrameData>(0, name, fresh, isPlaceholder, layoutIndex, duration);
    // The one link carried over; localId, builtFromEffectId and errorMessage stay empty, as the
    // constructor defaults leave them.
    f->sourcePresetId = sourcePresetId;
    return f;
}

Json TimelineFrameData::toJSONMap() const {
    Json m = Json::object();
    m["name"] = name.toStdString();
    m["is_placeholder"] = isPlaceholder;
    m["frame_index"] = layoutIndex;
    m["duration"] = duration;
    m["updated_on"] = updatedOn.toIso8601();
    // The effect goes inside a "data" object, the form of a nested insert. The frame's own id and
    // rowId are not written.
    Json e = Json::object();
    e["data"] = effect ? effect->toJSONMap() : Json::object();
    m["effect"] = e;
    return m;
}

const std::vector<FramePtr>& TimelineFrameData::sequenceItemList() {
    // Built on the first call, even when the result is empty, and later changes to the effect's
    // children do not reach it. Null children are skipped, so positions here can differ from those
    // in sequenceList. The reference points into this frame and must not outlive it.
    if (!_sequenceItems) {
        std::vector<FramePtr> items;
        if (effect && effect->sequenceList)
            for (const auto& child : *effect->sequenceList)
                if (child) items.push_back(child->createFrameFromEffect());
        _sequenceItems = std::move(items);
    }
    return *_sequenceItems;
}

EffectPtr TimelineFrameData::buildSequenceEffect() const {
    EffectPtr base = effect ? effect : Effect::generatePlaceholder(duration);
    return base->cloneWithUpdate(
        {.name = name, .duration = duration, .sequenceIndex = layoutIndex});
}

// operator== compares these hashes, so sourcePresetId, localId and updatedOn do not count there.
// layoutIndex does count, and editors change it in place, so the hash of a live frame is not a
// lasting key.
std::size_t TimelineFrameData::hashCode() const {
    return hashAll(id, name, hashEffect(effect), isPlaceholder, layoutIndex, errorMessage,
                   builtFromEffectId, duration, rowId);
}

// localId and updatedOn are left out: a frame that differs just in its time stamp counts as
// unchanged.
bool TimelineFrameData::sameFields(const TimelineFrameData& o) const {
    return id == o.id && name == o.name && effectSameFields(effect, o.effect) &&
           isPlaceholder == o.isPlaceholder && layoutIndex == o.layoutIndex &&
           errorMessage == o.errorMessage && builtFromEffectId == o.builtFromEffectId &&
           duration == o.duration && rowId == o.rowId && sourcePresetId == o.sourcePresetId;
}

QString TimelineFrameData::toString() const {
    return "id: " + QString::number(id) + ", localId: " + optText(localId) + ", name: " + name +
           ", effect: {" + effectText(effect) +
           "}, placeholder: " + (isPlaceholder ? "true" : "false") +
           ", layoutIndex: " + QString::number(layoutIndex) +
           ", errorMessage: " + errorMessage.value_or(QStringLiteral("null")) +
           ", builtFromEffectId: " + optText(builtFromEffectId) +
           ", duration: " + QString::number(duration) + ", rowId: " + QString::number(rowId);
}

} // namespace kl
