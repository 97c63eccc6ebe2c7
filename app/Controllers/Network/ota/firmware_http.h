#pragma once
// How the firmware controllers reach the maker's catalogue: one GET, answered on the UI thread
// with the status (0 when no answer came), the body and a transport error text.
//
// NetworkFirmwareHttp goes through QNetworkAccessManager, as the app's other cloud calls do.
// It speaks HTTPS with the platform's certificate checks (never relaxed) and allows plain
// HTTP only to the loopback host (the local cloud); any other address is refused before a
// packet leaves. Redirects stay on the same host and scheme.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kl {

using FirmwareHttpDone = std::function<void(int status, QByteArray body, QString error)>;

class FirmwareHttp {
public:
    virtual ~FirmwareHttp() = default;
    virtual void get(const QUrl& url, FirmwareHttpDone done) = 0;
};

// Whether a URL may carry firmware: the cloud addresses' rule (cloud_url.h), https anywhere,
// http only to 127.0.0.1, ::1 or localhost.
bool firmwareUrlAllowed(const QUrl& url);

class NetworkFirmwareHttp final : public FirmwareHttp {
public:
    static constexpr int kTimeoutMs = 30000;
    NetworkFirmwareHttp();
    ~NetworkFirmwareHttp() override;
    void get(const QUrl& url, FirmwareHttpDone done) override;

private:
    std::unique_ptr<QNetworkAccessManager> _http;
};

} // namespace kl
