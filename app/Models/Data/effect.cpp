/*
 * Reads, writes, copies, compares and converts effects and the channel values they set. An effect
 * is a tree: its sequence children and its two fade ends are effects too, and the methods walk
 * them by recursion, so an effect must not contain itself. Channel lists come in as parsed JSON
 * through buildChannelUpdateListFromDatabase, or as stored text through readChannelUpdatesText,
 * which tries a quick reader before the full parser. Children are held by shared pointers, so the
 * methods that change a tree in place change it for whoever else holds those children; deepCopy
 * and cleanCopy give a separate tree.
 */
#include "Models/Data/effect.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/color_to_dmx.h"
#include "Models/Data/common/recent_texts.h"
#include "Models/Data/timeline_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kl {

namespace {

QString intOrNull(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}

// A name that KLCurves does not know gives the linear curve, not an empty result, so one unknown
// name does not stop an effect from loading.
std::optional<EZAnimationCurve> curveByName(const QString& name) {
    if (auto c = KLCurves::named(name)) return c;
    return KLCurves::linear();
}

} // namespace

// ---- AnimationChannelFunction ----

AnimationChannelFunction AnimationChannelFunction::fromMap(const Json& map,
                                                           const QString& channelName) {
    json::requireObject(map, "animation");
    AnimationChannelFunction a;
    a.channelName = json::get<QString>(map, "name", channelName);
    if (const auto curveName = json::getOpt<QString>(map, "curve"))
        a.curve = curveByName(*curveName);
    a.isExpanded = json::get<bool>(map, "isExpanded", false);
    a.loopTime = json::get<int>(map, "loopTime", 1000);
    a.minValue = json::get<int>(map, "minValue", 0);
    a.maxValue = json::get<int>(map, "maxValue", 255);
    a.startValue = json::get<int>(map, "startValue", 0);
    a.mirrorCurve = json::get<bool>(map, "mirrorCurve", true);
    return a;
}

Json AnimationChannelFunction::toDatabaseMap() const {
    Json m = Json::object();
    m["name"] = channelName.toStdString();
    m["curve"] = curve ? Json(curve->name.toStdString()) : Json(nullptr);
    m["isExpanded"] = isExpanded;
    m["loopTime"] = loopTime;
    m["minValue"] = minValue;
    m["maxValue"] = maxValue;
    m["startValue"] = startValue;
    m["mirrorCurve"] = mirrorCurve;
    return m;
}

// The short form that is stored inside a channel update. The name is left out because the update
// around it carries it as "channelName"; isExpanded and startValue are not written either, so
// fromMap gives them their defaults, false and 0.
Json AnimationChannelFunction::toDocumentMap() const {
    Json m = Json::object();
    m["curve"] = curve ? Json(curve->name.toStdString()) : Json(nullptr);
    m["loopTime"] = loopTime;
    m["minValue"] = minValue;
    m["maxValue"] = maxValue;
    m["mirrorCurve"] = mirrorCurve;
    return m;
}

// isExpanded takes no part here or in sameFields: two animations that differ in nothing else count
// as the same.
std::size_t AnimationChannelFunction::hashCode() const {
    return hashAll(channelName, curve, loopTime, minValue, maxValue, mirrorCurve, startValue);
}

bool AnimationChannelFunction::sameFields(const AnimationChannelFunction& o) const {
    // Curves are compared by name alone. The has_value test comes first, so when this curve is set
    // the other one is too and can be read.
    const bool sameCurve =
        curve.has_value() == o.curve.has_value() && (!curve || (curve->name == o.curve->name));
    return channelName == o.channelName && sameCurve && loopTime == o.loopTime &&
           minValue == o.minValue && maxValue == o.maxValue && startValue == o.startValue &&
           mirrorCurve == o.mirrorCurve;
}

QString AnimationChannelFunction::toString() const {
    return channelName + ": " + (curve ? curve->toString() : QStringLiteral("null"));
}

// ---- ChannelValueUpdateData ----

