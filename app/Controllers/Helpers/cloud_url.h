#pragma once
// The application's side of the rule for addresses that carry the account's token (the rule
// itself is the host's, kl_url_rule.h): https to any host, plain http only to this computer.
// Every cloud address is checked when it is read, with an error naming the setting it came
// from, and again by each transport before each request.

#include <QString>
#include <QUrl>

namespace kl {

bool cloudUrlAllowed(const QString& url);
bool cloudUrlAllowed(const QUrl& url);

// Empty when url is allowed; otherwise the error to show, naming the setting ("cloud/..").
QString cloudUrlProblem(const QString& setting, const QString& url);

// The address as it may appear in a message or a log: without user info, query or fragment.
QString urlForMessage(const QString& url);

// Why a transport refused url before sending (no setting to name at that point).
QString refusedUrlText(const QString& url);

} // namespace kl
