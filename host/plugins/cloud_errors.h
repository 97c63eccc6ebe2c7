#pragma once
// How the cloud plugins turn what the services answer into the error codes the application
// maps to its texts. One function per service, because each speaks its own dialect:
// - authentication (Identity Toolkit, Secure Token): {"error":{"message":"EMAIL_EXISTS"}}
//   or "WEAK_PASSWORD : Password should be ..."; transport failures and time-outs are
//   "network-request-failed";
// - document store: {"error":{"status":"NOT_FOUND"}}; a connection failure is "unavailable",
//   a time-out "deadline-exceeded";
// - file storage: a missing object is "object-not-found"; a connection failure
//   "network-request-failed", a time-out "deadline-exceeded".
// Everything else (HTTP 5xx, a body that is not the JSON expected) is "internal-error". The
// messages never quote a request or a token.

#include "cloud_http.h"

#include <QString>

namespace kl::host::cloud {

struct CloudError {
    QString code;
    QString message;
};

// The service's error keyword ("EMAIL_EXISTS") from an error body, or empty.
QString restErrorKeyword(const QByteArray& body);

CloudError authError(const HttpResponse& r);
CloudError firestoreError(const HttpResponse& r);
CloudError storageError(const HttpResponse& r);

// Auth keyword -> code ("EMAIL_NOT_FOUND" -> "user-not-found"); "internal-error" if unknown.
QString authCodeForKeyword(const QString& keyword);

// A 2xx answer whose body is not what the protocol promises.
CloudError malformedAnswer(const QString& what);

} // namespace kl::host::cloud