ChannelValueUpdateData ChannelValueUpdateData::fromMap(const Json& map) {
    json::requireObject(map);
    ChannelValueUpdateData u;
    u.channelName = json::get<QString>(map, "channelName", QString());
    u.value = json::get<int>(map, "value", 0);
    if (json::hasNonNull(map, "animation")) {
        const Json& anim = map.at("animation");
        json::requireObject(anim, "animation");
        // Built by hand and not through AnimationChannelFunction::fromMap, because two fields come
        // from the update around it: the channel's name, and the start value, which is the
        // update's own "value". With "value" 40 the animation starts at 40.
        AnimationChannelFunction a;
        a.channelName = json::require<QString>(map, "channelName");
        a.curve = curveByName(json::get<QString>(anim, "curve", QStringLiteral("Linear")));
        a.loopTime = json::require<int>(anim, "loopTime");
        a.minValue = json::require<int>(anim, "minValue");
        a.maxValue = json::require<int>(anim, "maxValue");
        a.startValue = json::get<int>(map, "value", 0);
        a.isExpanded = false;
        a.mirrorCurve = json::get<bool>(anim, "mirrorCurve", true);
        u.animation = std::move(a);
    }
    return u;
}

std::size_t ChannelValueUpdateData::hashCode() const {
    return hashAll(channelName, value, channelAddress, animation);
}

bool ChannelValueUpdateData::sameFields(const ChannelValueUpdateData& o) const {
    if (channelName != o.channelName || value != o.value || channelAddress != o.channelAddress)
        return false;
    if (animation.has_value() != o.animation.has_value()) return false;
    return !animation || animation->sameFields(*o.animation);
}

QString ChannelValueUpdateData::toString() const {
    return QStringLiteral("ChannelValueUpdateData: {\n") + "  channelName: " + channelName + ",\n" +
           "  value: " + QString::number(value) + ",\n" +
           "  channelAddress: " + intOrNull(channelAddress) + ",\n" +
           "  animation: " + (animation ? animation->toString() : QStringLiteral("null")) + "\n}";
}

// channelAddress is not written. The animation key appears only when there is an animation, which
// keeps an ordinary update to the two keys that PlainUpdatesReader accepts.
Json toDatabaseList(const ChannelUpdates& updates) {
    Json list = Json::array();
    for (const auto& u : updates) {
        Json m = Json::object();
        m["channelName"] = u.channelName.toStdString();
        m["value"] = u.value;
        if (u.animation) m["animation"] = u.animation->toDocumentMap();
        list.push_back(std::move(m));
    }
    return list;
}

// Null counts as an empty list, but anything else that is not an array throws, and one bad entry
// gives up the whole list. Effect::fromMap lets such an error pass to its caller;
// readChannelUpdatesText turns it into an empty list.
ChannelUpdates buildChannelUpdateListFromDatabase(const Json& list) {
    ChannelUpdates out;
    if (list.is_null()) return out;
    if (!list.is_array()) throw MapTypeError("channel_updates", "List", json::typeName(list));
    out.reserve(list.size());
    for (const auto& e : list) {
        json::requireObject(e, "channel_updates");
        ChannelValueUpdateData u;
        u.channelName = json::require<QString>(e, "channelName");
        u.value = json::require<int>(e, "value");
        // The update's name is handed down for an animation stored without one, so u.channelName
        // has to be set before this.
        if (json::hasNonNull(e, "animation"))
            u.animation = AnimationChannelFunction::fromMap(e.at("animation"), u.channelName);
        out.push_back(std::move(u));
    }
    return out;
}

namespace {

// The stored form of a look is nearly always a list of plain {"channelName", "value"} pairs, and
// a long show opens thousands of them at once: those are read here without building a document.
// Anything else (an animation, an escape, a number that is not a small integer, a key of another
// name) answers nullopt and goes through the full parser.
class PlainUpdatesReader {
public:
    // A show's looks name the same few channels thousands of times over: each reading thread
    // keeps one copy of the names it met last, and every look shares it.
    static QString sharedName(QStringView name) {
        thread_local RecentTexts names;
        return names.share(name);
    }

    // Holds bare pointers into the text, so the text must outlive the reader. The result does not
    // depend on it: names leave as QStrings of their own through sharedName.
    explicit PlainUpdatesReader(QStringView text)
        : _p(text.data()), _end(text.data() + text.size()) {}

