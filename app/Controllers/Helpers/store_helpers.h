#pragma once
// Store helpers of the shell: sign-out of the legacy data layer, and the check that the
// legacy node is busy playing its own show before the user sends it data.
//
// The subsystems these reach (legacy data layer, node registry, node commands, dialogs) plug
// in through the hooks below at start-up; an unset hook makes its step do nothing (logged).

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

class ProviderContainer;

// The legacy node's show-player values from its poll reply.
struct LegacyShowPlayerState {
    int showState = 0;     // 2 while it holds a show recording
    int playbackState = 0; // 1 when stopped
    std::optional<QString> ipAddress;
};

// What KLDialogs.showActionDialog takes.
struct ActionDialogRequest {
    QObject* context = nullptr;
    QString actionLabel;
    QColor color;
    QString message;
    QString title;
    std::function<void()> action;
    QString closeLabel = QStringLiteral("Cancel");
    std::function<void()> onCancel;
};

struct StoreHelperHooks {
    // Starts DatabaseController.logout of the legacy controller in the container.
    std::function<void(ProviderContainer&)> legacyLogout;
    // The show-player values of the node under this MAC when it is a legacy node, else none.
    std::function<std::optional<LegacyShowPlayerState>(const QString& mac)> legacyShowPlayerState;
    // Shows the action dialog.
    std::function<void(const ActionDialogRequest&)> showActionDialog;
    // Sends the legacy node's JSON command whose text is `data` (a whole 528-byte ArtCommand,
    // length 512, no maker code), `count` times (NodeCommand.sendBurst).
    std::function<void(const QString& mac, const std::optional<QString>& ip, int count,
                       const QByteArray& data, const QString& description)>
        sendArtCommandBurst;
};

class StoreHelpers {
public:
    // Replaces all hooks; returns the previous ones (tests restore them).
    static StoreHelperHooks setHooks(StoreHelperHooks hooks);
    static StoreHelperHooks& hooks();

    // Starts the legacy sign-out without waiting for it.
    static void clearUserData(ProviderContainer& ref);

    // The node under `mac` is a legacy node playing a recording (show state 2, playback
    // state not 1).
    static bool isShowFileIsPlaying(QObject* context, const QString& mac);

    // When it plays, asks the user whether to stop it (the action sends the stop command)
    // and answers true; otherwise shows nothing and answers false.
    static bool checkIfShowFileIsPlaying(QObject* context, const QString& mac, const QColor& color);

    // The legacy node's stop command: the JSON text {"Action":194}.
    static QByteArray stopShowCommand();

    static inline const QString showGoesOnTitle = QStringLiteral("The Show Goes On!");
    static inline const QString showGoesOnMessage = QStringLiteral(
        "It looks like your Dravo is already playing a recording. \n\nWould you like to stop "
        "the current show so that you can send data to your device?");
    static inline const QString showGoesOnAction = QStringLiteral("YUP!");
    static inline const QString playbackControlDescription =
        QStringLiteral("Playback File Control");
};

} // namespace kl
