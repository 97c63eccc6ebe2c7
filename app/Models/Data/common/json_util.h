#pragma once
// Typed reading of JSON maps, stored JSON documents, and hash combining.
//
// Maps of the domain model (cloud rows, legacy rows, documents kept in text columns) are
// nlohmann::ordered_json (kl::Json): it keeps key order and tells integers from reals.
//
// Reading a field of a map (`m` must be a JSON object, else kl::MapTypeError):
//   int n        = kl::json::get<int>(m, "layout_index", 0);   // missing or null -> default
//   auto id      = kl::json::getOpt<int>(m, "patch_id");        // missing or null -> nullopt
//   QString name = kl::json::require<QString>(m, "name");       // missing or null -> error
//   auto ids     = kl::json::get<std::vector<int>>(m, "ids", {});
// A value of the wrong type throws kl::MapTypeError naming the key, whatever the call.
// Supported types: bool, int, std::int64_t, double (an integer is accepted), QString,
// std::string, kl::Json (any value), std::vector<T> of those, std::optional<T> (null -> none).
//
// Documents kept in a text column keep the keys their reader does not know:
//   Json extras = kl::json::unknownKeys(doc, {"color", "icon"});  // on read
//   kl::json::appendUnknown(out, extras);                          // on write, after known keys
//
// Text:
//   kl::Json j = kl::json::parseText(text);  // kl::FormatError on any JSON error
//   QString s  = kl::json::dumpCompact(j);   // no whitespace
//
// Hashing:
//   std::size_t h = kl::hashAll(a, b, c);    // any mix of supported values
//   kl::hashCombine(seed, kl::hashOf(v));
// hashOf supports integers, bool, double, QString, std::string, kl::DateTime, std::optional,
// std::vector, kl::Json, and any class with `std::size_t hashCode() const`.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/errors.h"

#include <QHash>
#include <QString>
#include <charconv>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kl {

using Json = nlohmann::ordered_json;

namespace json {

// "int", "double", "String", "bool", "null", "List", "Map".
inline std::string typeName(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "int";
    case Json::value_t::number_float:
        return "double";
    case Json::value_t::string:
        return "String";
    case Json::value_t::array:
        return "List";
    case Json::value_t::object:
        return "Map";
    default:
        return "unknown";
    }
}

inline void requireObject(const Json& v, std::string_view what = {}) {
    if (!v.is_object()) throw MapTypeError(std::string(what), "Map", typeName(v));
}

template <class T> struct Reader;

template <> struct Reader<bool> {
    static constexpr const char* name = "bool";
    static bool read(const Json& v, std::string_view key) {
        if (!v.is_boolean()) throw MapTypeError(std::string(key), name, typeName(v));
        return v.get<bool>();
    }
};

template <> struct Reader<std::int64_t> {
    static constexpr const char* name = "int";
    static std::int64_t read(const Json& v, std::string_view key) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX))
                throw MapTypeError(std::string(key), name, "int out of range");
            return static_cast<std::int64_t>(u);
        }
        if (!v.is_number_integer()) throw MapTypeError(std::string(key), name, typeName(v));
        return v.get<std::int64_t>();
    }
};

template <> struct Reader<int> {
    static constexpr const char* name = "int";
    static int read(const Json& v, std::string_view key) {
        const std::int64_t x = Reader<std::int64_t>::read(v, key);
        if (x < INT_MIN || x > INT_MAX)
            throw MapTypeError(std::string(key), name, "int out of range");
        return static_cast<int>(x);
    }
};

template <> struct Reader<double> {
    static constexpr const char* name = "double";
    static double read(const Json& v, std::string_view key) {
        if (!v.is_number()) throw MapTypeError(std::string(key), name, typeName(v));
        return v.get<double>();
    }
};

template <> struct Reader<std::string> {
    static constexpr const char* name = "String";
    static std::string read(const Json& v, std::string_view key) {
        if (!v.is_string()) throw MapTypeError(std::string(key), name, typeName(v));
        return v.get_ref<const std::string&>();
    }
};

template <> struct Reader<QString> {
    static constexpr const char* name = "String";
    static QString read(const Json& v, std::string_view key) {
        if (!v.is_string()) throw MapTypeError(std::string(key), name, typeName(v));
        return QString::fromStdString(v.get_ref<const std::string&>());
    }
};

template <> struct Reader<Json> {
    static constexpr const char* name = "dynamic";
    static Json read(const Json& v, std::string_view) { return v; }
};

