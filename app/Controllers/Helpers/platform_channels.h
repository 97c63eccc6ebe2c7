#pragma once
// The application's way to the host's plugins: the message channels of the UI engine.
// The entry point installs the engine's messenger; tests install their own.
//
//   kl::platformMessenger()->invokeMethod("plugins.kelvora/url_launcher", "launch",
//                                         QVariantMap{{"url", url}}, [](auto& r) {...});
//
// Channel names: "plugins.kelvora/<plugin>" for methods, the same with "/events" for streams.

#include "kl_channels.h"

#include <QFuture>

namespace kl {

engine::BinaryMessenger* platformMessenger();
void setPlatformMessenger(engine::BinaryMessenger* messenger);

QString pluginChannel(const QString& plugin);

// A method call as a future: the value on success; an exception of type PlatformError on an
// error, a missing handler ("not_implemented") or a reply dropped unanswered ("no_answer": the
// engine went with the call pending).
struct PlatformError : std::runtime_error {
    PlatformError(QString code, QString message)
        : std::runtime_error(message.toStdString()), code(std::move(code)),
          message(std::move(message)) {}
    QString code;
    QString message;
};
QFuture<QVariant> invokePlatform(const QString& channel, const QString& method,
                                 const QVariant& arguments = {});

} // namespace kl
