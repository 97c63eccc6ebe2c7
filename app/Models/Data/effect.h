#pragma once
// Effect: the content of one scene (a timeline frame, a show-queue override, an effect preset):
// its kind, its channel values by channel name (some animated), its duration and, by kind, its
// sequence children or the two ends of a cross-fade.
//
// Effects are shared by reference (EffectPtr): a frame and the editors hold the same object,
// and ids written back after a save reach every holder. Copies that must not share (a new
// frame placed from a preset) use cleanCopy or deepCopy.
//
// Equality: `==` compares hash codes only (callers that look objects up rely on that); use
// sameFields to decide whether something changed and must be saved or uploaded.

#include "Models/Data/common/json_util.h"
#include "Models/Data/common/optional_box.h"
#include "Models/Data/ez_curves.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class Effect;
class TimelineFrameData;
using EffectPtr = std::shared_ptr<Effect>;

// The animation of one channel of an "animation" effect.
class AnimationChannelFunction {
public:
    QString channelName;
    std::optional<EZAnimationCurve> curve; // none: not chosen yet
    bool isExpanded = false;               // editor state (panel open)
    int loopTime = 1000;                   // ms
    int minValue = 0;
    int maxValue = 255;
    int startValue = 0;
    bool mirrorCurve = true;

    // Reads an animation map (legacy cache form or the stored document's "animation" entry);
    // the channel name falls back to `channelName` when the map has no "name".
    static AnimationChannelFunction fromMap(const Json& map, const QString& channelName);
    // The legacy cache form: every field but the editor's text controllers.
    Json toDatabaseMap() const;
    // The "animation" object of the channel-updates document.
    Json toDocumentMap() const;

    std::size_t hashCode() const;
    bool operator==(const AnimationChannelFunction& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const AnimationChannelFunction& o) const;
    // "<channel name>: <curve text>"
    QString toString() const;
};

// One channel value of an effect.
class ChannelValueUpdateData {
public:
    QString channelName;
    int value = 0;
    std::optional<int> channelAddress; // filled only by override expansion; never stored
    // Boxed: a show holds a few of these for each of its thousands of scenes, and few animate.
    OptionalBox<AnimationChannelFunction> animation;

    ChannelValueUpdateData() = default;
    ChannelValueUpdateData(QString channelName, int value,
                           std::optional<int> channelAddress = std::nullopt,
                           OptionalBox<AnimationChannelFunction> animation = std::nullopt)
        : channelName(std::move(channelName)), value(value), channelAddress(channelAddress),
          animation(std::move(animation)) {}

    // The legacy box store's and the queue playback items' reader (see the .cpp for the rules).
    static ChannelValueUpdateData fromMap(const Json& map);
    // The answer of channel look-ups that find no such channel: "Blank", 0.
    static ChannelValueUpdateData blank() { return {QStringLiteral("Blank"), 0}; }

    std::size_t hashCode() const;
    bool operator==(const ChannelValueUpdateData& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const ChannelValueUpdateData& o) const;
    QString toString() const;
};

using ChannelUpdates = std::vector<ChannelValueUpdateData>;

// The "channel_updates" document: a list of {"channelName", "value"[, "animation"]} objects.
Json toDatabaseList(const ChannelUpdates& updates);
// Reads a decoded "channel_updates" document. Null or an empty list gives no updates; an element
// without a text "channelName" or an integer "value" fails the whole read (kl::MapTypeError).
ChannelUpdates buildChannelUpdateListFromDatabase(const Json& list);
// Reader of the document stored as text in the local store: null, empty, undecodable or
// unreadable text gives an empty list, never an error.
ChannelUpdates readChannelUpdatesText(const std::optional<QString>& text);
// Order-dependent hash of a list of updates.
std::size_t hashUpdates(const ChannelUpdates& updates);

// Overrides of Effect::cloneWithUpdate; a field left unset keeps the current value.
struct EffectUpdate {
    std::optional<int> id;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<ChannelUpdates> channelUpdates;
    std::optional<int> duration;
    std::optional<std::vector<EffectPtr>> sequenceList;
    std::optional<int> sequenceIndex;
    EffectPtr fadeFrom;
    EffectPtr fadeTo;
};

class Effect : public std::enable_shared_from_this<Effect> {
public:
    int id = 0;
    QString name;
    QString type;
    ChannelUpdates channelUpdates;
    std::optional<int> sequenceIndex;
    int duration = 1000; // ms
    std::optional<std::vector<EffectPtr>> sequenceList;
    EffectPtr fadeFrom;
    EffectPtr fadeTo;
    std::optional<int> localId;

    Effect() = default;
    Effect(int id, QString name, QString type, ChannelUpdates channelUpdates, int duration,
           std::optional<int> sequenceIndex = std::nullopt,
           std::optional<std::vector<EffectPtr>> sequenceList = std::nullopt,
           EffectPtr fadeFrom = nullptr, EffectPtr fadeTo = nullptr,
           std::optional<int> localId = std::nullopt);
    // A shallow copy: children and fade ends are shared.
    Effect(const Effect&) = default;
    Effect& operator=(const Effect&) = default;

    template <class... A> static EffectPtr make(A&&... a) {
        return std::make_shared<Effect>(std::forward<A>(a)...);
    }

    // Reads a legacy online row or an inner insert object (snake_case keys).
    static EffectPtr fromMap(const Json& map);
    static EffectPtr generatePlaceholder(int duration);
    // "generic" becomes "color" when an update is named "color", else "sliders".
    static QString resolveType(const QString& type, const ChannelUpdates& updates);

    // The insert object of the legacy online layer (no id).
    Json toJSONMap() const;
    // The upsert object of the legacy online layer (id when not 0, conflict rules inside).
    Json toDatabaseMap() const;
    // The conflict rule that wraps inner effect objects of toDatabaseMap.
    static Json onConflictRule();

    // A new effect with overrides; children and fade ends are shared, localId is not carried.
    EffectPtr cloneWithUpdate(const EffectUpdate& update) const;
    // Deep copy with every id cleared (children and fade ends clean-copied too).
    EffectPtr cleanCopy() const;
    // Deep copy keeping ids and local ids (children and fade ends copied too).
    EffectPtr deepCopy() const;
    // Clears id and localId here, on the fade ends and through every sequence child.
    void clearIds();
    // Copies local ids from a stored copy of the same tree (children matched by sequenceIndex).
    void setLocalIds(const Effect& stored);

    // A frame showing this effect (the same effect object when this one is held by an EffectPtr).
    std::shared_ptr<TimelineFrameData> createFrameFromEffect();

    // Rescales the sequence children to a new total. When the effect's own duration is 0 the
    // children's sum is the base; when that is 0 too the new total is split evenly.
    void setDuration(int newDuration);

    // Rewrites colour looks (hue, saturation, brightness) into red, green and blue values, in
    // place, through the tree.
    void convertColorEffectToSlider();

    std::size_t hashCode() const;
    bool operator==(const Effect& o) const { return hashCode() == o.hashCode(); }
    // Field-by-field comparison through the whole tree (localId not included).
    bool sameFields(const Effect& o) const;
    QString toString() const;
};

std::size_t hashEffect(const EffectPtr& e);
QString effectText(const EffectPtr& e);
bool effectSameFields(const EffectPtr& a, const EffectPtr& b);

} // namespace kl
