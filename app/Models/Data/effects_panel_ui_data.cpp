/*
 * Converts a tile's style between its JSON document and typed fields, and makes changed copies of
 * it. Reading is strict about the colour and icon names and replaces other bad values with
 * defaults; writing starts from the unknown keys kept at reading and lays the known ones over
 * them. The names are what is stored, and the actual colour and icon are looked up from them on
 * each read. The copy methods leave the source untouched, and some treat an empty optional as
 * "keep", others as "clear".
 */
#include "Models/Data/effects_panel_ui_data.h"

#include <cmath>

namespace kl {

namespace {

// Only a JSON true counts: 1, "true", null and a missing key all give false.
bool isTrue(const Json& doc, const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

// The match is exact, case included, so "Large" is refused. An empty result leaves the default to
// the caller.
std::optional<QString> textIn(const Json& doc, const char* key,
                              std::initializer_list<const char*> allowed) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    const auto& s = it->get_ref<const std::string&>();
    for (const char* a : allowed)
        if (s == a) return QString::fromStdString(s);
    return std::nullopt;
}

// A finite number passing `accept` (tested before rounding), rounded half away from zero.
template <class Accept>
std::optional<int> roundedNumber(const Json& doc, const char* key, Accept accept) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_number()) return std::nullopt;
    const double d = it->get<double>();
    // Since the test precedes rounding, 0.4 passes "above 0" and yields 0, while -0.3 fails "at
    // least 0". There is no lower range check, so accept must itself refuse values below the int
    // range; both callers refuse negatives.
    if (!std::isfinite(d) || !accept(d)) return std::nullopt;
    const double r = std::round(d);
    // Checked after rounding, as rounding can step over the limit: 2147483647.4 is kept,
    // 2147483647.5 is refused. Converting a double outside the int range would be undefined.
    if (r > INT_MAX) return std::nullopt;
    return static_cast<int>(r);
}

} // namespace

const EffectsPanelUIData& EffectsPanelUIData::defaultUI() {
    // Built once from the member initialisers and shared by reference; callers that want to change
    // it work on a copy.
    static const EffectsPanelUIData d;
    return d;
}

// Each name here has its own branch in getColor. Add new colours in both places, or the new name
// shows as the fallback blue.
const QStringList& EffectsPanelUIData::allColors() {
    static const QStringList list = {"blue",   "cool", "teal", "green",  "yellow",
                                     "orange", "red",  "pink", "purple", "white"};
    return list;
}

// These names match the table in getIcon one for one; a name added only here would show the
// "magic" icon.
const QStringList& EffectsPanelUIData::allIcons() {
    static const QStringList list = {"magic", "flash", "timeline", "left", "right", "up",
                                     "down",  "heart", "split",    "play", "audio", "star",
                                     "bolt",  "fire",  "snow",     "sun",  "moon",  "cloud",
                                     "waves", "party", "spotlight"};
    return list;
}

QColor EffectsPanelUIData::getColor(const QString& name) {
    if (name == "blue") return PanelColors::neonBlue;
    if (name == "cool") return PanelColors::blue;
    if (name == "teal") return QColor::fromRgba(0xFF22D3EE);
    if (name == "green") return PanelColors::neonGreen;
    if (name == "yellow") return PanelColors::neonYellow;
    if (name == "orange") return QColor::fromRgba(0xFFF97316);
    if (name == "red") return PanelColors::neonRed;
    if (name == "pink") return QColor::fromRgba(0xFFF72BB0);
    if (name == "purple") return QColor::fromRgba(0xFF9333EA);
    if (name == "white") return QColor::fromRgba(0xFFF2F5F7);
    // An unknown name looks like "cool", not like "blue", which maps to neon blue.
    return PanelColors::blue;
}

QString EffectsPanelUIData::getIcon(const QString& name) {
    static const std::pair<const char*, const char*> table[] = {
        {"magic", "auto_awesome"},
        {"flash", "flash_on"},
        {"timeline", "timeline"},
        {"left", "arrow_back"},
        {"right", "arrow_forward"},
        {"up", "arrow_upward"},
        {"down", "arrow_downward"},
        {"heart", "favorite"},
        {"split", "alt_route"},
        {"play", "play_arrow_rounded"},
        {"audio", "audiotrack"},
        {"star", "star"},
        {"bolt", "bolt"},
        {"fire", "local_fire_department"},
        {"snow", "ac_unit"},
        {"sun", "wb_sunny"},
        {"moon", "nightlight_round"},
        {"cloud", "cloud"},
        {"waves", "waves"},
        {"party", "celebration"},
        {"spotlight", "highlight"},
    };
    for (const auto& [n, icon] : table)
        if (name == QLatin1String(n)) return QString::fromLatin1(icon);
    return QStringLiteral("auto_awesome");
}

// Decided by name alone, so a colour replaced without its name does not change the answer.
bool EffectsPanelUIData::needsDarkForegroundFor(const QString& name) {
    return name == "yellow" || name == "green" || name == "white";
}

