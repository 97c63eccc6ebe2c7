// The state holders of the Bluetooth link, as the application builds them.

#include "Controllers/Network/ble/universal_ble_adapter.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/node_command_provider.h"

namespace kl {

// The config is created on the first call, so static initialisers in other files can call this
// safely. The reference is mutable: a factory assigned through it affects only adapters built
// afterwards.
BleAdapterConfig& bleAdapterConfig() {
    static BleAdapterConfig config;
    return config;
}

Provider<BleAdapter> bleAdapterProvider{"bleAdapterProvider", [](Ref&) {
                                            // An empty std::function tests false and falls through
                                            // to UniversalBleAdapter. A factory that is set has
                                            // its result passed on as it is, even if null.
                                            if (auto make = bleAdapterConfig().makeAdapter)
                                                return make();
                                            // The conversion to the base pointer is spelled out
                                            // because both returns of the lambda must deduce the
                                            // same type.
                                            return std::shared_ptr<BleAdapter>(
                                                std::make_shared<UniversalBleAdapter>());
                                        }};

Provider<BleAutoConnect> bleAutoConnectProvider{
    "bleAutoConnectProvider", [](Ref&) { return std::make_shared<BleAutoConnect>(); }};

Provider<BlePairingRetries> blePairingRetriesProvider{
    "blePairingRetriesProvider", [](Ref&) { return std::make_shared<BlePairingRetries>(); }};

Provider<BleConnectionStates> bleConnectionStatesProvider{
    "bleConnectionStatesProvider", [](Ref&) { return std::make_shared<BleConnectionStates>(); }};

Provider<BleRadioStatusNotifier> bleRadioStatusProvider{
    "bleRadioStatusProvider",
    [](Ref& ref) { return std::make_shared<BleRadioStatusNotifier>(ref.read(bleAdapterProvider)); },
    /*autoDispose=*/true};

Provider<BleDiscovery> bleDiscoveryProvider{
    "bleDiscoveryProvider", [](Ref& ref) {
        BleDiscovery::Deps deps;
        deps.adapter = ref.read(bleAdapterProvider);
        deps.registry = ref.read(discoveredNodesProvider);
        deps.autoConnect = ref.read(bleAutoConnectProvider);
        deps.pairingRetries = ref.read(blePairingRetriesProvider);
        deps.connectionStates = ref.read(bleConnectionStatesProvider);
        deps.engine = ref.read(artnetEngineProvider);
        deps.nodeCommand = ref.read(nodeCommandProvider);
        auto discovery = std::make_shared<BleDiscovery>(std::move(deps));
        discovery->start();
        // The route wiring is built after start() and takes its transport from the discovery. deps
        // was moved from above, so the registry is read through ref again.
        auto wiring = std::make_shared<BleRouteWiring>(
            ref.read(discoveredNodesProvider), ref.read(dmxOutputProvider),
            discovery->dmxTransport(), ref.read(combinedChannelRangesProvider));
        // The dispose callback holds the discovery weakly, so it does not prolong its life; if the
        // discovery has already gone, lock() gives null and nothing is called. The wiring is
        // captured strongly although the body never names it: without that capture this function
        // would drop its only reference on return. It also outlasts the dispose() call, since
        // captures go only with the callback itself.
        std::weak_ptr<BleDiscovery> weak = discovery;
        ref.onDispose([weak, wiring] {
            if (auto d = weak.lock()) d->dispose();
        });
        return discovery;
    }};

} // namespace kl
