#include "Models/Data/cloud/payload_support.h"

#include "Models/Data/cloud/awaitable.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace kl::payload {

namespace {

const Json* valueOf(const Json& row, std::string_view key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& v) {
    throw MapTypeError(std::string(key), expected, json::typeName(v));
}

// Any JSON number as an integer, its fraction dropped toward zero.
std::int64_t numberToInt(const Json& v, std::string_view key) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) wrongType(key, "int", v);
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) wrongType(key, "int", v);
        return static_cast<std::int64_t>(d);
    }
    wrongType(key, "int", v);
}

} // namespace

std::optional<std::int64_t> readOptInt(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    return numberToInt(*v, key);
}

std::int64_t readInt(const Json& row, std::string_view key, std::int64_t def) {
    const Json* v = valueOf(row, key);
    return v ? numberToInt(*v, key) : def;
}

std::int64_t readRequiredInt(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) throw MapTypeError(std::string(key), "int", "null");
    return numberToInt(*v, key);
}

double readReal(const Json& row, std::string_view key, double def) {
    const Json* v = valueOf(row, key);
    if (!v) return def;
    if (!v->is_number()) wrongType(key, "double", *v);
    return v->get<double>();
}

QString readText(const Json& row, std::string_view key, const QString& def) {
    const Json* v = valueOf(row, key);
    if (!v) return def;
    if (!v->is_string()) wrongType(key, "String", *v);
    return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<QString> readOptText(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "String", *v);
    return QString::fromStdString(v->get_ref<const std::string&>());
}

bool readBool(const Json& row, std::string_view key, bool def) {
    const Json* v = valueOf(row, key);
    if (!v) return def;
    if (!v->is_boolean()) wrongType(key, "bool", *v);
    return v->get<bool>();
}

std::optional<bool> readOptBool(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "bool", *v);
    return v->get<bool>();
}

std::optional<DateTime> readDate(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "String", *v);
    return parseDateTime(v->get_ref<const std::string&>());
}

std::optional<QString> jsonStringFromJson(const Json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
    return QString::fromStdString(v.dump());
}

std::optional<QString> readJsonText(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    return jsonStringFromJson(*v);
}

std::optional<IdList> readIdList(const Json& row, std::string_view key) {
    const Json* v = valueOf(row, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "List", *v);
    IdList out;
    out.reserve(v->size());
    for (const auto& e : *v)
        out.push_back(numberToInt(e, key));
    return out;
}

// ---- date-time ----

namespace {

struct DateCursor {
    std::string_view s;
    std::size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[i]; }
    bool isDigit() const { return !atEnd() && s[i] >= '0' && s[i] <= '9'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    bool digits(int n, int& out) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            if (!isDigit()) return false;
            v = v * 10 + (s[i++] - '0');
        }
        out = v;
        return true;
    }
};

[[noreturn]] void badDate(std::string_view text) {
    throw FormatError("Invalid date format: " + std::string(text));
}

} // namespace

DateTime parseDateTime(std::string_view text) {
    DateCursor c{text};
    int sign = 1;
    if (c.take('-'))
        sign = -1;
    else
        c.take('+');
    // Four to six year digits; without the hyphens the run of digits also holds MMDD.
    const std::size_t yearStart = c.i;
    while (c.isDigit())
        ++c.i;
    std::size_t yearDigits = c.i - yearStart;
    if (c.peek() != '-') {
        if (yearDigits < 8) badDate(text);
        yearDigits -= 4;
    }
    if (yearDigits < 4 || yearDigits > 6) badDate(text);
    c.i = yearStart + yearDigits;
    int year = 0;
    for (std::size_t k = yearStart; k < c.i; ++k)
        year = year * 10 + (text[k] - '0');
    year *= sign;
    // Outside these years no server date lies, and beyond a few hundred thousand the instant
    // would not fit the microseconds of a DateTime.
    if (year < kMinYear || year > kMaxYear) badDate(text);
    int month = 0, day = 0;
    c.take('-');
    if (!c.digits(2, month)) badDate(text);
    c.take('-');
    if (!c.digits(2, day)) badDate(text);
    if (month < 1 || month > 12 || day < 1 || day > 31) badDate(text);
    int hour = 0, minute = 0, second = 0;
    std::int64_t micros = 0;
    bool hasZone = false;
    std::int64_t offsetMinutes = 0;
    if (c.peek() == 'T' || c.peek() == ' ') {
        ++c.i;
        if (!c.digits(2, hour)) badDate(text);
        const auto minutesFollow = [&] {
            return c.isDigit() || (c.peek() == ':' && c.i + 1 < text.size() &&
                                   text[c.i + 1] >= '0' && text[c.i + 1] <= '9');
        };
        if (minutesFollow()) {
            c.take(':');
            if (!c.digits(2, minute)) badDate(text);
            if (minutesFollow()) {
                c.take(':');
                if (!c.digits(2, second)) badDate(text);
                if (c.peek() == '.' || c.peek() == ',') {
                    ++c.i;
                    if (!c.isDigit()) badDate(text);
                    int n = 0;
                    while (c.isDigit()) {
                        if (n < 6) micros = micros * 10 + (text[c.i] - '0');
                        ++n;
                        ++c.i;
                    }
                    for (; n < 6; ++n)
                        micros *= 10;
                }
            }
        }
        if (hour > 24 || minute > 59 || second > 59) badDate(text);
        if (c.peek() == 'Z' || c.peek() == 'z') {
            ++c.i;
            hasZone = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const int zs = c.peek() == '-' ? -1 : 1;
            ++c.i;
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) badDate(text);
            if (c.take(':')) {
                if (!c.digits(2, om)) badDate(text);
            } else if (c.isDigit()) {
                if (!c.digits(2, om)) badDate(text);
            }
            hasZone = true;
            offsetMinutes = zs * (oh * 60 + om);
        }
    }
    if (!c.atEnd()) badDate(text);
    const int ms = static_cast<int>(micros / 1000);
    const int us = static_cast<int>(micros % 1000);
    if (hasZone)
        return DateTime::utc(year, month, day, hour, minute, second, ms, us)
            .addMicroseconds(-offsetMinutes * 60 * 1'000'000);
    return DateTime::local(year, month, day, hour, minute, second, ms, us);
}

