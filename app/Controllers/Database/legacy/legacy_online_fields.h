/*
 * Gives typed access to legacy records, in which a field is a position in the record's items, and
 * converts legacy values to and from JSON. Some reads return the raw slot, while the optional ones
 * check the kind first and return nothing for any other kind. Positions are not range checked, so
 * the caller must hold a record of the type that the field index belongs to. The JSON conversion
 * keeps values but not each kind, so a value sent through toJson and fromJson can come back as a
 * different kind.
 */
#pragma once
// The fields of the older store's records as the online operations read and write them:
// typed reads of a record's fields, the box of a kind, and a record to and from JSON. Only the
// files of those operations include it.

#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_records.h"

namespace kl::legacy_fields {

namespace L = legacy;

// Reads the integer slot whatever the kind is, so a null field cannot be told from a number here.
// Where absence matters, use optIntOf.
inline qint64 intOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].i;
}
// Only the integer kind counts. A dateTime keeps its value in the same slot, as toJson shows, but
// gives nothing here.
inline std::optional<qint64> optIntOf(const BoxValue& r, int f) {
    const BoxValue& v = r.items[std::size_t(f)];
    if (v.kind != BoxValue::Kind::integer) return std::nullopt;
    return v.i;
}
// Narrows to int, so it suits ids and counts; a value beyond the range of int does not survive.
inline std::optional<int> optInt(const BoxValue& r, int f) {
    const auto v = optIntOf(r, f);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}
inline QString textOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].s;
}
// Accepts the text kind only: a bigInt also keeps its digits in s but gives nothing here.
inline std::optional<QString> optTextOf(const BoxValue& r, int f) {
    const BoxValue& v = r.items[std::size_t(f)];
    if (v.kind != BoxValue::Kind::text) return std::nullopt;
    return v.s;
}
inline bool boolOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].b;
}
// Replaces the whole slot, kind included. An empty value becomes a null and not 0, so a later
// optIntOf reports the field as absent.
inline void setInt(BoxValue& r, int f, std::optional<qint64> v) {
    r.items[std::size_t(f)] = v ? BoxValue::integer(*v) : BoxValue::null();
}

// Answers -1 for a type not listed here. Callers must test for that before indexing, because -1
// cast to std::size_t is a huge position.
inline int localIdFieldOf(int type) {
    switch (type) {
    case L::patchType:
        return L::patch::localId;
    case L::fixtureType:
        return L::fixture::localId;
    case L::fixtureGroupType:
        return L::fixtureGroup::localId;
    case L::profileType:
        return L::profile::localId;
    case L::showType:
        return L::show::localId;
    case L::timelineRowType:
        return L::timelineRow::localId;
    case L::timelineFrameType:
        return L::timelineFrame::localId;
    case L::effectType:
        return L::effect::localId;
    case L::effectPresetType:
        return L::effectPreset::localId;
    case L::playbackFileType:
        return L::playbackFile::localId;
    case L::effectsPanelType:
        return L::effectsPanel::localId;
    case L::effectsPanelItemType:
        return L::effectsPanelItem::localId;
    case L::queuePlaybackPanelType:
        return L::queuePlaybackPanel::localId;
    case L::queuePlaybackPanelItemType:
        return L::queuePlaybackPanelItem::localId;
    default:
        return -1;
    }
}

inline std::shared_ptr<CacheBox> boxOf(const CacheBoxStore& store, int type) {
    return store.box(L::boxNameOf(type));
}

// A legacy value as JSON (channel maps, queue effects).
inline Json toJson(const BoxValue& v) {
    using K = BoxValue::Kind;
    switch (v.kind) {
    case K::null:
        return nullptr;
    // A dateTime goes out as its bare number, and fromJson reads it back as an integer.
    case K::integer:
    case K::dateTime:
        return v.i;
    case K::real:
        return v.d;
    case K::boolean:
        return v.b;
    // A bigInt travels as a string, so its digits do not pass through a JSON number. It comes back
    // as text.
    case K::text:
    case K::bigInt:
        return v.s.toStdString();
    case K::intList:
        return Json(v.ints());
    case K::realList:
        return Json(v.reals());
    case K::boolList: {
        Json a = Json::array();
        for (bool b : v.bools())
            a.push_back(b);
        return a;
    }
    case K::textList: {
        Json a = Json::array();
        for (const QString& s : v.texts())
            a.push_back(s.toStdString());
        return a;
    }
    // The cast through quint8 gives each byte as 0 to 255. Where char is signed, a byte of 0xFF
    // would otherwise go out as -1.
    case K::bytes: {
        Json a = Json::array();
        for (char c : v.bytes())
            a.push_back(int(quint8(c)));
        return a;
    }
    // A record becomes a plain array in field order, without field names or its type, so reading
    // it back gives a list.
    case K::list:
    case K::record: {
        Json a = Json::array();
        for (const BoxValue& x : v.items)
            a.push_back(toJson(x));
        return a;
    }
    case K::map: {
        Json o = Json::object();
        // Keys and values alternate in items, and the bound n + 1 leaves out a last key without a
        // value. JSON keys must be text, so integer keys are written in decimal: the items "r", 1,
        // 5, 2 become {"r": 1, "5": 2}.
        for (std::size_t n = 0; n + 1 < v.items.size(); n += 2) {
            const BoxValue& k = v.items[n];
            o[(k.kind == K::text ? k.s : QString::number(k.i)).toStdString()] =
                toJson(v.items[n + 1]);
        }
        return o;
    }
    // The references are not carried over: a refList with entries gives the same empty array as
    // one without.
    case K::refList:
        return Json::array();
    }
    return nullptr;
}

// JSON back into a legacy value: maps with text keys, lists of tagged values.
inline BoxValue fromJson(const Json& j) {
    if (j.is_null()) return BoxValue::null();
    if (j.is_boolean()) return BoxValue::boolean(j.get<bool>());
    // Must come before is_number, which is true for integers as well; otherwise 5 would be stored
    // as the real 5.0.
    if (j.is_number_integer() || j.is_number_unsigned()) return BoxValue::integer(j.get<qint64>());
    if (j.is_number()) return BoxValue::real(j.get<double>());
    if (j.is_string()) return BoxValue::text(QString::fromStdString(j.get<std::string>()));
    if (j.is_array()) {
        std::vector<BoxValue> items;
        for (const Json& x : j)
            items.push_back(fromJson(x));
        return BoxValue::list(std::move(items));
    }
    // What remains is treated as an object. Its keys become text keys, so a map that had the
    // integer key 5 returns with the text key "5".
    std::vector<std::pair<BoxValue, BoxValue>> pairs;
    for (auto it = j.begin(); it != j.end(); ++it)
        pairs.emplace_back(BoxValue::text(QString::fromStdString(it.key())), fromJson(it.value()));
    return BoxValue::map(std::move(pairs));
}

} // namespace kl::legacy_fields
