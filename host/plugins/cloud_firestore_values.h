#pragma once
// The document store's typed JSON values ({"stringValue": "x"}, {"integerValue": "3"}, ...)
// to and from the QVariants that cross the message channel. Integers travel as decimal text
// in the protocol and become qlonglong here; timestamps become UTC QDateTime; bytes are
// base64 in the protocol and QByteArray here; an unknown value type reads as null.

#include <QJsonObject>
#include <QVariant>
#include <QVariantMap>

namespace kl::host::cloud {

QJsonObject firestoreValue(const QVariant& value);
QJsonObject firestoreFields(const QVariantMap& data);
QVariant fromFirestoreValue(const QJsonObject& value);
QVariantMap fromFirestoreFields(const QJsonObject& fields);

} // namespace kl::host::cloud
