#include "cloud_firestore_values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace kl::host::cloud {

QJsonObject firestoreValue(const QVariant& v) {
    QJsonObject o;
    if (!v.isValid() || v.isNull()) {
        o[QStringLiteral("nullValue")] = QJsonValue::Null;
        return o;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        o[QStringLiteral("booleanValue")] = v.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        o[QStringLiteral("integerValue")] = QString::number(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            o[QStringLiteral("doubleValue")] = QStringLiteral("NaN");
        else if (std::isinf(d))
            o[QStringLiteral("doubleValue")] =
                d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        else
            o[QStringLiteral("doubleValue")] = d;
        break;
    }
    case QMetaType::QDateTime:
        o[QStringLiteral("timestampValue")] = v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QByteArray:
        o[QStringLiteral("bytesValue")] = QString::fromLatin1(v.toByteArray().toBase64());
        break;
    case QMetaType::QVariantMap: {
        QJsonObject m;
        m[QStringLiteral("fields")] = firestoreFields(v.toMap());
        o[QStringLiteral("mapValue")] = m;
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray values;
        for (const QVariant& item : v.toList())
            values.append(firestoreValue(item));
        QJsonObject a;
        a[QStringLiteral("values")] = values;
        o[QStringLiteral("arrayValue")] = a;
        break;
    }
    default:
        o[QStringLiteral("stringValue")] = v.toString();
        break;
    }
    return o;
}

QJsonObject firestoreFields(const QVariantMap& data) {
    QJsonObject fields;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        fields[it.key()] = firestoreValue(it.value());
    return fields;
}

QVariant fromFirestoreValue(const QJsonObject& o) {
    if (o.contains(QStringLiteral("stringValue")))
        return o.value(QStringLiteral("stringValue")).toString();
    if (o.contains(QStringLiteral("booleanValue")))
        return o.value(QStringLiteral("booleanValue")).toBool();
    if (o.contains(QStringLiteral("integerValue"))) {
        const QJsonValue i = o.value(QStringLiteral("integerValue"));
        return i.isString() ? i.toString().toLongLong() : qlonglong(i.toDouble());
    }
    if (o.contains(QStringLiteral("doubleValue"))) {
        const QJsonValue d = o.value(QStringLiteral("doubleValue"));
        if (d.isString()) {
            const QString t = d.toString();
            if (t == QLatin1String("Infinity")) return std::numeric_limits<double>::infinity();
            if (t == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
            return t.toDouble(); // "NaN" and plain numbers
        }
        return d.toDouble();
    }
    if (o.contains(QStringLiteral("timestampValue"))) {
        QDateTime t = QDateTime::fromString(o.value(QStringLiteral("timestampValue")).toString(),
                                            Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t.toUTC()) : QVariant();
    }
    if (o.contains(QStringLiteral("bytesValue")))
        return QByteArray::fromBase64(o.value(QStringLiteral("bytesValue")).toString().toLatin1());
    if (o.contains(QStringLiteral("referenceValue")))
        return o.value(QStringLiteral("referenceValue")).toString();
    if (o.contains(QStringLiteral("geoPointValue")))
        return o.value(QStringLiteral("geoPointValue")).toObject().toVariantMap();
    if (o.contains(QStringLiteral("mapValue")))
        return fromFirestoreFields(o.value(QStringLiteral("mapValue"))
                                       .toObject()
                                       .value(QStringLiteral("fields"))
                                       .toObject());
    if (o.contains(QStringLiteral("arrayValue"))) {
        QVariantList list;
        const QJsonArray values = o.value(QStringLiteral("arrayValue"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray();
        for (const QJsonValue& item : values)
            list.append(fromFirestoreValue(item.toObject()));
        return list;
    }
    return {};
}

QVariantMap fromFirestoreFields(const QJsonObject& fields) {
    QVariantMap data;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        data.insert(it.key(), fromFirestoreValue(it.value().toObject()));
    return data;
}

} // namespace kl::host::cloud
