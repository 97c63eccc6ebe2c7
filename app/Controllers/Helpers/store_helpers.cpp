/*
 * Routes sign-out and the busy-node check through one process-wide set of hooks, so this code
 * needs no link to the subsystems behind them. Hooks have to be set before the calls that use
 * them, and each call looks them up afresh, so a replacement takes effect at once.
 */
#include "Controllers/Helpers/store_helpers.h"

#include "Controllers/Helpers/logs.h"

namespace kl {
namespace {
StoreHelperHooks& hookStorage() {
    // Built on first use, so hooks can be registered even during static initialisation.
    static StoreHelperHooks hooks;
    return hooks;
}
const QString kLogName = QStringLiteral("StoreHelpers");
} // namespace

StoreHelperHooks StoreHelpers::setHooks(StoreHelperHooks hooks) {
    // The whole set is swapped, not merged: a hook left empty in the new set is unset afterwards.
    StoreHelperHooks previous = std::move(hookStorage());
    hookStorage() = std::move(hooks);
    return previous;
}

StoreHelperHooks& StoreHelpers::hooks() {
    return hookStorage();
}

void StoreHelpers::clearUserData(ProviderContainer& ref) {
    if (!hooks().legacyLogout) {
        Logs::warn.print("No legacy sign-out registered; user data not cleared",
                         {.name = kLogName});
        return;
    }
    hooks().legacyLogout(ref);
}

bool StoreHelpers::isShowFileIsPlaying(QObject*, const QString& mac) {
    if (!hooks().legacyShowPlayerState) return false;
    const std::optional<LegacyShowPlayerState> state = hooks().legacyShowPlayerState(mac);
    // State 2 with playback 0 counts as playing, 2 with 1 does not; an unknown node gives false.
    return state && state->showState == 2 && state->playbackState != 1;
}

QByteArray StoreHelpers::stopShowCommand() {
    return QByteArrayLiteral("{\"Action\":194}");
}

bool StoreHelpers::checkIfShowFileIsPlaying(QObject* context, const QString& mac,
                                            const QColor& color) {
    if (!isShowFileIsPlaying(context, mac)) return false;
    if (!hooks().showActionDialog) {
        Logs::warn.print("No dialog presenter registered; cannot ask to stop the show",
                         {.name = kLogName});
        // Still true, since the answer says that the node is playing, not what the user chose.
        return true;
    }
    ActionDialogRequest request;
    request.context = context;
    request.actionLabel = showGoesOnAction;
    request.color = color;
    request.message = showGoesOnMessage;
    request.title = showGoesOnTitle;
    // The address is captured by value because the action may run after this call has returned.
    request.action = [mac] {
        // Read again: the node may have changed its address while the dialog was open.
        std::optional<QString> ip;
        if (hooks().legacyShowPlayerState) {
            // If the node is no longer found, the command is still sent, with no IP.
            if (auto state = hooks().legacyShowPlayerState(mac)) ip = state->ipAddress;
        }
        if (!hooks().sendArtCommandBurst) {
            Logs::warn.print("No node command sender registered; stop command not sent",
                             {.name = kLogName});
            return;
        }
        hooks().sendArtCommandBurst(mac, ip, 3, stopShowCommand(), playbackControlDescription);
    };
    hooks().showActionDialog(request);
    return true;
}

} // namespace kl