template <class T> struct Reader<std::optional<T>> {
    static constexpr const char* name = Reader<T>::name;
    static std::optional<T> read(const Json& v, std::string_view key) {
        if (v.is_null()) return std::nullopt;
        return Reader<T>::read(v, key);
    }
};

template <class T> struct Reader<std::vector<T>> {
    static constexpr const char* name = "List";
    static std::vector<T> read(const Json& v, std::string_view key) {
        if (!v.is_array()) throw MapTypeError(std::string(key), name, typeName(v));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& e : v)
            out.push_back(Reader<T>::read(e, key));
        return out;
    }
};

// Converts one value; `key` only names it in the error.
template <class T> T as(const Json& v, std::string_view key = {}) {
    return Reader<T>::read(v, key);
}

// The value under key, or nullptr when the key is missing. `m` must be an object.
inline const Json* find(const Json& m, std::string_view key) {
    requireObject(m);
    auto it = m.find(key);
    return it == m.end() ? nullptr : &*it;
}

inline bool hasNonNull(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    return v && !v->is_null();
}

// The list under key, or nullptr when the key is missing or null; kl::MapTypeError naming the
// key when the value is not a list.
inline const Json* findList(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) throw MapTypeError(std::string(key), "List", typeName(*v));
    return v;
}

template <class T> T get(const Json& m, std::string_view key, T def) {
    const Json* v = find(m, key);
    if (!v || v->is_null()) return def;
    return Reader<T>::read(*v, key);
}

template <class T> std::optional<T> getOpt(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    if (!v || v->is_null()) return std::nullopt;
    return Reader<T>::read(*v, key);
}

template <class T> T require(const Json& m, std::string_view key) {
    const Json* v = find(m, key);
    if (!v || v->is_null()) throw MapTypeError(std::string(key), Reader<T>::name, "null");
    return Reader<T>::read(*v, key);
}

// A date-time held as ISO-8601 text. Text that is not a date-time is a kl::FormatError.
inline std::optional<DateTime> getDateTime(const Json& m, std::string_view key) {
    const auto s = getOpt<std::string>(m, key);
    if (!s) return std::nullopt;
    return DateTime::parse(*s);
}

// The deepest nesting of objects and lists a JSON text may have. Copying, comparing and
// printing a value recurse once per level, so a text nested far deeper (a hostile reply, a
// damaged packet) would overflow a worker thread's stack; real documents nest a few levels.
inline constexpr int kMaxNesting = 512;

// Whether the objects and lists of `text` nest no deeper than `limit`. Only brackets outside
// strings count; malformed text is left to the parser to refuse. Every JSON text from outside
// passes this before it is parsed (parseText and tryParseText do it themselves).
inline bool nestingWithin(std::string_view text, int limit = kMaxNesting) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// Every failure of the parser becomes a FormatError: malformed text, text nested deeper than
// kMaxNesting, and also well-formed text holding a number that no double can hold ("1e400"),
// which the parser reports as out of range rather than as a parse error.
inline Json parseText(std::string_view text) {
    if (!nestingWithin(text))
        throw FormatError("invalid JSON: nested deeper than " + std::to_string(kMaxNesting) +
                          " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }
}
inline Json parseText(const QString& text) {
    return parseText(text.toStdString());
}

// The document, or nullopt for any text parseText refuses.
inline std::optional<Json> tryParseText(std::string_view text) {
    if (!nestingWithin(text)) return std::nullopt;
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

inline QString dumpCompact(const Json& j) {
    return QString::fromStdString(j.dump());
}

inline Json toJson(const QString& s) {
    return Json(s.toStdString());
}
inline Json toJson(const std::optional<QString>& s) {
    return s ? Json(s->toStdString()) : Json(nullptr);
}
template <class T> Json toJson(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The text form of any value, as a reader that takes "any value as text" needs it: a string
// unchanged, null as "null", 5 as "5", 2.0 as "2.0", lists as "[1, 2]", maps as "{a: 1}".
inline std::string textOf(const Json& v) {
    switch (v.type()) {
    case Json::value_t::string:
        return v.get_ref<const std::string&>();
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_float: {
        std::string s = v.dump();
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return s;
    }
    case Json::value_t::array: {
        std::string s = "[";
        bool first = true;
        for (const auto& e : v) {
            if (!first) s += ", ";
            first = false;
            s += textOf(e);
        }
        return s + "]";
    }
    case Json::value_t::object: {
        std::string s = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) s += ", ";
            first = false;
            s += it.key() + ": " + textOf(it.value());
        }
        return s + "}";
    }
    default:
        return v.dump();
    }
}
inline QString qTextOf(const Json& v) {
    return QString::fromStdString(textOf(v));
}

// The entries of `obj` whose keys are not in `known`, in their order.
inline Json unknownKeys(const Json& obj, std::initializer_list<std::string_view> known) {
    Json extras = Json::object();
    if (!obj.is_object()) return extras;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool isKnown = false;
        for (auto k : known)
            if (k == it.key()) {
                isKnown = true;
                break;
            }
        if (!isKnown) extras[it.key()] = it.value();
    }
    return extras;
}