    std::optional<ChannelUpdates> read() {
        ChannelUpdates out;
        // One object a channel: the list is made at its size, not grown to it.
        out.reserve(std::size_t(std::count(_p, _end, QChar(u'{'))));
        skip();
        if (!take(u'[')) return std::nullopt;
        skip();
        if (take(u']')) return finish(std::move(out));
        // After a comma another object must follow, so a trailing comma as in "[{...},]" fails in
        // readObject and the text goes to the full parser. The updates gathered so far are dropped
        // with it.
        for (;;) {
            ChannelValueUpdateData u;
            if (!readObject(u)) return std::nullopt;
            out.push_back(std::move(u));
            skip();
            if (take(u']')) return finish(std::move(out));
            if (!take(u',')) return std::nullopt;
            skip();
        }
    }

private:
    const QChar* _p;
    const QChar* _end;

    void skip() {
        while (_p != _end && (*_p == u' ' || *_p == u'\n' || *_p == u'\r' || *_p == u'\t'))
            ++_p;
    }
    // Moves on only when the character matches. A failed call leaves the position alone, which
    // lets callers use it to test for an optional character, such as the minus sign in readInt.
    bool take(char16_t c) {
        if (_p == _end || *_p != c) return false;
        ++_p;
        return true;
    }
    // Only white space may follow the closing bracket; with anything else after it the text is not
    // taken as a plain list.
    std::optional<ChannelUpdates> finish(ChannelUpdates out) {
        skip();
        if (_p != _end) return std::nullopt;
        return out;
    }
    // Gives a view into the text without the quotes, so comparing a key allocates nothing. A
    // backslash is refused because the raw characters would then differ from the string they stand
    // for, and JSON does not allow bare control characters below 0x20.
    bool readString(QStringView& s) {
        if (!take(u'"')) return false;
        const QChar* start = _p;
        while (_p != _end && *_p != u'"') {
            if (*_p == u'\\' || _p->unicode() < 0x20) return false;
            ++_p;
        }
        if (_p == _end) return false;
        s = QStringView(start, _p - start);
        ++_p;
        return true;
    }
    bool readInt(int& v) {
        const bool negative = take(u'-');
        // JSON allows no leading zeros; the full parser refuses such a number.
        if (_p + 1 < _end && *_p == u'0' && _p[1].isDigit()) return false;
        // Up to nine digits are taken: 999999999 fits an int, while a tenth digit could overflow
        // it and sends the text to the full parser. "-255" runs n through 2, 25 and 255 and gives
        // -255.
        int digits = 0;
        long long n = 0;
        // isDigit is also true for the decimal digits of other scripts, whose code minus '0' would
        // be nonsense; the 0x80 limit keeps to ASCII.
        while (_p != _end && _p->isDigit() && _p->unicode() < 0x80) {
            n = n * 10 + (_p->unicode() - u'0');
            ++_p;
            if (++digits > 9) return false;
        }
        if (digits == 0) return false;
        // "1.5" and "1e3" stop here after the leading 1, which must not be taken for the whole
        // number.
        if (_p != _end && (*_p == u'.' || *_p == u'e' || *_p == u'E')) return false;
        v = int(negative ? -n : n);
        return true;
    }
    // The two keys may come in either order, but both must be there, once each. A repeated key
    // falls through to the last branch like an unknown one, so the full parser decides which value
    // counts. An empty object fails at the first readString.
    bool readObject(ChannelValueUpdateData& u) {
        if (!take(u'{')) return false;
        bool haveName = false, haveValue = false;
        skip();
        for (;;) {
            QStringView key;
            if (!readString(key)) return false;
            skip();
            if (!take(u':')) return false;
            skip();
            if (key == u"channelName" && !haveName) {
                QStringView name;
                if (!readString(name)) return false;
                u.channelName = sharedName(name);
                haveName = true;
            } else if (key == u"value" && !haveValue) {
                if (!readInt(u.value)) return false;
                haveValue = true;
            } else {
                return false;
            }
            skip();
            if (take(u'}')) return haveName && haveValue;
            if (!take(u',')) return false;
            skip();
        }
    }
};

} // namespace

// Never throws for bad content: missing, blank, unparsable or wrongly shaped text gives an empty
// list. The quick reader runs first because it settles the common case; the blank test and the
// conversion to a std::string are paid for only when it declines.
ChannelUpdates readChannelUpdatesText(const std::optional<QString>& text) {
    if (!text) return {};
    if (auto plain = PlainUpdatesReader(*text).read()) return std::move(*plain);
    if (text->trimmed().isEmpty()) return {};
    try {
        const auto doc = json::tryParseText(text->toStdString());
        if (!doc) return {};
        return buildChannelUpdateListFromDatabase(*doc);
    } catch (const std::exception&) {
        return {};
    }
}