std::string formatDateTime(const DateTime& t) {
    const DateTime::Fields f = t.toUtc().fields();
    char year[16];
    if (f.year >= -9999 && f.year <= 9999) {
        if (f.year < 0)
            std::snprintf(year, sizeof year, "-%04d", -f.year);
        else
            std::snprintf(year, sizeof year, "%04d", f.year);
    } else {
        std::snprintf(year, sizeof year, "%c%06d", f.year < 0 ? '-' : '+',
                      f.year < 0 ? -f.year : f.year);
    }
    char buf[64];
    if (f.microsecond != 0)
        std::snprintf(buf, sizeof buf, "%s-%02d-%02dT%02d:%02d:%02d.%03d%03dZ", year, f.month,
                      f.day, f.hour, f.minute, f.second, f.millisecond, f.microsecond);
    else
        std::snprintf(buf, sizeof buf, "%s-%02d-%02dT%02d:%02d:%02d.%03dZ", year, f.month, f.day,
                      f.hour, f.minute, f.second, f.millisecond);
    return buf;
}

// ---- writing ----

Json toJsonValue(const std::optional<std::int64_t>& v) {
    return v ? Json(*v) : Json(nullptr);
}
Json toJsonValue(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json(nullptr);
}
Json toJsonValue(const std::optional<bool>& v) {
    return v ? Json(*v) : Json(nullptr);
}
Json toJsonValue(const std::optional<DateTime>& v) {
    return v ? Json(formatDateTime(*v)) : Json(nullptr);
}
Json toJsonValue(const std::optional<IdList>& v) {
    if (!v) return Json(nullptr);
    Json a = Json::array();
    for (auto id : *v)
        a.push_back(id);
    return a;
}

// ---- text forms ----

