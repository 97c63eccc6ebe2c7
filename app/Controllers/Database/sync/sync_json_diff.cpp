/*
 * Walks two JSON values in parallel and decides whether they hold the same data, then applies that
 * test field by field to a pair of rows. diffServerJson gathers the keys of both rows and hands
 * each pair of values to jsonValueEquals, which decodes JSON text first, then compares by kind and
 * recurses into objects and arrays. The recursion uses the same lenient rules, so a difference in
 * spelling deep inside a document is forgiven as well.
 */
#include "Controllers/Database/sync/sync_json_diff.h"

#include <algorithm>
#include <set>

namespace kl {

namespace {

// A text holding a JSON object or array, decoded; anything else unchanged (nullopt).
std::optional<Json> maybeDecode(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    // The first non-blank character decides, so the text "12" stays text and does not equal the
    // number 12.
    if (s[first] != '{' && s[first] != '[') return std::nullopt;
    return json::tryParseText(s);
}

bool isEmptyCollection(const Json& v) {
    return (v.is_array() || v.is_object()) && v.empty();
}

// A scalar's text form (integers without a decimal point, reals with one, "true"/"false")
// after a letter for its kind, so that 1 and "1", or true and "true", sort apart and differ.
std::string scalarKey(const Json& v) {
    if (v.is_string()) return "s" + v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "btrue" : "bfalse";
    std::string t = v.dump();
    if (v.is_number_float() && t.find_first_of(".eE") == std::string::npos) t += ".0";
    return "n" + t;
}

// Default construction gives a JSON null. It stands in for a missing key as a named object, so the
// conditional expressions below yield references instead of copying whole values.
const Json kNull;

} // namespace

bool jsonValueEquals(const Json& a, const Json& b) {
    if (a.is_null() && b.is_null()) return true;
    if (&a == &b) return true;
    const auto da = maybeDecode(a);
    const auto db = maybeDecode(b);
    // One decoded side is enough to start over: the text {"a":1} then meets the object {"a":1} as
    // two objects.
    if (da || db) return jsonValueEquals(da ? *da : a, db ? *db : b);
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto jt = b.find(it.key());
            if (!jsonValueEquals(it.value(), jt == b.end() ? kNull : *jt)) return false;
        }
        // The first loop has already read keys missing from b as null, so only the keys b has
        // alone remain. {"x":null} and {"x":[]} both equal {}, while {"x":0} does not.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key()) && !jsonValueEquals(kNull, it.value())) return false;
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        bool same = true;
        for (size_t i = 0; i < a.size() && same; ++i)
            same = jsonValueEquals(a[i], b[i]);
        if (same) return true;
        const auto scalar = [](const Json& v) {
            return v.is_number() || v.is_string() || v.is_boolean();
        };
        // Order is forgiven only in lists made entirely of scalars; a null, an object or a nested
        // list on either side makes position count.
        if (!std::all_of(a.begin(), a.end(), scalar) || !std::all_of(b.begin(), b.end(), scalar))
            return false;
        std::vector<std::string> ta, tb;
        for (const Json& v : a)
            ta.push_back(scalarKey(v));
        for (const Json& v : b)
            tb.push_back(scalarKey(v));
        // Sorting keeps duplicates: [3,1] equals [1,3], but [1,1,2] differs from [1,2,2].
        std::sort(ta.begin(), ta.end());
        std::sort(tb.begin(), tb.end());
        return ta == tb;
    }
    if (!a.is_null() && !b.is_null()) {
        if (a.is_number() || b.is_number()) return false;
        return a == b;
    }
    // Exactly one side is null here, since two nulls returned at the top. Null against "" or 0 is
    // therefore a difference.
    const Json& other = a.is_null() ? b : a;
    return isEmptyCollection(other);
}

std::vector<FieldDiff> diffServerJson(const Json& local, const Json& remote) {
    static const std::set<std::string> bookkeeping = {"id",         "created_on", "created_at",
                                                      "updated_on", "updated_at", "created_by_id",
                                                      "creator_id", "__typename"};
    std::vector<std::string> keys;
    if (local.is_object())
        for (auto it = local.begin(); it != local.end(); ++it)
            keys.push_back(it.key());
    // Remote keys are added only when local lacks them, so each field is compared once, local keys
    // first.
    if (remote.is_object())
        for (auto it = remote.begin(); it != remote.end(); ++it)
            if (!local.is_object() || !local.contains(it.key())) keys.push_back(it.key());
    std::vector<FieldDiff> out;
    for (const std::string& k : keys) {
        if (bookkeeping.count(k)) continue;
        const Json& l = local.is_object() && local.contains(k) ? local.at(k) : kNull;
        const Json& r = remote.is_object() && remote.contains(k) ? remote.at(k) : kNull;
        if (!jsonValueEquals(l, r)) out.push_back(FieldDiff{QString::fromStdString(k), l, r});
    }
    return out;
}

QString FieldDiff::label() const {
    QString f = field;
    if (f.endsWith(QLatin1String("_id"))) f.chop(3);
    QStringList words;
    for (QString piece : f.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        // Skipping empty parts guarantees a first character here; "a__b" gives "A B".
        piece[0] = piece[0].toUpper();
        words << piece;
    }
    return words.join(QLatin1Char(' '));
}

QString FieldDiff::toString() const {
    return field + QStringLiteral(": ") + QString::fromStdString(localValue.dump()) +
           QStringLiteral(" \u2192 ") + QString::fromStdString(remoteValue.dump());
}

} // namespace kl