std::size_t hashUpdates(const ChannelUpdates& updates) {
    std::size_t seed = 0x7f4a7c15ULL;
    for (const auto& u : updates)
        hashCombine(seed, u.hashCode());
    return seed;
}

// ---- Effect ----

Effect::Effect(int id, QString name, QString type, ChannelUpdates channelUpdates, int duration,
               std::optional<int> sequenceIndex, std::optional<std::vector<EffectPtr>> sequenceList,
               EffectPtr fadeFrom, EffectPtr fadeTo, std::optional<int> localId)
    : id(id), name(std::move(name)), type(std::move(type)),
      channelUpdates(std::move(channelUpdates)), sequenceIndex(sequenceIndex), duration(duration),
      sequenceList(std::move(sequenceList)), fadeFrom(std::move(fadeFrom)),
      fadeTo(std::move(fadeTo)), localId(localId) {}

// Reads the children and fade ends through itself, so an error in a nested effect ends the reading
// of the whole tree. localId is not read from the map.
EffectPtr Effect::fromMap(const Json& map) {
    json::requireObject(map, "effect");
    auto e = std::make_shared<Effect>();
    std::vector<EffectPtr> children;
    if (const Json* list = json::findList(map, "sequence_list"))
        for (const auto& child : *list)
            children.push_back(Effect::fromMap(child));
    // Set even when the map has no children, so a loaded effect has an empty list and not an unset
    // one. Writing treats the two alike, but sameFields and hashCode tell them apart.
    e->sequenceList = std::move(children);
    if (const Json* cu = json::find(map, "channel_updates"))
        e->channelUpdates = buildChannelUpdateListFromDatabase(*cu);
    const QString storedType = json::get<QString>(map, "effect_type", QStringLiteral("generic"));
    e->id = json::get<int>(map, "id", 0);
    e->name = json::get<QString>(map, "name", QStringLiteral("Effect"));
    // Needs the channel updates already read, since a "generic" type is decided from them.
    e->type = resolveType(storedType, e->channelUpdates);
    e->duration = json::get<int>(map, "duration", 1000);
    e->sequenceIndex = json::getOpt<int>(map, "sequence_index");
    if (json::hasNonNull(map, "fade_from")) e->fadeFrom = Effect::fromMap(map.at("fade_from"));
    if (json::hasNonNull(map, "fade_to")) e->fadeTo = Effect::fromMap(map.at("fade_to"));
    return e;
}

EffectPtr Effect::generatePlaceholder(int duration) {
    return std::make_shared<Effect>(0, QStringLiteral("placeholder"), QStringLiteral("placeholder"),
                                    ChannelUpdates{}, duration);
}

// Only "generic" is replaced; another type passes through unchanged. Updates for "color" and
// "brightness" give "color"; updates for "red" alone, or none at all, give "sliders".
QString Effect::resolveType(const QString& type, const ChannelUpdates& updates) {
    if (type != QStringLiteral("generic")) return type;
    const bool hasColor = std::any_of(updates.begin(), updates.end(), [](const auto& u) {
        return u.channelName == QStringLiteral("color");
    });
    return hasColor ? QStringLiteral("color") : QStringLiteral("sliders");
}

// Carries no ids, neither its own nor those of nested effects; toDatabaseMap is the form that
// keeps them. Null children are skipped, and a list that is set but empty is not written.
Json Effect::toJSONMap() const {
    Json m = Json::object();
    m["name"] = name.toStdString();
    m["effect_type"] = type.toStdString();
    m["duration"] = duration;
    m["channel_updates"] = toDatabaseList(channelUpdates);
    if (sequenceList && !sequenceList->empty()) {
        Json data = Json::array();
        for (const auto& c : *sequenceList)
            if (c) data.push_back(c->toJSONMap());
        m["sequence_list"] = Json{{"data", data}};
    }
    if (sequenceIndex) m["sequence_index"] = *sequenceIndex;
    if (fadeFrom) m["fade_from"] = Json{{"data", fadeFrom->toJSONMap()}};
    if (fadeTo) m["fade_to"] = Json{{"data", fadeTo->toJSONMap()}};
    return m;
}