// Adds every entry of `extras` whose key `out` does not already hold, at the end.
inline void appendUnknown(Json& out, const Json& extras) {
    if (!extras.is_object()) return;
    for (auto it = extras.begin(); it != extras.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
}

// ---- Direct JSON text writing ----
// Appends JSON text without building a tree: the same text as Json::dump() for the same
// values, written several times faster. Used for the large, frequent outputs (outbox payloads,
// profile channel documents).
namespace write {

inline void escapedUtf8(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
}

inline void string(std::string& out, std::string_view s) {
    out += '"';
    escapedUtf8(out, s);
    out += '"';
}

// UTF-16 to UTF-8 with escaping in one pass; a lone surrogate becomes U+FFFD.
inline void string(std::string& out, const QString& s) {
    static const char* hex = "0123456789abcdef";
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const std::size_t n = static_cast<std::size_t>(s.size());
    const std::size_t start = out.size();
    out.resize(start + 6 * n + 2); // the longest form of a code unit is \u00XX
    char* o = out.data() + start;
    *o++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *o++ = static_cast<char>(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case '"':
                *o++ = '"';
                break;
            case '\\':
                *o++ = '\\';
                break;
            case '\b':
                *o++ = 'b';
                break;
            case '\f':
                *o++ = 'f';
                break;
            case '\n':
                *o++ = 'n';
                break;
            case '\r':
                *o++ = 'r';
                break;
            case '\t':
                *o++ = 't';
                break;
            default:
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = hex[c >> 4];
                *o++ = hex[c & 0xF];
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    out.resize(static_cast<std::size_t>(o - out.data()));
}

inline void integer(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

inline void boolean(std::string& out, bool v) {
    out += v ? "true" : "false";
}
inline void null(std::string& out) {
    out += "null";
}
// Reals and anything else: exactly as the tree would print them.
inline void value(std::string& out, const Json& v) {
    out += v.dump();
}

template <class T> void optionalInt(std::string& out, const std::optional<T>& v) {
    if (v)
        integer(out, static_cast<long long>(*v));
    else
        null(out);
}

// `"key":` (keys are the program's own identifiers: no escaping needed).
inline void key(std::string& out, std::string_view k) {
    out += '"';
    out += k;
    out += "\":";
}

} // namespace write

} // namespace json

// ---- Hashing ----

inline void hashCombine(std::size_t& seed, std::size_t h) {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
concept HasHashCode = requires(const T& t) {
    { t.hashCode() } -> std::convertible_to<std::size_t>;
};

template <class T> std::size_t hashOf(const T& v);

namespace detail {
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
} // namespace detail

template <class T> std::size_t hashOf(const T& v) {
    if constexpr (std::is_same_v<T, QString>) {
        return static_cast<std::size_t>(qHash(v));
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return v.hashValue();
    } else if constexpr (std::is_same_v<T, Json>) {
        return std::hash<Json>()(v);
    } else if constexpr (detail::IsOptional<T>::value) {
        return v ? hashOf(*v) * 31u + 1u : 0x51ed270b27ULL;
    } else if constexpr (detail::IsVector<T>::value) {
        std::size_t seed = 0x2545f491ULL + v.size();
        for (const auto& e : v)
            hashCombine(seed, hashOf(e));
        return seed;
    } else if constexpr (HasHashCode<T>) {
        return static_cast<std::size_t>(v.hashCode());
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>()(static_cast<std::underlying_type_t<T>>(v));
    } else {
        return std::hash<T>()(v);
    }
}

template <class... Ts> std::size_t hashAll(const Ts&... vs) {
    std::size_t seed = 0;
    (hashCombine(seed, hashOf(vs)), ...);
    return seed;
}

} // namespace kl
