#include "Models/Data/rdm/rdm_pid_table_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <set>
#include <stdexcept>

namespace kl {
namespace {

[[noreturn]] void bad(const QString& why) {
    throw std::runtime_error("RDM parameter table: " + why.toStdString());
}

qint64 wholeNumber(const QJsonValue& v, const QString& where) {
    const double d = v.toDouble();
    if (!v.isDouble() || std::floor(d) != d || std::fabs(d) > 9.0e15)
        bad(where + QStringLiteral(" is not a whole number"));
    return qint64(d);
}

int smallNumber(const QJsonValue& v, const QString& where) {
    const qint64 n = wholeNumber(v, where);
    if (n < -1000000 || n > 1000000) bad(where + QStringLiteral(" is out of range"));
    return int(n);
}

QString text(const QJsonValue& v, const QString& where) {
    if (!v.isString()) bad(where + QStringLiteral(" is not a text"));
    return v.toString();
}

std::vector<RdmPidFieldMap> fields(const QJsonValue& v, const QString& where, int depth);

// A list of two-element lists, each made into a T.
template <class T, class Make>
std::vector<T> pairs(const QJsonValue& v, const QString& where, const Make& make) {
    if (!v.isArray()) bad(where + QStringLiteral(" is not a list"));
    std::vector<T> out;
    for (const QJsonValue& pair : v.toArray()) {
        if (!pair.isArray() || pair.toArray().size() != 2)
            bad(where + QStringLiteral(" holds an entry that is not a pair"));
        out.push_back(make(pair.toArray()));
    }
    return out;
}

RdmPidFieldMap field(const QJsonValue& v, const QString& where, int depth) {
    if (!v.isObject()) bad(where + QStringLiteral(" is not a field"));
    const QJsonObject o = v.toObject();
    static const QStringList known{QStringLiteral("name"),       QStringLiteral("type"),
                                   QStringLiteral("minSize"),    QStringLiteral("maxSize"),
                                   QStringLiteral("multiplier"), QStringLiteral("labels"),
                                   QStringLiteral("ranges"),     QStringLiteral("items")};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key())) bad(where + QStringLiteral(" has the key ") + it.key());
    RdmPidFieldMap f;
    f.name = text(o.value(QStringLiteral("name")), where + QStringLiteral(" name"));
    f.type = text(o.value(QStringLiteral("type")), where + QStringLiteral(" type"));
    const QString at = where + QStringLiteral(" (") + f.name + QStringLiteral(")");
    if (o.contains(QStringLiteral("minSize")))
        f.minSize =
            smallNumber(o.value(QStringLiteral("minSize")), at + QStringLiteral(" minSize"));
    if (o.contains(QStringLiteral("maxSize")))
        f.maxSize =
            smallNumber(o.value(QStringLiteral("maxSize")), at + QStringLiteral(" maxSize"));
    if (o.contains(QStringLiteral("multiplier")))
        f.multiplier =
            smallNumber(o.value(QStringLiteral("multiplier")), at + QStringLiteral(" multiplier"));
    if (o.contains(QStringLiteral("labels")))
        f.labels = pairs<RdmPidLabel>(o.value(QStringLiteral("labels")), at + " labels",
                                      [&](const QJsonArray& p) {
                                          return RdmPidLabel{wholeNumber(p[0], at + " label"),
                                                             text(p[1], at + " label text")};
                                      });
    if (o.contains(QStringLiteral("ranges")))
        f.ranges = pairs<RdmPidRange>(o.value(QStringLiteral("ranges")), at + " ranges",
                                      [&](const QJsonArray& p) {
                                          return RdmPidRange{wholeNumber(p[0], at + " range"),
                                                             wholeNumber(p[1], at + " range")};
                                      });
    if (o.contains(QStringLiteral("items"))) {
        // Groups never nest: a group's fields are plain.
        if (depth > 0) bad(at + QStringLiteral(" nests a group in a group"));
        f.items =
            fields(o.value(QStringLiteral("items")), at + QStringLiteral(" items"), depth + 1);
    }
    return f;
}

std::vector<RdmPidFieldMap> fields(const QJsonValue& v, const QString& where, int depth) {
    if (!v.isArray()) bad(where + QStringLiteral(" is not a list of fields"));
    std::vector<RdmPidFieldMap> out;
    int n = 0;
    for (const QJsonValue& f : v.toArray())
        out.push_back(field(f, where + QStringLiteral(" field ") + QString::number(++n), depth));
    return out;
}