// Goes with each nested effect in toDatabaseMap, naming the key constraint and the columns to
// overwrite when a row with that key already exists. A new stored column has to be added here too,
// or such a row keeps its old value.
Json Effect::onConflictRule() {
    Json r = Json::object();
    r["constraint"] = "effects_pkey";
    r["update_columns"] =
        Json::array({"name", "channel_updates", "effect_type", "duration", "fade_from_id",
                     "fade_to_id", "sequence_index", "sequence_parent_id"});
    return r;
}

Json Effect::toDatabaseMap() const {
    Json m = Json::object();
    m["name"] = name.toStdString();
    m["effect_type"] = type.toStdString();
    m["duration"] = duration;
    // Id 0 stands for an effect without a stored row, so the key is left out and no row 0 is
    // addressed.
    if (id != 0) m["id"] = id;
    m["channel_updates"] = toDatabaseList(channelUpdates);
    if (sequenceList && !sequenceList->empty()) {
        Json data = Json::array();
        for (const auto& c : *sequenceList)
            if (c) data.push_back(c->toDatabaseMap());
        Json wrap = Json::object();
        wrap["data"] = data;
        wrap["on_conflict"] = onConflictRule();
        m["sequence_list"] = wrap;
    }
    if (sequenceIndex) m["sequence_index"] = *sequenceIndex;
    // Nested effects are wrapped with their conflict rule, while the map returned for the
    // outermost effect has none of its own.
    auto wrapOne = [](const Effect& e) {
        Json w = Json::object();
        w["data"] = e.toDatabaseMap();
        w["on_conflict"] = onConflictRule();
        return w;
    };
    if (fadeFrom) m["fade_from"] = wrapOne(*fadeFrom);
    if (fadeTo) m["fade_to"] = wrapOne(*fadeTo);
    return m;
}

// A field not set in the update keeps its present value, so this call cannot clear an index or a
// fade end back to none. Children and fade ends that are kept are the same objects as in the
// original: a change made through the clone shows in both. localId is not carried over.
EffectPtr Effect::cloneWithUpdate(const EffectUpdate& u) const {
    auto e = std::make_shared<Effect>();
    e->id = u.id.value_or(id);
    e->name = u.name.value_or(name);
    e->type = u.type.value_or(type);
    e->channelUpdates = u.channelUpdates.value_or(channelUpdates);
    e->duration = u.duration.value_or(duration);
    e->sequenceList = u.sequenceList ? u.sequenceList : sequenceList;
    e->sequenceIndex = u.sequenceIndex ? u.sequenceIndex : sequenceIndex;
    e->fadeFrom = u.fadeFrom ? u.fadeFrom : fadeFrom;
    e->fadeTo = u.fadeTo ? u.fadeTo : fadeTo;
    return e;
}

// A separate tree for storing as new: every effect in it has id 0, and localId is not copied. Null
// children are dropped, and an unset sequence list comes out empty.
EffectPtr Effect::cleanCopy() const {
    auto e = std::make_shared<Effect>();
    e->id = 0;
    e->name = name;
    e->type = type;
    e->duration = duration;
    e->sequenceIndex = sequenceIndex;
    e->channelUpdates = channelUpdates;
    std::vector<EffectPtr> children;
    if (sequenceList)
        for (const auto& c : *sequenceList)
            if (c) children.push_back(c->cleanCopy());
    e->sequenceList = std::move(children);
    if (fadeFrom) e->fadeFrom = fadeFrom->cleanCopy();
    if (fadeTo) e->fadeTo = fadeTo->cleanCopy();
    return e;
}

EffectPtr Effect::deepCopy() const {
    // The copy constructor takes over the pointers, so at this point both effects share their
    // children and fade ends; the steps below replace them with copies. Unlike cleanCopy, this
    // keeps ids, local ids and an unset list.
    auto e = std::make_shared<Effect>(*this);
    if (sequenceList) {
        std::vector<EffectPtr> children;
        for (const auto& c : *sequenceList)
            if (c) children.push_back(c->deepCopy());
        e->sequenceList = std::move(children);
    }
    if (fadeFrom) e->fadeFrom = fadeFrom->deepCopy();
    if (fadeTo) e->fadeTo = fadeTo->deepCopy();
    return e;
}

