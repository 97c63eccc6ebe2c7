#pragma once
// The common form of the snapshot records: flat, value-like records of one stored row each.
//
// A record is a plain struct (an aggregate, so it is built with designated initialisers) whose
// fields are set at construction and then left alone; every change goes through copyWith.
// One macro line inside the struct gives it everything else:
//
//   struct PatchSnapshot {
//       std::int64_t localId = 0;
//       std::optional<std::int64_t> serverId;
//       QString name;
//       std::optional<kl::DateTime> updatedOn;
//       std::optional<std::vector<std::int64_t>> fixtureIds;
//
//       KL_SNAPSHOT(PatchSnapshot, localId, serverId, name, updatedOn, fixtureIds)
//
//       struct CopyWithArgs {            // only the fields copyWith accepts, in field order
//           kl::Arg<std::int64_t> localId;
//           kl::Arg<std::optional<std::int64_t>> serverId;
//       };
//       PatchSnapshot copyWith(const CopyWithArgs& a) const {
//           PatchSnapshot c = *this;
//           a.localId.applyTo(c.localId);
//           a.serverId.applyTo(c.serverId);
//           return c;
//       }
//   };
//
//   PatchSnapshot p{.localId = 3, .name = "Stage"};
//   auto q = p.copyWith({.serverId = std::nullopt});  // explicit none: clears serverId
//   auto r = p.copyWith({.localId = 7});              // serverId left out: kept
//
// The macro's field list must name every field, in declaration order. It provides:
//   kl::Json toJson() const      one key per field (the field's name), in order, every key
//                                present; none -> null; DateTime -> ISO-8601 text (milliseconds,
//                                six fraction digits when the microseconds are not zero, "Z" for
//                                UTC); lists -> arrays; QString -> string; numbers and bools as is
//   QString toJsonText() const   compact JSON text of toJson() (the outbox payload), written
//   std::string toJsonUtf8()     directly without building the map (same text, faster)
//   QString toString() const     "Name(field: value, ...)"; none -> null, DateTime ->
//                                "2024-05-01 12:30:00.000Z", lists -> "[1, 2]"
//   std::size_t hashCode() const combines every field (lists element-wise, none as none)
//   operator==                   every field (defaulted member-wise comparison)
//   std::hash<Record>            provided for every record
// KL_SNAPSHOT_BRACES(...) is the same with the text form "Name{field: value, ...}".
//
// Supported field types: bool, int, std::int64_t, double, QString, kl::DateTime, kl::Json,
// std::vector<T> and std::optional<T> of those. A class type with toJson()/toString()/
// hashCode() members works too.
//
// kl::Arg<T> is the "left out or given" argument of copyWith. Arg<std::optional<U>> given
// std::nullopt is an explicit none. Write `std::nullopt`, not `{}`: `{}` means left out.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"

#include <QString>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kl {

// A copyWith argument: left out (default) or given a value (which may be none).
template <class T> class Arg {
public:
    Arg() = default;
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Arg> && std::is_constructible_v<T, U&&>)
        Arg(U&& v)
        : _v(std::in_place, std::forward<U>(v)) {}

    bool given() const { return _v.has_value(); }
    const T& value() const { return *_v; }
    // Replaces `field` when the argument was given.
    void applyTo(T& field) const {
        if (_v) field = *_v;
    }
    T valueOr(const T& current) const { return _v ? *_v : current; }

private:
    std::optional<T> _v;
};

