/*
 * Fills the store helpers' hooks with functions that reach the legacy database, the node registry,
 * the dialogs and the node command sender. The registry and the command sender are looked up at
 * each call, so a hook sees the nodes known at that moment, not those at installation. The two
 * node hooks share the same path: parse the MAC, look the node up in the discovered list, then use
 * what was found.
 */
#include "Pages/Root/store_helper_hooks.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/profiles/proprietary_node_info.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Views/Widgets/kl_dialogs.h"

namespace kl {

StoreHelperHooks storeHelperHooksFor(ProviderContainer& container) {
    // The hooks keep this bare pointer after the function returns, so the container must outlive
    // them.
    auto* c = &container;
    StoreHelperHooks h;
    // Works on the container handed in by the caller, not on the captured one as the node hooks
    // do.
    h.legacyLogout = [](ProviderContainer& ref) {
        std::shared_ptr<DatabaseController> db;
        try {
            // Reading the provider can throw. The error is reported and the sign-out skipped, so
            // it does not reach the caller.
            db = ref.read(databaseControllerInstanceProvider);
        } catch (...) {
            reportError(std::current_exception());
            return;
        }
        // Not waited for; the controller reports its own failures.
        db->logout();
    };
    h.legacyShowPlayerState = [c](const QString& mac) -> std::optional<LegacyShowPlayerState> {
        const auto parsed = Mac::tryParse(mac);
        if (!parsed) return std::nullopt;
        const auto node =
            NodeByMacNotifier::lookup(*c->read(discoveredNodesProvider)->state(), *parsed);
        // An unreadable MAC, an unknown node and a node without maker information all give the
        // same empty answer, so the caller cannot tell them apart.
        if (!node || !node->proprietaryInfo) return std::nullopt;
        // The maker information holds one of several node kinds; only this kind carries the two
        // player values.
        const auto* dravo = std::get_if<DravoNodeInfo>(&*node->proprietaryInfo);
        if (!dravo) return std::nullopt;
        LegacyShowPlayerState s{.showState = dravo->playerMode,
                                .playbackState = dravo->playerState,
                                .ipAddress = std::nullopt};
        // The address is optional on its own: the state is returned even when the node has none.
        if (node->ipAddress) s.ipAddress = node->ipAddress->toString();
        return s;
    };
    h.showActionDialog = [](const ActionDialogRequest& r) {
        KLDialogs::showActionDialog(r.context, r.actionLabel, r.color, r.message, r.title,
                                    {.action = r.action,
                                     .closeLabel = r.closeLabel,
                                     .onCancel = r.onCancel,
                                     .overrideStoreAction = {}});
    };
    h.sendArtCommandBurst = [c](const QString& mac, const std::optional<QString>& ip, int count,
                                const QByteArray& data, const QString& description) {
        NodeCommandOptions options{
            .description = description, .ip = std::nullopt, .targetNode = std::nullopt};
        if (ip) options.ip = QHostAddress(*ip);
        // Naming the target node is a bonus. If the MAC does not parse or the node is not in the
        // registry, the burst still goes out, with the target left empty.
        if (const auto parsed = Mac::tryParse(mac))
            if (const auto node =
                    NodeByMacNotifier::lookup(*c->read(discoveredNodesProvider)->state(), *parsed))
                options.targetNode = node->nodeId;
        // The legacy node reads its JSON from a whole ArtCommand: length 512, no maker code,
        // the text followed by zero bytes.
        ArtnetCommandPacket packet;
        packet.setData(QByteArrayView(data));
        // The packet is built once and handed over with the count, so the repeats carry the same
        // bytes.
        c->read(nodeCommandProvider)->sendBurst(count, packet.udpPacket(), options);
    };
    return h;
}

} // namespace kl