// Works in place on the whole tree, so effects that share these children lose their ids too.
// localId becomes 0, not unset.
void Effect::clearIds() {
    id = 0;
    localId = 0;
    if (fadeFrom) fadeFrom->clearIds();
    if (fadeTo) fadeTo->clearIds();
    if (sequenceList)
        for (const auto& c : *sequenceList)
            if (c) c->clearIds();
}

// Copies local ids from a stored tree to this one. The fade ends take just their own id, or none
// when the stored effect lacks that end; the sequence children are matched and followed down by
// recursion.
void Effect::setLocalIds(const Effect& stored) {
    localId = stored.localId;
    if (fadeFrom) fadeFrom->localId = stored.fadeFrom ? stored.fadeFrom->localId : std::nullopt;
    if (fadeTo) fadeTo->localId = stored.fadeTo ? stored.fadeTo->localId : std::nullopt;
    if (!sequenceList) return;
    for (const auto& child : *sequenceList) {
        if (!child) continue;
        EffectPtr match;
        if (stored.sequenceList)
            for (const auto& s : *stored.sequenceList)
                if (s && s->sequenceIndex == child->sequenceIndex) {
                    match = s;
                    break;
                }
        if (match)
            child->setLocalIds(*match);
        else
            Logs::error.print(
                "Couldn't find a matching sequence effect when setting local IDs in effect",
                {.name = QStringLiteral("Effect")});
    }
}

std::shared_ptr<TimelineFrameData> Effect::createFrameFromEffect() {
    // weak_from_this gives an empty pointer for an effect that no shared_ptr owns, where
    // shared_from_this would throw. The copy made then is shallow and shares its children.
    EffectPtr self = weak_from_this().lock();
    if (!self) self = std::make_shared<Effect>(*this); // not held by a pointer: frame gets a copy
    auto f = std::make_shared<TimelineFrameData>(id, name, self, false, sequenceIndex.value_or(0),
                                                 duration);
    f->builtFromEffectId = id;
    return f;
}

// Rescales the direct children only. This effect's own duration is read as the old total and not
// written, so a caller that also changes that field must do so after this call.
void Effect::setDuration(int newDuration) {
    if (!sequenceList || sequenceList->empty()) return;
    auto& children = *sequenceList;
    double base = duration;
    if (base <= 0) {
        // Without a usable total of its own, the effect takes the sum of its children as the old
        // total; negative durations count as 0 so that they cannot lower it.
        base = 0;
        for (const auto& c : children)
            if (c) base += std::max(0, c->duration);
    }
    if (base <= 0) {
        // No finite ratio: share the new total evenly.
        const int each = newDuration / static_cast<int>(children.size());
        for (const auto& c : children)
            if (c) c->duration = each;
        return;
    }
    // From 2000 to 3000 the ratio is 1.5, so children of 500 and 1500 become 750 and 2250.
    // Fractions are cut off, so the new durations can add up to slightly less than the new total.
    const double ratio = static_cast<double>(newDuration) / base;
    for (const auto& c : children)
        if (c) c->duration = static_cast<int>(std::trunc(c->duration * ratio));
}