namespace snapshot {

// Splits the stringised field list "a, b, c" into names.
inline std::vector<std::string> splitNames(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view part = list.substr(start, end - start);
        while (!part.empty() &&
               (part.front() == ' ' || part.front() == '\n' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\n' || part.back() == '\t'))
            part.remove_suffix(1);
        if (!part.empty()) out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

template <class T>
concept HasToJson = requires(const T& t) {
    { t.toJson() } -> std::convertible_to<Json>;
};
template <class T>
concept HasToString = requires(const T& t) {
    { t.toString() } -> std::convertible_to<QString>;
};

template <class T> Json jsonOf(const T& v) {
    if constexpr (std::is_same_v<T, QString>) {
        return Json(v.toStdString());
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return Json(v.toIso8601());
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (kl::detail::IsOptional<T>::value) {
        return v ? jsonOf(*v) : Json(nullptr);
    } else if constexpr (kl::detail::IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(jsonOf(e));
        return a;
    } else if constexpr (HasToJson<T>) {
        return v.toJson();
    } else {
        return Json(v);
    }
}

// JSON text of one field value, written straight into `out` (same text as jsonOf(v).dump()).
template <class T> void appendJsonText(std::string& out, const T& v) {
    namespace w = kl::json::write;
    if constexpr (std::is_same_v<T, QString>) {
        w::string(out, v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w::string(out, std::string_view(v));
    } else if constexpr (std::is_same_v<T, bool>) {
        w::boolean(out, v);
    } else if constexpr (std::is_integral_v<T>) {
        w::integer(out, static_cast<long long>(v));
    } else if constexpr (std::is_same_v<T, DateTime>) {
        out += '"';
        out += v.toIso8601();
        out += '"';
    } else if constexpr (kl::detail::IsOptional<T>::value) {
        if (v)
            appendJsonText(out, *v);
        else
            w::null(out);
    } else if constexpr (kl::detail::IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            appendJsonText(out, e);
        }
        out += ']';
    } else {
        w::value(out, jsonOf(v));
    }
}

// A real number as the text form prints it: shortest round-trip digits, ".0" for integers.
inline std::string doubleText(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

template <class T> void appendText(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, QString>) {
        out += v.toStdString();
    } else if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, DateTime>) {
        out += v.toStdString();
    } else if constexpr (std::is_same_v<T, Json>) {
        out += v.dump();
    } else if constexpr (std::is_floating_point_v<T>) {
        out += doubleText(static_cast<double>(v));
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out += v;
    } else if constexpr (kl::detail::IsOptional<T>::value) {
        if (v)
            appendText(out, *v);
        else
            out += "null";
    } else if constexpr (kl::detail::IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ", ";
            first = false;
            appendText(out, e);
        }
        out += ']';
    } else if constexpr (HasToString<T>) {
        out += v.toString().toStdString();
    } else {
        static_assert(sizeof(T) == 0, "no text form for this field type");
    }
}

template <class R> Json toJson(const R& r) {
    const auto& names = R::klFieldNames();
    Json j = Json::object();
    std::size_t i = 0;
    std::apply([&](const auto&... f) { ((j[names[i++]] = jsonOf(f)), ...); }, r.klFields());
    return j;
}

template <class R> std::string toJsonUtf8(const R& r) {
    const auto& names = R::klFieldNames();
    std::string out;
    out.reserve(256);
    out += '{';
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
            ((out += (i == 0 ? "" : ","), kl::json::write::key(out, names[i++]),
              appendJsonText(out, f)),
             ...);
        },
        r.klFields());
    out += '}';
    return out;
}

template <class R> QString toString(const R& r, bool braces) {
    const auto& names = R::klFieldNames();
    std::string out(R::klName);
    out += braces ? '{' : '(';
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
            ((out += (i == 0 ? "" : ", "), out += names[i++], out += ": ", appendText(out, f)),
             ...);
        },
        r.klFields());
    out += braces ? '}' : ')';
    return QString::fromStdString(out);
}

template <class R> std::size_t hashCode(const R& r) {
    std::size_t seed = std::hash<std::string_view>()(R::klName);
    std::apply([&](const auto&... f) { (hashCombine(seed, hashOf(f)), ...); }, r.klFields());
    return seed;
}

} // namespace snapshot

template <class T>
concept SnapshotRecord = requires(const T& t) {
    { T::klName } -> std::convertible_to<std::string_view>;
    t.klFields();
};

} // namespace kl

#define KL_SNAPSHOT_IMPL(Name, braces, ...)                                                        \
    static constexpr std::string_view klName = #Name;                                              \
    static const std::vector<std::string>& klFieldNames() {                                        \
        static const std::vector<std::string> names = ::kl::snapshot::splitNames(#__VA_ARGS__);    \
        return names;                                                                              \
    }                                                                                              \
    auto klFields() const {                                                                        \
        return std::tie(__VA_ARGS__);                                                              \
    }                                                                                              \
    ::kl::Json toJson() const {                                                                    \
        return ::kl::snapshot::toJson(*this);                                                      \
    }                                                                                              \
    std::string toJsonUtf8() const {                                                               \
        return ::kl::snapshot::toJsonUtf8(*this);                                                  \
    }                                                                                              \
    QString toJsonText() const {                                                                   \
        return QString::fromStdString(toJsonUtf8());                                               \
    }                                                                                              \
    QString toString() const {                                                                     \
        return ::kl::snapshot::toString(*this, braces);                                            \
    }                                                                                              \
    std::size_t hashCode() const {                                                                 \
        return ::kl::snapshot::hashCode(*this);                                                    \
    }                                                                                              \
    bool operator==(const Name&) const = default;

#define KL_SNAPSHOT(Name, ...) KL_SNAPSHOT_IMPL(Name, false, __VA_ARGS__)
#define KL_SNAPSHOT_BRACES(Name, ...) KL_SNAPSHOT_IMPL(Name, true, __VA_ARGS__)

template <kl::SnapshotRecord T> struct std::hash<T> {
    std::size_t operator()(const T& r) const noexcept { return r.hashCode(); }
};