QString show(const std::optional<std::int64_t>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString show(std::int64_t v) {
    return QString::number(v);
}
QString show(const QString& v) {
    return v;
}
QString show(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}
QString showCount(const std::optional<IdList>& v) {
    return v ? QString::number(v->size()) : QStringLiteral("null");
}

QString textForm(const char* className,
                 std::initializer_list<std::pair<const char*, QString>> items) {
    QString s = QString::fromLatin1(className) + QLatin1Char('(');
    bool first = true;
    for (const auto& [label, value] : items) {
        if (!first) s += QStringLiteral(", ");
        first = false;
        s += QString::fromLatin1(label) + QStringLiteral(": ") + value;
    }
    return s + QLatin1Char(')');
}

// ---- download translation ----

std::int64_t requireLocal(const PreloadedIdMapper& m, std::int64_t serverId, const char* dependency,
                          const std::optional<QString>& dependentType) {
    if (auto local = m.localIdOf(serverId)) return *local;
    auto e =
        MissingDependencyException::download(serverId, QString::fromLatin1(dependency), QString());
    e.dependentType = dependentType;
    throw e;
}

std::optional<std::int64_t> optionalLocal(const PreloadedIdMapper& m,
                                          const std::optional<std::int64_t>& serverId,
                                          const char* dependency,
                                          const std::optional<QString>& dependentType) {
    if (!serverId) return std::nullopt;
    return requireLocal(m, *serverId, dependency, dependentType);
}

std::optional<IdList> listLocal(const PreloadedIdMapper& m, const std::optional<IdList>& serverIds,
                                bool emptyStaysEmpty) {
    if (!serverIds) return std::nullopt;
    if (serverIds->empty()) return emptyStaysEmpty ? std::optional<IdList>(IdList{}) : std::nullopt;
    IdList out;
    out.reserve(serverIds->size());
    for (auto id : *serverIds)
        if (auto local = m.localIdOf(id)) out.push_back(*local);
    return out;
}

bool inhibitFromUiJson(const std::optional<QString>& uiJson) {
    if (!uiJson || uiJson->isEmpty()) return false;
    const auto doc = json::tryParseText(uiJson->toStdString());
    if (!doc || !doc->is_object()) return false;
    auto it = doc->find("inhibit");
    return it != doc->end() && it->is_boolean() && it->get<bool>();
}

// ---- upload translation ----

namespace {
MissingDependencyException notSynced(std::int64_t localId, const QString& dependency,
                                     const std::optional<QString>& dependentType) {
    auto e = MissingDependencyException::upload(localId, dependency, QString());
    e.dependentType = dependentType;
    return e;
}
} // namespace

QFuture<std::int64_t> requireServer(const IdMapper& m, std::int64_t localId, QString dependency,
                                    std::optional<QString> dependentType) {
    const auto sid = co_await m.toServerId(localId);
    if (!sid) throw notSynced(localId, dependency, dependentType);
    co_return *sid;
}

QFuture<std::optional<std::int64_t>> optionalServer(const IdMapper& m,
                                                    std::optional<std::int64_t> localId,
                                                    QString dependency,
                                                    std::optional<QString> dependentType) {
    if (!localId) co_return std::nullopt;
    co_return co_await requireServer(m, *localId, dependency, dependentType);
}

QFuture<std::optional<std::int64_t>> softServer(const IdMapper& m,
                                                std::optional<std::int64_t> localId) {
    if (!localId) co_return std::nullopt;
    co_return co_await m.toServerId(*localId);
}

QFuture<std::optional<IdList>> listServer(const IdMapper& m, std::optional<IdList> localIds,
                                          QString dependency, bool emptyAsList) {
    if (!localIds || localIds->empty())
        co_return emptyAsList ? std::optional<IdList>(IdList{}) : std::nullopt;
    const IdMap map = co_await m.mapLocalToServerIds(*localIds);
    IdList out;
    out.reserve(localIds->size());
    for (const std::int64_t id : *localIds) {
        const auto it = map.find(id);
        if (it == map.end()) throw notSynced(id, dependency, std::nullopt);
        out.push_back(it->second);
    }
    co_return out;
}

IdList fixtureIdsOfEffects(const Json& effects) {
    IdList ids;
    std::set<std::int64_t> seen;
    for (const Json& e : effects) {
        if (!e.is_object()) continue;
        const auto it = e.find("fixture_id");
        if (it == e.end() || !it->is_number_integer()) continue;
        const auto id = it->get<std::int64_t>();
        if (seen.insert(id).second) ids.push_back(id);
    }
    return ids;
}

QFuture<QString> remapEffectsFixtureIdsToServer(const IdMapper& fixtures,
                                                std::optional<QString> effectsJson) {
    if (!effectsJson) co_return QStringLiteral("[]");
    const auto doc = json::tryParseText(effectsJson->toStdString());
    if (!doc || !doc->is_array()) co_return *effectsJson;
    const IdList ids = fixtureIdsOfEffects(*doc);
    if (ids.empty()) co_return *effectsJson;
    const IdMap map = co_await fixtures.mapLocalToServerIds(ids);
    for (const std::int64_t id : ids)
        if (!map.count(id))
            throw MissingDependencyException::upload(id, QStringLiteral("fixture"),
                                                     QStringLiteral("queue_playback_panel_item"));
    Json out = Json::array();
    for (const Json& e : *doc) {
        if (!e.is_object()) continue;
        Json copy = e;
        const auto it = copy.find("fixture_id");
        if (it != copy.end() && !it->is_null()) {
            if (!it->is_number_integer())
                throw std::runtime_error("type error: fixture_id in an effects entry is " +
                                         json::typeName(*it));
            *it = map.at(it->get<std::int64_t>());
        }
        out.push_back(std::move(copy));
    }
    co_return json::dumpCompact(out);
}

} // namespace kl::payload