// Replaces hue, saturation and brightness by red, green and blue values, in place. A sequence
// passes the call to its children and leaves its own updates alone; an effect that is no sequence,
// fade or colour is not changed.
void Effect::convertColorEffectToSlider() {
    const QString kColor = QStringLiteral("color");
    auto hasColor = [&] {
        return std::any_of(channelUpdates.begin(), channelUpdates.end(),
                           [&](const auto& u) { return u.channelName == kColor; });
    };
    if (type == QStringLiteral("sequence") && sequenceList) {
        for (const auto& c : *sequenceList)
            if (c) c->convertColorEffectToSlider();
        return;
    }
    if (type == QStringLiteral("fade") && hasColor()) {
        // The fade's own list gains the three channels at 0 and keeps its colour entry; the real
        // values are worked out in the two ends, if those are of type "color".
        channelUpdates.emplace_back(QStringLiteral("red"), 0);
        channelUpdates.emplace_back(QStringLiteral("green"), 0);
        channelUpdates.emplace_back(QStringLiteral("blue"), 0);
        if (fadeFrom) fadeFrom->convertColorEffectToSlider();
        if (fadeTo) fadeTo->convertColorEffectToSlider();
        return;
    }
    if (type != kColor) return;
    auto firstValue = [&](const QString& n, int def) {
        for (const auto& u : channelUpdates)
            if (u.channelName == n) return u.value;
        return def;
    };
    // Missing entries default to full brightness, full saturation and hue 0. The division by 100.0
    // below must stay in floating point: brightness 50 gives 0.5, where whole numbers would give
    // 0.
    const int brightness = firstValue(QStringLiteral("brightness"), 100);
    const int hue = firstValue(kColor, 0);
    const int saturation = firstValue(QStringLiteral("saturation"), 100);
    const auto values =
        convertHueToDMXValues(QStringLiteral("rgb"), hue, saturation / 100.0, brightness / 100.0);
    for (const auto& [channel, v] : values)
        channelUpdates.emplace_back(channel, v);
    // Removed only now because firstValue has to read them above. Updates for other channels stay,
    // ahead of the new ones.
    std::erase_if(channelUpdates, [](const ChannelValueUpdateData& u) {
        return u.channelName == QStringLiteral("color") ||
               u.channelName == QStringLiteral("brightness") ||
               u.channelName == QStringLiteral("saturation");
    });
}

std::size_t hashEffect(const EffectPtr& e) {
    return e ? e->hashCode() : 0;
}

std::size_t Effect::hashCode() const {
    // An unset list hashes as 0 and an empty one as the seed below, in step with sameFields, which
    // treats them as different. localId is left out of both.
    std::size_t seqHash = 0;
    if (sequenceList) {
        seqHash = 0x3c6ef372ULL;
        for (const auto& c : *sequenceList)
            hashCombine(seqHash, hashEffect(c));
    }
    return hashAll(id, name, type, hashUpdates(channelUpdates), sequenceIndex, duration, seqHash,
                   hashEffect(fadeFrom), hashEffect(fadeTo));
}

// Two null pointers are equal, one alone is not. The same object on both sides is answered at
// once, without walking its tree.
bool effectSameFields(const EffectPtr& a, const EffectPtr& b) {
    if (!a || !b) return !a && !b;
    return a == b || a->sameFields(*b);
}

bool Effect::sameFields(const Effect& o) const {
    // The cheap fields and the list sizes come first, so most of the work is spared when they
    // differ; the size test also keeps the index into the other list below in range.
    if (id != o.id || name != o.name || type != o.type || sequenceIndex != o.sequenceIndex ||
        duration != o.duration || channelUpdates.size() != o.channelUpdates.size())
        return false;
    for (std::size_t i = 0; i < channelUpdates.size(); ++i)
        if (!channelUpdates[i].sameFields(o.channelUpdates[i])) return false;
    if (sequenceList.has_value() != o.sequenceList.has_value()) return false;
    if (sequenceList) {
        if (sequenceList->size() != o.sequenceList->size()) return false;
        for (std::size_t i = 0; i < sequenceList->size(); ++i)
            if (!effectSameFields((*sequenceList)[i], (*o.sequenceList)[i])) return false;
    }
    return effectSameFields(fadeFrom, o.fadeFrom) && effectSameFields(fadeTo, o.fadeTo);
}

QString effectText(const EffectPtr& e) {
    return e ? e->toString() : QStringLiteral("null");
}

// Prints the whole tree, nested effects included, so the text of a long sequence grows large. An
// unset list reads "null" and an empty one "[]".
QString Effect::toString() const {
    QStringList updates;
    for (const auto& u : channelUpdates)
        updates << u.toString();
    QString seq = QStringLiteral("null");
    if (sequenceList) {
        QStringList parts;
        for (const auto& c : *sequenceList)
            parts << effectText(c);
        seq = "[" + parts.join(", ") + "]";
    }
    return "id: " + QString::number(id) + ", name: " + name + ", type: " + type +
           ", channelUpdates: [" + updates.join(", ") + "]" +
           ", sequenceIndex: " + intOrNull(sequenceIndex) +
           ", duration: " + QString::number(duration) + ", sequenceList: " + seq +
           ", fadeFrom: " + effectText(fadeFrom) + ", fadeTo: " + effectText(fadeTo);
}

} // namespace kl
