#include "Controllers/Network/requests/artnet_config_request_helper.h"

#include "Controllers/Helpers/logs.h"

#include <QPromise>
#include <exception>

namespace kl {

QFuture<RequestResult> ArtnetConfigRequestHelper::sendAndWait(
    RequestManager& manager, const std::optional<QHostAddress>& ip, const QString& description,
    const Mac& device, int opcode, const QByteArray& packet, int resendCount,
    Micros resendFrequency, const std::optional<NodeId>& targetNode, std::optional<int> expectedPid,
    std::function<bool(const QByteArray&, const QByteArray&)> verifyResponse) {
    ArtnetRequestConfig c;
    c.opCode = opcode;
    c.expectedPid = expectedPid;
    c.packet = packet;
    c.ip = ip;
    c.targetNode = targetNode;
    c.device = device;
    c.resendCount = resendCount;
    c.resendFrequency = resendFrequency;
    c.description = description;
    c.verifyResponse = std::move(verifyResponse);
    return manager.send(std::move(c));
}

QFuture<void> ArtnetConfigRequestHelper::sendConfigRequest(ConfigRequestDialogs* dialogs,
                                                           RequestManager& manager,
                                                           ConfigRequestArgs args) {
    const bool show = args.showDialogs && dialogs;
    if (show) dialogs->showLoading(args.title, args.message, args.color);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    QFuture<RequestResult> answer = sendAndWait(
        manager, args.ip, args.title, args.device.value_or(Mac::broadcast), args.opcode,
        args.packet, args.resendCount, args.resendFrequency, args.targetNode, kConfigExpectedPid);
    // Runs where the answer completes: the UI thread (an incoming datagram or a timer).
    answer.then([dialogs, show, args = std::move(args), done](const RequestResult& r) {
        try {
            if (show) dialogs->closeLoading();
            if (!r) {
                if (show && args.failTitle && args.failMessage)
                    dialogs->showInfo(*args.failMessage, *args.failTitle, args.color);
                if (args.onFailureCallback) args.onFailureCallback();
            } else {
                if (show && args.successTitle && args.successMessage)
                    dialogs->showInfo(*args.successMessage, *args.successTitle, args.color);
                if (args.onSuccessCallback) args.onSuccessCallback(*r);
            }
        } catch (const std::exception& e) {
            Logs::error.print("Request callback failed",
                              {.error = QString::fromUtf8(e.what()),
                               .name = QStringLiteral("ArtnetConfigRequestHelper")});
        } catch (...) {
            Logs::error.print("Request callback failed",
                              {.name = QStringLiteral("ArtnetConfigRequestHelper")});
        }
        done->finish();
    });
    return result;
}

} // namespace kl
