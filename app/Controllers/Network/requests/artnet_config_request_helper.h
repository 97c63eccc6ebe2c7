#pragma once
// Confirmed configuration changes: send a packet to a node again and again until it answers
// with the expected packet (through the request manager), with a progress dialog, an outcome
// dialog and callbacks; sendAndWait is the same without dialogs.

#include "Controllers/Network/requests/request_manager.h"

#include <QColor>
#include <QFuture>
#include <functional>
#include <optional>

namespace kl {

// The dialogs of a configuration request, opened where the calling page lives. The page
// supplies them (the shared dialog helpers); tests supply a recorder.
class ConfigRequestDialogs {
public:
    virtual ~ConfigRequestDialogs() = default;
    // A progress dialog the user cannot dismiss.
    virtual void showLoading(const QString& title, const QString& message, const QColor& color) = 0;
    virtual void closeLoading() = 0;
    virtual void showInfo(const QString& message, const QString& title, const QColor& color) = 0;
};

struct ConfigRequestArgs {
    std::optional<QHostAddress> ip;
    QColor color;
    int opcode = 0; // of the expected answer: 0x2100, 0xF900 or 0x2400
    QString message;
    QString title;
    QByteArray packet;
    std::optional<NodeId> targetNode;
    std::optional<Mac> device; // none: the broadcast MAC
    int resendCount = 13;
    Micros resendFrequency = std::chrono::milliseconds(300);
    bool showDialogs = true;
    std::optional<QString> successTitle;
    std::optional<QString> successMessage;
    std::optional<QString> failTitle;
    std::optional<QString> failMessage;
    std::function<void(const ArtnetDatagram&)> onSuccessCallback;
    std::function<void()> onFailureCallback;
};

class ArtnetConfigRequestHelper {
public:
    static constexpr int kConfigExpectedPid = 0x0090;

    // Completes when the request has ended and its dialogs and callbacks have ran.
    static QFuture<void> sendConfigRequest(ConfigRequestDialogs* dialogs, RequestManager& manager,
                                           ConfigRequestArgs args);

    static QFuture<RequestResult>
    sendAndWait(RequestManager& manager, const std::optional<QHostAddress>& ip,
                const QString& description, const Mac& device, int opcode, const QByteArray& packet,
                int resendCount, Micros resendFrequency, const std::optional<NodeId>& targetNode,
                std::optional<int> expectedPid = std::nullopt,
                std::function<bool(const QByteArray&, const QByteArray&)> verifyResponse = {});
};

} // namespace kl
