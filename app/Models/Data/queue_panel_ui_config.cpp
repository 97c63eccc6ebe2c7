/*
 * Converts a panel's UI settings between JSON and typed optional fields. fromJsonString parses the
 * text and hands the object to fromMap, toJson is the reverse, and withUnknown merges through
 * both. Reading is lenient: a value that does not fit is treated as not set instead of failing.
 */
#include "Models/Data/queue_panel_ui_config.h"

#include <cmath>

namespace kl {

namespace {

// Each key that fromMap reads must stand here and in its call to unknownKeys. Otherwise it would
// land in extraKeys as well, and toJson would still write the old value after the field was
// cleared.
const char* const kKeys[] = {"category_order", "tempo",    "tempo_on",
                             "timecode_on",    "sequence", "list",
                             "glissando",      "flow",     "flow_scroll_locked"};

std::optional<bool> boolAt(const Json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

} // namespace

QueuePanelUIConfig QueuePanelUIConfig::fromJsonString(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    const auto doc = json::tryParseText(text->toStdString());
    if (!doc || !doc->is_object()) return {};
    return fromMap(*doc);
}

QueuePanelUIConfig QueuePanelUIConfig::fromMap(const Json& doc) {
    QueuePanelUIConfig c;
    if (!doc.is_object()) return c;
    c.extraKeys = json::unknownKeys(doc, {kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4],
                                          kKeys[5], kKeys[6], kKeys[7], kKeys[8]});
    if (auto it = doc.find("category_order"); it != doc.end() && it->is_array()) {
        std::vector<QString> order;
        for (const auto& e : *it)
            if (e.is_string()) order.push_back(QString::fromStdString(e.get<std::string>()));
        // An empty list is kept as set and empty, which differs from none; ["A", 3] gives just
        // "A".
        c.categoryOrder = std::move(order);
    }
    if (auto it = doc.find("tempo"); it != doc.end() && it->is_number()) {
        const double d = it->get<double>();
        // The range is checked before the cast because converting a double outside int is
        // undefined behaviour. 119.5 becomes 120, while 3e9 leaves the tempo unset.
        if (std::isfinite(d) && std::abs(d) < 2e9) c.tempo = static_cast<int>(std::round(d));
    }
    c.tempoOn = boolAt(doc, "tempo_on");
    c.timecodeOn = boolAt(doc, "timecode_on");
    c.sequence = boolAt(doc, "sequence");
    c.list = boolAt(doc, "list");
    c.glissando = boolAt(doc, "glissando");
    c.flow = boolAt(doc, "flow");
    c.flowScrollLocked = boolAt(doc, "flow_scroll_locked");
    return c;
}

Json QueuePanelUIConfig::toJson() const {
    Json m = extraKeys.is_object() ? extraKeys : Json::object();
    if (categoryOrder) {
        Json a = Json::array();
        for (const auto& s : *categoryOrder)
            a.push_back(s.toStdString());
        m["category_order"] = a;
    }
    if (tempo) m["tempo"] = *tempo;
    if (tempoOn) m["tempo_on"] = *tempoOn;
    if (timecodeOn) m["timecode_on"] = *timecodeOn;
    if (sequence) m["sequence"] = *sequence;
    if (list) m["list"] = *list;
    if (glissando) m["glissando"] = *glissando;
    if (flow) m["flow"] = *flow;
    if (flowScrollLocked) m["flow_scroll_locked"] = *flowScrollLocked;
    return m;
}

QueuePanelUIConfig QueuePanelUIConfig::withUnknown(const Json& map) const {
    Json merged = map.is_object() ? map : Json::object();
    const Json mine = toJson();
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        // For extra keys the value in `map` wins. With tempo 120 here and 90 in `map` the result
        // has 120; with no tempo here it keeps 90.
        if (extraKeys.is_object() && extraKeys.contains(it.key())) continue;
        merged[it.key()] = it.value();
    }
    return fromMap(merged);
}

} // namespace kl
