#pragma once
// What the cloud payload records share: reading one server row (a JSON object under the
// server's snake_case keys) field by field with the defaults of each table, writing a payload
// back as an ordered JSON map in the order of its table, their ISO-8601 date-times, and the
// server-to-local id translation of the download conversions.
//
// A payload class lists its fields once, in table order, as a visit over a field visitor:
//
//   template <class V> static void fields(V& v) {
//       v.optInt("id", &BrandPayload::id);
//       v.text("name", &BrandPayload::name, "");
//       v.optDate("updated_on", &BrandPayload::updatedOn);
//   }
//
// and reads and writes through payload::read<P>(row) and payload::write(p). Readers throw
// kl::MapTypeError (wrong type, missing required key) or kl::FormatError (date text that does
// not parse); the writer never fails. Pure functions: any thread, except the upload
// translation below, which awaits its mappers on the calling thread.

#include "Controllers/Database/mappers/id_mapper.h"
#include "Controllers/Database/sync/exceptions.h"
#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kl {

using IdList = std::vector<std::int64_t>;

namespace payload {

// ---- reading single values (key names the value in errors) ----
std::optional<std::int64_t> readOptInt(const Json& row, std::string_view key);
std::int64_t readInt(const Json& row, std::string_view key, std::int64_t def);
std::int64_t readRequiredInt(const Json& row, std::string_view key);
double readReal(const Json& row, std::string_view key, double def);
QString readText(const Json& row, std::string_view key, const QString& def);
std::optional<QString> readOptText(const Json& row, std::string_view key);
bool readBool(const Json& row, std::string_view key, bool def);
std::optional<bool> readOptBool(const Json& row, std::string_view key);
std::optional<DateTime> readDate(const Json& row, std::string_view key);
// A JSON-valued column as text: text unchanged, any other value as compact JSON.
std::optional<QString> readJsonText(const Json& row, std::string_view key);
std::optional<IdList> readIdList(const Json& row, std::string_view key);

// Any decoded JSON value as the document's text: null gives none, text passes unchanged,
// anything else is encoded compactly with members in arrival order.
std::optional<QString> jsonStringFromJson(const Json& v);

// ISO-8601 as the server sends it: [+]YYYY[YY]-MM-DD (hyphens optional), optionally "T" or
// " " and HH[[:]MM[[:]SS[(.|,)fraction]]], optionally "Z"/"z" or +-HH[[:]MM]. With a zone:
// UTC; without: local. kl::FormatError on any other text, and on a year outside 1..9999.
DateTime parseDateTime(std::string_view text);
// YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z, always in UTC whatever the value's zone: a server reads a
// time without a zone as UTC. A sign and six year digits outside -9999..9999.
std::string formatDateTime(const DateTime& t);

// ---- field visitors ----
template <class P> struct Reader {
    const Json& row;
    P& out;
    void optInt(const char* k, std::optional<std::int64_t> P::*m) { out.*m = readOptInt(row, k); }
    void integer(const char* k, std::int64_t P::*m, std::int64_t def) {
        out.*m = readInt(row, k, def);
    }
    void required(const char* k, std::int64_t P::*m) { out.*m = readRequiredInt(row, k); }
    void real(const char* k, double P::*m, double def) { out.*m = readReal(row, k, def); }
    void text(const char* k, QString P::*m, const char* def) {
        out.*m = readText(row, k, QString::fromUtf8(def));
    }
    void optText(const char* k, std::optional<QString> P::*m) { out.*m = readOptText(row, k); }
    void boolean(const char* k, bool P::*m, bool def) { out.*m = readBool(row, k, def); }
    void optBool(const char* k, std::optional<bool> P::*m) { out.*m = readOptBool(row, k); }
    void optDate(const char* k, std::optional<DateTime> P::*m) { out.*m = readDate(row, k); }
    void jsonText(const char* k, std::optional<QString> P::*m) { out.*m = readJsonText(row, k); }
    void idList(const char* k, std::optional<IdList> P::*m) { out.*m = readIdList(row, k); }
};

Json toJsonValue(const std::optional<std::int64_t>& v);
Json toJsonValue(const std::optional<QString>& v);
Json toJsonValue(const std::optional<bool>& v);
Json toJsonValue(const std::optional<DateTime>& v);
Json toJsonValue(const std::optional<IdList>& v);

template <class P> struct Writer {
    const P& in;
    Json& out;
    void optInt(const char* k, std::optional<std::int64_t> P::*m) { out[k] = toJsonValue(in.*m); }
    void integer(const char* k, std::int64_t P::*m, std::int64_t) { out[k] = in.*m; }
    void required(const char* k, std::int64_t P::*m) { out[k] = in.*m; }
    void real(const char* k, double P::*m, double) { out[k] = in.*m; }
    void text(const char* k, QString P::*m, const char*) { out[k] = (in.*m).toStdString(); }
    void optText(const char* k, std::optional<QString> P::*m) { out[k] = toJsonValue(in.*m); }
    void boolean(const char* k, bool P::*m, bool) { out[k] = in.*m; }
    void optBool(const char* k, std::optional<bool> P::*m) { out[k] = toJsonValue(in.*m); }
    void optDate(const char* k, std::optional<DateTime> P::*m) { out[k] = toJsonValue(in.*m); }
    void jsonText(const char* k, std::optional<QString> P::*m) { out[k] = toJsonValue(in.*m); }
    void idList(const char* k, std::optional<IdList> P::*m) { out[k] = toJsonValue(in.*m); }
};

// The payload of one row; the keys are read in table order and the payload is made only
// when all have been read.
template <class P> P read(const Json& row) {
    json::requireObject(row, "row");
    P p;
    Reader<P> r{row, p};
    P::fields(r);
    return p;
}

// Every key of the table, in table order; nulls included.
template <class P> Json write(const P& p) {
    Json out = Json::object();
    Writer<P> w{p, out};
    P::fields(w);
    return out;
}

// ---- text forms ----
QString show(const std::optional<std::int64_t>& v);
QString show(std::int64_t v);
QString show(const QString& v);
QString show(const std::optional<QString>& v);
QString showCount(const std::optional<IdList>& v);
// "Name(a: 1, b: x)" from label/value pairs.
QString textForm(const char* className, std::initializer_list<std::pair<const char*, QString>>);

// ---- download translation (server ids to local ids of rows already stored) ----
// A required relation: its local id, or MissingDependencyException (download kind).
std::int64_t requireLocal(const PreloadedIdMapper& m, std::int64_t serverId, const char* dependency,
                          const std::optional<QString>& dependentType = std::nullopt);
std::optional<std::int64_t>
optionalLocal(const PreloadedIdMapper& m, const std::optional<std::int64_t>& serverId,
              const char* dependency, const std::optional<QString>& dependentType = std::nullopt);
// A list: the local ids of the members that have one, in server order; the others are
// dropped. An absent list stays absent; an empty one is absent unless emptyStaysEmpty.
std::optional<IdList> listLocal(const PreloadedIdMapper& m, const std::optional<IdList>& serverIds,
                                bool emptyStaysEmpty = false);

// ---- upload translation (local ids to server ids, through a mapper's lookups) ----
// Asynchronous: the mappers must outlive the returned futures. A missing counterpart fails
// the future with MissingDependencyException (upload kind).
// required: the server id of a local id.
QFuture<std::int64_t> requireServer(const IdMapper& m, std::int64_t localId, QString dependency,
                                    std::optional<QString> dependentType = std::nullopt);
// optional: absent stays absent; present is required.
QFuture<std::optional<std::int64_t>> optionalServer(const IdMapper& m,
                                                    std::optional<std::int64_t> localId,
                                                    QString dependency,
                                                    std::optional<QString> dependentType = {});
// soft: absent, or present without a server id, gives absent; never raises.
QFuture<std::optional<std::int64_t>> softServer(const IdMapper& m,
                                                std::optional<std::int64_t> localId);
// list: one batch lookup; the server ids in the list's order and with its repetitions. An
// absent or empty list gives absent (an empty list when emptyAsList); the first member
// without a server id raises.
QFuture<std::optional<IdList>> listServer(const IdMapper& m, std::optional<IdList> localIds,
                                          QString dependency, bool emptyAsList = false);
// The distinct integer "fixture_id"s of an effects document's object entries, in order.
IdList fixtureIdsOfEffects(const Json& effects);
// The fixture ids ("fixture_id" of each object entry) of an effects document, local to
// server; every id must translate. No document gives "[]"; a document that is not an array,
// or holds no integer id, passes unchanged.
QFuture<QString> remapEffectsFixtureIdsToServer(const IdMapper& fixtures,
                                                std::optional<QString> effectsJson);

template <class T> std::optional<std::int64_t> widen(const std::optional<T>& v) {
    return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

// The "inhibit" flag of a panel item's UI document: true only for a JSON object whose
// "inhibit" is the literal true.
bool inhibitFromUiJson(const std::optional<QString>& uiJson);

} // namespace payload
} // namespace kl
