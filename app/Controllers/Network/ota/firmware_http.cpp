#include "Controllers/Network/ota/firmware_http.h"

#include "Controllers/Helpers/cloud_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kl {

bool firmwareUrlAllowed(const QUrl& url) {
    return cloudUrlAllowed(url);
}

NetworkFirmwareHttp::NetworkFirmwareHttp() : _http(std::make_unique<QNetworkAccessManager>()) {}

NetworkFirmwareHttp::~NetworkFirmwareHttp() = default;

void NetworkFirmwareHttp::get(const QUrl& url, FirmwareHttpDone done) {
    if (!firmwareUrlAllowed(url)) {
        done(0, {},
             QStringLiteral("refused %1: firmware is fetched over HTTPS (plain HTTP only from "
                            "127.0.0.1)")
                 .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = _http->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        const QString error =
            reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
        done(status, body, error);
    });
}

} // namespace kl