std::optional<RdmPidForm> form(const QJsonValue& v, const QString& where) {
    if (v.isNull() || v.isUndefined()) return std::nullopt;
    if (!v.isObject()) bad(where + QStringLiteral(" is not a command form"));
    const QJsonObject o = v.toObject();
    if (o.size() != 3) bad(where + QStringLiteral(" needs request, response and subDeviceRange"));
    RdmPidForm f;
    f.request.items =
        fields(o.value(QStringLiteral("request")), where + QStringLiteral(" request"), 0);
    f.response.items =
        fields(o.value(QStringLiteral("response")), where + QStringLiteral(" response"), 0);
    f.subDeviceRange =
        smallNumber(o.value(QStringLiteral("subDeviceRange")), where + QStringLiteral(" range"));
    if (f.subDeviceRange < 0 || f.subDeviceRange > 3)
        bad(where + QStringLiteral(" has no sub-device range 0 to 3"));
    return f;
}

} // namespace

std::vector<RdmPidTableEntry> parseRdmPidTable(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        bad(error.errorString() + QStringLiteral(" at ") + QString::number(error.offset));
    if (!doc.isArray() || doc.array().isEmpty()) bad(QStringLiteral("the file holds no entries"));
    std::vector<RdmPidTableEntry> entries;
    // What one owner (ESTA: none, or one manufacturer) has given a number or a name to.
    std::set<std::pair<int, int>> values;
    std::set<std::pair<int, QString>> names;
    int n = 0;
    for (const QJsonValue& v : doc.array()) {
        const QString where = QStringLiteral("entry ") + QString::number(++n);
        if (!v.isObject()) bad(where + QStringLiteral(" is not an entry"));
        const QJsonObject o = v.toObject();
        const bool byMaker = o.contains(QStringLiteral("manufacturer"));
        if (o.size() != (byMaker ? 6 : 5))
            bad(where + QStringLiteral(" needs value, name, get, set, discovery"));
        RdmPidTableEntry e;
        const qint64 value = wholeNumber(o.value(QStringLiteral("value")), where + " value");
        if (value < 0 || value > 0xFFFF) bad(where + QStringLiteral(" value is no PID"));
        e.value = int(value);
        e.name = text(o.value(QStringLiteral("name")), where + QStringLiteral(" name"));
        const QString at = where + QStringLiteral(" (") + e.name + QStringLiteral(")");
        if (byMaker) {
            const qint64 maker =
                wholeNumber(o.value(QStringLiteral("manufacturer")), at + " manufacturer");
            // 0x0000 is ESTA's own id and ids from 0x8000 up are not given to manufacturers.
            if (maker < 1 || maker > 0x7FFF) bad(at + QStringLiteral(" has no manufacturer id"));
            e.manufacturer = int(maker);
        }
        // E1.20 gives the numbers from 0x8000 to 0xFFDF to manufacturers, each for itself:
        // such a PID means nothing without its manufacturer, and ESTA's never lie there.
        if (isManufacturerPid(e.value) && !e.manufacturer)
            bad(at + QStringLiteral(" is a manufacturer-specific PID without a manufacturer"));
        if (!isManufacturerPid(e.value) && e.manufacturer)
            bad(at + QStringLiteral(" gives a manufacturer to a PID outside 0x8000-0xFFDF"));
        const int owner = e.manufacturer.value_or(0);
        if (!values.insert({owner, e.value}).second)
            bad(at + QStringLiteral(" repeats the value ") + QString::number(e.value));
        if (!names.insert({owner, e.name}).second) bad(at + QStringLiteral(" repeats the name"));
        e.get = form(o.value(QStringLiteral("get")), e.name + QStringLiteral(" get"));
        e.set = form(o.value(QStringLiteral("set")), e.name + QStringLiteral(" set"));
        e.discovery =
            form(o.value(QStringLiteral("discovery")), e.name + QStringLiteral(" discovery"));
        entries.push_back(std::move(e));
    }
    return entries;
}

const std::vector<RdmPidTableEntry>& rdmPidTable() {
    // Parsed once, on first use, and never changed.
    static const std::vector<RdmPidTableEntry> parsed = [] {
        QFile f(QStringLiteral(":/Models/Data/rdm/rdm_pid_table.json"));
        if (!f.open(QIODevice::ReadOnly)) bad(QStringLiteral("the file is missing"));
        return parseRdmPidTable(f.readAll());
    }();
    return parsed;
}

std::vector<RdmPidTableEntry> buildRdmPidTableEntries() {
    return rdmPidTable(); // every table takes a copy of its own
}

} // namespace kl
