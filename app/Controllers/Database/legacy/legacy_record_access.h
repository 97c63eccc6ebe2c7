#pragma once
// Reading and writing the fields of legacy box records, and finding a record again: the small
// steps every record conversion is made of. Internal to the legacy store's conversions.

#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Models/Data/kl_exception.h"

#include <QString>
#include <memory>
#include <optional>

namespace kl::legacy::record_access {

inline const BoxValue& at(const BoxValue& r, int f) {
    return r.items[std::size_t(f)];
}
inline qint64 intOf(const BoxValue& r, int f) {
    return at(r, f).i;
}
inline std::optional<qint64> optIntOf(const BoxValue& r, int f) {
    const BoxValue& v = at(r, f);
    if (v.kind != BoxValue::Kind::integer) return std::nullopt;
    return v.i;
}
inline std::optional<int> optInt(const BoxValue& r, int f) {
    const auto v = optIntOf(r, f);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}
inline std::optional<qint64> opt(std::optional<int> v) {
    return v ? std::optional<qint64>(*v) : std::nullopt;
}
inline void setInt(BoxValue& r, int f, std::optional<qint64> v) {
    r.items[std::size_t(f)] = v ? BoxValue::integer(*v) : BoxValue::null();
}
inline void setText(BoxValue& r, int f, const QString& s) {
    r.items[std::size_t(f)] = BoxValue::text(s);
}
inline void setBool(BoxValue& r, int f, bool b) {
    r.items[std::size_t(f)] = BoxValue::boolean(b);
}
inline DateTime parsedOr(const QString& text, DateTime fallback) {
    if (auto t = DateTime::tryParse(text)) return *t;
    return fallback;
}
[[noreturn]] inline void fail(const QString& text) {
    throw KLException(text);
}

// An empty reference list of the record type's field, on the box the layout names.
inline BoxValue emptyRefs(int type, int field) {
    BoxValue refs = emptyRecord(type).items[std::size_t(field)];
    refs.keys().clear();
    return refs;
}

// Where a found record sits, or none: the key and the record's present value.
struct Found {
    std::shared_ptr<CacheBox> box;
    std::optional<BoxKey> key;
    BoxValue record;
};

// The matching rule: id or local id.
inline Found lookup(const CacheBoxStore& store, int type, std::optional<qint64> id) {
    Found f{store.box(boxNameOf(type)), std::nullopt, {}};
    f.key = findRecord(*f.box, type, id);
    if (f.key) f.record = *f.box->get(*f.key);
    return f;
}

// The first record whose own id is the entity's local id or its id (the record's local id
// field is not consulted): how a just-created entity, or a frame or effect in re-key mode,
// finds the record it was made from.
inline Found lookupById(const CacheBoxStore& store, int type, std::optional<int> localId, int id) {
    Found f{store.box(boxNameOf(type)), std::nullopt, {}};
    for (const auto& [key, rec] : f.box->entries()) {
        if (rec.kind != BoxValue::Kind::record) continue;
        const qint64 own = intOf(rec, 0);
        if (own == 0) continue;
        if ((localId && own == *localId) || own == id) {
            f.key = key;
            f.record = rec;
            break;
        }
    }
    return f;
}

// Re-keying a found record: the server id, and the entity's local id when it has a real one.
inline void rekeyInto(BoxValue& rec, int localField, int id, std::optional<int> localId) {
    rec.items[0] = BoxValue::integer(id);
    if (localId && *localId != 0) setInt(rec, localField, *localId);
}

// Adds a new record, or saves a found one under its own key; gives the key.
inline BoxKey write(Found& f, const BoxValue& rec) {
    if (f.key) {
        f.box->put(*f.key, rec);
        return *f.key;
    }
    return BoxKey(f.box->add(rec));
}

} // namespace kl::legacy::record_access
