#pragma once
// The four cloud plugins, registered on a messenger. kelvora's registration functions
// (plugins.h) call these with their registrar's messenger; tests call them with a messenger
// of their own. All four share the messenger's CloudApp (cloud_app.h), whatever the order.

namespace kl::engine {
class BinaryMessenger;
}

namespace kl::host::cloud {

void registerCloudCore(engine::BinaryMessenger* messenger);
void registerCloudAuth(engine::BinaryMessenger* messenger);
void registerCloudFirestore(engine::BinaryMessenger* messenger);
void registerCloudStorage(engine::BinaryMessenger* messenger);

} // namespace kl::host::cloud