EffectsPanelUIData EffectsPanelUIData::fromMap(const Json& doc) {
    EffectsPanelUIData d;
    // Unknown names are accepted and kept as they are: only the looked-up colour and icon fall
    // back, and the original text is written back later.
    d.colorName = json::require<QString>(doc, "color");
    d.iconName = json::require<QString>(doc, "icon");
    d.color = getColor(d.colorName);
    d.icon = getIcon(d.iconName);
    d.inhibit = isTrue(doc, "inhibit");
    d.size = textIn(doc, "size", {"small", "medium", "large"}).value_or(QStringLiteral("large"));
    d.loop = isTrue(doc, "loop");
    d.endHold = isTrue(doc, "end_hold");
    d.stepMs = roundedNumber(doc, "step_ms", [](double v) { return v > 0; });
    {
        auto it = doc.find("step_jump");
        // The reverse of isTrue: only an explicit false turns this off, so a missing key, null or
        // 0 gives true.
        d.stepJump = !(it != doc.end() && it->is_boolean() && !it->get<bool>());
    }
    if (auto it = doc.find("grid"); it != doc.end()) d.grid = GridPlacement::fromJson(*it);
    // Zero is a valid universe, whereas step_ms must be above zero.
    d.universe = roundedNumber(doc, "universe", [](double v) { return v >= 0; });
    // Keep this list in step with the keys read here and written by toDatabaseMap. A listed key
    // with a bad value is not preserved: size "huge" reads as "large" and is saved as such.
    d.extraKeys = json::unknownKeys(doc, {"color", "icon", "inhibit", "size", "loop", "play_mode",
                                          "end_hold", "step_ms", "step_jump", "grid", "universe"});
    // Read after loop because the fallback depends on it: a document with loop true and no
    // play_mode gets "loop". A valid play_mode is taken as is and does not change loop.
    d.playMode = textIn(doc, "play_mode", {"once", "loop", "bounce", "step"})
                     .value_or(d.loop ? QStringLiteral("loop") : QStringLiteral("once"));
    return d;
}

// Blank text is caught before parsing, and the handler turns exceptions from parsing or fromMap
// into the default style, so one bad row does not stop its caller.
EffectsPanelUIData EffectsPanelUIData::fromStoredText(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return defaultUI();
    try {
        const auto doc = json::tryParseText(text->toStdString());
        if (!doc) return defaultUI();
        return fromMap(*doc);
    } catch (const std::exception&) {
        return defaultUI();
    }
}

Json EffectsPanelUIData::toDatabaseMap() const {
    // extraKeys is public and could hold a non-object, on which setting text keys would fail.
    // Known keys are assigned afterwards, so they win over an extra key of the same name.
    Json m = extraKeys.is_object() ? extraKeys : Json::object();
    // color and icon themselves are not saved, so a colour set without its name is lost on the
    // next read.
    m["color"] = colorName.toStdString();
    m["icon"] = iconName.toStdString();
    m["inhibit"] = inhibit;
    m["size"] = size.toStdString();
    m["loop"] = loop;
    m["play_mode"] = playMode.toStdString();
    m["end_hold"] = endHold;
    if (stepMs) m["step_ms"] = *stepMs;
    m["step_jump"] = stepJump;
    if (grid) m["grid"] = grid->toJson();
    if (universe) m["universe"] = *universe;
    return m;
}

// Colour and colour name are independent here, as are icon and icon name; pass both of a pair to
// keep them matching.
EffectsPanelUIData EffectsPanelUIData::copyWithLook(const Look& l) const {
    EffectsPanelUIData c = *this;
    if (l.color) c.color = *l.color;
    if (l.colorName) c.colorName = *l.colorName;
    if (l.icon) c.icon = *l.icon;
    if (l.iconName) c.iconName = *l.iconName;
    if (l.inhibit) c.inhibit = *l.inhibit;
    if (l.size) c.size = *l.size;
    return c;
}

EffectsPanelUIData EffectsPanelUIData::copyWithPlayback(const QString& mode,
                                                        std::optional<bool> newEndHold,
                                                        std::optional<bool> newStepJump,
                                                        std::optional<int> newStepMs,
                                                        bool stepMsSet) const {
    EffectsPanelUIData c = *this;
    c.playMode = mode;
    // "bounce" and "step" give false. The mode is not checked: an unlisted one would be saved with
    // loop false and read back as "once".
    c.loop = mode == QStringLiteral("loop");
    if (newEndHold) c.endHold = *newEndHold;
    if (newStepJump) c.stepJump = *newStepJump;
    // An empty newStepMs is a real value here, meaning clear, so a separate flag has to say
    // whether it was given.
    if (stepMsSet) c.stepMs = newStepMs;
    return c;
}

// An empty argument clears the universe instead of keeping it; copyWithGrid does the same for the
// grid.
EffectsPanelUIData EffectsPanelUIData::copyWithUniverse(std::optional<int> u) const {
    EffectsPanelUIData c = *this;
    c.universe = u;
    return c;
}

EffectsPanelUIData EffectsPanelUIData::copyWithGrid(std::optional<GridPlacement> g) const {
    EffectsPanelUIData c = *this;
    c.grid = g;
    return c;
}

std::size_t EffectsPanelUIData::hashCode() const {
    return hashAll(static_cast<std::uint32_t>(color.rgba()), icon, colorName, iconName, inhibit,
                   size, loop, playMode, endHold, stepMs, stepJump, grid, universe);
}

// Colours are compared as 32-bit rgba, so one shade matches whichever colour model built it.
bool EffectsPanelUIData::sameFields(const EffectsPanelUIData& o) const {
    return color.rgba() == o.color.rgba() && icon == o.icon && colorName == o.colorName &&
           iconName == o.iconName && inhibit == o.inhibit && size == o.size && loop == o.loop &&
           playMode == o.playMode && endHold == o.endHold && stepMs == o.stepMs &&
           stepJump == o.stepJump && grid == o.grid && universe == o.universe &&
           extraKeys == o.extraKeys;
}

} // namespace kl
